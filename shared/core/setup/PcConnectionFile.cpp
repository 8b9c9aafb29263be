#include "core/setup/PcConnectionFile.h"

#include "core/platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

PcConnectionFile::PcConnectionFile(QString file) : m_file(std::move(file)) {}

OrvixError PcConnectionFile::Failed(const QString &why) const
{
    return OrvixError(QStringLiteral("데이터베이스 연결 설정 파일 %1 을 처리할 수 없습니다: %2")
                          .arg(m_file, why));
}

std::optional<QByteArray> PcConnectionFile::Read()
{
    QFile f(m_file);
    if (!f.exists())
        return std::nullopt;
    if (!f.open(QIODevice::ReadOnly))
        throw Failed(f.errorString());
    return f.readAll();
}

void PcConnectionFile::Write(const ConnectionSettings &settings)
{
    settings.save(m_file);
}

void PcConnectionFile::Restore(const std::optional<QByteArray> &previous)
{
    if (!previous) {
        if (QFile::exists(m_file) && !QFile::remove(m_file))
            throw Failed(QStringLiteral("파일을 지울 수 없습니다."));
        return;
    }
    if (!QDir().mkpath(QFileInfo(m_file).absolutePath()))
        throw Failed(QStringLiteral("폴더를 만들 수 없습니다."));
    QSaveFile out(m_file);
    if (!out.open(QIODevice::WriteOnly))
        throw Failed(out.errorString());
    // The old bytes hold a password too: closed to others before they go in.
    if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Failed(QStringLiteral("권한을 바꿀 수 없습니다."));
    out.write(*previous);
    if (!out.commit())
        throw Failed(out.errorString());
    platform::RestrictToOwner(m_file);
}
