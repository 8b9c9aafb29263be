// The chair player's start block. Unattended: the log tells a technician what happened.
#include "chair/UfmClientMain.h"
#include "media/ErrorDisplay.h"
#include "media/RunProgram.h"

int main(int argc, char *argv[])
{
    OrvixApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("OrvixChair"));
    app.setApplicationDisplayName(QStringLiteral("Orvix Client"));
    // The main window lives in the tray: hiding it, or closing the player, ends nothing.
    app.setQuitOnLastWindowClosed(false);
    // Nobody may be watching: faults go to the log alone, never to a box on the screen.
    app.SetUncaughtFaults(ErrorDisplay::LogOnly);
    return RunProgram<chair::TfmClientMain>(app, ProgramKind::ChairPlayer, ErrorDisplay::LogOnly);
}
