#pragma once
// Operating-system services of the desk client, one small function each, with a Linux and
// a Windows definition.
class QWidget;

namespace clientplatform {

// Puts the keyboard's input method of the editor's window into Hangul mode. On Linux the
// input method decides on its own.
void SetHangulInputMode(QWidget *editor);

} // namespace clientplatform
