// The maker's windowed console against the real server, driven through its widgets: the demo
// clinics listed; a clinic added (its key shown once, with a copy button), approved and
// suspended; an empty name refused with nothing written; a PC online while the desk's own
// log-in is open and its program attached, offline after its log-out or once its program is
// gone and its log-in stale; update packages refused for another version, listed, and an
// earlier one published again; the content tabs: a group made, a clinic's TV list replaced,
// timed items added (a wrong time refused) and removed, an advert picture added and removed, a
// report; the real program ended by the system's requests with status 0.
#include "TestClinic.h"
#include "TestDatabase.h"
#include "TestMedia.h"
#include "admin/console/ConsoleTable.h"
#include "admin/console/TBarChart.h"
#include "admin/console/TClinicsPage.h"
#include "admin/console/TNewClinicDialog.h"
#include "admin/console/TOverviewPage.h"
#include "admin/console/TPreview.h"
#include "admin/console/TfmAdminConsole.h"
#include "core/UDataModule.h"
#include "core/admin/TMakerWorker.h"
#include "core/admin/UpdatePublisher.h"
#include "core/db/ConnectionSettings.h"
#include "media/TVLCPlugin2.h"
#include "tst_update_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Drives a console window through the object names of its widgets and checks the outcome both in
// what they show and in rows read through TestDatabase. The console hands its database work to a
// worker, so a click can return before the work is done, and the QTRY_ macros wait while the event
// loop runs. The same executable has a second role: started with kDeskArgument, main() runs
// DeskLogIn(), which DeskProgram steers over standard input and output. The fixed clinic numbers
// here and the ids the tests collect tell cleanup() what to delete.
constexpr int kPresenceClinic = 9301;
// 9301 * 100 + 1 = 930101. This must stay in step with the number TestClinic::Add gives the PC.
constexpr int kPresencePc = kPresenceClinic * 100 + 1; // TestClinic's PC record
constexpr int kContentClinic = 9302;

using TestClinic::MakerSettings;

// The text in column of the row whose ID is id; empty without that row.
QString Cell(const QTableView *view, int id, int column)
{
    const QAbstractItemModel *model = view->model();
    // Rows are found by the ID kept in column 0's user role, not by position, since a search or a
    // refresh can move them. An empty answer means a missing row or a blank cell; the advert test
    // waits for it to see a row go.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data(Qt::UserRole).toInt() == id)
            return model->index(row, column).data().toString();
    return {};
}

QList<QVariantList> Members()
{
    // Taken before and after a refused action and compared whole, to show that no clinic was
    // written; the fixed order makes the two lists comparable.
    return TestDatabase::rows("SELECT ID, MEMBER_UID, COMP_NAME, APPROVED FROM MEMBER ORDER BY ID");
}

QVariantList LoginState(int memberId)
{
    // Gives the clinic's approval, its login's active mark and whether the server's user is
    // active: {1, 1, true} once approved, {2, 0, false} once suspended. The left joins keep a row
    // for a clinic that has no login yet.
    const auto rows =
        TestDatabase::rows("SELECT M.APPROVED, L.ACTIVE, U.SEC$ACTIVE FROM MEMBER M "
                           "LEFT JOIN CLINIC_LOGIN L ON L.MEMBER_ID = M.ID "
                           "LEFT JOIN SEC$USERS U ON U.SEC$USER_NAME = L.LOGIN_NAME WHERE M.ID = ?",
                           {memberId});
    return rows.isEmpty() ? QVariantList() : rows.first();
}

// This test program once more, as the desk client's log-in (TDataModule1) of the PC of
// kPresenceClinic, with the clinic login it is given in the environment: the console must
// not take this test's own attachments, which share its process, for the desk's. Its identity
// goes to a configuration folder of its own (QSettings fixes its folder at its first use).
const char *const kDeskArgument = "--desk-login";

// Parent's side of a small line protocol: Start() and LogOut() each return once the child has
// answered with the expected line, so the server's state is already changed when the test goes on.
class DeskProgram
{
public:
    // A failed QVERIFY returns from the test at once; the destructor then still ends the child.
    ~DeskProgram() { Kill(); }
    bool Start()
    {
        // The child inherits this process's environment as it is now, so TestClinic::UseLoginOf
        // must be called before Start().
        m_process.start(QCoreApplication::applicationFilePath(), {kDeskArgument, m_config.path()});
        return Said("logged in");
    }
    bool LogOut()
    {
        // The line end is needed: the child reads with std::getline and would go on waiting
        // without it.
        m_process.write("logout\n");
        return Said("logged out");
    }
    void Kill()
    {
        // kill() gives the child no chance to log out, which is what the test of a stale log-in
        // needs. The wait keeps the test from going on while the process still holds its
        // connection.
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    bool Said(const QByteArray &line)
    {
        // Output may arrive in pieces, so this waits for a whole line, up to 30 seconds for each
        // piece. Silence or the child's end gives false, with its error output in the log.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(30000)) {
                qWarning().noquote()
                    << "the desk's log-in said" << m_process.readAllStandardError();
                return false;
            }
        // Exactly one line is taken, and any other text than the expected one is a failure too.
        return m_process.readLine().trimmed() == line;
    }
    QTemporaryDir m_config;
    QProcess m_process;
};

int DeskLogIn(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    // The identity must be stored before the data module is made, so that the module finds this
    // PC's identity in the folder passed as the second argument.
    TestClinic::StoreIdentity(QString::fromLocal8Bit(argv[2]), kPresenceClinic);
    const std::unique_ptr<TDataModule1> desk = TestClinic::CreateDataModule();
    desk->UpdateLoginInfo();
    std::puts("logged in");
    // Standard output is a pipe here and therefore buffered; without the flush the parent would
    // not see the line and would run into its time limit.
    std::fflush(stdout);
    // Blocking on input keeps the program alive after the log-in, and after a log-out as well; the
    // loop ends when the parent closes the pipe.
    for (std::string line; std::getline(std::cin, line);)
        if (line == "logout") {
            desk->UpdateLogOutInfo();
            std::puts("logged out");
            std::fflush(stdout);
        }
    return 0;
}

} // namespace

// Qt Test runs the slots in the order declared, with init() and cleanup() around each test and
// each data row. Every test thus starts with a new window, and what it wrote is deleted even when
// a check in it failed.
class TestAdminWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsTheDemoClinics();
    void clinicIsAddedApprovedAndSuspended();
    void emptyNameIsRefusedWithNothingWritten();
    void anotherLoginIsRefusedWithItsReason();
    void pcGoesOnlineAndOffline();
    void publishRefusesAnotherVersionListsAndPublishesAgain();
    void contentTabsShowAndChangeAClinicsContent();
    void libraryPreviewsChecksAndReordersAGroup();
    void reportChartAndAdvertPreview();
    void programEndsCleanlyOnTheSystemsRequest_data();
    void programEndsCleanlyOnTheSystemsRequest();

private:
    template <typename T> T *Find(const QString &name)
    {
        // Object names are the contract between the console and these tests: renaming a widget
        // there means changing the name here. The warning puts the missing name in the log.
        T *found = m_window->findChild<T *>(name);
        if (!found)
            qWarning() << "no widget" << name;
        return found;
    }
    // click() does nothing on a disabled button, so a test has to wait until the console has
    // enabled what it presses.
    void Click(const QString &button) { Find<QPushButton>(button)->click(); }
    QString Message() { return Find<QLabel>("consoleMessage")->text(); }
    QString PcPresence() { return Cell(Find<QTableView>("pcs"), kPresencePc, 5); }
    QString OnlineCount() { return Cell(Find<QTableView>("clinicCounts"), kPresenceClinic, 3); }
    // The PC's presence, read again whenever the console is idle (for QTRY_*).
    QString PresenceNow();
    // With ORVIX_ADMIN_PICTURE (the clinics tab's picture), the console on tab's page beside
    // it, as name.
    void SavePicture(const QString &name, QWidget *tab);

    std::unique_ptr<admin::TfmAdminConsole> m_window;
    // An ID is added as soon as it is known, before further checks, so that cleanup() finds it if
    // one of those fails.
    QList<int> m_added;    // clinics the window added
    QList<int> m_groups;   // content groups it made
    QList<int> m_contents; // single items it made
};

void TestAdminWindow::SavePicture(const QString &name, QWidget *tab)
{
    // The variable holds the path of the clinics tab's picture; the other pictures go into the
    // same folder under their own names. Without it nothing is saved and the tab stays as it was.
    const QString picture = qEnvironmentVariable("ORVIX_ADMIN_PICTURE");
    if (picture.isEmpty())
        return;
    m_window->findChild<QTabWidget *>()->setCurrentWidget(tab);
    QTest::qWait(200); // the columns take their widths once laid out
    QVERIFY(m_window->grab().save(QFileInfo(picture).dir().filePath(name)));
}

void TestAdminWindow::initTestCase()
{
    REQUIRE_TEST_DATABASE();
    TestClinic::PrepareEnvironment();
}

void TestAdminWindow::init()
{
    m_window = std::make_unique<admin::TfmAdminConsole>(MakerSettings());
    m_window->show();
}

void TestAdminWindow::cleanup()
{
    // The window goes first, so that the console is no longer reading the rows and logins deleted
    // below.
    m_window.reset();
    if (!TestDatabase::configured())
        return;
    for (const int id : std::as_const(m_added)) {
        // The login's name is read before its row is deleted, since DROP USER needs it afterwards.
        // A clinic that was not approved has none, and the DROP is left out.
        const QString login =
            TestDatabase::scalar("SELECT TRIM(LOGIN_NAME) FROM CLINIC_LOGIN WHERE MEMBER_ID = ?",
                                 {id})
                .toString();
        TestDatabase::exec("DELETE FROM CLINIC_LOGIN WHERE MEMBER_ID = ?", {id});
        // DDL takes no bound parameters, so the name is part of the text; the double quotes keep
        // it exactly as stored.
        if (!login.isEmpty())
            TestDatabase::exec(QStringLiteral("DROP USER \"%1\"").arg(login));
        TestDatabase::exec("DELETE FROM MEMBER WHERE ID = ?", {id});
    }
    m_added.clear();
    TestClinic::Remove(kPresenceClinic);
    // Assignments go first because they refer to the groups and items deleted after them: the
    // clinic's TV list, for one, holds a group's ID.
    for (const char *table :
         {"CONTENTS_ASSIGN", "BENCH_CONTENTS_ASSIGN", "SCHEDULER", "ADVERTIZE_ASSIGN"})
        TestDatabase::exec(QStringLiteral("DELETE FROM %1 WHERE MEMBER_ID = ?").arg(table),
                           {kContentClinic});
    for (const int group : std::as_const(m_groups)) {
        // A group is itself a row of CONTENTS; its item list goes before it.
        TestDatabase::exec("DELETE FROM CONTENTS_GROUP_ITEM WHERE GROUP_ID = ?", {group});
        TestDatabase::exec("DELETE FROM CONTENTS WHERE ID = ?", {group});
    }
    m_groups.clear();
    for (const int content : std::as_const(m_contents))
        TestDatabase::exec("DELETE FROM CONTENTS WHERE ID = ?", {content});
    m_contents.clear();
    // Found by its name, since the test that inserts this advert does not record its ID.
    TestDatabase::exec("DELETE FROM ADVERTIZE_DATA WHERE A_NAME = 'tst-aw-preview'");
    TestClinic::Remove(kContentClinic);
    UpdateRows::RemoveTestRows();
    // pcGoesOnlineAndOffline() switches to its own clinic's login; this puts clinic 1's back for
    // the tests after it.
    TestClinic::UseLoginOf(1);
}

void TestAdminWindow::listsTheDemoClinics()
{
    const auto *clinics = Find<QTableView>("clinics");
    for (const QVariantList &demo :
         TestDatabase::rows("SELECT ID, COMP_NAME FROM MEMBER WHERE MEMBER_UID IN "
                            "(5000001, 5000002) ORDER BY ID")) {
        // The list is filled after the window opens, so the name is waited for; the status belongs
        // to the same row and can be compared at once.
        QTRY_COMPARE(Cell(clinics, demo.at(0).toInt(), 1), demo.at(1).toString());
        QCOMPARE(Cell(clinics, demo.at(0).toInt(), 2), QStringLiteral("승인"));
    }
    // The search keeps the clinics whose name or number holds the text.
    const QString name = Cell(clinics, 1, 1);
    // Setting the text is enough: the filter works on the loaded list without a button or the
    // server, so nothing is waited for below.
    Find<QLineEdit>("clinicSearch")->setText(name);
    QVERIFY(clinics->model()->rowCount() >= 1);
    for (int row = 0; row < clinics->model()->rowCount(); ++row)
        QVERIFY(clinics->model()->index(row, 1).data().toString().contains(name));
    Find<QLineEdit>("clinicSearch")->setText("이런 이름의 병원은 없다");
    QCOMPARE(clinics->model()->rowCount(), 0);
}

void TestAdminWindow::clinicIsAddedApprovedAndSuspended()
{
    // The spaces round the name must be gone in the stored row, which is compared below.
    Find<QLineEdit>("newClinicName")->setText(QStringLiteral("  창에서 연 치과  "));
    Click("addClinic");
    admin::TNewClinicDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = m_window->findChild<admin::TNewClinicDialog *>()) != nullptr);
    // The key shown is the clinic's MEMBER_UID, not its ID; it leads to the new row.
    const qint64 key = dialog->KeyText().toLongLong();
    const int id =
        TestDatabase::scalar("SELECT ID FROM MEMBER WHERE MEMBER_UID = ?", {key}).toInt();
    QVERIFY(id > 0);
    m_added << id;
    QCOMPARE(TestDatabase::rows("SELECT COMP_NAME, APPROVED FROM MEMBER WHERE ID = ?", {id}),
             (QList<QVariantList>{{QStringLiteral("창에서 연 치과"), 0}}));
    dialog->findChild<QPushButton *>("copyKey")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::number(key));
    dialog->close();

    admin::TClinicsPage *page = m_window->Clinics();
    const auto *clinics = Find<QTableView>("clinics");
    // Approving acts on the selected clinic, so the test waits until the refreshed list has
    // selected the new one.
    QTRY_COMPARE(page->SelectedClinic(), id);
    QCOMPARE(Cell(clinics, id, 2), QStringLiteral("승인 대기"));
    QCOMPARE(Cell(clinics, id, 3), QStringLiteral("-"));

    Click("approveClinic");
    // The rows are waited for first, then the list, which shows the change only after it has been
    // read again.
    QTRY_COMPARE(LoginState(id), (QVariantList{1, 1, true}));
    QTRY_COMPARE(Cell(clinics, id, 2), QStringLiteral("승인"));
    QVERIFY(!Cell(clinics, id, 3).isEmpty() && Cell(clinics, id, 3) != "-");
    QVERIFY2(Message().contains(QStringLiteral("승인했습니다")), qPrintable(Message()));

    // A suspension asked about and declined leaves everything as it is.
    QString asked;
    // The question goes to this function in place of a dialog. It holds a reference to the local
    // asked, and the next SetConfirm replaces it before the test ends.
    page->SetConfirm([&asked](const QString &question) {
        asked = question;
        return false;
    });
    Click("suspendClinic");
    QVERIFY(asked.contains(QString::number(id)));
    // Declining hands the worker no job, so the state compared next cannot change a moment later.
    QVERIFY(!m_window->Worker().Busy());
    QCOMPARE(LoginState(id), (QVariantList{1, 1, true}));

    page->SetConfirm([](const QString &) { return true; });
    Click("suspendClinic");
    // Suspending sets approval to 2 and switches off both the clinic's login row and the server's
    // user.
    QTRY_COMPARE(LoginState(id), (QVariantList{2, 0, false}));
    QTRY_COMPARE(Cell(clinics, id, 2), QStringLiteral("정지"));
    QVERIFY2(Message().contains(QStringLiteral("정지했습니다")), qPrintable(Message()));
}

void TestAdminWindow::emptyNameIsRefusedWithNothingWritten()
{
    // Waits for the window's first load to end, so that the message awaited below comes from this
    // click.
    QTRY_VERIFY(!m_window->Worker().Busy());
    const auto before = Members();
    // Spaces alone count as an empty name, as the name is trimmed.
    Find<QLineEdit>("newClinicName")->setText(QStringLiteral("   "));
    Click("addClinic");
    QTRY_VERIFY2(Message().contains(QStringLiteral("병원 이름이 비어 있습니다")),
                 qPrintable(Message()));
    QVERIFY(!m_window->findChild<admin::TNewClinicDialog *>());
    QCOMPARE(Members(), before);
}

void TestAdminWindow::anotherLoginIsRefusedWithItsReason()
{
    const auto before = Members();
    // Replaces the window from init() with one that uses a clinic's login instead of the maker's.
    m_window = std::make_unique<admin::TfmAdminConsole>(ConnectionSettings::load()); // a clinic's
    QTRY_VERIFY2(Message().contains(QStringLiteral("관리자 계정이 아닙니다")),
                 qPrintable(Message()));
    QCOMPARE(Find<QTableView>("clinics")->model()->rowCount(), 0);
    Find<QLineEdit>("newClinicName")->setText(QStringLiteral("들어가면 안 되는 병원"));
    Click("addClinic");
    // A refusal leaves no new row to wait for, so the test waits for the worker to be idle before
    // it compares.
    QTRY_VERIFY(!m_window->Worker().Busy());
    QCOMPARE(Members(), before);
}

QString TestAdminWindow::PresenceNow()
{
    // QTRY_ calls this again and again; asking only when the worker is idle keeps requests from
    // piling up. The text returned is the one shown now, and a later call sees the answer. The
    // overview is read again too, which keeps OnlineCount() current.
    if (!m_window->Worker().Busy()) {
        m_window->Clinics()->RefreshPcs();
        m_window->Overview()->Refresh();
    }
    return PcPresence();
}

void TestAdminWindow::pcGoesOnlineAndOffline()
{
    TestClinic::Add(kPresenceClinic, QStringLiteral("현황 치과"));
    // Kind 1 is what the PC list must show as a desk in column 2.
    TestDatabase::exec("UPDATE MEMBER_USER SET U_KIND = 1, U_NAME = '접수 데스크' WHERE ID = ?",
                       {kPresencePc});
    m_window->Refresh();
    // SelectClinic() fails until the refreshed list holds the clinic, so it is tried again.
    QTRY_VERIFY(m_window->Clinics()->SelectClinic(kPresenceClinic));
    // A PC that has not logged in yet has a text of its own, different from the one for a PC gone
    // offline.
    QTRY_COMPARE(PcPresence(), QStringLiteral("접속 기록 없음"));
    QCOMPARE(Cell(Find<QTableView>("pcs"), kPresencePc, 2), QStringLiteral("데스크"));
    QTRY_COMPARE(OnlineCount(), QStringLiteral("0"));

    // The desk client's own log-in, as its clinic's login, from a program of its own.
    TestClinic::UseLoginOf(kPresenceClinic);
    DeskProgram desk;
    QVERIFY(desk.Start());
    QTRY_COMPARE(PresenceNow(), QStringLiteral("연결됨"));
    QTRY_COMPARE(OnlineCount(), QStringLiteral("1"));
    QVERIFY(Cell(Find<QTableView>("pcs"), kPresencePc, 3) != "-");
    // The README's picture: bash scripts/test.sh -R tst_admin_window with ORVIX_ADMIN_PICTURE.
    if (const QString picture = qEnvironmentVariable("ORVIX_ADMIN_PICTURE"); !picture.isEmpty()) {
        QTest::qWait(200); // the columns take their widths once laid out
        QVERIFY(m_window->grab().save(picture));
    }

    // The child goes on running after this, so the PC goes offline through its log-out and not
    // through the program's end.
    QVERIFY(desk.LogOut());
    QTRY_COMPARE(PresenceNow(), QStringLiteral("끊김"));
    QTRY_COMPARE(OnlineCount(), QStringLiteral("0"));

    // Started again, then killed without its log-out, its log-in stale on the server's clock.
    DeskProgram again;
    QVERIFY(again.Start());
    QTRY_COMPARE(PresenceNow(), QStringLiteral("연결됨"));
    again.Kill();
    // A killed program records no log-out. Moving the log-in ten minutes back and clearing the
    // ping makes it stale at once, instead of waiting for real time to pass.
    TestDatabase::exec("UPDATE LOGIN_HISTORY SET LOGIN_TIME = DATEADD(-10 MINUTE TO "
                       "CURRENT_TIMESTAMP), LAST_PING_TIME = NULL WHERE USER_ID = ?",
                       {kPresencePc});
    QTRY_COMPARE(PresenceNow(), QStringLiteral("끊김"));
    QTRY_COMPARE(OnlineCount(), QStringLiteral("0"));
    QCOMPARE(Cell(Find<QTableView>("clinicCounts"), kPresenceClinic, 4), QStringLiteral("1"));

    // A double-click on a clinic of the overview shows its PCs.
    m_window->Clinics()->SelectClinic(1);
    auto *tabs = m_window->findChild<QTabWidget *>();
    auto *counts = Find<QTableView>("clinicCounts");
    tabs->setCurrentWidget(m_window->Overview());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // visualRect() is useful only after the table has been laid out; the click needs a row with a
    // real place on the screen.
    QTRY_VERIFY(counts->viewport()->isVisible() && counts->viewport()->height() > 40);
    SavePicture("admin-overview.png", m_window->Overview());
    QVERIFY(admin::SelectId(counts, kPresenceClinic));
    // The rectangle is in the viewport's coordinates, which is why the mouse events go to the
    // viewport and not to the table.
    const QRect cell = counts->visualRect(counts->currentIndex());
    // QTest's double-click is the second press alone: the view takes the first from a click
    QTest::mouseClick(counts->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(counts->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(tabs->currentWidget(), m_window->Clinics());
    QCOMPARE(m_window->Clinics()->SelectedClinic(), kPresenceClinic);
}

void TestAdminWindow::publishRefusesAnotherVersionListsAndPublishesAgain()
{
    QTemporaryDir keys;
    // A new key pair for this test alone, in a folder that is deleted with it.
    UpdatePublisher::KeyGen(keys.path());
    Find<QLineEdit>("secretKey")->setText(keys.filePath("update-secret.key"));
    Find<QLineEdit>("packageFile")->setText(CLIENT_PACKAGE);
    // The chosen package's program and version fill the fields.
    Find<QComboBox>("updateKind")->setCurrentIndex(1);
    // setText() does not emit editingFinished, so it is sent by hand, as if the user had left the
    // field; this makes the console read the package.
    emit Find<QLineEdit>("packageFile")->editingFinished();
    QTRY_COMPARE(Find<QLineEdit>("updateVersion")->text(), QStringLiteral(NEXT_VERSION));
    QCOMPARE(Find<QComboBox>("updateKind")->currentData().toInt(), 1);
    const auto *published = Find<QTableView>("published");
    // The highest ID of a kind is its current package, so this row must carry the mark until
    // something newer is published.
    const int earlier =
        TestDatabase::scalar("SELECT MAX(ID) FROM UPDATE_FILE WHERE FILE_KIND = 1").toInt();
    const QString earlierVersion =
        TestDatabase::scalar("SELECT VERSION_NUMBER FROM UPDATE_FILE WHERE ID = ?", {earlier})
            .toString();
    QTRY_COMPARE(Cell(published, earlier, 5), QStringLiteral("현재"));
    const int before = UpdateRows::Count();

    // The typed version differs from the package's own; the message must name the right one and no
    // row may be added.
    Find<QLineEdit>("updateVersion")->setText("1.0.0.9");
    Click("publish");
    QTRY_VERIFY2(Message().contains(QStringLiteral("버전이 같아야")), qPrintable(Message()));
    QVERIFY2(Message().contains(NEXT_VERSION), qPrintable(Message()));
    QCOMPARE(UpdateRows::Count(), before);

    Find<QLineEdit>("updateVersion")->setText(NEXT_VERSION);
    Click("publish");
    QTRY_COMPARE(UpdateRows::Count(), before + 1);
    const int next =
        TestDatabase::scalar("SELECT MAX(ID) FROM UPDATE_FILE WHERE FILE_KIND = 1").toInt();
    QTRY_COMPARE(Cell(published, next, 5), QStringLiteral("현재"));
    QCOMPARE(Cell(published, next, 2), QStringLiteral(NEXT_VERSION));
    // The mark moves: once a newer row of the kind exists, the earlier one has a blank cell.
    QCOMPARE(Cell(published, earlier, 5), QString());

    // The earlier one again: the newest row of its kind once more.
    QVERIFY(admin::SelectId(Find<QTableView>("published"), earlier));
    Click("publishAgain");
    // Publishing again adds a row and leaves the old one alone: the count goes from before + 1 to
    // before + 2, and the newest row has the earlier version and the same package bytes.
    QTRY_COMPARE(UpdateRows::Count(), before + 2);
    const auto newest = TestDatabase::rows(
        "SELECT FIRST 1 ID, VERSION_NUMBER, UPDATE_FILE FROM UPDATE_FILE WHERE FILE_KIND = 1 "
        "ORDER BY ID DESC");
    QCOMPARE(newest.first().at(1).toString(), earlierVersion);
    QCOMPARE(newest.first().at(2),
             TestDatabase::scalar("SELECT UPDATE_FILE FROM UPDATE_FILE WHERE ID = ?", {earlier}));
    QTRY_COMPARE(Cell(published, newest.first().at(0).toInt(), 5), QStringLiteral("현재"));
    QCOMPARE(Cell(published, next, 5), QString());
}

void TestAdminWindow::contentTabsShowAndChangeAClinicsContent()
{
    TestClinic::Add(kContentClinic, QStringLiteral("콘텐츠 치과"), false);
    const auto lineOf = [this](const QString &name, const QString &text) {
        Find<QLineEdit>(name)->setText(text);
    };
    const auto rowsOf = [this](const QString &list) {
        return Find<QTableView>(list)->model()->rowCount();
    };

    // The library: the demo's items listed, a group made of two of them.
    Click("refreshContents");
    QTRY_COMPARE(Cell(Find<QTableView>("contents"), 1, 1), QStringLiteral("데모 영상 A"));
    lineOf("groupName", QStringLiteral("창에서 만든 묶음"));
    // Item 3 stands twice on purpose: a group may repeat an item, and the order typed is the order
    // stored.
    lineOf("groupItems", "3, 4, 3");
    Click("addGroup");
    QTRY_VERIFY2(Message().contains(QStringLiteral("묶음")), qPrintable(Message()));
    const int group = TestDatabase::scalar("SELECT ID FROM CONTENTS WHERE C_NAME = ? AND "
                                           "IS_GROUP = 1",
                                           {QStringLiteral("창에서 만든 묶음")})
                          .toInt();
    QVERIFY(group > 0);
    m_groups << group;
    QCOMPARE(TestDatabase::rows("SELECT CONTENT_ID FROM CONTENTS_GROUP_ITEM WHERE GROUP_ID = ? "
                                "ORDER BY IDX",
                                {group}),
             (QList<QVariantList>{{3}, {4}, {3}}));

    // The clinic's TV list, in the order typed.
    lineOf("playlistClinic", QString::number(kContentClinic));
    lineOf("tvList", QStringLiteral("1, %1").arg(group));
    Click("setTv");
    // Two rows, not four: a group counts as one entry of the list beside single items.
    QTRY_COMPARE(rowsOf("playlists"), 2);
    SavePicture("admin-playlists.png", Find<QTableView>("playlists")->parentWidget());
    QCOMPARE(TestDatabase::rows("SELECT CONTENT_ID FROM CONTENTS_ASSIGN WHERE MEMBER_ID = ? "
                                "ORDER BY PLAY_IDX",
                                {kContentClinic}),
             (QList<QVariantList>{{1}, {group}}));

    // Timed items: a wrong time writes nothing; five weekdays make five rows, one removed.
    const auto timed = [] {
        return TestDatabase::scalar("SELECT COUNT(*) FROM SCHEDULER WHERE MEMBER_ID = ?",
                                    {kContentClinic})
            .toInt();
    };
    lineOf("scheduleClinic", QString::number(kContentClinic));
    lineOf("scheduleContent", "2");
    lineOf("scheduleDays", "1-5");
    lineOf("scheduleTime", "25:00");
    Click("addSchedule");
    QTRY_VERIFY2(Message().contains(QStringLiteral("예약 재생을 추가하지 못했습니다")),
                 qPrintable(Message()));
    // Checked in the table, not only in the message: the refused time must leave no row for any of
    // the five days.
    QCOMPARE(timed(), 0);
    lineOf("scheduleTime", "08:30");
    Click("addSchedule");
    QTRY_COMPARE(rowsOf("schedules"), 5);
    SavePicture("admin-schedules.png", Find<QTableView>("schedules")->parentWidget());
    QCOMPARE(timed(), 5);
    const auto *schedules = Find<QTableView>("schedules");
    // The first row's ID is taken from the list itself, as the test does not know the IDs of the
    // new rows.
    QVERIFY(admin::SelectId(const_cast<QTableView *>(schedules),
                            schedules->model()->index(0, 0).data(Qt::UserRole).toInt()));
    Click("removeSchedule");
    // Each weekday is a row of its own, so removing one leaves the other four.
    QTRY_COMPARE(rowsOf("schedules"), 4);
    QCOMPARE(timed(), 4);

    // An advert picture for this clinic alone, then removed.
    QTemporaryDir folder;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(folder.filePath("advert.png")));
    lineOf("advertFile", folder.filePath("advert.png"));
    lineOf("advertSeconds", "7");
    lineOf("advertClinics", QString::number(kContentClinic));
    Click("addAdvert");
    QTRY_VERIFY2(Message().contains(QStringLiteral("광고")) &&
                     Message().contains(QStringLiteral("추가했습니다")),
                 qPrintable(Message()));
    // The clinic's assignment leads to the new advert's ID, which the screen's message is not read
    // for.
    const int advert = TestDatabase::scalar("SELECT MAX(ADVER_ID) FROM ADVERTIZE_ASSIGN WHERE "
                                            "MEMBER_ID = ?",
                                            {kContentClinic})
                           .toInt();
    QVERIFY(advert > 0);
    QTRY_COMPARE(Cell(Find<QTableView>("adverts"), advert, 4), QString::number(kContentClinic));
    QVERIFY(admin::SelectId(Find<QTableView>("adverts"), advert));
    Click("removeAdvert");
    // An empty name here means that the row has left the list.
    QTRY_COMPARE(Cell(Find<QTableView>("adverts"), advert, 1), QString());
    // The picture's own row must be gone as well, not just its assignment to the clinic.
    QCOMPARE(
        TestDatabase::scalar("SELECT COUNT(*) FROM ADVERTIZE_DATA WHERE ID = ?", {advert}).toInt(),
        0);

    // A report's CSV lines, its header first.
    lineOf("reportClinic", QString::number(kContentClinic));
    lineOf("reportFrom", "2026-12-01");
    lineOf("reportTo", "2026-12-31");
    Click("reportCalls");
    // The report's lines are numbered from 1, so ID 1 is the header; it is there even though this
    // test writes no calls.
    QTRY_COMPARE(Cell(Find<QTableView>("report"), 1, 0), QStringLiteral("date,hour,calls"));
}

// The library's item played in the preview, its address checked while its file is there
// and after; a group's items put in a new order as a drop does and saved.
void TestAdminWindow::libraryPreviewsChecksAndReordersAGroup()
{
    QTemporaryDir folder;
    const QString clip = TestMedia::MakeClip(folder.path(), "preview", 3.0);
    QVERIFY(!clip.isEmpty());
    Find<QLineEdit>("contentName")->setText("tst-aw 미리 보기");
    Find<QLineEdit>("contentAddress")->setText(clip);
    Click("addContent");
    QTRY_VERIFY2(Message().contains(QStringLiteral("추가했습니다")), qPrintable(Message()));
    const int item =
        TestDatabase::scalar("SELECT ID FROM CONTENTS WHERE C_NAME = 'tst-aw 미리 보기'").toInt();
    QVERIFY(item > 0);
    m_contents << item;
    auto *contents = Find<QTableView>("contents");
    QTRY_VERIFY(admin::SelectId(contents, item));

    Click("previewContent");
    auto *preview = Find<admin::TPreview>("contentPreview");
    // The player must exist as soon as the click returns; if not, the console's message tells why.
    QVERIFY2(preview->Player(), qPrintable(Message()));
    QCOMPARE(preview->Address(), QUrl::fromLocalFile(clip).toString());
    // The title is the clip's file name without its extension, so it shows that the player has
    // opened this file and not merely been given an address.
    QTRY_COMPARE_WITH_TIMEOUT(preview->Player()->MediaTitle(), QStringLiteral("preview"), 10000);
    Click("stopPreview");

    // A picture item in the same player.
    const QString still = folder.filePath("still.png");
    QFile stillFile(still);
    QVERIFY(stillFile.open(QIODevice::WriteOnly));
    stillFile.write(TestMedia::Png(Qt::yellow, {64, 48}));
    // Closed before the console reads it, so that all the bytes are in the file.
    stillFile.close();
    Find<QLineEdit>("contentName")->setText("tst-aw 미리 보기 그림");
    Find<QLineEdit>("contentAddress")->setText(still);
    // A picture needs a number of seconds, as ContentAddress::NeedsDuration says; the video above
    // was added without one.
    Find<QLineEdit>("contentSeconds")->setText("5");
    Click("addContent");
    const auto pictureId = [] {
        return TestDatabase::scalar(
                   "SELECT ID FROM CONTENTS WHERE C_NAME = 'tst-aw 미리 보기 그림'")
            .toInt();
    };
    // The row is waited for, not the message: the text left by the first item would already match.
    QTRY_VERIFY2(pictureId() > 0, qPrintable(Message()));
    const int picture = pictureId();
    m_contents << picture;
    QTRY_VERIFY(admin::SelectId(contents, picture));
    Click("previewContent");
    QCOMPARE(preview->Address(), QUrl::fromLocalFile(still).toString());
    QTRY_VERIFY_WITH_TIMEOUT(preview->Player()->MediaTitle().startsWith("still"), 10000);
    Click("stopPreview");
    QTRY_VERIFY(admin::SelectId(contents, item));

    Click("checkContent");
    QTRY_COMPARE(Message(), QStringLiteral("콘텐츠 %1 의 주소가 응답합니다.").arg(item));
    // The item stays in the library while its file goes, so the second check must give another
    // answer for the same ID.
    QVERIFY(QFile::remove(clip));
    Click("checkContent");
    // The colon after the item's address sets this text apart from the earlier success message, so
    // the old message cannot satisfy the wait.
    QTRY_VERIFY2(Message().startsWith(QStringLiteral("콘텐츠 %1 의 주소: ").arg(item)),
                 qPrintable(Message()));

    // A group: saving before it is loaded, and loading a single item, are refused.
    Find<QLineEdit>("groupName")->setText(QStringLiteral("순서를 바꿀 묶음"));
    Find<QLineEdit>("groupItems")->setText("3, 4, 1");
    Click("addGroup");
    QTRY_VERIFY2(Message().contains(QStringLiteral("묶음")), qPrintable(Message()));
    const int group = TestDatabase::scalar("SELECT ID FROM CONTENTS WHERE C_NAME = ?",
                                           {QStringLiteral("순서를 바꿀 묶음")})
                          .toInt();
    QVERIFY(group > 0);
    m_groups << group;
    const auto order = [group] {
        return TestDatabase::rows("SELECT CONTENT_ID FROM CONTENTS_GROUP_ITEM WHERE "
                                  "GROUP_ID = ? ORDER BY IDX",
                                  {group});
    };
    Click("saveGroupOrder");
    // Answered at once, without the worker, so nothing is waited for.
    QCOMPARE(Message(), QStringLiteral("먼저 묶음을 불러오십시오."));
    // Content 1 is a single item; loading it must be refused and leave the order list empty.
    Find<QLineEdit>("orderGroup")->setText("1");
    Click("loadGroup");
    QTRY_VERIFY2(Message().contains(QStringLiteral("묶음이 아닙니다")), qPrintable(Message()));
    auto *items = Find<QListWidget>("groupOrder");
    QCOMPARE(items->count(), 0);
    QCOMPARE(items->dragDropMode(), QAbstractItemView::InternalMove);

    Find<QLineEdit>("orderGroup")->setText(QString::number(group));
    Click("loadGroup");
    QTRY_COMPARE(items->count(), 3);
    // What the list's own drop does: the first item moved to the end.
    QVERIFY(items->model()->moveRow({}, 0, {}, 3));
    QCOMPARE(items->item(2)->data(Qt::UserRole).toInt(), 3);
    Click("saveGroupOrder");
    QTRY_VERIFY2(Message().contains(QStringLiteral("순서를 저장했습니다")), qPrintable(Message()));
    QCOMPARE(order(), (QList<QVariantList>{{4}, {1}, {3}}));
    SavePicture("admin-content.png", items->parentWidget());
}

// The report's chart beside its lines: plays per day, calls per hour; the advert's picture
// shown when it is chosen.
void TestAdminWindow::reportChartAndAdvertPreview()
{
    TestClinic::Add(kContentClinic, QStringLiteral("보고서 치과"), false);
    // The same three times serve both reports: two fall in hour 9 and one in hour 11, and two on
    // the 2nd and one on the 3rd.
    for (const char *time : {"2026-12-02 09:10", "2026-12-02 09:40", "2026-12-03 11:05"}) {
        TestDatabase::exec("INSERT INTO RESERVE_CALL_HISTORY (MEMBER_ID, CALL_TIME) VALUES (?, ?)",
                           {kContentClinic, QDateTime::fromString(time, "yyyy-MM-dd HH:mm")});
        TestDatabase::exec("INSERT INTO CONTENT_PLAY_HISTORY (MEMBER_ID, PLAY_DATE, CONTENT_ID) "
                           "VALUES (?, ?, 1)",
                           {kContentClinic, QDateTime::fromString(time, "yyyy-MM-dd HH:mm")});
    }
    Find<QLineEdit>("reportClinic")->setText(QString::number(kContentClinic));
    Find<QLineEdit>("reportFrom")->setText("2026-12-01");
    Find<QLineEdit>("reportTo")->setText("2026-12-31");
    auto *chart = Find<admin::TBarChart>("reportChart");
    // Joins the bars as key=count, so that one comparison covers their keys, counts and order.
    const auto bars = [chart] {
        QStringList text;
        for (const TActivityReport::Total &bar : chart->Bars())
            text << QStringLiteral("%1=%2").arg(bar.key).arg(bar.count);
        return text.join(' ');
    };
    Click("reportCalls");
    // Hours without calls get no bar, and the hour has no leading zero.
    QTRY_COMPARE(bars(), QStringLiteral("9=2 11=1"));
    QCOMPARE(chart->Title(), QStringLiteral("시간대별 호출 횟수"));
    Click("reportPlays");
    QTRY_COMPARE(bars(), QStringLiteral("2026-12-02=2 2026-12-03=1"));
    SavePicture("admin-reports.png", chart->parentWidget());

    // Written straight to the table, past the console, so the list has to be refreshed before it
    // can show the advert.
    const int advert =
        TestDatabase::scalar("INSERT INTO ADVERTIZE_DATA (MEMBER_ID, A_NAME, A_DURATION, "
                             "IMAGE_DATA) VALUES (NULL, 'tst-aw-preview', 5, ?) RETURNING ID",
                             {TestMedia::Png(Qt::magenta, {80, 40})})
            .toInt();
    Click("refreshAdverts");
    auto *adverts = Find<QTableView>("adverts");
    QTRY_VERIFY(admin::SelectId(adverts, advert));
    auto *preview = Find<QLabel>("advertPreview");
    // The picture is waited for separately, since choosing the row comes before its image is
    // shown.
    QTRY_VERIFY(!preview->pixmap().isNull());
    const QImage shown = preview->pixmap().toImage();
    // The preview may be scaled, so one pixel in the middle of the plain-coloured picture is
    // compared instead of the whole image.
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::magenta));
    SavePicture("admin-adverts.png", preview->parentWidget());

    // A wrong date: a message, the chart as it was.
    Find<QLineEdit>("reportTo")->setText("2026-13-01");
    Click("reportCalls");
    QTRY_VERIFY2(Message().contains(QStringLiteral("보고서를 만들지 못했습니다")),
                 qPrintable(Message()));
    QCOMPARE(bars(), QStringLiteral("2026-12-02=2 2026-12-03=1"));
}

void TestAdminWindow::programEndsCleanlyOnTheSystemsRequest_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestAdminWindow::programEndsCleanlyOnTheSystemsRequest()
{
    QFETCH(int, signalNumber);
    // The window from init() is closed, as this test is about the separate program.
    m_window.reset();
    QProcess program;
    program.setProcessEnvironment(TestDatabase::makerEnvironment());
    program.start(QStringLiteral(ORVIX_ADMIN_CONSOLE_PATH));
    QVERIFY(program.waitForStarted(10000));
    // Its connections open (the Firebird client's handlers are in by then) and its lists read.
    const auto attachments = [&program] {
        // Counts the server's connections by the program's process ID, so those of this test are
        // not included.
        return TestDatabase::scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = ?",
                                    {qint64(program.processId())})
            .toInt();
    };
    QTRY_VERIFY_WITH_TIMEOUT(attachments() >= 2, 20000);
    // Open connections do not mean that the lists have been read, so the program gets half a
    // second more.
    QTest::qWait(500);
    ::kill(pid_t(program.processId()), signalNumber);
    QVERIFY(program.waitForFinished(15000));
    // A process killed by the signal itself would report CrashExit; NormalExit with code 0 shows
    // that the program took the request and closed in its usual way.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

int main(int argc, char *argv[])
{
    // Decided before QApplication is made: the desk role creates its own QCoreApplication, a
    // process may have only one, and Qt Test must not see the desk's arguments.
    if (argc > 1 && qstrcmp(argv[1], kDeskArgument) == 0)
        return DeskLogIn(argc, argv);
    QApplication app(argc, argv);
    TestAdminWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_admin_window.moc"
