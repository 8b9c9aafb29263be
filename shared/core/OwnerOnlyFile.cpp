#include "core/OwnerOnlyFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

std::optional<QString> WriteOwnerOnly(const QString &file, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return QStringLiteral("폴더를 만들 수 없습니다.");
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QStringLiteral("권한을 바꿀 수 없습니다.");
    out.write(bytes);
    if (!out.commit())
        return out.errorString();
    return std::nullopt;
}
