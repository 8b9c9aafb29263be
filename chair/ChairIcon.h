#pragma once
// The chair program's icon, drawn at run time: window, taskbar and tray.
#include <QIcon>

namespace ChairIcon {

QIcon Window();

} // namespace ChairIcon
