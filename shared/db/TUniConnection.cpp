#include "db/TUniConnection.h"

#include "OrvixError.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Firebird's code for a broken connection (network error, server shut down).
const QString kConnectionLostCode = QStringLiteral("-902");

int gConnectionCounter = 0;

QString serverMessage(const QSqlError &error)
{
    const QString db = error.databaseText().trimmed();
    return db.isEmpty() ? error.text().trimmed() : db;
}

} // namespace

TUniConnection::TUniConnection(ConnectionSettings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings))
{
    m_health.setInterval(2000);
    m_retry.setInterval(1000);
    connect(&m_health, &QTimer::timeout, this, &TUniConnection::healthCheck);
    connect(&m_retry, &QTimer::timeout, this, &TUniConnection::tryReconnect);
}

TUniConnection::~TUniConnection()
{
    m_health.stop();
    m_retry.stop();
    closeCurrent();
}

void TUniConnection::setCheckIntervals(int healthMs, int retryMs)
{
    m_health.setInterval(healthMs);
    m_retry.setInterval(retryMs);
}

QSqlDatabase TUniConnection::db() const
{
    return m_name.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_name, false);
}

bool TUniConnection::Connected() const
{
    return !m_lost && db().isOpen();
}

void TUniConnection::Connect()
{
    openNew();
    m_lost = false;
    m_health.start();
}

void TUniConnection::ConnectUnwatched()
{
    openNew();
    m_lost = false;
}

void TUniConnection::openNew()
{
    closeCurrent();
    m_name = QStringLiteral("orvix-%1").arg(++gConnectionCounter);
    QString failure;
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
        if (!d.isValid()) {
            m_name.clear();
            throw OrvixError(QStringLiteral("Firebird 데이터베이스 드라이버(QIBASE)를 찾을 수 "
                                            "없습니다."));
        }
        d.setHostName(m_settings.host);
        if (!m_settings.host.isEmpty())
            d.setPort(m_settings.port);
        d.setDatabaseName(m_settings.path);
        d.setUserName(m_settings.user);
        d.setPassword(m_settings.password);
        if (!d.open())
            failure = serverMessage(d.lastError());
    } // no handle may outlive the removal below
    if (!failure.isNull()) {
        closeCurrent();
        throw OrvixError(QStringLiteral("데이터베이스 서버(%1)에 연결할 수 없습니다.\n%2")
                             .arg(m_settings.describe(), failure));
    }
    attachNotifications();
}

void TUniConnection::attachNotifications()
{
    QSqlDriver *driver = db().driver();
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString &name) { emit eventReceived(name); });
    for (auto it = m_subscriptions.cbegin(); it != m_subscriptions.cend(); ++it)
        driver->subscribeToNotification(it.key());
}

void TUniConnection::closeCurrent()
{
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase d = db();
        if (d.isValid()) {
            // Closing with live subscriptions spins the event loop: drop them first.
            QSqlDriver *driver = d.driver();
            driver->disconnect(this);
            for (const QString &name : driver->subscribedToNotifications())
                driver->unsubscribeFromNotification(name);
            d.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

RowSet TUniConnection::run(const QString &sql, const Binds &binds, bool readRows)
{
    QSqlDatabase d = db();
    if (m_lost || !d.isOpen())
        throw OrvixError(QStringLiteral("데이터베이스 서버와의 연결이 끊어졌습니다. 다시 "
                                        "연결하는 중입니다."));
    RowSet result;
    QSqlQuery q(d);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        noteFailure(q.lastError().nativeErrorCode());
        throw OrvixError(serverMessage(q.lastError()));
    }
    for (const QVariant &v : binds.positional)
        q.addBindValue(v);
    for (auto it = binds.named.cbegin(); it != binds.named.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q.exec()) {
        noteFailure(q.lastError().nativeErrorCode());
        throw OrvixError(serverMessage(q.lastError()));
    }
    if (readRows) {
        const QSqlRecord rec = q.record();
        QStringList columns;
        for (int i = 0; i < rec.count(); ++i)
            columns << rec.fieldName(i);
        result.setColumns(columns);
        QList<QVariantList> rows;
        while (q.next()) {
            QVariantList row;
            row.reserve(columns.size());
            for (int i = 0; i < columns.size(); ++i)
                row << q.value(i);
            rows << row;
        }
        if (q.lastError().isValid()) {
            noteFailure(q.lastError().nativeErrorCode());
            throw OrvixError(serverMessage(q.lastError()));
        }
        result.setRows(std::move(rows));
    }
    return result; // the query ends here, and with it its transaction
}

RowSet TUniConnection::select(const QString &sql, const QVariantList &binds)
{
    return run(sql, {binds, {}}, true);
}

RowSet TUniConnection::select(const QString &sql, const QVariantMap &namedBinds)
{
    return run(sql, {{}, namedBinds}, true);
}

void TUniConnection::exec(const QString &sql, const QVariantList &binds)
{
    run(sql, {binds, {}}, false);
}

void TUniConnection::exec(const QString &sql, const QVariantMap &namedBinds)
{
    run(sql, {{}, namedBinds}, false);
}

void TUniConnection::Ping()
{
    select(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
}

void TUniConnection::subscribe(const QString &eventName)
{
    auto it = m_subscriptions.find(eventName);
    if (it != m_subscriptions.end()) {
        ++it.value();
        return;
    }
    QSqlDatabase d = db();
    if (d.isOpen() && !m_lost && !d.driver()->subscribeToNotification(eventName))
        throw OrvixError(serverMessage(d.driver()->lastError()));
    m_subscriptions.insert(eventName, 1);
}

void TUniConnection::unsubscribe(const QString &eventName)
{
    auto it = m_subscriptions.find(eventName);
    if (it == m_subscriptions.end())
        return;
    if (--it.value() > 0)
        return;
    m_subscriptions.erase(it);
    QSqlDatabase d = db();
    if (d.isOpen() && !m_lost)
        d.driver()->unsubscribeFromNotification(eventName);
}

QStringList TUniConnection::subscribedEvents() const
{
    return m_subscriptions.keys();
}

void TUniConnection::noteFailure(const QString &nativeCode)
{
    if (nativeCode == kConnectionLostCode)
        QTimer::singleShot(0, this, &TUniConnection::markLost);
}

void TUniConnection::healthCheck()
{
    try {
        Ping();
    } catch (const OrvixError &) {
        // noteFailure has scheduled the reconnect when the network is the cause; a
        // ping that fails otherwise means the session is unusable all the same.
        markLost();
    }
}

void TUniConnection::markLost()
{
    if (m_lost || m_name.isEmpty())
        return;
    m_lost = true;
    m_health.stop();
    emit connectionLost();
    closeCurrent();
    m_retry.start();
}

void TUniConnection::tryReconnect()
{
    try {
        openNew();
    } catch (const OrvixError &) {
        return; // the server is not back yet; the retry timer goes on
    }
    m_retry.stop();
    m_lost = false;
    m_health.start();
    emit reconnected();
}
