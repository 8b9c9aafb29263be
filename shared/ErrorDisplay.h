#pragma once
// How errors reach the user: a plain message box with the text. Handlers that the
// system leaves to the application's default error display use Report(); code that
// shows a message box itself uses ShowMessage(). Tests replace the box with a sink.
#include <QString>

#include <exception>
#include <functional>

namespace ErrorDisplay {

// A plain message box with an OK button, shown now.
void ShowMessage(const QString &text);

// The application's default error display: the box is shown once the current handler
// has returned, so that no widget is re-entered half-way.
void Report(const QString &text);

// The text of a caught exception.
QString MessageOf(const std::exception &e);

// Runs f; any exception it throws goes to Report(). Returns whether f completed.
bool Guard(const std::function<void()> &f);

// Tests: every message goes to sink instead of a box (nullptr restores the boxes).
void SetSink(std::function<void(const QString &)> sink);

} // namespace ErrorDisplay
