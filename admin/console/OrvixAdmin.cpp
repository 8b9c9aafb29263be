// The maker's windowed console's start block. It connects with the connection settings
// (ORVIX_DB_* variables or the settings file) as the maker, with the role ORVIX_ADMIN, as
// orvix_admin does.
#include "admin/console/TfmAdminConsole.h"
#include "core/OrvixError.h"
#include "core/admin/TMakerWorker.h"
#include "core/log/Log.h"
#include "core/platform/SignalBridge.h"
#include "media/ErrorDisplay.h"
#include "media/OrvixApplication.h"

#include <QTimer>

#include <memory>

int main(int argc, char *argv[])
{
    OrvixApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("OrvixAdmin"));
    Log::Install(app.applicationName());
    // Taken from the start; the Firebird client puts its own handlers in with a connection
    // (opened on the worker's thread), so they are taken back after each task.
    platform::SignalBridge termination;
    std::unique_ptr<admin::TfmAdminConsole> window;
    try {
        window = std::make_unique<admin::TfmAdminConsole>(ConnectionSettings::load());
    } catch (const std::exception &e) {
        ErrorDisplay::ShowMessage(MessageOf(e));
        return 1;
    }
    QObject::connect(&window->Worker(), &TMakerWorker::taskFinished, &termination,
                     &platform::SignalBridge::Install);
    QObject::connect(&termination, &platform::SignalBridge::terminationRequested, window.get(),
                     &admin::TfmAdminConsole::EndSession);
    QTimer::singleShot(0, window.get(), [&window] { window->show(); });
    return app.exec();
}
