#pragma once
// A named server-event listener on the program's connection. It is started and stopped
// by code; each event it hears is delivered on the main thread, name and count aside.
// After the connection was lost and came back it delivers one event, so that its handler
// re-reads what changed meanwhile.
#include <QObject>
#include <QPointer>
#include <QStringList>

class TUniConnection;

class TUniAlerter : public QObject
{
    Q_OBJECT
public:
    TUniAlerter(TUniConnection *connection, QStringList events, QObject *parent = nullptr);
    ~TUniAlerter() override;

    const QStringList &Events() const { return m_events; }
    bool Active() const { return m_active; }
    void Start();
    void Stop();

signals:
    void Event(const QString &eventName);

private:
    void onEvent(const QString &eventName);
    void onReconnected();

    QPointer<TUniConnection> m_connection;
    QStringList m_events;
    bool m_active = false;
};
