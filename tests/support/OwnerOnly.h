#pragma once
// Whether a file is its owner's alone (mode 0600 or narrower): what a file with a password
// must be.
#include <QFile>

inline bool OwnerOnly(const QString &file)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions mode = QFile::permissions(file);
    return !(mode & others) && mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
