// The chair player's update at start-up against the real server: the package is fetched
// off the window thread, a notice that closes by itself is shown, then the package is
// started and the program handed over. A package that is not installed is reported once,
// the busy cursor goes, and a later start-up logs in as usual.
#include "TestClinic.h"
#include "chair/UfmClientMain.h"
#include "core/GlobalVars.h"
#include "core/update/UpdateMemory.h"
#include "core/update/UpdateMessages.h"
#include "core/update/UpdateSignature.h"
#include "media/ErrorDisplay.h"
#include "tst_update_fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kServerVersion = QStringLiteral("9.0.0.0"); // newer than any test program
constexpr int kClinic = 9602;
const QByteArray kPackage("#!/bin/sh\nexit 0\n");

} // namespace

class TestChairUpdate : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    UpdateSignature::KeyPair m_key;
    std::unique_ptr<TDataModule1> m_dataModule;
    std::unique_ptr<chair::TfmClientMain> m_main;
    QStringList m_messages;

    QString packagePath() const { return gsAppPath + TUpdateDownload::PackageFileName(); }

    int logIns() const
    {
        return TestDatabase::scalar("SELECT COUNT(*) FROM LOGIN_HISTORY WHERE MEMBER_ID = ?",
                                    {kClinic})
            .toInt();
    }

    // Shows the window from hidden, which runs the start-up sequence.
    void startUp()
    {
        m_main->hide();
        m_main->show();
    }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_DATABASE();
        ErrorDisplay::SetSink([this](const QString &text) { m_messages << text; });
        TestClinic::Remove(kClinic);
        TestClinic::Add(kClinic, QStringLiteral("체어 업데이트 의원"));
        TestClinic::StoreIdentity(m_config.path(), kClinic);
        m_key = UpdateSignature::GenerateKeyPair();
        gMemberId = 0;
        m_dataModule =
            std::make_unique<TDataModule1>(ProgramKind::ChairPlayer, ConnectionSettings::load());
        QCOMPARE(gMemberId, kClinic);
    }

    void init()
    {
        UpdateRows::RemoveTestRows();
        QVERIFY(UpdateKeyFile::InstallHere(UpdateSignature::KeyToText(m_key.publicKey)));
        gsAppPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        QFile::remove(packagePath());
        UpdateMemory::Forget();
        m_messages.clear();
        m_main = std::make_unique<chair::TfmClientMain>();
        m_main->Timer1->stop();
        m_main->IdleSeconds = [] { return 0u; };
        m_main->UpdateNoticeMs = 300;
    }

    void cleanup()
    {
        m_main.reset();
        QFile::remove(packagePath());
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    void cleanupTestCase()
    {
        UpdateKeyFile::RemoveHere();
        m_dataModule.reset();
        if (TestDatabase::configured()) {
            UpdateRows::RemoveTestRows();
            TestClinic::Remove(kClinic);
        }
    }

    void goodPackageShowsTheNoticeAndHandsOver()
    {
        UpdateRows::Insert(2, kServerVersion,
                           UpdateSignature::Sign(kPackage, 2, kServerVersion, m_key.secretKey));
        const int before = logIns();
        QStringList steps;
        QString notice;
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                notice = box->text();
        });
        watch.start();
        m_main->PrepareUpdate = [&](TUpdateDownload &download) {
            download.StartPackage = [&](const QString &path) {
                steps << QStringLiteral("start %1 bytes").arg(QFileInfo(path).size());
                return QString();
            };
            download.HandOver = [&] { steps << QStringLiteral("hand over"); };
        };
        m_main->show();
        // The window answers while the package is fetched; nobody closes the notice.
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QTRY_COMPARE_WITH_TIMEOUT(steps.size(), 2, 20000);
        QCOMPARE(steps,
                 QStringList({QStringLiteral("start %1 bytes").arg(kPackage.size()), "hand over"}));
        QCOMPARE(notice, UpdateMessages::ChairNotice());
        QVERIFY(notice.contains(QStringLiteral("완료되었습니다.\n\r업데이트")));
        QVERIFY(notice.contains(QStringLiteral("설치합니다.\r\n설치가")));
        QVERIFY(QFileInfo(packagePath()).isExecutable());
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('|')));
        QCOMPARE(logIns(), before); // the program is ending: no log-in
        QCOMPARE(UpdateMemory::LastInstalled(), kServerVersion);
    }

    // The package installed last time left this program at its old version (its program
    // reports another one than the server announces): installing it again would loop.
    void versionInstalledLastTimeIsNotInstalledAgain()
    {
        UpdateRows::Insert(2, kServerVersion,
                           UpdateSignature::Sign(kPackage, 2, kServerVersion, m_key.secretKey));
        UpdateMemory::RememberInstalled(kServerVersion);
        const int before = logIns();
        m_main->PrepareUpdate = [](TUpdateDownload &) { QFAIL("fetched again"); };
        m_main->show();
        QCOMPARE(logIns(), before + 1); // carries on as without an update
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("다시 설치하지 않습니다")),
                 qPrintable(m_messages.first()));
        QVERIFY(m_messages.first().contains(kServerVersion));
        QVERIFY(!QGuiApplication::overrideCursor());
        // Every re-show checks again; the user is told once.
        startUp();
        QCOMPARE(logIns(), before + 2);
        QCoreApplication::processEvents();
        QCOMPARE(m_messages.size(), 1);
    }

    void packageNotInstalledKeepsThisVersion_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QString>("startError");
        QTest::addColumn<QString>("messagePart");

        QByteArray flipped = UpdateSignature::Sign(kPackage, 2, kServerVersion, m_key.secretKey);
        flipped[3] = 'X';
        QTest::newRow("flipped byte")
            << flipped << QString() << QStringLiteral("서명을 확인할 수 없어");
        QTest::newRow("desk client's package")
            << UpdateSignature::Sign(kPackage, 1, kServerVersion, m_key.secretKey) << QString()
            << QStringLiteral("이 프로그램의 것이 아니어서");
        QTest::newRow("no package")
            << QByteArray() << QString() << QStringLiteral("업데이트 파일이 없습니다");
        QTest::newRow("package does not start")
            << UpdateSignature::Sign(kPackage, 2, kServerVersion, m_key.secretKey)
            << QStringLiteral("no shell")
            << QStringLiteral("업데이트 프로그램을 시작하지 못했습니다");
    }

    void packageNotInstalledKeepsThisVersion()
    {
        QFETCH(QByteArray, blob);
        QFETCH(QString, startError);
        QFETCH(QString, messagePart);
        UpdateRows::Insert(2, kServerVersion, blob);
        const int before = logIns();
        bool handedOver = false;
        m_main->PrepareUpdate = [&](TUpdateDownload &download) {
            download.StartPackage = [&](const QString &) { return startError; };
            download.HandOver = [&] { handedOver = true; };
        };
        m_main->show();

        QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 20000);
        QVERIFY2(m_messages.first().contains(messagePart), qPrintable(m_messages.first()));
        QVERIFY(!handedOver);
        QVERIFY(UpdateMemory::LastInstalled().isEmpty()); // tried again at the next start
        QVERIFY(!QGuiApplication::overrideCursor());
        // This version carries on, logged in: its log-out at the end has its own row to close.
        QTRY_COMPARE(logIns(), before + 1);

        // The next start-up that finds no update due (the demo rows stay on the server, so
        // without a key here) logs in as usual.
        UpdateKeyFile::RemoveHere();
        startUp();
        QCOMPARE(logIns(), before + 2);
        QCOMPARE(m_messages.size(), 1);
    }
};

QTEST_MAIN(TestChairUpdate)
#include "tst_chair_update.moc"
