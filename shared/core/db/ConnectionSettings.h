#pragma once
// Where the programs find the server: a settings file, overridden by environment
// variables. The password is never logged or shown.
#include <QProcessEnvironment>
#include <QString>

struct ConnectionSettings
{
    QString host; // empty: the database file is opened in-process (embedded engine)
    int port = 3050;
    QString path = QStringLiteral("d:\\fb_data\\orvix\\orvix_main\\orvix_main.fdb");
    QString user; // no default: each PC has its clinic's login, the maker a login of the maker's
    QString password;
    QString role;       // the SQL role named at connect time; empty: none
    int timeoutSec = 5; // longest wait for the server's answer to one round trip

    // The settings file of this user: [database] host, port, path, user, password.
    static QString defaultFile();
    // The setup program's own settings file (the enrolment login), beside defaultFile().
    static QString setupFile();

    // Reads the file, then ORVIX_DB_HOST, ORVIX_DB_PORT, ORVIX_DB_PATH, ORVIX_DB_USER,
    // ORVIX_DB_PASSWORD and ORVIX_DB_TIMEOUT (seconds, [database] timeout); throws OrvixError with
    // a Korean message naming a wrong setting. A file that holds a password and that other
    // users may read is made the owner's alone (and logged); one the user cannot change is
    // refused.
    static ConnectionSettings
    load(const QString &file = defaultFile(),
         const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

    // Writes host, port, path, user and password (and timeout, role when set) as the file's
    // [database] section, readable by its owner only, replacing the file whole; throws
    // OrvixError with the system's reason.
    void save(const QString &file) const;

    // "host:port/path" (or the path alone), for messages; never the password.
    QString describe() const;
};
