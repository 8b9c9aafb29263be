// The desk client's start block.
#include "client/UfmClientMain.h"
#include "media/ErrorDisplay.h"
#include "media/RunProgram.h"

int main(int argc, char *argv[])
{
    OrvixApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("OrvixClient"));
    app.setApplicationDisplayName(QStringLiteral("Orvix Client"));
    // Someone sits at the desk: a box tells of a fault (the TV's window logs its own).
    return RunProgram<client::TfmClientMain>(app, ProgramKind::DeskClient,
                                             ErrorDisplay::ShowMessage);
}
