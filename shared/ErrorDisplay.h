#pragma once
// How errors reach the user. Handlers that the system leaves to the application's default
// error display use Report(); code that shows a message itself uses ShowMessage(). This
// side has no widgets: a program's application installs the presenter that shows a plain
// message box (media/MessageBoxDisplay.h); without one the text goes to the log. Tests
// replace both with a sink.
#include <QString>

#include <exception>
#include <functional>

namespace ErrorDisplay {

// Shows the text now through the presenter (a plain message box with an OK button).
void ShowMessage(const QString &text);

// The program's way of showing a message; nullptr: messages go to the log only.
void SetPresenter(std::function<void(const QString &)> presenter);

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
