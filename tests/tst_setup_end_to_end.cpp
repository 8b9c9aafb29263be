// End to end: a PC registered through the setup dialog as the enrolment login, then the
// desk client started as that user, with the connection file the setup program left and no
// login of its own, finds its clinic by the identity just written and shows the clinic's
// lists; a chair PC likewise, with the real chair program, which logs in for the clinic;
// and a PC of the demo clinic, whose login the test run made.
#include "client/TWaitingListGrid.h"
#include "client/UfmClientMain.h"
#include "core/GlobalVars.h"
#include "core/UDataModule.h"
#include "media/ErrorDisplay.h"
#include "tst_setup_fixture.h"

// The setup program's dialog, not the desk client's settings panel of the same file name.
#include "setup/UfmSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <csignal>

using namespace SetupFixture;

class TestSetupEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Before the first settings object: the folder is read once per process.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        REQUIRE_TEST_DATABASE();
        DemoLogin();
        TestClinic::PrepareEnvironment();
        ErrorDisplay::SetSink([this](const QString &text) { m_messages << text; });
        AddClinics();
    }
    void cleanupTestCase()
    {
        if (!TestDatabase::configured())
            return;
        RemoveClinics();
        RemoveDemoPcs(m_demoPcs);
    }

    void deskClientResolvesTheNewIdentity();
    void chairPlayerResolvesTheNewIdentity();
    void demoClinicPcConnectsWithItsOwnLogin();

private:
    static QStringList shownNames(client::TWaitingListGrid *grid);
    // Registers this PC through the dialog in the given role, connecting as the enrolment
    // login; returns the stored user UID. The programs then connect with the file alone.
    QString registerThroughDialog(int role, const QString &expectedPackage, qint64 key = kClinicKey,
                                  int memberId = kClinic);

    QTemporaryDir m_config;
    QStringList m_messages;
    QStringList m_demoPcs; // user UIDs registered for the demo clinic
};

QStringList TestSetupEndToEnd::shownNames(client::TWaitingListGrid *grid)
{
    int nameColumn = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (client::TWaitingListGrid::FieldNameOf(c).compare("P_NAME", Qt::CaseInsensitive) == 0)
            nameColumn = c;
    }
    QStringList names;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        names << grid->model()->index(r, nameColumn).data().toString();
    return names;
}

QString TestSetupEndToEnd::registerThroughDialog(int role, const QString &expectedPackage,
                                                 qint64 key, int memberId)
{
    ConnectAsEnrolment();
    QTemporaryDir folder;
    WritePackages(folder.path());
    QFile(folder.filePath("release")).open(QIODevice::WriteOnly); // the package just ends
    setup::TfmSetup setup;
    int terminated = 0;
    setup.Terminate = [&] { ++terminated; };
    setup.show();
    if (!QTest::qWaitForWindowExposed(&setup))
        return {};
    setup.gsDefaultFolder = folder.path() + '/';
    QTest::keyClicks(setup.CLIENT_NAME,
                     role == 1 ? QStringLiteral("desk") : QStringLiteral("chair"));
    setup.CLIENT_KIND->setCurrentIndex(setup.CLIENT_KIND->findData(role));
    setup.WORKER->setText(QStringLiteral("김설치"));
    setup.MEMBER_KEY->setText(QString::number(key));
    QTest::mouseClick(setup.btnRun, Qt::LeftButton);
    ConnectWithTheFileAlone();
    if (!m_messages.isEmpty() || terminated != 1 ||
        PackagesRan(folder.path()) != QStringList{expectedPackage})
        return {};
    const QString userUid = IdentityOnDisk(m_config.path()).value("user_id");
    const int stored = TestDatabase::scalar("SELECT COUNT(*) FROM MEMBER_USER WHERE MEMBER_ID = ? "
                                            "AND USER_UID = ?",
                                            {memberId, userUid})
                           .toInt();
    return stored == 1 ? userUid : QString();
}

void TestSetupEndToEnd::deskClientResolvesTheNewIdentity()
{
    for (int list : {1, 2}) {
        for (const QString &name : {QStringLiteral("홍길동"), QStringLiteral("김영희")})
            TestDatabase::exec(QStringLiteral("INSERT INTO RESERVE%1 (P_NAME, CALL_BTN, DEL_BTN, "
                                              "MEMBER_ID) VALUES (?, 1, 1, ?)")
                                   .arg(list),
                               {QStringLiteral("%1 %2").arg(name).arg(list), kClinic});
    }
    QVERIFY2(!registerThroughDialog(1, "orvix_setup_client.exe").isEmpty(),
             qPrintable(m_messages.join('|')));

    // The desk client as that user: its data module resolves the identity.
    gMemberId = 0;
    gsCompName.clear();
    auto dataModule =
        std::make_unique<TDataModule1>(ProgramKind::DeskClient, ConnectionSettings::load());
    QCOMPARE(dataModule->StartMessage(), QString());
    QCOMPARE(gMemberId, kClinic);
    QCOMPARE(gsCompName, kClinicName);

    auto main = std::make_unique<client::TfmClientMain>();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    QTRY_COMPARE(shownNames(main->gridList),
                 (QStringList{QStringLiteral("홍길동 1"), QStringLiteral("김영희 1")}));
    QTRY_COMPARE(shownNames(main->gridList2),
                 (QStringList{QStringLiteral("홍길동 2"), QStringLiteral("김영희 2")}));
    QCOMPARE(m_messages, QStringList());
    main->close();
    main.reset();
    dataModule.reset();
}

void TestSetupEndToEnd::chairPlayerResolvesTheNewIdentity()
{
    QVERIFY2(!registerThroughDialog(2, "orvix_setup_chair.exe").isEmpty(),
             qPrintable(m_messages.join('|')));
    const auto logins = [](const char *condition) {
        return TestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM LOGIN_HISTORY WHERE "
                                                   "MEMBER_ID = ? AND %1")
                                        .arg(QLatin1String(condition)),
                                    {kClinic})
            .toInt();
    };
    const int before = logins("1 = 1");
    const int openBefore = logins("LOGOUT_TIME IS NULL");

    // The real chair program as that user: it logs in for the clinic, and a termination
    // request records the log-out.
    QProcess chair;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ORVIX_VLC_ARGS", "--vout=dummy --aout=dummy");
    chair.setProcessEnvironment(env);
    chair.setProcessChannelMode(QProcess::ForwardedChannels);
    chair.start(QStringLiteral(ORVIX_CHAIR_PATH), {});
    QVERIFY(chair.waitForStarted(10000));
    QTRY_COMPARE_WITH_TIMEOUT(logins("1 = 1"), before + 1, 20000);
    QCOMPARE(logins("LOGOUT_TIME IS NULL"), openBefore + 1);
    ::kill(pid_t(chair.processId()), SIGTERM);
    QVERIFY(chair.waitForFinished(20000));
    QCOMPARE(chair.exitStatus(), QProcess::NormalExit);
    QCOMPARE(chair.exitCode(), 0);
    QCOMPARE(logins("LOGOUT_TIME IS NULL"), openBefore);
}

// The demo clinic's key: the PC keeps the demo clinic's own login, owner-only, and a data
// module with that file alone finds the new PC's clinic.
void TestSetupEndToEnd::demoClinicPcConnectsWithItsOwnLogin()
{
    const QString uid = registerThroughDialog(1, "orvix_setup_client.exe", kDemoKey, kDemoClinic);
    m_demoPcs << uid;
    QVERIFY2(!uid.isEmpty(), qPrintable(m_messages.join('|')));
    QVERIFY(OwnerOnly(ConnectionFile(m_config.path())));
    QCOMPARE(ConnectionOnDisk(m_config.path()).user, DemoLogin());

    gMemberId = 0;
    auto dataModule =
        std::make_unique<TDataModule1>(ProgramKind::DeskClient, ConnectionSettings::load());
    QCOMPARE(dataModule->StartMessage(), QString());
    QCOMPARE(gMemberId, kDemoClinic);
    QCOMPARE(gsCompName, QStringLiteral("오르빅스 치과의원"));
}

QTEST_MAIN(TestSetupEndToEnd)
#include "tst_setup_end_to_end.moc"
