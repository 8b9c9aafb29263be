/*
 * Serves the opening bytes of a file over HTTP on loopback and then leaves each connection open
 * and silent. The constructor builds the server, moves it to m_thread and starts listening there;
 * the accept and write handlers run on that thread and report back through the two atomics. The
 * destructor brings the server back before the thread ends.
 */
#include "StallingStream.h"

#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

StallingStream::StallingStream(const QString &file, qint64 sendBytes)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QByteArray part = in.read(sendBytes);
    const QString name = QFileInfo(file).fileName();

    m_thread.start();
    m_server = std::make_unique<QTcpServer>();
    m_server->moveToThread(&m_thread);
    quint16 port = 0;
    // Blocking, because the lambda fills the local port by reference; a port still 0 afterwards
    // leaves Url() empty.
    QMetaObject::invokeMethod(
        m_server.get(),
        [this, part, &port] {
            QObject::connect(
                m_server.get(), &QTcpServer::newConnection, m_server.get(), [this, part] {
                    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                        // The request is not read: whatever it asks, the same part goes out,
                        // with no length, and the connection stays open and silent.
                        ++m_requests;
                        // bytesWritten can come several times for one part; only an empty write
                        // buffer shows that headers and part have both left it.
                        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
                            if (socket->bytesToWrite() == 0)
                                m_partSent = true;
                        });
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/MP2T\r\n"
                                      "Cache-Control: no-cache\r\n\r\n");
                        socket->write(part);
                    }
                });
            if (m_server->listen(QHostAddress::LocalHost))
                port = m_server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (port != 0)
        m_url = QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(name);
}

StallingStream::~StallingStream()
{
    // Back to this thread, its open connections with it, to go with this object.
    QThread *here = QThread::currentThread();
    // Null when the file could not be opened: the thread was then never started, and a blocking
    // call to it would not return.
    if (m_server)
        QMetaObject::invokeMethod(
            m_server.get(),
            [this, here] {
                m_server->close();
                m_server->moveToThread(here);
            },
            Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}
