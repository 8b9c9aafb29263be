#include "core/admin/ContentAddress.h"

#include "core/OrvixError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTime>

namespace {

const QSet<QString> kStreamSchemes = {"rtsp", "rtsps", "rtmp", "rtmps", "rtp",
                                      "udp",  "mms",   "mmsh", "srt"};
const QSet<QString> kWebSchemes = {"http", "https", "ftp"};
const QSet<QString> kStreamSuffixes = {"m3u8", "mpd"};
const QSet<QString> kPictureSuffixes = {"jpg", "jpeg", "png", "bmp", "gif", "webp"};

QUrl UrlOf(const QString &text)
{
    // A path as the maker's file manager shows it: the players take it as a file: URL.
    if (!text.contains(QStringLiteral("://")) && QDir::isAbsolutePath(text))
        return QUrl::fromLocalFile(QDir::cleanPath(text));
    return QUrl(text, QUrl::StrictMode);
}

} // namespace

ContentAddress ContentAddress::Parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw OrvixError(QStringLiteral("주소가 비어 있습니다."));
    const QUrl url = UrlOf(trimmed);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || scheme.isEmpty())
        throw OrvixError(
            QStringLiteral("주소가 아닙니다: %1 (http://… 같은 주소나 파일의 전체 경로를 쓰십시오)")
                .arg(trimmed));
    if (url.isLocalFile()) {
        if (url.path().isEmpty() || url.path() == QLatin1String("/"))
            throw OrvixError(QStringLiteral("주소에 파일 경로가 없습니다: %1").arg(trimmed));
        const QString problem = LocalFileProblem(url);
        if (!problem.isEmpty())
            throw OrvixError(problem);
    } else if (kStreamSchemes.contains(scheme) || kWebSchemes.contains(scheme)) {
        if (url.host().isEmpty())
            throw OrvixError(QStringLiteral("주소에 호스트가 없습니다: %1").arg(trimmed));
    } else {
        throw OrvixError(QStringLiteral("지원하지 않는 주소 방식입니다: %1").arg(scheme));
    }
    ContentAddress address(url, KindOf(url));
    if (address.text().size() > kMaxLength)
        throw OrvixError(QStringLiteral("주소는 %1자까지입니다 (%2자).")
                             .arg(kMaxLength)
                             .arg(address.text().size()));
    return address;
}

ContentAddress::Kind ContentAddress::KindOf(const QUrl &url)
{
    const QString suffix = QFileInfo(url.path()).suffix().toLower();
    if (kStreamSchemes.contains(url.scheme().toLower()) || kStreamSuffixes.contains(suffix))
        return Stream;
    return kPictureSuffixes.contains(suffix) ? Picture : Video;
}

QString ContentAddress::LocalFileProblem(const QUrl &url)
{
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("파일이 없습니다: %1").arg(path);
    if (!info.isFile())
        return QStringLiteral("파일이 아닙니다: %1").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("파일을 읽을 수 없습니다: %1").arg(path);
    return {};
}

QString ContentAddress::KindText(int kind)
{
    switch (kind) {
    case Video:
        return QStringLiteral("영상");
    case Picture:
        return QStringLiteral("사진");
    case Stream:
        return QStringLiteral("스트림");
    }
    return QStringLiteral("알 수 없음(%1)").arg(kind);
}

QString ContentAddress::DurationText(int seconds)
{
    return QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}
