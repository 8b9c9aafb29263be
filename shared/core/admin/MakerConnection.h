#pragma once
// The maker's connections to the server: the data connection with the role ORVIX_ADMIN (all
// tables and procedures), and, opened at its first use, the one with the role RDB$ADMIN that
// makes, enables and disables the clinics' logins. A login that the server does not give the
// maker's role is refused at once: it could otherwise do part of a task and fail on the rest.
#include "core/db/ConnectionSettings.h"
#include "core/db/TUniConnection.h"

#include <memory>

class MakerConnection
{
public:
    // Connects with settings' host, user and password (its role is replaced); throws OrvixError
    // with a Korean reason when the server cannot be reached or the login is not the maker's.
    explicit MakerConnection(ConnectionSettings settings);
    ~MakerConnection();
    MakerConnection(const MakerConnection &) = delete;
    MakerConnection &operator=(const MakerConnection &) = delete;

    TUniConnection &data() { return *m_data; }
    TUniConnection &logins();

    // "CREATE USER" and the like take no binds: a login name goes in quoted once it is checked,
    // a password as a literal once it is made of letters and digits only. Both throw OrvixError.
    static QString QuotedLogin(const QString &login);
    static QString PasswordLiteral(const QString &password);

private:
    std::unique_ptr<TUniConnection> Open(const QString &role) const;

    ConnectionSettings m_settings;
    std::unique_ptr<TUniConnection> m_data;
    std::unique_ptr<TUniConnection> m_logins;
};
