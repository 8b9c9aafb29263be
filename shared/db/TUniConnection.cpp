#include "db/TUniConnection.h"

#include "OrvixError.h"
#include "db/FirebirdClient.h"
#include "db/FirebirdSession.h"
#include "platform/ServerSockets.h"

#include <QSqlDriver>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

// Firebird's code for a broken connection (network error, server shut down).
const QString kConnectionLostCode = QStringLiteral("-902");

int gConnectionCounter = 0;

// Keep-alive on the server's sockets: a silent link is given up after 2 s without traffic
// and 4 unanswered probes a second apart, and the sockets are looked at every second: a
// lost link is noticed within 7 s. The server's system answers the probes, not the server.
constexpr int kKeepAliveIdleSec = 2;
constexpr int kKeepAliveIntervalSec = 1;
constexpr int kKeepAliveProbes = 4;
constexpr int kSocketWatchMs = 1000;

// The write transaction ends this long after the last change: a burst of changes shares
// it, and the server's garbage collection waits no longer than that.
constexpr int kEndWritingMs = 1000;

// Each statement's time and text (never its values) to the log, for finding out what an
// operation sends over a slow link.
const bool kTraceStatements = qEnvironmentVariableIsSet("ORVIX_TRACE_STATEMENTS");

QString serverMessage(const QSqlError &error)
{
    const QString db = error.databaseText().trimmed();
    return db.isEmpty() ? error.text().trimmed() : db;
}

OrvixError lostError()
{
    return OrvixError(QStringLiteral("데이터베이스 서버와의 연결이 끊어졌습니다. 다시 연결하는 "
                                     "중입니다."));
}

} // namespace

// A trial log-in on a thread of its own. The thread may outlive the connection (a silent
// link holds it until TCP gives up), so what it reports lives in this shared state.
struct TUniConnection::Probe
{
    std::atomic<bool> done{false};
    QString error; // written before done
};

TUniConnection::TUniConnection(ConnectionSettings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings))
{
    setCheckIntervals(30000, 1000);
    m_retry.setSingleShot(true);
    m_probePoll.setInterval(50);
    m_socketWatch.setInterval(kSocketWatchMs);
    connect(&m_health, &QTimer::timeout, this, &TUniConnection::healthCheck);
    connect(&m_retry, &QTimer::timeout, this, &TUniConnection::startProbe);
    connect(&m_probePoll, &QTimer::timeout, this, &TUniConnection::pollProbe);
    connect(&m_socketWatch, &QTimer::timeout, this, &TUniConnection::checkSockets);
    m_endWriting.setSingleShot(true);
    m_endWriting.setInterval(kEndWritingMs);
    connect(&m_endWriting, &QTimer::timeout, this, &TUniConnection::endWriting);
    m_sinceTraffic.start();
}

TUniConnection::~TUniConnection()
{
    m_health.stop();
    m_retry.stop();
    m_probePoll.stop();
    m_socketWatch.stop();
    m_endWriting.stop();
    closeCurrent();
}

void TUniConnection::setCheckIntervals(int healthMs, int retryMs)
{
    m_healthMs = healthMs;
    m_retryMs = retryMs;
    // Ticks at half the idle span: an idle link is checked every 1 to 1.5 spans.
    m_health.setInterval(std::max(50, healthMs / 2));
    m_backoffMs = retryMs;
    if (m_retry.isActive())
        m_retry.start(m_backoffMs);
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
    // The open itself cannot be bounded: a trial log-in off this thread comes first.
    if (!m_settings.host.isEmpty()) {
        auto probe = std::make_shared<Probe>();
        std::thread([probe, settings = m_settings] {
            probe->error = FirebirdClient::Probe(settings, settings.timeoutSec);
            probe->done = true;
        }).detach();
        QElapsedTimer waited;
        waited.start();
        while (!probe->done && waited.elapsed() < m_settings.timeoutSec * 1000)
            QThread::msleep(20);
        if (!probe->done)
            throw OrvixError(QStringLiteral("데이터베이스 서버(%1)가 %2초 안에 응답하지 "
                                            "않습니다.")
                                 .arg(m_settings.describe())
                                 .arg(m_settings.timeoutSec));
        if (!probe->error.isEmpty())
            throw OrvixError(QStringLiteral("데이터베이스 서버(%1)에 연결할 수 없습니다.\n%2")
                                 .arg(m_settings.describe(), probe->error));
    }
    openNew();
    m_lost = false;
    m_sinceTraffic.restart();
    m_health.start();
    m_socketWatch.start();
}

void TUniConnection::ConnectUnwatched()
{
    openNew();
    m_lost = false;
}

void TUniConnection::openNew()
{
    closeCurrent();
    const QList<qintptr> before = platform::ConnectedTcpSockets();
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
        ++m_roundTrips;
        if (!d.open())
            failure = serverMessage(d.lastError());
    } // no handle may outlive the removal below
    if (!failure.isNull()) {
        closeCurrent();
        throw OrvixError(QStringLiteral("데이터베이스 서버(%1)에 연결할 수 없습니다.\n%2")
                             .arg(m_settings.describe(), failure));
    }
    try {
        attachNotifications();
    } catch (const OrvixError &) {
        closeCurrent();
        throw;
    }
    watchNewSockets(before);
}

// The sockets that appeared since before and lead to the server: the main one (the
// configured port) names its address, the event socket goes to the same one. Sockets
// other threads opened meanwhile are left alone.
void TUniConnection::watchNewSockets(const QList<qintptr> &before)
{
    if (m_settings.host.isEmpty())
        return; // the embedded engine has no link
    QList<QPair<qintptr, QString>> fresh;
    for (qintptr s : platform::ConnectedTcpSockets())
        if (!before.contains(s) && !m_sockets.contains(s))
            fresh.append({s, platform::TcpPeer(s)});
    for (const auto &[socket, peer] : fresh)
        if (m_serverAddress.isEmpty() && peer.section(' ', 1).toInt() == m_settings.port)
            m_serverAddress = peer.section(' ', 0, 0);
    for (const auto &[socket, peer] : fresh) {
        if (m_serverAddress.isEmpty() || peer.section(' ', 0, 0) != m_serverAddress)
            continue;
        if (!platform::SetTcpKeepAlive(socket, kKeepAliveIdleSec, kKeepAliveIntervalSec,
                                       kKeepAliveProbes))
            qWarning().noquote() << QStringLiteral("연결의 keep-alive를 켜지 못했습니다.");
        m_sockets << socket;
    }
}

// Costs nothing on the wire: the system has given a socket up after its probes went
// unanswered, or the server ended it.
void TUniConnection::checkSockets()
{
    for (qintptr socket : std::as_const(m_sockets))
        if (!platform::TcpSocketAlive(socket)) {
            markLost();
            return;
        }
}

// Runs calls into the server under the deadline; a call that overruns it has aborted the
// connection and throws here.
void TUniConnection::guarded(const std::function<void()> &roundTrip)
{
    const unsigned handle = FirebirdClient::AttachmentHandle(db().driver()->handle());
    bool timedOut = false;
    {
        TStatementWatchdog::Scope scope(m_watchdog, std::chrono::seconds(m_settings.timeoutSec),
                                        [handle] { FirebirdClient::Abort(handle); });
        roundTrip();
        timedOut = scope.expired();
    }
    if (timedOut)
        fail(QSqlError(), true);
}

void TUniConnection::attachNotifications()
{
    QSqlDriver *driver = db().driver();
    connect(driver, &QSqlDriver::notification, this, [this](const QString &name) {
        m_sinceTraffic.restart(); // the link is alive
        emit eventReceived(name);
    });
    QString refused;
    guarded([&] {
        for (auto it = m_subscriptions.cbegin(); it != m_subscriptions.cend(); ++it) {
            ++m_roundTrips;
            if (!driver->subscribeToNotification(it.key()) && refused.isNull())
                refused = serverMessage(driver->lastError());
        }
    });
    if (!refused.isNull())
        throw OrvixError(refused);
}

void TUniConnection::closeCurrent()
{
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase d = db();
        if (d.isValid()) {
            // Closing with live subscriptions spins the event loop: drop them first. On a
            // silent link this too would wait: the deadline ends it.
            QSqlDriver *driver = d.driver();
            driver->disconnect(this);
            const unsigned handle = FirebirdClient::AttachmentHandle(driver->handle());
            TStatementWatchdog::Scope scope(m_watchdog, std::chrono::seconds(m_settings.timeoutSec),
                                            [handle] { FirebirdClient::Abort(handle); });
            m_session.reset(); // its read transaction must end before the detach
            for (const QString &name : driver->subscribedToNotifications())
                driver->unsubscribeFromNotification(name);
            d.close();
        }
    }
    m_session.reset();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_sockets.clear();
    m_serverAddress.clear();
}

void TUniConnection::fail(const QSqlError &error, bool timedOut)
{
    if (timedOut) {
        qWarning().noquote() << QStringLiteral("데이터베이스 서버(%1)가 %2초 안에 응답하지 "
                                               "않아 연결을 끊었습니다.")
                                    .arg(m_settings.describe())
                                    .arg(m_settings.timeoutSec);
        QTimer::singleShot(0, this, &TUniConnection::markLost);
        throw OrvixError(QStringLiteral("데이터베이스 서버가 %1초 안에 응답하지 않습니다. "
                                        "연결이 끊어진 것으로 보고 다시 연결합니다.")
                             .arg(m_settings.timeoutSec));
    }
    noteFailure(error.nativeErrorCode());
    const QString message = serverMessage(error);
    qWarning().noquote() << QStringLiteral("문장 실패: %1").arg(message);
    throw OrvixError(message);
}

RowSet TUniConnection::run(const QString &sql, const Binds &binds, bool readRows)
{
    QSqlDatabase d = db();
    if (m_lost || !d.isOpen())
        throw lostError();
    RowSet result;
    QSqlError error;
    QElapsedTimer took;
    took.start();
    guarded([&] {
        ++m_roundTrips;
        if (!m_session)
            m_session = std::make_unique<FirebirdSession>(
                FirebirdClient::AttachmentHandle(d.driver()->handle()));
        m_session->run(sql, binds.positional, binds.named, readRows ? &result : nullptr, &error);
    });
    if (m_session && m_session->Writing())
        m_endWriting.start(); // a moment after the last change
    if (kTraceStatements)
        qInfo().noquote() << QStringLiteral("statement %1 ms: %2")
                                 .arg(took.nsecsElapsed() / 1e6, 0, 'f', 1)
                                 .arg(sql.simplified().left(70));
    if (error.isValid())
        fail(error, false);
    m_sinceTraffic.restart();
    return result;
}

void TUniConnection::endWriting()
{
    if (!m_session || m_lost)
        return;
    try {
        QSqlError error;
        guarded([&] { m_session->EndWriting(&error); });
        if (error.isValid())
            fail(error, false);
    } catch (const OrvixError &) {
        // logged by fail(); a lost link is taken up by the reconnect
    }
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
    if (d.isOpen() && !m_lost) {
        bool ok = true;
        const QList<qintptr> before = platform::ConnectedTcpSockets();
        guarded([&] {
            ++m_roundTrips;
            ok = d.driver()->subscribeToNotification(eventName);
        });
        if (!ok)
            throw OrvixError(serverMessage(d.driver()->lastError()));
        watchNewSockets(before); // the first subscription opens the event socket
    }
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
        guarded([&] {
            ++m_roundTrips;
            d.driver()->unsubscribeFromNotification(eventName);
        });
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
    if (m_sinceTraffic.elapsed() < m_healthMs)
        return; // something went over the link lately: it is alive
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
    m_socketWatch.stop();
    qWarning().noquote() << QStringLiteral("데이터베이스 서버(%1)와의 연결이 끊어졌습니다.")
                                .arg(m_settings.describe());
    emit connectionLost();
    closeCurrent();
    m_backoffMs = m_retryMs;
    m_retry.start(m_backoffMs);
}

void TUniConnection::startProbe()
{
    if (m_probe)
        return; // the previous try is still waiting for the server
    auto probe = std::make_shared<Probe>();
    m_probe = probe;
    if (m_settings.host.isEmpty()) {
        probe->done = true; // the embedded engine has no link to wait for
    } else {
        std::thread([probe, settings = m_settings] {
            probe->error = FirebirdClient::Probe(settings, settings.timeoutSec);
            probe->done = true;
        }).detach();
    }
    m_probePoll.start();
}

void TUniConnection::retryLater()
{
    m_backoffMs = std::min(m_backoffMs * 2, m_retryMs * 10);
    m_retry.start(m_backoffMs);
}

void TUniConnection::pollProbe()
{
    if (!m_probe || !m_probe->done)
        return;
    m_probePoll.stop();
    const QString error = m_probe->error;
    m_probe.reset();
    if (!m_lost)
        return;
    if (!error.isEmpty()) {
        retryLater();
        return;
    }
    // The server answered a moment ago: the connection for this thread is opened here.
    try {
        openNew();
    } catch (const OrvixError &) {
        return retryLater();
    }
    m_lost = false;
    m_sinceTraffic.restart();
    m_health.start();
    m_socketWatch.start();
    qInfo().noquote()
        << QStringLiteral("데이터베이스 서버(%1)에 다시 연결했습니다.").arg(m_settings.describe());
    emit reconnected();
}
