#pragma once
// The program's one server connection. Every statement runs in its own transaction and
// its rows are read into memory at once, so each call commits on its own and every read
// sees what other PCs committed. Server events arrive here on the main thread.
//
// A lost connection is found by a cheap statement on a timer and by any statement that
// fails with a network error; the connection is then opened again as soon as the server
// answers, every event subscription is started again, and reconnected() is emitted so that
// listeners can re-read what they may have missed.
#include "db/ConnectionSettings.h"
#include "db/RowSet.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

class TUniConnection : public QObject
{
    Q_OBJECT
public:
    explicit TUniConnection(ConnectionSettings settings, QObject *parent = nullptr);
    ~TUniConnection() override;

    const ConnectionSettings &settings() const { return m_settings; }

    // Opens the connection; throws OrvixError with the server's message.
    void Connect();
    // The same without the health check, for a thread without an event loop.
    void ConnectUnwatched();
    bool Connected() const;

    // A lightweight request to the server; throws OrvixError when it does not answer.
    void Ping();

    // One statement with positional (?) or named (:NAME) binds, in its own transaction.
    RowSet select(const QString &sql, const QVariantList &binds = {});
    RowSet select(const QString &sql, const QVariantMap &namedBinds);
    void exec(const QString &sql, const QVariantList &binds = {});
    void exec(const QString &sql, const QVariantMap &namedBinds);

    // Event subscriptions, counted by name: the server is asked once per name.
    void subscribe(const QString &eventName);
    void unsubscribe(const QString &eventName);
    QStringList subscribedEvents() const;

    // How often the connection is checked while it is up, and retried while it is down.
    void setCheckIntervals(int healthMs, int retryMs);

signals:
    void eventReceived(const QString &eventName);
    void connectionLost();
    void reconnected();

private:
    struct Binds
    {
        QVariantList positional;
        QVariantMap named;
    };
    RowSet run(const QString &sql, const Binds &binds, bool readRows);
    QSqlDatabase db() const;
    void openNew();
    void closeCurrent();
    void attachNotifications();
    void noteFailure(const QString &nativeCode);
    void healthCheck();
    void markLost();
    void tryReconnect();

    ConnectionSettings m_settings;
    QString m_name; // QSqlDatabase connection name of the current session
    QHash<QString, int> m_subscriptions;
    QTimer m_health;
    QTimer m_retry;
    bool m_lost = false;
};
