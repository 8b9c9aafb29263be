// The desk client's start block.
#include "ErrorDisplay.h"
#include "media/OrvixApplication.h"
#include "UDataModule.h"
#include "UfmClientMain.h"
#include "log/Log.h"

int main(int argc, char *argv[])
{
    OrvixApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("OrvixClient"));
    app.setApplicationDisplayName(QStringLiteral("Orvix Client"));
    Log::Install(app.applicationName());

    TfmClientMain fmClientMain;
    std::unique_ptr<TDataModule1> dataModule;
    try {
        dataModule =
            std::make_unique<TDataModule1>(ProgramKind::DeskClient, ConnectionSettings::load());
    } catch (const std::exception &e) {
        // Without a connection there is nothing to run.
        ErrorDisplay::ShowMessage(ErrorDisplay::MessageOf(e));
        return 1;
    }
    fmClientMain.show();
    return app.exec();
}
