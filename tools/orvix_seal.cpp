// Seals a clinic login's password with the clinic's hospital key, as the server keeps it
// (CLINIC_LOGIN.LOGIN_SEAL), for the database scripts that make clinic logins.
//
//   orvix_seal HOSPITAL_KEY < password
//
// The password comes on standard input (one line), never on the command line; the seal
// goes to standard output.
#include "core/enrol/ClinicLoginSeal.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: orvix_seal HOSPITAL_KEY < password\n", stderr);
        return 2;
    }
    bool ok = false;
    const qint64 key = QByteArray(argv[1]).toLongLong(&ok);
    std::string password;
    if (!ok || key <= 0 || !std::getline(std::cin, password) || password.empty()) {
        std::fputs("orvix_seal: a positive hospital key and a password on standard input\n",
                   stderr);
        return 2;
    }
    const QString seal = ClinicLoginSeal::Seal(QString::fromStdString(password), key);
    std::puts(seal.toLatin1().constData());
    return 0;
}
