#include "core/admin/UpdatePublisher.h"

#include "core/DataModuleHelpers.h"
#include "core/OrvixError.h"
#include "core/admin/MakerConnection.h"
#include "core/update/UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvixError(
            QStringLiteral("%1 을(를) 읽을 수 없습니다: %2").arg(path, file.errorString()));
    return file.readAll();
}

void WriteFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    if (QFile::exists(path))
        throw OrvixError(QStringLiteral("%1 이(가) 이미 있습니다. 덮어쓰지 않습니다.").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissions) ||
        file.write(bytes) != bytes.size() || !file.commit())
        throw OrvixError(
            QStringLiteral("%1 을(를) 쓸 수 없습니다: %2").arg(path, file.errorString()));
}

} // namespace

namespace UpdatePublisher {

QString KeyGen(const QString &folderPath)
{
    QDir folder(folderPath);
    if (!folder.mkpath(QStringLiteral(".")))
        throw OrvixError(QStringLiteral("%1 폴더를 만들 수 없습니다.").arg(folder.path()));
    const UpdateSignature::KeyPair pair = UpdateSignature::GenerateKeyPair();
    const QString publicText = UpdateSignature::KeyToText(pair.publicKey);
    WriteFile(folder.filePath(QStringLiteral("update-secret.key")),
              UpdateSignature::KeyToText(pair.secretKey).toLatin1() + '\n',
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    WriteFile(folder.filePath(QStringLiteral("update-public.key")), publicText.toLatin1() + '\n',
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                  QFileDevice::ReadOther);
    return publicText;
}

SignedPackage Sign(const QString &kindText, const QString &version, const QString &secretKeyFile,
                   const QString &packageFile)
{
    if (kindText != QLatin1String("1") && kindText != QLatin1String("2"))
        throw OrvixError(QStringLiteral("파일 종류는 1(데스크 프로그램) 또는 2(체어 프로그램)"
                                        "이어야 합니다: %1")
                             .arg(kindText));
    const int kind = kindText.toInt();
    // The programs read their own version as four numbers of 0 to 65535.
    if (FileVersionFromText(version) != version || version.size() > 20)
        throw OrvixError(QStringLiteral("버전은 0~65535 의 숫자 네 개를 점으로 이은 것이어야 "
                                        "합니다 (예: 1.0.0.2): %1")
                             .arg(version));
    const QByteArray secretKey = UpdateSignature::KeyFromText(
        QString::fromLatin1(ReadFile(secretKeyFile)), UpdateSignature::SecretKeyBytes);
    if (secretKey.isEmpty())
        throw OrvixError(QStringLiteral("서명 키 파일의 내용이 올바르지 않습니다."));
    const QByteArray package = ReadFile(packageFile);
    if (package.isEmpty())
        throw OrvixError(QStringLiteral("패키지 파일이 비어 있습니다."));
    return {kind, version, package.size(), UpdateSignature::KeyToText(secretKey.right(32)),
            UpdateSignature::Sign(package, kind, version, secretKey)};
}

QString Store(MakerConnection &maker, const SignedPackage &package)
{
    try {
        maker.data().exec(
            QStringLiteral("INSERT INTO UPDATE_FILE (FILE_KIND, FILE_NAME, "
                           "VERSION_NUMBER, UPDATE_FILE) VALUES (?, ?, ?, ?)"),
            {package.kind, QStringLiteral("version_update.exe"), package.version, package.blob});
    } catch (const OrvixError &e) {
        throw OrvixError(QStringLiteral("업데이트 정보를 저장하지 못했습니다 (업데이트는 "
                                        "관리자 계정으로만 등록할 수 있습니다).\n%1")
                             .arg(e.message()));
    }
    return QStringLiteral("파일 종류 %1, 버전 %2 을(를) 등록했습니다 (%3 바이트, 공개 키 %4).")
        .arg(package.kind)
        .arg(package.version)
        .arg(package.packageBytes)
        .arg(package.publicKey);
}

} // namespace UpdatePublisher
