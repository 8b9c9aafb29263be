// The whole update with real programs and packages: version 1.0.0.1 of a program runs in
// a folder of its own, a signed 1.0.0.2 package is on the server; the program fetches,
// checks, writes and starts the package and ends; the package installs and starts the
// new version, which then reads 1.0.0.2 from its file. The desk client shows its dialog;
// the chair player (file kind 2) a notice that closes itself.
//
// Each run gets a process-ID namespace of its own: the hand-over ends every process of
// the program's name, and here it must see only the test's own.
#include "core/DataModuleHelpers.h"
#include "core/platform/Platform.h"
#include "core/update/UpdateSignature.h"
#include "tst_update_fixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QString kOldVersion = QStringLiteral("1.0.0.1");
const QString kNewVersion = QStringLiteral(NEXT_VERSION);

QStringList Namespaced(const QString &program)
{
    // PID 1 of the namespace is a shell that waits, so that the program, the package and
    // the new version may each end or be orphaned without ending the namespace.
    return {
        "--pid", "--fork", "--mount-proc", "--kill-child", "sh", "-c", "\"$0\" & exec sleep 600",
        program};
}

// Processes running the file at path now (not an earlier file of that name), found by the
// file itself: where the test runs in a chroot, the link of a process of the program's own
// mount namespace names its file by the path from the machine's root, not the test's.
int RunningCopies(const QString &path)
{
    struct stat file = {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return 0;
    int count = 0;
    for (const platform::ProcessEntry &entry : platform::ProcessSnapshot()) {
        struct stat running = {};
        const QByteArray exe = "/proc/" + QByteArray::number(qint64(entry.pid)) + "/exe";
        count += ::stat(exe.constData(), &running) == 0 && running.st_dev == file.st_dev &&
                 running.st_ino == file.st_ino;
    }
    return count;
}

} // namespace

class TestUpdateEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void programUpdatesItself_data();
    void programUpdatesItself();

private:
    QByteArray PublishSigned(int kind, const QString &package);

    QTemporaryDir m_keys;
    QString m_publicKey;
    std::unique_ptr<QProcess> m_run;
};

void TestUpdateEndToEnd::initTestCase()
{
    REQUIRE_TEST_DATABASE();
    QProcess probe;
    probe.start("unshare", {"--pid", "--fork", "--mount-proc", "--kill-child", "true"});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        QSKIP("no process-ID namespaces here (unshare --pid needs root)");
    QProcess keygen;
    keygen.start(ORVIX_ADMIN_PATH, {"publish", "keygen", m_keys.filePath("keys")});
    QVERIFY(keygen.waitForFinished(20000));
    QCOMPARE(keygen.exitCode(), 0);
    m_publicKey = QString::fromLatin1(keygen.readAllStandardOutput()).trimmed();
    UpdateRows::RemoveTestRows();
}

void TestUpdateEndToEnd::cleanup()
{
    if (m_run) {
        m_run->kill(); // unshare ignores SIGTERM; its end ends the whole namespace
        m_run->waitForFinished(10000);
        m_run.reset();
    }
    if (TestDatabase::configured())
        UpdateRows::RemoveTestRows();
}

QByteArray TestUpdateEndToEnd::PublishSigned(int kind, const QString &package)
{
    QProcess publish;
    publish.setProcessEnvironment(TestDatabase::makerEnvironment());
    publish.start(ORVIX_ADMIN_PATH,
                  {"publish", "package", "--kind", QString::number(kind), "--version", kNewVersion,
                   "--secret-key", m_keys.filePath("keys/update-secret.key"), package});
    publish.waitForFinished(60000);
    return publish.exitCode() == 0 ? QByteArray() : publish.readAllStandardError();
}

void TestUpdateEndToEnd::programUpdatesItself_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("package");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("said");

    QTest::newRow("desk client") << QStringLiteral(CLIENT_PATH) << QStringLiteral(CLIENT_PACKAGE)
                                 << 1
                                 << QStringList{"update due: 1.0.0.1 -> " + kNewVersion,
                                                "update dialog shown", "package verified",
                                                "package started"};
    QTest::newRow("chair player") << QStringLiteral(CHAIR_PATH) << QStringLiteral(CHAIR_PACKAGE)
                                  << 2
                                  << QStringList{"update due: 1.0.0.1 -> " + kNewVersion,
                                                 "package verified",
                                                 "update notice shown: 업데이트 파일 다운로드가 "
                                                 "완료되었습니다",
                                                 "package started"};
}

void TestUpdateEndToEnd::programUpdatesItself()
{
    QFETCH(QString, program);
    QFETCH(QString, package);
    QFETCH(int, kind);
    QFETCH(QStringList, said);

    QTemporaryDir folderDir;
    const QString folder = QDir(folderDir.path()).canonicalPath();
    const QString name = QFileInfo(program).fileName();
    const QString installed = folder + '/' + name;
    QVERIFY(QFile::copy(program, installed));
    QVERIFY(UpdateKeyFile::Install(folder, m_publicKey));
    QCOMPARE(GetFileVersionStr(installed), kOldVersion);
    // The user's settings beside the program stay as they are.
    const QByteArray settings = "[Call Setting]\r\nUseCaller=0\r\n";
    QFile settingsFile(folder + "/Setting.ini");
    QVERIFY(settingsFile.open(QIODevice::WriteOnly));
    settingsFile.write(settings);
    settingsFile.close();

    const QByteArray publishError = PublishSigned(kind, package);
    QVERIFY2(publishError.isEmpty(), publishError.constData());
    const int logInsBefore =
        TestDatabase::scalar("SELECT COUNT(*) FROM LOGIN_HISTORY WHERE MEMBER_ID = 1").toInt();

    m_run = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ORVIX_VLC_ARGS", "--vout=dummy --aout=dummy");
    // makeself names its folder after the process ID under /bin/sh, and IDs in a fresh
    // namespace repeat from run to run.
    QVERIFY(QDir(folderDir.path()).mkdir("tmp"));
    env.insert("TMPDIR", folderDir.path() + "/tmp");
    m_run->setProcessEnvironment(env);
    m_run->setWorkingDirectory(folder);
    m_run->setProcessChannelMode(QProcess::MergedChannels);
    QString output;
    connect(m_run.get(), &QProcess::readyRead, this,
            [&] { output += QString::fromUtf8(m_run->readAll()); });
    m_run->start("unshare", Namespaced(installed));
    QVERIFY(m_run->waitForStarted(10000));

    // The new version runs from the folder, and nothing else does.
    QTRY_VERIFY2_WITH_TIMEOUT(GetFileVersionStr(installed) == kNewVersion &&
                                  RunningCopies(installed) == 1,
                              qPrintable(output), 120000);
    for (const QString &line : said)
        QVERIFY2(output.contains(line), qPrintable(line + " not in:\n" + output));
    QVERIFY(QFileInfo(folder + "/version_update.exe").isExecutable());
    QVERIFY(settingsFile.open(QIODevice::ReadOnly));
    QCOMPARE(settingsFile.readAll(), settings);
    // The package notes the start right after it: the new version may be quicker.
    const auto logged = [&] {
        QFile log(folder + "/version_update.log");
        return log.open(QIODevice::ReadOnly) &&
               log.readAll().contains(
                   QStringLiteral("started %1 %2").arg(name, kNewVersion).toUtf8());
    };
    QTRY_VERIFY_WITH_TIMEOUT(logged(), 10000);
    // The old version skipped its log-in; the new one found nothing to update and logged in.
    QTRY_COMPARE_WITH_TIMEOUT(
        TestDatabase::scalar("SELECT COUNT(*) FROM LOGIN_HISTORY WHERE MEMBER_ID = 1").toInt(),
        logInsBefore + 1, 30000);
    m_run->kill();
    QVERIFY(m_run->waitForFinished(10000));
    QTRY_COMPARE_WITH_TIMEOUT(RunningCopies(installed), 0, 10000);
}

QTEST_GUILESS_MAIN(TestUpdateEndToEnd)
#include "tst_update_e2e.moc"
