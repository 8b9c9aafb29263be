/*
 * Tests an address by one of two routes, chosen by its scheme: http and https get a real request
 * and are judged by its status, while the stream schemes get a bare TCP connection. Both block the
 * caller until there is an answer or the time runs out. Success is an empty string and failure a
 * Korean sentence, so callers test with isEmpty(). No state is kept between calls.
 */
#include "AddressProbe.h"

#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace AddressProbe {

namespace {

// The HTTP status of the reply's headers, or 0 when none came in time; *error: why not.
int StatusOf(QNetworkAccessManager &network, const QUrl &url, bool head, int timeoutMs,
             QString *error)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy); // a redirect is an answer
    request.setTransferTimeout(timeoutMs);
    std::unique_ptr<QNetworkReply> reply(head ? network.head(request) : network.get(request));
    QEventLoop loop;
    // The status line is all we need: a GET's body is not waited for.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout counts time without bytes moving; this timer bounds the wait as a
    // whole.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        *error = reply->isFinished() ? reply->errorString() : QStringLiteral("응답 시간 초과");
    // Aborted last, since abort() would replace the error text read above with a cancellation.
    reply->abort();
    return status;
}

QString AskWeb(const QUrl &url, int timeoutMs)
{
    QNetworkAccessManager network;
    QString error;
    int status = StatusOf(network, url, true, timeoutMs, &error);
    // 405 and 501 mean the method was refused, not the address. The GET gets its own timeoutMs.
    if (status == 405 || status == 501)
        status = StatusOf(network, url, false, timeoutMs, &error);
    // One arg() call fills both places, so a "%2" inside an escaped address is not taken for a
    // marker.
    if (status == 0)
        return QStringLiteral("주소가 응답하지 않습니다: %1 (%2)")
            .arg(url.toDisplayString(), error);
    // 302 passes and 404 fails.
    if (status < 200 || status >= 400)
        return QStringLiteral("주소가 HTTP %1 로 답했습니다: %2")
            .arg(status)
            .arg(url.toDisplayString());
    return {};
}

QString AskStreamServer(const QUrl &url, int timeoutMs)
{
    static const QHash<QString, int> ports = {{"rtsp", 554},  {"rtsps", 322}, {"rtmp", 1935},
                                              {"rtmps", 443}, {"mms", 1755},  {"mmsh", 80},
                                              {"ftp", 21}};
    const QString scheme = url.scheme().toLower();
    if (!ports.contains(scheme))
        return QStringLiteral("이 주소 방식(%1)은 확인할 수 없습니다.").arg(scheme);
    QTcpSocket socket;
    // A port in the address wins over the scheme's: rtsp alone gives 554, with ":8554" it gives
    // 8554.
    socket.connectToHost(url.host(), quint16(url.port(ports.value(scheme))));
    if (!socket.waitForConnected(timeoutMs))
        return QStringLiteral("주소가 응답하지 않습니다: %1 (%2)")
            .arg(url.toDisplayString(), socket.errorString());
    return {};
}

} // namespace

QString Ask(const QUrl &url, int timeoutMs)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return AskWeb(url, timeoutMs);
    return AskStreamServer(url, timeoutMs);
}

} // namespace AddressProbe
