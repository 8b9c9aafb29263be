#pragma once
// A file that holds a password: its owner's alone from the first byte.
#include <QByteArray>
#include <QString>

#include <optional>

// Writes bytes as the whole file, making its folder when missing; the file is closed to
// other users before anything is in it and replaced at once or not at all. Returns the
// system's reason when it cannot, else nothing.
std::optional<QString> WriteOwnerOnly(const QString &file, const QByteArray &bytes);
