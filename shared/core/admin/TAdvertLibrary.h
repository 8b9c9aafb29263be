#pragma once
// The maker's advertisement pictures: a picture file stored with its showing time and put at
// the end of the banner of the clinics named, or of every clinic, those added later too (a
// picture of the maker's, owned by none). Removing one takes it out of every banner. Each change is
// one statement; the server's triggers tell the clinics whose banner changed. Failures are
// OrvixError.
#include <QByteArray>
#include <QList>
#include <QString>

class MakerConnection;

class TAdvertLibrary
{
public:
    struct Advert
    {
        int id = 0;
        int seconds = 0;
        bool on = true;
        bool shared = false; // every clinic's, new ones' too
        QList<int> clinics;  // whose banner shows it
        QString name;
    };

    explicit TAdvertLibrary(MakerConnection &maker) : m_maker(maker) {}

    // seconds: 1 to 3600. clinics empty: every clinic. Returns the new picture's ID.
    int Add(const QString &filePath, int seconds, const QList<int> &clinics);
    QList<Advert> List();
    // The picture file's bytes as stored.
    QByteArray Picture(int advertId);
    void Remove(int advertId);

    // "JPEG", "PNG", "BMP" or "GIF" by the bytes' signature; empty for anything else.
    static QString PictureFormat(const QByteArray &bytes);

    static constexpr int kMaxSeconds = 3600;

private:
    MakerConnection &m_maker;
};
