#pragma once
// A local HTTP server for one media file that sends the first part of it and then goes
// silent without closing the connection: a network stream that hangs without an error.
// It answers on a thread of its own, so the test's event loop may block meanwhile.
#include <QByteArray>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

class QTcpServer;

class StallingStream
{
public:
    // Serves the first sendBytes of file at Url(). Throws nothing: Url() is empty when the
    // file cannot be read or no port can be had.
    StallingStream(const QString &file, qint64 sendBytes);
    ~StallingStream();

    StallingStream(const StallingStream &) = delete;
    StallingStream &operator=(const StallingStream &) = delete;

    QString Url() const { return m_url; }
    // Requests answered so far, and whether the part has gone out completely to one.
    int Requests() const { return m_requests.load(); }
    bool PartSent() const { return m_partSent.load(); }

private:
    QThread m_thread;
    std::unique_ptr<QTcpServer> m_server; // lives on m_thread
    QString m_url;
    std::atomic<int> m_requests{0};
    std::atomic<bool> m_partSent{false};
};
