#pragma once
// How a program with windows lets a person learn of an error. The core only throws,
// returns or emits its faults (errorOccurred); each program passes them here: to a box
// where someone sits at the screen (the desk), to the log alone where nobody may be
// watching (the TV display, the chair player). The boxes are shown by the presenter that
// the application installs (media/MessageBoxDisplay.h); without one the text goes to the
// log. Tests replace both with sinks.
#include <QString>

#include <functional>

namespace ErrorDisplay {

// Shows the text through the presenter (a plain message box with an OK button). One box
// at a time per program: while one is open, the same text again only raises the count on
// that box, and other texts wait (each once, with its count) until it is closed.
void ShowMessage(const QString &text);

// The program's way of showing a message. show opens a box with the text and returns once
// it has been closed (events go on meanwhile); update, when given, changes the text of the
// open box. Without show, messages go to the log only.
struct Presenter
{
    std::function<void(const QString &)> show;
    std::function<void(const QString &)> update;
};
void SetPresenter(Presenter presenter);
void SetPresenter(std::function<void(const QString &)> show);

// The text of a box for a message that came count times.
QString CountedText(const QString &text, int count);

// The application's default error display: the box is shown once the current handler
// has returned, so that no widget is re-entered half-way.
void Report(const QString &text);

// Runs f; any exception it throws goes to Report(). Returns whether f completed.
bool Guard(const std::function<void()> &f);

// An unattended screen: the text goes to the log and nothing is shown.
void LogOnly(const QString &text);

// Runs f; any exception it throws goes to LogOnly(). Returns whether f completed.
bool GuardLogOnly(const std::function<void()> &f);

// Tests: every box's text goes to sink instead of a box (nullptr restores the boxes), and
// every text for the log alone to logSink as well.
void SetSink(std::function<void(const QString &)> sink);
void SetLogSink(std::function<void(const QString &)> logSink);

} // namespace ErrorDisplay
