// The chair player's start block.
#include "ChairMessage.h"
#include "ErrorDisplay.h"
#include "UDataModule.h"
#include "UfmClientMain.h"
#include "media/OrvixApplication.h"
#include "platform/SignalBridge.h"

#include <QSessionManager>

int main(int argc, char *argv[])
{
    OrvixApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("OrvixChair"));
    app.setApplicationDisplayName(QStringLiteral("Orvix Client"));
    // The main window lives in the tray: hiding it, or closing the player, ends nothing.
    app.setQuitOnLastWindowClosed(false);

    // Made before the window, so that it outlives it.
    std::unique_ptr<TDataModule1> dataModule;
    TfmClientMain fmClientMain;

    try {
        dataModule =
            std::make_unique<TDataModule1>(ProgramKind::ChairPlayer, ConnectionSettings::load());
    } catch (const std::exception &e) {
        // Without a connection there is nothing to run.
        ErrorDisplay::ShowMessage(ErrorDisplay::MessageOf(e));
        return 1;
    }

    // The session or the system ends the program: log-out recorded, clean exit. Installed
    // after the connection is open, because the Firebird client then puts in handlers of
    // its own that would close the connection before the log-out could be stored.
    platform::SignalBridge termination;
    QObject::connect(&termination, &platform::SignalBridge::terminationRequested, &fmClientMain,
                     &TfmClientMain::EndSession);
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &fmClientMain,
        [&fmClientMain](QSessionManager &) { fmClientMain.EndSession(); }, Qt::DirectConnection);

    fmClientMain.show();
    return app.exec();
}
