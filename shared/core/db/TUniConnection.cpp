#include "core/db/TUniConnection.h"

#include "core/OrvixError.h"
#include "core/db/FirebirdClient.h"
#include "core/db/FirebirdEvents.h"
#include "core/db/FirebirdSession.h"
#include "core/db/TConnectionOpener.h"
#include "core/db/TDatabaseThread.h"
#include "core/platform/ServerSockets.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QSqlDriver>

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>

namespace {

// Firebird's code for a broken connection (network error, server shut down).
const QString kConnectionLostCode = QStringLiteral("-902");

std::atomic<int> gConnectionCounter{0}; // connections are made on several threads

QString nextConnectionName()
{
    return QStringLiteral("orvix-%1").arg(++gConnectionCounter);
}

// Keep-alive on the server's sockets: a silent link is given up after 2 s without traffic
// and 4 unanswered probes a second apart, and the sockets are looked at twice a second
// (locally, nothing on the wire): a lost link is noticed within 6.5 s. The server's system
// answers the probes, not the server.
constexpr int kKeepAliveIdleSec = 2;
constexpr int kKeepAliveIntervalSec = 1;
constexpr int kKeepAliveProbes = 4;
constexpr int kSocketWatchMs = 500;

// The write transaction ends this long after the last change, so that a burst of changes
// (and a start's reads) share it; and at the latest this long after it opened, however
// often changes come: while it lives, the server keeps every clinic's old row versions.
constexpr int kEndWritingMs = 1000;
constexpr int kLongestWritingMs = 5000;
const QEvent::Type kListenAgainEvent = QEvent::Type(QEvent::registerEventType());

// Each statement's time and text (never its values) to the log, for finding out what an
// operation sends over a slow link.
const bool kTraceStatements = qEnvironmentVariableIsSet("ORVIX_TRACE_STATEMENTS");

// detail() is asked only when tracing: statements run often.
void trace(const QString &what, qint64 tookNs, const std::function<QString()> &detail = {})
{
    if (kTraceStatements)
        qInfo().noquote() << QStringLiteral("%1 %2 ms%3")
                                 .arg(what)
                                 .arg(tookNs / 1e6, 0, 'f', 1)
                                 .arg(detail ? QStringLiteral(": ") + detail() : QString());
}

// A login's statement carries its password as a literal (the server takes no bind there):
// the trace stops before it.
QString TracedText(const QString &sql)
{
    const QString text = sql.simplified();
    const qsizetype password = text.indexOf(QStringLiteral(" PASSWORD "), 0, Qt::CaseInsensitive);
    return text.left(password < 0 ? 70 : std::min<qsizetype>(password, 70));
}

OrvixError lostError()
{
    return OrvixError(QStringLiteral("데이터베이스 서버와의 연결이 끊어졌습니다. 다시 연결하는 "
                                     "중입니다."));
}

OrvixError cannotConnect(const ConnectionSettings &settings, const QString &why)
{
    return OrvixError(QStringLiteral("데이터베이스 서버(%1)에 연결할 수 없습니다.\n%2")
                          .arg(settings.describe(), why));
}

} // namespace

TUniConnection::TUniConnection(ConnectionSettings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings))
{
    setCheckIntervals(30000, 1000);
    m_retry.setSingleShot(true);
    m_openPoll.setInterval(50);
    m_socketWatch.setInterval(kSocketWatchMs);
    connect(&m_health, &QTimer::timeout, this, &TUniConnection::healthCheck);
    connect(&m_retry, &QTimer::timeout, this, &TUniConnection::startReopen);
    connect(&m_openPoll, &QTimer::timeout, this, &TUniConnection::pollReopen);
    connect(&m_socketWatch, &QTimer::timeout, this, &TUniConnection::checkSockets);
    m_endWriting.setSingleShot(true);
    m_endWriting.setInterval(kEndWritingMs);
    connect(&m_endWriting, &QTimer::timeout, this, &TUniConnection::endWriting);
    m_listenSoon.setSingleShot(true);
    m_listenSoon.setInterval(0);
    connect(&m_listenSoon, &QTimer::timeout, this, &TUniConnection::listenAgain);
    m_sinceTraffic.start();
}

TUniConnection::~TUniConnection()
{
    m_health.stop();
    m_retry.stop();
    m_openPoll.stop();
    m_socketWatch.stop();
    m_endWriting.stop();
    m_listenSoon.stop();
    dropOpener();
    closeCurrent(); // after what was asked for: a log-out record still goes out
    m_dbThread.reset();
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
    dropOpener();
    if (!m_dbThread)
        m_dbThread = std::make_unique<TDatabaseThread>();
    if (m_settings.host.isEmpty()) {
        openNew(); // the embedded engine has no link to wait on
    } else {
        startOpen();
        while (!m_opener->waitFinished(10)) {
            if (giveUpOpen())
                throw OrvixError(QStringLiteral("데이터베이스 서버(%1)가 %2초 안에 응답하지 "
                                                "않습니다.")
                                     .arg(m_settings.describe())
                                     .arg(m_settings.timeoutSec));
        }
        const auto opener = std::exchange(m_opener, {});
        if (!opener->opened())
            throw cannotConnect(m_settings, opener->error());
        trace(QStringLiteral("open"), m_openWaited.nsecsElapsed());
        adopt(opener->name());
    }
    watchSession();
}

void TUniConnection::watchSession()
{
    m_unwatched = false;
    m_lost = false;
    m_sinceTraffic.restart();
    m_health.start();
    m_socketWatch.start();
}

void TUniConnection::ConnectUnwatched()
{
    openNew();
    m_unwatched = true;
    m_lost = false;
}

void TUniConnection::openNew()
{
    closeCurrent();
    m_openBefore = platform::ConnectedTcpSockets();
    m_name = nextConnectionName();
    ++m_roundTrips;
    const QString failure = TConnectionOpener::OpenHere(m_settings, m_name);
    if (!failure.isNull()) {
        closeCurrent();
        throw cannotConnect(m_settings, failure);
    }
    adopt(m_name);
}

// An open connection becomes this session's: its subscriptions are started (waiting for
// the server) and its sockets watched.
void TUniConnection::adopt(const QString &name)
{
    takeSession(name);
    try {
        listen();
    } catch (const OrvixError &) {
        closeCurrent();
        throw;
    }
    watchNewSockets(m_openBefore);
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

// On the database thread, at the session's first statement.
void TUniConnection::startSession()
{
    m_session = std::make_unique<FirebirdSession>(m_handle);
    applyProgressRule();
}

void TUniConnection::setDeadlineFollowsProgress(bool follow)
{
    m_followProgress = follow;
    applyProgressRule();
}

void TUniConnection::applyProgressRule()
{
    if (!m_session)
        return;
    if (!m_followProgress) {
        m_session->setProgress(nullptr);
        return;
    }
    m_session->setProgress(
        [this] { m_watchdog.extend(std::chrono::seconds(m_settings.timeoutSec)); });
}

// One call into the server under the deadline, on the database thread; a call that overruns
// it has aborted the connection. After a trip that lost the link the next ones are not sent.
TUniConnection::Outcome TUniConnection::roundTrip(const std::function<void(Outcome &)> &call,
                                                  bool evenIfLost)
{
    Outcome outcome;
    if ((m_lost && !evenIfLost) || m_sessionDead || !m_handle) {
        outcome.notSent = true;
        return outcome;
    }
    QElapsedTimer took;
    took.start();
    const unsigned handle = m_handle;
    {
        TStatementWatchdog::Scope scope(m_watchdog, std::chrono::seconds(m_settings.timeoutSec),
                                        [handle] { FirebirdClient::Abort(handle); });
        call(outcome);
        outcome.timedOut = scope.expired();
    }
    outcome.lostOnTheWay =
        outcome.timedOut || (m_lost && !evenIfLost) ||
        (outcome.error.isValid() && outcome.error.nativeErrorCode() == kConnectionLostCode);
    if (outcome.lostOnTheWay)
        m_sessionDead = true;
    outcome.tookNs = took.nsecsElapsed();
    return outcome;
}

void TUniConnection::onDatabaseThread(const std::function<void()> &job)
{
    if (m_dbThread)
        m_dbThread->runAndWait(job);
    else
        job(); // opened by ConnectUnwatched: the caller's thread is the session's
}

void TUniConnection::later(std::function<void()> job)
{
    QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
}

void TUniConnection::waitForQueued()
{
    if (m_dbThread)
        m_dbThread->waitIdle();
}

void TUniConnection::takeSession(const QString &name)
{
    m_name = name;
    m_handle = FirebirdClient::AttachmentHandle(db().driver()->handle());
    m_sessionDead = false;
    ++m_generation;
    m_events = std::make_unique<FirebirdEvents>(m_handle);
    // The held answer is let go after the reads its handlers asked for.
    m_events->SetReleaseVia([this](std::function<void()> release) {
        if (m_dbThread)
            m_dbThread->post(std::move(release));
        else
            release();
    });
    connect(m_events.get(), &FirebirdEvents::Posted, this, [this](const QString &name) {
        m_sinceTraffic.restart(); // the link is alive
        emit eventReceived(name);
    });
    // Asked again once what the answer's handlers changed is painted: posted below the
    // windows' repaint requests. Nothing is lost meanwhile, the request carries the counts
    // seen.
    connect(m_events.get(), &FirebirdEvents::Answered, this, [this] {
        QCoreApplication::postEvent(this, new QEvent(kListenAgainEvent), Qt::LowEventPriority - 1);
    });
}

// Brings the server's request in line with the subscriptions, waiting for the server: one
// round trip for all names.
void TUniConnection::listen()
{
    m_listenSoon.stop();
    if (!m_events)
        return; // none while lost: the reconnect asks again
    m_events->SetNames(m_subscriptions.keys());
    if (m_events->Settled())
        return;
    const QList<qintptr> before = platform::ConnectedTcpSockets();
    FirebirdEvents::Request request = m_events->Prepare();
    Outcome outcome;
    onDatabaseThread([&] {
        outcome = roundTrip(
            [&](Outcome &o) {
                ++m_roundTrips;
                FirebirdEvents::Send(request, &o.error);
            },
            true);
    });
    finishListen(request, m_generation, outcome, before);
}

// The same without waiting; then is told whether the server took it.
void TUniConnection::listenInBackground(std::function<void(bool ok)> then)
{
    m_listenSoon.stop();
    if (m_events)
        m_events->SetNames(m_subscriptions.keys());
    if (m_events && m_events->Asked() && m_dbThread) {
        if (then)
            then(true); // the request on its way has these names
        return;
    }
    if (!m_events || m_events->Settled() || !m_dbThread) {
        bool ok = true;
        try {
            if (m_events && !m_events->Settled())
                listen(); // without a database thread
        } catch (const OrvixError &) {
            ok = false;
        }
        if (then)
            then(ok);
        return;
    }
    const QList<qintptr> before = platform::ConnectedTcpSockets();
    auto request = std::make_shared<FirebirdEvents::Request>(m_events->Prepare());
    const quint64 generation = m_generation;
    const bool evenIfLost = m_adopting;
    m_dbThread->post([this, request, generation, before, then, evenIfLost] {
        const Outcome outcome = roundTrip(
            [&](Outcome &o) {
                ++m_roundTrips;
                FirebirdEvents::Send(*request, &o.error);
            },
            evenIfLost);
        later([this, request, generation, before, then, outcome] {
            bool ok = true;
            try {
                finishListen(*request, generation, outcome, before);
            } catch (const OrvixError &) {
                ok = false; // logged by fail(); a lost link is taken up by the reconnect
            }
            if (then)
                then(ok);
        });
    });
}

void TUniConnection::finishListen(const FirebirdEvents::Request &request, quint64 generation,
                                  const Outcome &outcome, const QList<qintptr> &before)
{
    if (generation != m_generation || !m_events)
        throw lostError(); // that session is gone
    const bool ok = !outcome.notSent && !outcome.timedOut && !outcome.error.isValid();
    m_events->Sent(request, ok);
    trace(QStringLiteral("event request"), outcome.tookNs,
          [this] { return QStringLiteral("%1 names").arg(m_events->Names().size()); });
    if (outcome.notSent)
        throw lostError();
    if (outcome.timedOut)
        fail(QSqlError(), true);
    if (outcome.error.isValid())
        fail(outcome.error, false);
    watchNewSockets(before); // the first request opens the event socket
}

bool TUniConnection::event(QEvent *event)
{
    if (event->type() != kListenAgainEvent)
        return QObject::event(event);
    listenAgain();
    return true;
}

void TUniConnection::listenAgain()
{
    if (m_lost)
        return; // the reconnect asks again
    if (m_awaiting > 0) {
        // After the statements asked for meanwhile and what their answers ask next: a
        // start's reads go before it, as they did when they held the window.
        m_listenWhenAnswered = true;
        return;
    }
    listenInBackground();
}

void TUniConnection::answered()
{
    if (--m_awaiting > 0 || !m_listenWhenAnswered)
        return;
    m_listenWhenAnswered = false;
    QCoreApplication::postEvent(this, new QEvent(kListenAgainEvent), Qt::LowEventPriority - 1);
}

void TUniConnection::closeCurrent()
{
    if (m_name.isEmpty())
        return;
    waitForQueued(); // the session is the database thread's while it has work
    {
        QSqlDatabase d = db();
        if (d.isValid()) {
            // On a silent link the goodbyes too would wait: the deadline ends them.
            const unsigned handle = FirebirdClient::AttachmentHandle(d.driver()->handle());
            TStatementWatchdog::Scope scope(m_watchdog, std::chrono::seconds(m_settings.timeoutSec),
                                            [handle] { FirebirdClient::Abort(handle); });
            m_session.reset(); // its read transaction must end before the detach
            if (m_events && !m_lost)
                m_events->Cancel();
            m_events.reset();
            d.close();
        }
    }
    m_session.reset();
    m_events.reset();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_handle = 0;
    ++m_generation;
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
    const QString message = FirebirdClient::ServerMessage(error);
    qWarning().noquote() << QStringLiteral("문장 실패: %1").arg(message);
    throw OrvixError(message);
}

TUniConnection::Outcome TUniConnection::perform(const Statement &statement)
{
    return roundTrip([&](Outcome &o) {
        ++m_roundTrips;
        if (!m_session)
            startSession();
        m_session->run(statement.sql, statement.binds.positional, statement.binds.named,
                       statement.readRows ? &o.rows : nullptr, &o.error, statement.oneRowColumns);
        o.changed = m_session->ChangedLast();
    });
}

RowSet TUniConnection::finish(const Statement &statement, const Outcome &outcome)
{
    if (outcome.notSent)
        throw lostError();
    if (outcome.changed && !m_unwatched)
        endWritingSoon();
    trace(QStringLiteral("statement"), outcome.tookNs,
          [&statement] { return TracedText(statement.sql); });
    if (outcome.timedOut)
        fail(QSqlError(), true);
    if (outcome.error.isValid())
        fail(outcome.error, false);
    if (outcome.changed && m_unwatched)
        endWriting(); // no event loop runs here to end it later
    m_sinceTraffic.restart();
    return outcome.rows;
}

RowSet TUniConnection::run(Statement statement)
{
    if (m_lost || !m_handle)
        throw lostError();
    Outcome outcome;
    onDatabaseThread([&] { outcome = perform(statement); });
    return finish(statement, outcome);
}

DbFault TUniConnection::faultOf(const Outcome &outcome, const QString &text)
{
    DbFault fault;
    fault.text = text;
    fault.kind = outcome.notSent        ? DbFault::Kind::NotSent
                 : outcome.lostOnTheWay ? DbFault::Kind::Unknown
                                        : DbFault::Kind::Refused;
    return fault;
}

void TUniConnection::submit(Statement statement, QObject *context, RowsReply done,
                            FaultReply failed)
{
    ++m_awaiting;
    auto answer = [this, statement, hasContext = context != nullptr,
                   guard = QPointer<QObject>(context), done = std::move(done),
                   failed = std::move(failed)](const Outcome &outcome) {
        const auto counted = qScopeGuard([this] { answered(); });
        const bool wanted = !hasContext || guard;
        RowSet rows;
        try {
            rows = finish(statement, outcome);
        } catch (const std::exception &e) {
            if (failed && wanted)
                failed(faultOf(outcome, MessageOf(e)));
            return;
        }
        if (done && wanted)
            done(rows);
    };
    if (!m_dbThread) {
        Outcome outcome; // opened by ConnectUnwatched: on the caller's thread
        if (m_lost || !m_handle)
            outcome.notSent = true;
        else
            outcome = perform(statement);
        return answer(outcome);
    }
    m_dbThread->post([this, statement = std::move(statement), answer = std::move(answer)] {
        const Outcome outcome = perform(statement);
        later([answer, outcome] { answer(outcome); });
    });
}

void TUniConnection::endWritingSoon()
{
    if (!m_endWriting.isActive())
        m_writingSince.start(); // this change opened it
    const qint64 left = kLongestWritingMs - m_writingSince.elapsed();
    m_endWriting.start(int(std::clamp<qint64>(left, 0, kEndWritingMs)));
}

void TUniConnection::endWriting()
{
    if (!m_handle || m_lost)
        return;
    auto end = [this] {
        return roundTrip([this](Outcome &o) {
            if (m_session)
                m_session->EndWriting(&o.error);
        });
    };
    auto answer = [this](const Outcome &outcome) {
        try {
            if (outcome.timedOut)
                fail(QSqlError(), true);
            if (outcome.error.isValid())
                fail(outcome.error, false);
        } catch (const OrvixError &) {
            // logged by fail(); a lost link is taken up by the reconnect
        }
    };
    if (!m_dbThread)
        return answer(end());
    m_dbThread->post([this, end, answer] {
        const Outcome outcome = end();
        later([answer, outcome] { answer(outcome); });
    });
}

RowSet TUniConnection::select(const QString &sql, const QVariantList &binds)
{
    return run({sql, {binds, {}}, true, {}});
}

RowSet TUniConnection::select(const QString &sql, const QVariantMap &namedBinds)
{
    return run({sql, {{}, namedBinds}, true, {}});
}

RowSet TUniConnection::selectOneRow(const QString &sql, const QVariantList &binds,
                                    const QList<ParamDef> &columns)
{
    return run({sql, {binds, {}}, true, columns});
}

void TUniConnection::exec(const QString &sql, const QVariantList &binds)
{
    run({sql, {binds, {}}, false, {}});
}

void TUniConnection::exec(const QString &sql, const QVariantMap &namedBinds)
{
    run({sql, {{}, namedBinds}, false, {}});
}

void TUniConnection::selectAsync(const QString &sql, const QVariantList &binds, QObject *context,
                                 RowsReply done, FaultReply failed)
{
    submit({sql, {binds, {}}, true, {}}, context, std::move(done), std::move(failed));
}

void TUniConnection::selectAsync(const QString &sql, const QVariantMap &namedBinds,
                                 QObject *context, RowsReply done, FaultReply failed)
{
    submit({sql, {{}, namedBinds}, true, {}}, context, std::move(done), std::move(failed));
}

void TUniConnection::selectOneRowAsync(const QString &sql, const QVariantList &binds,
                                       const QList<ParamDef> &columns, QObject *context,
                                       RowsReply done, FaultReply failed)
{
    submit({sql, {binds, {}}, true, columns}, context, std::move(done), std::move(failed));
}

void TUniConnection::execAsync(const QString &sql, const QVariantList &binds, QObject *context,
                               DoneReply done, FaultReply failed)
{
    submit({sql, {binds, {}}, false, {}}, context,
           done ? RowsReply([done](const RowSet &) { done(); }) : RowsReply(), std::move(failed));
}

void TUniConnection::execAsync(const QString &sql, const QVariantMap &namedBinds, QObject *context,
                               DoneReply done, FaultReply failed)
{
    submit({sql, {{}, namedBinds}, false, {}}, context,
           done ? RowsReply([done](const RowSet &) { done(); }) : RowsReply(), std::move(failed));
}

void TUniConnection::Ping()
{
    select(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
}

void TUniConnection::PingAsync()
{
    if (m_pinging)
        return; // one at a time: on a silent link they would only queue up
    m_pinging = true;
    selectAsync(
        QStringLiteral("SELECT 1 FROM RDB$DATABASE"), QVariantList(), this,
        [this](const RowSet &) { m_pinging = false; },
        [this](const DbFault &) {
            m_pinging = false;
            // noteFailure has scheduled the reconnect when the network is the cause; a ping
            // that fails otherwise means the session is unusable all the same.
            markLost();
        });
}

void TUniConnection::subscribe(const QStringList &eventNames)
{
    QStringList added;
    for (const QString &name : eventNames) {
        if (++m_subscriptions[name] == 1)
            added << name;
    }
    if (added.isEmpty())
        return;
    try {
        listen();
    } catch (const OrvixError &) {
        for (const QString &name : eventNames)
            if (--m_subscriptions[name] == 0)
                m_subscriptions.remove(name);
        throw;
    }
}

void TUniConnection::unsubscribe(const QString &eventName)
{
    auto it = m_subscriptions.find(eventName);
    if (it == m_subscriptions.end())
        return;
    if (--it.value() > 0)
        return;
    m_subscriptions.erase(it);
    m_listenSoon.start();
}

QStringList TUniConnection::subscribedEvents() const
{
    return m_subscriptions.keys();
}

bool TUniConnection::Hearing() const
{
    return m_events && !m_listenSoon.isActive() && m_events->Settled() && m_events->Primed();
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
    PingAsync();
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
    // Ended here first, so that closing it sends nothing: a request on a dead link would
    // hold this thread until the deadline. A round trip under way returns at once, those
    // asked for after it are not sent.
    if (!m_settings.host.isEmpty() && m_handle)
        FirebirdClient::Abort(m_handle);
    waitForQueued();
    emit connectionLost();
    closeCurrent();
    m_backoffMs = m_retryMs;
    m_retry.start(m_backoffMs);
}

// Starts opening a fresh session off this thread.
void TUniConnection::startOpen()
{
    closeCurrent();
    m_openBefore = platform::ConnectedTcpSockets();
    ++m_roundTrips;
    m_opener = TConnectionOpener::Start(m_settings, nextConnectionName(), thread(), this,
                                        [this] { startReopen(); });
    m_openWaited.start();
}

// True once the open under way has waited the deadline and is given up on: its thread
// closes it should it still succeed. One being handed over right now is not given up.
bool TUniConnection::giveUpOpen()
{
    return m_openWaited.elapsed() >= m_settings.timeoutSec * 1000 && m_opener->abandon();
}

// Gives up on the open under way; one being handed over right now is taken and closed here.
void TUniConnection::dropOpener()
{
    if (!m_opener)
        return;
    m_opener->forgetReceiver();
    if (!m_opener->abandon()) {
        m_opener->waitFinished(-1); // only its thread's handle is still to go
        if (m_opener->opened()) {
            m_name = m_opener->name();
            closeCurrent();
        }
    }
    m_opener.reset();
}

void TUniConnection::startReopen()
{
    // An open given up on earlier may answer after the link is back or another is polled.
    if (!m_lost || m_openPoll.isActive() || m_adopting)
        return;
    if (m_opener && !m_opener->finished()) {
        // One open at a time: the one given up on still waits for the server, and says so
        // when it answers.
        m_retry.start(m_backoffMs);
        return;
    }
    m_opener.reset(); // given up on: its thread has closed it
    m_retry.stop();
    if (m_settings.host.isEmpty()) {
        try {
            openNew(); // the embedded engine has no link to wait on
        } catch (const OrvixError &) {
            return retryLater();
        }
        return reopened();
    }
    startOpen();
    m_openPoll.start();
}

void TUniConnection::retryLater()
{
    m_backoffMs = std::min(m_backoffMs * 2, m_retryMs * 10);
    m_retry.start(m_backoffMs);
}

void TUniConnection::pollReopen()
{
    if (!m_opener) {
        m_openPoll.stop();
        return;
    }
    if (!m_opener->finished()) {
        if (!giveUpOpen())
            return;
        m_openPoll.stop();
        return retryLater();
    }
    m_openPoll.stop();
    const auto opener = std::exchange(m_opener, {});
    if (!opener->opened())
        return retryLater();
    // Its subscriptions are asked for without waiting: the link may go again right now.
    takeSession(opener->name());
    m_adopting = true;
    listenInBackground([this](bool ok) {
        m_adopting = false;
        if (!ok) {
            closeCurrent();
            return retryLater();
        }
        watchNewSockets(m_openBefore);
        reopened();
    });
}

void TUniConnection::reopened()
{
    watchSession();
    qInfo().noquote()
        << QStringLiteral("데이터베이스 서버(%1)에 다시 연결했습니다.").arg(m_settings.describe());
    emit reconnected();
}
