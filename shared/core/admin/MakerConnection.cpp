#include "core/admin/MakerConnection.h"

#include "core/OrvixError.h"

#include <QRegularExpression>

namespace {

const QString kDataRole = QStringLiteral("ORVIX_ADMIN");
const QString kLoginsRole = QStringLiteral("RDB$ADMIN");

QString CurrentRole(TUniConnection &connection)
{
    RowSet rows =
        connection.select(QStringLiteral("SELECT CURRENT_ROLE AS ROLE_NAME FROM RDB$DATABASE"));
    return rows.isEmpty() ? QString() : rows.asString(QStringLiteral("ROLE_NAME")).trimmed();
}

} // namespace

MakerConnection::MakerConnection(ConnectionSettings settings) : m_settings(std::move(settings))
{
    m_data = Open(kDataRole);
}

MakerConnection::~MakerConnection() = default;

TUniConnection &MakerConnection::logins()
{
    if (!m_logins)
        m_logins = Open(kLoginsRole);
    return *m_logins;
}

std::unique_ptr<TUniConnection> MakerConnection::Open(const QString &role) const
{
    ConnectionSettings settings = m_settings;
    settings.role = role;
    auto connection = std::make_unique<TUniConnection>(settings);
    // A command's few statements in a row: no event loop runs to check an idle link, and each
    // change's transaction ends with it.
    connection->ConnectUnwatched();
    // The server gives a role its login does not hold as NONE, without an error.
    if (CurrentRole(*connection) != role)
        throw OrvixError(QStringLiteral("%1 계정은 제조사 관리자 계정이 아닙니다 (역할 %2 이(가) "
                                        "없습니다). 관리자 계정으로 접속하십시오.")
                             .arg(settings.user, role));
    return connection;
}

QString MakerConnection::QuotedLogin(const QString &login)
{
    static const QRegularExpression name(QStringLiteral("^[A-Z][A-Z0-9_]{0,30}$"));
    if (!name.match(login).hasMatch())
        throw OrvixError(QStringLiteral("로그인 이름이 올바르지 않습니다: %1").arg(login));
    return QLatin1Char('"') + login + QLatin1Char('"');
}

QString MakerConnection::PasswordLiteral(const QString &password)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
    if (!plain.match(password).hasMatch())
        throw OrvixError(QStringLiteral("새 로그인의 비밀번호는 영문자와 숫자로만 되어야 합니다."));
    QString text = password;
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}
