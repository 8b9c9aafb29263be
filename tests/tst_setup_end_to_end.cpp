// End to end: a PC registered through the setup dialog, then the desk client started as
// that user finds its clinic by the identity just written and shows the clinic's lists.
#include "ErrorDisplay.h"
#include "GlobalVars.h"
#include "TWaitingListGrid.h"
#include "UDataModule.h"
#include "UfmClientMain.h"
#include "tst_setup_fixture.h"

// The setup program's dialog, not the desk client's settings panel of the same file name.
#include "../setup/UfmSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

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
        TestClinic::PrepareEnvironment();
        ErrorDisplay::SetSink([this](const QString &text) { m_messages << text; });
        AddClinics();
    }
    void cleanupTestCase()
    {
        if (TestDatabase::configured())
            RemoveClinics();
    }

    void deskClientResolvesTheNewIdentity();

private:
    static QStringList shownNames(TWaitingListGrid *grid);

    QTemporaryDir m_config;
    QStringList m_messages;
};

QStringList TestSetupEndToEnd::shownNames(TWaitingListGrid *grid)
{
    int nameColumn = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (TWaitingListGrid::FieldNameOf(c).compare("P_NAME", Qt::CaseInsensitive) == 0)
            nameColumn = c;
    }
    QStringList names;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        names << grid->model()->index(r, nameColumn).data().toString();
    return names;
}

void TestSetupEndToEnd::deskClientResolvesTheNewIdentity()
{
    QTemporaryDir folder;
    WritePackages(folder.path());
    QFile(folder.filePath("release")).open(QIODevice::WriteOnly); // the package just ends
    for (int list : {1, 2}) {
        for (const QString &name : {QStringLiteral("홍길동"), QStringLiteral("김영희")})
            TestDatabase::exec(QStringLiteral("INSERT INTO RESERVE%1 (P_NAME, CALL_BTN, DEL_BTN, "
                                              "MEMBER_ID) VALUES (?, 1, 1, ?)")
                                   .arg(list),
                               {QStringLiteral("%1 %2").arg(name).arg(list), kClinic});
    }

    {
        OrvixSetup::TfmSetup setup;
        int terminated = 0;
        setup.Terminate = [&] { ++terminated; };
        setup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&setup));
        setup.gsDefaultFolder = folder.path() + '/';
        QTest::keyClicks(setup.CLIENT_NAME, QStringLiteral("desk"));
        setup.WORKER->setText(QStringLiteral("김설치"));
        setup.MEMBER_KEY->setText(QString::number(kClinicKey));
        QTest::mouseClick(setup.btnRun, Qt::LeftButton);
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(terminated, 1);
        QCOMPARE(PackagesRan(folder.path()), QStringList{"orvix_setup_client.exe"});
    }
    const QString userUid =
        TestDatabase::scalar("SELECT USER_UID FROM MEMBER_USER WHERE MEMBER_ID = ?", {kClinic})
            .toString();
    QCOMPARE(StoredIdentity(m_config.path()).value("user_id"), userUid);

    // The desk client as that user: its data module resolves the identity.
    gMemberId = 0;
    gsCompName.clear();
    auto dataModule =
        std::make_unique<TDataModule1>(ProgramKind::DeskClient, ConnectionSettings::load());
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(gMemberId, kClinic);
    QCOMPARE(gsCompName, kClinicName);

    auto main = std::make_unique<TfmClientMain>();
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

QTEST_MAIN(TestSetupEndToEnd)
#include "tst_setup_end_to_end.moc"
