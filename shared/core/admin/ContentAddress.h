#pragma once
// A content item's address as the players take it: a local file (an absolute path or a
// file: URL, which must exist) or a network address with a host. Its kind follows from it:
// a stream by its scheme or playlist suffix, a picture by its file suffix, otherwise a video.
// Addresses are kept to 255 characters, the width the schedule and the content list give them.
#include <QString>
#include <QUrl>

class ContentAddress
{
public:
    // CONTENTS.C_KIND
    enum Kind
    {
        Video = 1,
        Picture = 2,
        Stream = 3
    };

    // Throws OrvixError with a Korean reason when text is not such an address.
    static ContentAddress Parse(const QString &text);

    const QUrl &url() const { return m_url; }
    QString text() const { return m_url.toString(QUrl::FullyEncoded); }
    Kind kind() const { return m_kind; }
    bool local() const { return m_url.isLocalFile(); }

    // A picture shows until its time is up, and a live stream never ends by itself.
    static bool NeedsDuration(int kind) { return kind == Picture || kind == Stream; }
    static QString KindText(int kind); // 영상 / 사진 / 스트림
    // C_DURATION as the content rows keep it, "hh:mm:ss".
    static QString DurationText(int seconds);
    // Why a local file cannot be played from here; empty when it can be read.
    static QString LocalFileProblem(const QUrl &url);

    static constexpr int kMaxLength = 255;

private:
    ContentAddress(QUrl url, Kind kind) : m_url(std::move(url)), m_kind(kind) {}
    static Kind KindOf(const QUrl &url);

    QUrl m_url;
    Kind m_kind;
};
