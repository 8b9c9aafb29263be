#pragma once
// The program's one server connection. Statements are kept prepared; reads see what other
// PCs committed before they started, a change is committed when its call returns, and
// rows are read into memory at once (FirebirdSession). Server events arrive here on the
// main thread.
//
// The round trips of a connection opened by Connect run on its database thread
// (TDatabaseThread), which owns the session: one at a time, in the order they were asked for.
// The windows ask without waiting (selectAsync, execAsync) and are answered on this object's
// thread; the waiting calls (select, exec) are for code off the window thread, and for the
// start, and wait their turn behind what was asked before.
//
// Every round trip has a deadline (the connection file's timeout): a call the server does
// not answer in time is aborted from a watchdog thread, fails with a clear message and
// marks the connection lost. A lost connection is also found by any statement that fails
// with a network error, by the system's keep-alive probes on the connection's sockets
// (a silent link within seconds, without a statement), and on an idle link by one cheap
// statement when nothing else went over it for a while. Opening never waits on the window
// thread longer than the deadline: the connection is opened on a thread of its own
// (TConnectionOpener) and handed over here; a lost one is opened again so, with a growing
// pause between tries, every event subscription is started again, and reconnected() is
// emitted so that listeners can re-read what they may have missed.
#include "core/db/ConnectionSettings.h"
#include "core/db/DbFault.h"
#include "core/db/FirebirdEvents.h"
#include "core/db/ProcedureDef.h"
#include "core/db/RowSet.h"
#include "core/db/TConnectionOpener.h"
#include "core/db/TStatementWatchdog.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

class FirebirdSession;
class TDatabaseThread;

class TUniConnection : public QObject
{
    Q_OBJECT
public:
    explicit TUniConnection(ConnectionSettings settings, QObject *parent = nullptr);
    ~TUniConnection() override;

    const ConnectionSettings &settings() const { return m_settings; }

    // Opens the connection, waiting at most the deadline for the server; throws OrvixError
    // with the server's message.
    void Connect();
    // The same without the health check, for a thread without an event loop.
    void ConnectUnwatched();
    bool Connected() const;

    // A lightweight request to the server; throws OrvixError when it does not answer.
    void Ping();

    // One statement with positional (?) or named (:NAME) binds, in its own transaction.
    RowSet select(const QString &sql, const QVariantList &binds = {});
    RowSet select(const QString &sql, const QVariantMap &namedBinds);
    // A read of one row at most whose columns' types are given: its first run is one round
    // trip (more rows than one are read as select() reads them).
    RowSet selectOneRow(const QString &sql, const QVariantList &binds,
                        const QList<ParamDef> &columns);
    void exec(const QString &sql, const QVariantList &binds = {});
    void exec(const QString &sql, const QVariantMap &namedBinds);

    // The same without waiting: the statement runs after those asked for before it, and its
    // answer comes to done (the rows) or failed on this object's thread, unless context (when
    // given) is gone by then. A failure is logged either way.
    using RowsReply = std::function<void(const RowSet &rows)>;
    using DoneReply = std::function<void()>;
    using FaultReply = std::function<void(const DbFault &fault)>;
    void selectAsync(const QString &sql, const QVariantList &binds, QObject *context,
                     RowsReply done, FaultReply failed = {});
    void selectAsync(const QString &sql, const QVariantMap &namedBinds, QObject *context,
                     RowsReply done, FaultReply failed = {});
    void selectOneRowAsync(const QString &sql, const QVariantList &binds,
                           const QList<ParamDef> &columns, QObject *context, RowsReply done,
                           FaultReply failed = {});
    void execAsync(const QString &sql, const QVariantList &binds, QObject *context = nullptr,
                   DoneReply done = {}, FaultReply failed = {});
    void execAsync(const QString &sql, const QVariantMap &namedBinds, QObject *context = nullptr,
                   DoneReply done = {}, FaultReply failed = {});
    // Ping without waiting; a ping that fails marks the connection lost.
    void PingAsync();
    // Returns once everything asked for so far has had its round trip.
    void waitForQueued();

    // Event subscriptions, counted by name. All names travel in one request: subscribing
    // replaces it at once (one round trip, two while one is under way), so subscribe the
    // names that start together in one call; all or none of them, throws OrvixError. An
    // unsubscribe is told the server at the next turn of the event loop (until then the
    // name may still be heard).
    void subscribe(const QStringList &eventNames);
    void subscribe(const QString &eventName) { subscribe(QStringList{eventName}); }
    void unsubscribe(const QString &eventName);
    QStringList subscribedEvents() const;
    // True once the server has answered for every subscribed name: posts made from then on
    // are heard (one made before the first answer may be taken for the starting count).
    bool Hearing() const;

    // An idle link is checked with one cheap statement once nothing went over it for
    // healthMs; a lost one is tried again after retryMs, the pause doubling up to ten
    // times that while the server stays away.
    void setCheckIntervals(int healthMs, int retryMs);

    // A transfer that goes on arriving keeps its statement alive: the deadline then runs from
    // the last part received (a silent link still ends it). For a connection that downloads
    // large values; the others keep one deadline per round trip.
    void setDeadlineFollowsProgress(bool follow);

    // Round trips this connection made (statements and subscriptions), for measurements.
    qint64 roundTrips() const { return m_roundTrips.load(); }

signals:
    void eventReceived(const QString &eventName);
    void connectionLost();
    void reconnected();

protected:
    bool event(QEvent *event) override;

private:
    struct Binds
    {
        QVariantList positional;
        QVariantMap named;
    };
    struct Statement
    {
        QString sql;
        Binds binds;
        bool readRows = false;
        QList<ParamDef> oneRowColumns;
    };
    // What a round trip on the database thread brought back, for this object's thread.
    struct Outcome
    {
        RowSet rows;
        QSqlError error;
        bool notSent = false;      // the connection was lost before it left
        bool timedOut = false;     // the deadline aborted it
        bool lostOnTheWay = false; // the link went while it was under way
        bool changed = false;
        qint64 tookNs = 0;
    };
    RowSet run(Statement statement);
    void submit(Statement statement, QObject *context, RowsReply done, FaultReply failed);
    // On the database thread (or inline without one): one round trip under the deadline.
    Outcome roundTrip(const std::function<void(Outcome &)> &call, bool evenIfLost = false);
    Outcome perform(const Statement &statement);
    void onDatabaseThread(const std::function<void()> &job);
    void later(std::function<void()> job); // on this object's thread, at its next turn
    // Back on this object's thread: throws OrvixError as the waiting calls do.
    RowSet finish(const Statement &statement, const Outcome &outcome);
    static DbFault faultOf(const Outcome &outcome, const QString &text);
    QSqlDatabase db() const;
    void openNew();
    void startSession();
    void applyProgressRule();
    void closeCurrent();
    void takeSession(const QString &name);
    void listen();
    void listenInBackground(std::function<void(bool ok)> then = {});
    void finishListen(const FirebirdEvents::Request &request, quint64 generation,
                      const Outcome &outcome, const QList<qintptr> &before);
    void listenAgain();
    void answered(); // an answer of submit() has been handled
    void noteFailure(const QString &nativeCode);
    [[noreturn]] void fail(const QSqlError &error, bool timedOut);
    void healthCheck();
    void markLost();
    void startOpen();
    bool giveUpOpen();
    void adopt(const QString &name);
    void dropOpener();
    void startReopen();
    void pollReopen();
    void reopened();
    void watchSession();
    void retryLater();
    void watchNewSockets(const QList<qintptr> &before);
    void checkSockets();
    void endWritingSoon();
    void endWriting();

    ConnectionSettings m_settings;
    QString m_name; // QSqlDatabase connection name of the current session
    QHash<QString, int> m_subscriptions;
    QTimer m_health;
    QTimer m_retry;
    QTimer m_openPoll;
    QTimer m_socketWatch;
    QTimer m_endWriting;
    QElapsedTimer m_writingSince; // the change that opened the write transaction
    QTimer m_listenSoon;
    QList<qintptr> m_sockets; // this session's sockets to the server, under keep-alive
    QString m_serverAddress;
    int m_healthMs = 30000;
    int m_retryMs = 1000;
    int m_backoffMs = 1000;
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_sessionDead{false}; // a trip lost the link: the next ones fail at once
    bool m_adopting = false;                // a reopened session's events being asked for
    bool m_pinging = false;
    int m_awaiting = 0; // answers of submit() not yet handled
    bool m_listenWhenAnswered = false;
    unsigned m_handle = 0;    // the attachment of the current session
    quint64 m_generation = 0; // counts sessions: an answer of an old one is dropped
    bool m_unwatched = false; // opened by ConnectUnwatched: no event loop runs its timers
    bool m_followProgress = false;
    std::atomic<qint64> m_roundTrips{0};
    QElapsedTimer m_sinceTraffic;
    std::unique_ptr<FirebirdSession> m_session;  // this session's kept statements
    std::unique_ptr<FirebirdEvents> m_events;    // this session's event request
    std::shared_ptr<TConnectionOpener> m_opener; // the open under way, if any
    QElapsedTimer m_openWaited;
    QList<qintptr> m_openBefore; // the process's sockets before that open
    TStatementWatchdog m_watchdog;
    std::unique_ptr<TDatabaseThread> m_dbThread; // the session's round trips, once Connect ran
};
