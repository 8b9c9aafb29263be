/*
 * Finds the program name and version of an update package from its bytes. ReadFile loads the file
 * and hands it to Read, which cuts the archive out with Payload, lets Unpack extract it into a
 * temporary folder, and looks there for package.conf and the program it names. A step that cannot
 * go on throws OrvixError.
 */
#include "core/admin/PackageProgram.h"

#include "core/DataModuleHelpers.h"
#include "core/OrvixError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

constexpr int kHeaderLines = 2000; // makeself's header is about 700 lines
constexpr int kTarMs = 30000;

OrvixError NotAPackage(const QString &why)
{
    return OrvixError(QStringLiteral("업데이트 패키지가 아닙니다 (%1).").arg(why));
}

// The value of a header line name="value" or a package.conf line NAME=value.
QString ValueOf(const QByteArray &line, const QByteArray &name)
{
    // Empty means either another line or an empty value. The '=' keeps a longer name from
    // matching: skip="12" gives 12, while skipped=1 gives nothing.
    if (!line.startsWith(name + '='))
        return {};
    QByteArray value = line.mid(name.size() + 1).trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return QString::fromUtf8(value);
}

QByteArray Payload(const QByteArray &package)
{
    qsizetype at = 0;
    int skip = 0;
    qint64 size = -1;
    for (int line = 0; line < kHeaderLines && at < package.size(); ++line) {
        qsizetype end = package.indexOf('\n', at);
        if (end < 0)
            break;
        const QByteArray text = package.mid(at, end - at);
        if (const QString v = ValueOf(text, "skip"); !v.isEmpty())
            skip = v.toInt();
        if (const QString v = ValueOf(text, "filesizes"); !v.isEmpty())
            size = v.toLongLong(); // one archive part: the packages are made so
        at = end + 1;
        // Stops at the first point where both values are known, so archive bytes further on cannot
        // replace them.
        if (skip > 0 && size >= 0)
            break;
    }
    if (skip <= 0 || size <= 0)
        throw NotAPackage(QStringLiteral("자체 설치 파일의 머리말이 없습니다"));
    // Steps past skip line ends: with skip 3 the archive starts at the byte after the third '\n'.
    at = 0;
    for (int line = 0; line < skip; ++line) {
        at = package.indexOf('\n', at);
        if (at < 0)
            throw NotAPackage(QStringLiteral("머리말이 잘렸습니다"));
        ++at;
    }
    if (at + size > package.size())
        throw NotAPackage(QStringLiteral("내용이 잘렸습니다"));
    return package.mid(at, size);
}

void Unpack(const QByteArray &payload, const QString &folder)
{
    QProcess tar;
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("-xzf"), QStringLiteral("-"), QStringLiteral("-C"), folder,
               QStringLiteral("--no-same-owner")});
    if (!tar.waitForStarted(kTarMs))
        throw OrvixError(QStringLiteral("tar 를 시작할 수 없습니다: %1").arg(tar.errorString()));
    tar.write(payload);
    // tar reads from its standard input and would wait for more until the timeout if the channel
    // stayed open.
    tar.closeWriteChannel();
    if (!tar.waitForFinished(kTarMs) || tar.exitStatus() != QProcess::NormalExit ||
        tar.exitCode() != 0) {
        tar.kill();
        tar.waitForFinished(kTarMs);
        throw NotAPackage(QStringLiteral("압축을 풀 수 없습니다"));
    }
}

} // namespace

namespace PackageProgram {

Found Read(const QByteArray &package)
{
    // The folder and its files go when this object does, so the version has to be read before
    // returning.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw OrvixError(QStringLiteral("임시 폴더를 만들 수 없습니다."));
    Unpack(Payload(package), folder.path());
    QFile conf(folder.filePath(QStringLiteral("package.conf")));
    if (!conf.open(QIODevice::ReadOnly))
        throw NotAPackage(QStringLiteral("package.conf 가 없습니다"));
    QString program;
    for (const QByteArray &line : conf.readAll().split('\n'))
        if (const QString v = ValueOf(line, "PROGRAM"); !v.isEmpty())
            program = v;
    // Admits no slash and no leading dot or hyphen, so the name stays inside the folder. A missing
    // PROGRAM line leaves program empty and fails here too.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}$"));
    if (!plainName.match(program).hasMatch())
        throw NotAPackage(QStringLiteral("프로그램 이름이 올바르지 않습니다"));
    const QFileInfo file(folder.filePath(program));
    // isFile() follows links, so a link needs its own check.
    if (!file.isFile() || file.isSymLink())
        throw NotAPackage(QStringLiteral("프로그램 파일 %1 이(가) 없습니다").arg(program));
    return {program, GetFileVersionStr(file.filePath())};
}

Found ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvixError(
            QStringLiteral("%1 을(를) 읽을 수 없습니다: %2").arg(path, file.errorString()));
    return Read(file.readAll());
}

} // namespace PackageProgram
