#pragma once
// Media that tests and benchmarks make for themselves.
#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

namespace TestMedia {

// A short video file with a title tag (the name), made with ffmpeg; empty text on failure.
QString MakeClip(const QString &folder, const QString &name, double seconds = 1.0,
                 QSize size = {160, 120});

// A video of one colour (an ffmpeg colour name, e.g. "blue"), mp4; empty text on failure.
QString MakeColourClip(const QString &folder, const QString &name, const QString &colour,
                       double seconds);

// A video whose picture stops after pictureSeconds while its sound goes on to soundSeconds:
// the player keeps playing, no new frame comes (mp4, made with ffmpeg; empty on failure).
QString MakeFreezingClip(const QString &folder, const QString &name, double pictureSeconds,
                         double soundSeconds);

// A video as an MPEG transport stream, which a player reads from the start without seeking,
// as a network stream is read.
QString MakeStreamClip(const QString &folder, const QString &name, double seconds);

// The bytes of a PNG picture of one colour.
QByteArray Png(const QColor &color, QSize size);

} // namespace TestMedia
