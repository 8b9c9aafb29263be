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

// The bytes of a PNG picture of one colour.
QByteArray Png(const QColor &color, QSize size);

} // namespace TestMedia
