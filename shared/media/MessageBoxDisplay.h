#pragma once
// The message-box side of the error display: a plain box with the text and an OK button.
namespace MessageBoxDisplay {

// Makes ErrorDisplay show its messages as message boxes from now on.
void Install();

} // namespace MessageBoxDisplay
