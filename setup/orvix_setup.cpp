// The setup program's start block.
#include "core/OrvixError.h"
#include "core/log/Log.h"
#include "core/platform/SignalBridge.h"
#include "core/setup/PcConnectionFile.h"
#include "core/setup/RegistryIdentityStore.h"
#include "core/setup/TSetupServer.h"
#include "core/setup/UnattendedEnrolment.h"
#include "media/ErrorDisplay.h"
#include "media/OrvixApplication.h"
#include "setup/UfmSetup.h"

#include <QCoreApplication>
#include <QTextStream>

#include <memory>

namespace {

// Without a window: one line on the standard output or error, and the exit status.
int RunUnattended(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvix_setup"));
    Log::Install(app.applicationName());
    RegistryIdentityStore identity;
    PcConnectionFile connectionFile;
    const UnattendedEnrolment::Result result = UnattendedEnrolment::Run(
        app.arguments().mid(1),
        [] {
            return std::make_unique<TSetupServer>(
                ConnectionSettings::load(ConnectionSettings::setupFile()));
        },
        identity, connectionFile, QDateTime::currentDateTime());
    QTextStream(result.exitCode == 0 ? stdout : stderr) << result.line << Qt::endl;
    return result.exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (UnattendedEnrolment::Asked(arguments))
        return RunUnattended(argc, argv);

    OrvixApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvix_setup"));
    Log::Install(app.applicationName());

    // The system's requests to end the program are taken from the start; the Firebird
    // client puts its own handlers in with the connection, so they are taken back after it.
    platform::SignalBridge termination;
    std::unique_ptr<setup::TfmSetup> fmSetup;
    try {
        fmSetup = std::make_unique<setup::TfmSetup>();
    } catch (const std::exception &e) {
        // Without a connection there is nothing to register with.
        ErrorDisplay::ShowMessage(MessageOf(e));
        return 1;
    }
    termination.Install();
    QObject::connect(&termination, &platform::SignalBridge::terminationRequested, fmSetup.get(),
                     &setup::TfmSetup::TerminationRequested);
    fmSetup->show();
    return app.exec();
}
