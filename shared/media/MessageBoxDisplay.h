#pragma once
// The message-box side of the error display: a plain box with the text and an OK button,
// one at a time; a repeat of its error raises the count shown in it.
class QMessageBox;

namespace MessageBoxDisplay {

// Makes ErrorDisplay show its messages as message boxes from now on.
void Install();

// The box on screen, if any.
QMessageBox *OpenBox();

} // namespace MessageBoxDisplay
