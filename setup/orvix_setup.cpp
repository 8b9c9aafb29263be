// The setup program's start block.
#include "ErrorDisplay.h"
#include "UfmSetup.h"
#include "media/OrvixApplication.h"
#include "platform/SignalBridge.h"

#include <memory>

int main(int argc, char *argv[])
{
    OrvixApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvix_setup"));

    std::unique_ptr<OrvixSetup::TfmSetup> fmSetup;
    try {
        fmSetup = std::make_unique<OrvixSetup::TfmSetup>();
    } catch (const std::exception &e) {
        // Without a connection there is nothing to register with.
        ErrorDisplay::ShowMessage(ErrorDisplay::MessageOf(e));
        return 1;
    }
    // After the connection: the Firebird client library sets handlers of its own.
    platform::SignalBridge termination;
    QObject::connect(&termination, &platform::SignalBridge::terminationRequested, fmSetup.get(),
                     &OrvixSetup::TfmSetup::TerminationRequested);
    fmSetup->show();
    return app.exec();
}
