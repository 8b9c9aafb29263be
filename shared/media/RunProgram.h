#pragma once
// The start block shared by the programs with a main window over the server: the system's
// requests to end the program end the window's session as the operator's own exit does,
// the data module is made (without a connection there is nothing to run), and the window is
// shown from the running loop, so that an end request can leave every nested loop too.
// startFaults tells a person why the program cannot start or acts for no clinic: a box at
// the desk (ErrorDisplay::ShowMessage), the log alone on an unattended PC.
#include "core/OrvixError.h"
#include "core/UDataModule.h"
#include "core/db/TUniConnection.h"
#include "core/log/Log.h"
#include "core/platform/SignalBridge.h"
#include "media/OrvixApplication.h"

#include <QSessionManager>
#include <QTimer>

#include <memory>

template <typename MainWindow>
int RunProgram(OrvixApplication &app, ProgramKind kind, void (*startFaults)(const QString &text))
{
    Log::Install(app.applicationName());
    // Declared first and the data module before the window, so that each outlives what
    // uses it.
    platform::SignalBridge termination;
    std::unique_ptr<TDataModule1> dataModule;
    MainWindow window;
    QObject::connect(&termination, &platform::SignalBridge::terminationRequested, &window,
                     &MainWindow::EndSession);
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &window,
        [&window](QSessionManager &) { window.EndSession(); }, Qt::DirectConnection);

    try {
        dataModule = std::make_unique<TDataModule1>(kind, ConnectionSettings::load());
    } catch (const std::exception &e) {
        startFaults(MessageOf(e));
        return 1;
    }
    if (!dataModule->StartMessage().isEmpty())
        startFaults(dataModule->StartMessage());
    // The Firebird client has put its own handlers in with the connection: take them back,
    // also after a reconnect.
    termination.Install();
    QObject::connect(dataModule->UniConnection1, &TUniConnection::reconnected, &termination,
                     &platform::SignalBridge::Install);

    QTimer::singleShot(0, &window, [&window] { window.show(); });
    return app.exec();
}
