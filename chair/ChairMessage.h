#pragma once
// Notices of the chair PC's own window for the person who works it (a threshold typed
// wrong, an update not installed); its faults go to the log alone (ErrorDisplay::LogOnly).
// At most one box is open at a time; what comes up while one is open is dropped (and
// logged), never stacked.
#include <QString>

namespace chair {

namespace ChairMessage {

// Shows the box now, unless one is open already.
void Show(const QString &text);

// The same once the current handler has returned.
void ShowLater(const QString &text);

bool BoxOpen();

} // namespace ChairMessage

} // namespace chair
