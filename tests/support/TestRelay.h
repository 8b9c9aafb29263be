#pragma once
// A relay on loopback between a program and the Firebird server, standing in for a clinic's
// internet link. It listens on its own loopback address with the server's port numbers (the
// main port and the fixed auxiliary port of server events: the client reaches the events
// at the address it reached the server by) and forwards to the server. It runs on a thread
// of its own, so that it keeps relaying while the test's main thread waits in a statement.
//
// The link can be limited in speed, delayed (each byte arrives that much later), stalled (nothing
// is delivered, nothing closed, new connections get no answer: a hung router) and cut (every
// connection is reset, new ones too). pass() brings it back; data held in a stall arrives
// then, as TCP's retransmission would deliver it.
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

class TestRelayWorker;

class TestRelay : public QObject
{
    Q_OBJECT
public:
    // Listens on listenHost at each of the ports and forwards to targetHost's same port.
    TestRelay(QString listenHost, QList<quint16> ports,
              QString targetHost = QStringLiteral("127.0.0.1"), QObject *parent = nullptr);
    ~TestRelay() override;

    // Connections to the server are opened on this network (a namespace's descriptor)
    // rather than the one the relay listens on; call before start().
    void setUpstreamNetwork(int namespaceFd) { m_upstreamNetwork = namespaceFd; }

    // Starts listening; false (with errorString()) when a port is taken.
    bool start();
    QString errorString() const { return m_error; }
    QString host() const { return m_listenHost; }

    void pass();
    void setDelay(int ms);
    // Each direction of each connection carries at most this many bytes a second, as a
    // line of that speed would (0: no limit). Kept across the other settings.
    void setRate(qint64 bytesPerSecond);
    void stall();
    void cut();

    // Connections accepted so far and the bytes delivered to the server, for tests.
    int acceptedConnections() const;
    qint64 bytesToServer() const;

    // What the relay delivered from record() on, in order: each chunk's port, direction and
    // size (the main port's packets are encrypted: their sizes tell them apart).
    struct Delivered
    {
        quint16 port;
        bool toServer;
        qsizetype size;
    };
    void record();
    QList<Delivered> transcript() const;
    // Round trips on the port in the transcript: sends that follow an answer (or open it).
    int roundTrips(quint16 port) const;

    // The loopback address for a test instance (127.0.0.100 + instance), so that suites of
    // several checkouts each have their own relay on the same port numbers.
    static QString HostForInstance();

private:
    QString m_listenHost;
    QList<quint16> m_ports;
    QString m_targetHost;
    QString m_error;
    int m_upstreamNetwork = -1;
    QThread m_thread;
    TestRelayWorker *m_worker = nullptr; // lives on m_thread
};
