#pragma once
// The maker's console run as the program itself, for the tests of its commands (their
// target defines ORVIX_ADMIN_PATH): its exit status and what it printed.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace AdminConsole {

struct Outcome
{
    int status = -1; // -1: it crashed or did not end in a minute
    QString out;
    QString err;
};

inline Outcome Run(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVIX_ADMIN_PATH), arguments);
    if (!process.waitForFinished(60000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace AdminConsole
