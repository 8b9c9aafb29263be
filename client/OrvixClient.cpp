// The desk client's start block.
#include "ErrorDisplay.h"
#include "UDataModule.h"
#include "UfmClientMain.h"
#include "log/Log.h"
#include "media/OrvixApplication.h"
#include "platform/SignalBridge.h"

#include <QSessionManager>
#include <QTimer>

int main(int argc, char *argv[])
{
    OrvixApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("OrvixClient"));
    app.setApplicationDisplayName(QStringLiteral("Orvix Client"));
    Log::Install(app.applicationName());

    // The system's requests to end the program close the window as the operator's own exit
    // does. Declared first and the data module before the window, so that each outlives
    // what uses it.
    platform::SignalBridge termination;
    std::unique_ptr<TDataModule1> dataModule;
    TfmClientMain fmClientMain;
    QObject::connect(&termination, &platform::SignalBridge::terminationRequested, &fmClientMain,
                     &TfmClientMain::EndSession);
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &fmClientMain,
        [&fmClientMain](QSessionManager &) { fmClientMain.EndSession(); }, Qt::DirectConnection);

    try {
        dataModule =
            std::make_unique<TDataModule1>(ProgramKind::DeskClient, ConnectionSettings::load());
    } catch (const std::exception &e) {
        // Without a connection there is nothing to run.
        ErrorDisplay::ShowMessage(ErrorDisplay::MessageOf(e));
        return 1;
    }
    // The Firebird client has put its own handlers in with the connection: take them back,
    // also after a reconnect.
    termination.Install();
    QObject::connect(dataModule->UniConnection1, &TUniConnection::reconnected, &termination,
                     &platform::SignalBridge::Install);

    // Shown from the running loop, so that an end request can leave every nested loop too.
    QTimer::singleShot(0, &fmClientMain, [&fmClientMain] { fmClientMain.show(); });
    return app.exec();
}
