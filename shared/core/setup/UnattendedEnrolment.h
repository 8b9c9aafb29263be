#pragma once
// The setup program without its window, for installers who set up many PCs:
//   orvix_setup --key KEY --role desk|chair --name PC_NAME --company COMPANY_ID --worker NAME
// The same registration as the dialog's; one line on standard output and exit status 0, or
// the reason in one line on standard error and a non-zero status with nothing written.
#include "core/setup/SetupServer.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>

namespace UnattendedEnrolment {

// Whether the arguments (without the program's name) ask for an enrolment without window.
bool Asked(const QStringList &arguments);

struct Result
{
    int exitCode = 0; // 0 registered, 1 refused or failed, 2 the arguments are wrong
    QString line;     // what to print, without the line end
};

// server: made only once the arguments are sound (it connects).
Result Run(const QStringList &arguments,
           const std::function<std::unique_ptr<SetupServer>()> &server, IdentityStore &identity,
           ConnectionFileStore &connectionFile, const QDateTime &now);

} // namespace UnattendedEnrolment
