// The maker's console as the program itself against the real server: a new clinic, its
// approval (a login of its own that reaches its rows and no other clinic's), its suspension
// (the login refused, a connection it held ended) and approval again; the lists; bad input,
// and other logins than the maker's, refused with nothing written.
#include "AdminConsole.h"
#include "TestDatabase.h"
#include "core/db/ConnectionSettings.h"
#include "core/db/TUniConnection.h"
#include "core/enrol/ClinicLoginSeal.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The demo clinic, whose PCs the test environment's own login serves.
int DemoClinic()
{
    // Found through MEMBER_UID, the column where a new clinic's printed hospital key also ends up,
    // so no member ID is written into the tests.
    return TestDatabase::scalar("SELECT ID FROM MEMBER WHERE MEMBER_UID = 5000001").toInt();
}

using AdminConsole::Outcome;

// Picks whose credentials the console process runs with. It passes through the bad-input table as
// an int and is cast back in the test function.
enum class Login
{
    Maker,
    Clinic,
    Enrolment
};

// The maker's environment is the base. Clinic replaces it as a whole with the test process's own,
// while Enrolment keeps it and exchanges the user and password, so that nothing but the login
// differs from the maker's run.
QProcessEnvironment EnvironmentOf(Login login)
{
    QProcessEnvironment environment = TestDatabase::makerEnvironment();
    if (login == Login::Clinic) {
        environment = QProcessEnvironment::systemEnvironment();
    } else if (login == Login::Enrolment) {
        // insert() overwrites a value of the same name. Both have to be replaced together, or the
        // process would offer one login's name with the other's password.
        environment.insert("ORVIX_DB_USER", qEnvironmentVariable("ORVIX_ENROL_USER"));
        environment.insert("ORVIX_DB_PASSWORD", qEnvironmentVariable("ORVIX_ENROL_PASSWORD"));
    }
    return environment;
}

// Runs the program once and returns its exit status, standard output and standard error. Each call
// is a new process, so what one command leaves for the next is in the database.
Outcome Admin(const QStringList &arguments, Login login = Login::Maker)
{
    return AdminConsole::Run(arguments, EnvironmentOf(login));
}

// The start of every clinic login's name; the member ID follows it. Approve(), cleanup() and the
// sweep in initTestCase() all build on that form.
QString Prefix()
{
    return qEnvironmentVariable("ORVIX_CLINIC_LOGIN_PREFIX");
}

// Opens a connection of the test's own with a given login, taking the remaining settings from the
// environment. A refused login is expected as an exception, which the suspension step relies on.
// The caller owns the connection, and dropping the pointer ends it.
std::unique_ptr<TUniConnection> ConnectAs(const QString &login, const QString &password)
{
    ConnectionSettings settings = ConnectionSettings::load();
    settings.user = login;
    settings.password = password;
    // The loaded role belongs to the environment's own login; the clinic's login has to manage
    // with what it was granted itself.
    settings.role.clear();
    auto connection = std::make_unique<TUniConnection>(settings);
    connection->ConnectUnwatched();
    return connection;
}

// Asks over the given connection, so the rows are those that connection's login may see. Passing
// another clinic's ID therefore tests the server's separation: the expected count is 0 although
// that clinic has rows.
int ReserveRows(TUniConnection &connection, int memberId)
{
    return connection.select(QStringLiteral("SELECT ID FROM RESERVE1_SEL(?)"), {memberId})
        .recordCount();
}

// What the maker's console may write: clinics, their logins and the server's users.
QList<QVariantList> Written()
{
    // Three results of different widths put into one list, which is fine because it is compared
    // only with another result of this function. The ORDER BY clauses keep two readings of the
    // same state equal, and the prefix leaves out users that are not clinic logins.
    return TestDatabase::rows(
               "SELECT ID, APPROVED, COMP_NAME, MEMBER_UID FROM MEMBER ORDER BY ID") +
           TestDatabase::rows("SELECT MEMBER_ID, LOGIN_NAME, ACTIVE FROM CLINIC_LOGIN "
                              "ORDER BY MEMBER_ID") +
           TestDatabase::rows("SELECT SEC$USER_NAME, SEC$ACTIVE FROM SEC$USERS "
                              "WHERE SEC$USER_NAME STARTING WITH ? ORDER BY SEC$USER_NAME",
                              {Prefix()});
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with cleanup() after each test
// function and each data row. The clinic made in initTestCase() is shared by the later tests;
// approved clinics are noted in m_approved and lose their logins in cleanup().
class TestAdminCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void clinicIsAddedApprovedSuspendedAndApprovedAgain();
    void listsShowClinicsAndPcs();
    void badInputIsRefusedWithNothingWritten_data();
    void badInputIsRefusedWithNothingWritten();

private:
    int AddClinic(const QString &name, qint64 *hospitalKey = nullptr);
    QString Approve(int memberId);
    void DropLogin(const QString &login);

    // Has to stay unapproved: the list test expects it as waiting, and the bad-input rows try to
    // approve it with logins that may not.
    int m_waiting = 0;     // a clinic waiting for approval
    QList<int> m_approved; // the clinics whose logins this test made
};

void TestAdminCli::initTestCase()
{
    REQUIRE_TEST_DATABASE();
    // With an empty prefix the pattern below would be digits alone, and the sweep would drop every
    // user with such a name that has no CLINIC_LOGIN row.
    QVERIFY2(!Prefix().isEmpty(), "ORVIX_CLINIC_LOGIN_PREFIX is not set");
    // Logins outlive the test database: those an earlier run left go before member IDs repeat.
    const QRegularExpression ours('^' + QRegularExpression::escape(Prefix()) + "[0-9]+$");
    // Two conditions guard the drop: no CLINIC_LOGIN row names the user, and the whole name is the
    // prefix followed by digits. With a prefix P, P12 would go but P12a and PX12 would stay. TRIM
    // takes off the padding that would defeat the anchored pattern.
    for (const QVariantList &row :
         TestDatabase::rows("SELECT TRIM(SEC$USER_NAME) FROM SEC$USERS WHERE NOT EXISTS "
                            "(SELECT 1 FROM CLINIC_LOGIN L WHERE L.LOGIN_NAME = SEC$USER_NAME)"))
        if (ours.match(row.at(0).toString()).hasMatch())
            DropLogin(row.at(0).toString());
    // listsShowClinicsAndPcs() looks for this exact name in the console's list, so the two texts
    // change together.
    m_waiting = AddClinic(QStringLiteral("승인 대기 병원"));
}

void TestAdminCli::cleanup()
{
    // Without a configured database there is no server for the statements below.
    if (!TestDatabase::configured())
        return;
    // as_const keeps the range-for from detaching the shared list.
    for (const int id : std::as_const(m_approved)) {
        // The row goes before the user. If the run stops between the two, a user without a row is
        // left, which is just what the sweep in initTestCase() looks for.
        TestDatabase::exec("DELETE FROM CLINIC_LOGIN WHERE MEMBER_ID = ?", {id});
        DropLogin(Prefix() + QString::number(id));
    }
    // Emptied so that the cleanup after the next test does not go through the same clinics again.
    m_approved.clear();
}

// Looks the user up first because DROP USER fails for a name the server does not know, and
// cleanup() also asks for logins whose approval failed or which it has already dropped. A user
// name cannot be a bound parameter, so it is placed in the statement in quotes; the callers pass
// the prefix followed by digits.
void TestAdminCli::DropLogin(const QString &login)
{
    if (TestDatabase::scalar("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = ?", {login})
            .toInt() > 0)
        TestDatabase::exec(QStringLiteral("DROP USER \"%1\"").arg(login));
}

// Adds a clinic through the console and reads its ID and key from the output. A helper that
// returns a value cannot use QVERIFY, so an unexpected result is printed as a warning and comes
// back as ID 0 and key 0, which the caller can test for.
int TestAdminCli::AddClinic(const QString &name, qint64 *hospitalKey)
{
    const Outcome added = Admin({"clinic", "add", name});
    // The pattern covers the whole output, so an extra line makes it fail. The key is 18 digits
    // without a leading zero, at most 999999999999999999, which fits a qint64.
    const QRegularExpressionMatch line =
        QRegularExpression("^member_id=([0-9]+) hospital_key=([1-9][0-9]{17})\n$").match(added.out);
    if (added.status != 0 || !line.hasMatch())
        qWarning().noquote() << "clinic add:" << added.status << added.out << added.err;
    if (hospitalKey)
        *hospitalKey = line.captured(2).toLongLong();
    // Without a match captured() gives an empty string, which toInt() turns into 0.
    return line.captured(1).toInt();
}

// Returns the clinic's login name, or an empty string when the command's exit status is not 0. An
// output line other than the expected one is printed as a warning.
QString TestAdminCli::Approve(int memberId)
{
    // Noted before the command runs, so that a login made by an approval that then fails is still
    // dropped. A clinic approved twice is listed twice; DropLogin() passes over the second.
    m_approved << memberId;
    const Outcome approved = Admin({"clinic", "approve", QString::number(memberId)});
    const QString login = Prefix() + QString::number(memberId);
    if (approved.status != 0 ||
        approved.out != QStringLiteral("member_id=%1 login=%2 approved\n").arg(memberId).arg(login))
        qWarning().noquote() << "clinic approve:" << approved.status << approved.out
                             << approved.err;
    return approved.status == 0 ? login : QString();
}

void TestAdminCli::clinicIsAddedApprovedSuspendedAndApprovedAgain()
{
    qint64 key = 0;
    // The blanks around the name are part of the test: the row below must hold it without them.
    const int id = AddClinic(QStringLiteral("  새 치과  "), &key);
    QVERIFY(id > 0);
    // APPROVED goes through three values in this test: 0 for a new clinic, 1 once approved and 2
    // when suspended. MEMBER_UID must equal the key the command printed.
    QCOMPARE(
        TestDatabase::rows("SELECT COMP_NAME, APPROVED, MEMBER_UID FROM MEMBER WHERE ID = ?", {id}),
        (QList<QVariantList>{{QStringLiteral("새 치과"), 0, key}}));
    // One patient for the new clinic and one for the demo clinic, so that the new login's counts
    // of 1 and 0 further down both mean something.
    TestDatabase::exec("INSERT INTO RESERVE1 (P_NAME, MEMBER_ID) VALUES ('우리 환자', ?)", {id});
    TestDatabase::exec("INSERT INTO RESERVE1 (P_NAME, MEMBER_ID) VALUES ('남의 환자', ?)",
                       {DemoClinic()});

    // Approved: its own login, whose password only the hospital key opens. The statements
    // are traced to the console's log, without the password.
    QTemporaryDir state;
    // Set before Approve() starts the console, so that its log goes to a folder of this test,
    // which is removed with the state object.
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    qputenv("ORVIX_TRACE_STATEMENTS", "1");
    const QString login = Approve(id);
    // Unset ahead of the first check, because a failing QVERIFY leaves the function and the later
    // tests would run with tracing on.
    qunsetenv("ORVIX_TRACE_STATEMENTS");
    qunsetenv("XDG_STATE_HOME");
    QVERIFY(!login.isEmpty());
    const auto sealed = TestDatabase::rows(
        "SELECT L.LOGIN_NAME, L.LOGIN_SEAL, L.ACTIVE, M.APPROVED FROM CLINIC_LOGIN L "
        "JOIN MEMBER M ON M.ID = L.MEMBER_ID WHERE L.MEMBER_ID = ?",
        {id});
    QCOMPARE(sealed.size(), 1);
    QCOMPARE(sealed.at(0).at(0).toString().trimmed(), login);
    QCOMPARE(sealed.at(0).at(2).toInt(), 1);
    QCOMPARE(sealed.at(0).at(3).toInt(), 1);
    // Opened with the key that clinic add printed, as the clinic would do; the password is needed
    // below to log in.
    const std::optional<QString> password =
        ClinicLoginSeal::Open(sealed.at(0).at(1).toString(), key);
    QVERIFY(password.has_value());
    QFile log(state.filePath("orvix/orvix_admin.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    // Finding CREATE USER first shows that the statement which sets the password was logged at
    // all; without it the next line would pass on an empty log.
    QVERIFY2(logged.contains("CREATE USER"), logged.constData());
    QVERIFY(!logged.contains(password->toUtf8()));
    // Kept open across the suspension, to see that an existing connection is ended as well as new
    // ones refused.
    const std::unique_ptr<TUniConnection> held = ConnectAs(login, *password);
    QCOMPARE(ReserveRows(*held, id), 1);
    QCOMPARE(ReserveRows(*held, DemoClinic()), 0);

    // Suspended: no new connection, and the one it held is ended.
    const Outcome suspended = Admin({"clinic", "suspend", QString::number(id)});
    QCOMPARE(suspended.status, 0);
    QCOMPARE(suspended.out, QStringLiteral("member_id=%1 suspended\n").arg(id));
    QCOMPARE(TestDatabase::rows("SELECT M.APPROVED, L.ACTIVE FROM MEMBER M JOIN CLINIC_LOGIN L "
                                "ON L.MEMBER_ID = M.ID WHERE M.ID = ?",
                                {id}),
             (QList<QVariantList>{{2, 0}}));
    // The same name and password connected above, so it is the suspension that refuses them.
    QVERIFY_THROWS_EXCEPTION(std::exception, ConnectAs(login, *password));
    // Its attachment is gone from the server, and its next statement fails.
    QCOMPARE(
        TestDatabase::scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$USER = ?", {login})
            .toInt(),
        0);
    // The client object still exists; it is the server's side of the connection that has gone.
    QVERIFY_THROWS_EXCEPTION(std::exception, ReserveRows(*held, id));
    // The line break put in front lets the first line of the list match as a whole line too.
    QVERIFY(('\n' + Admin({"clinic", "list"}).out)
                .contains(QStringLiteral("\n%1\t정지\t%2\t새 치과\n").arg(id).arg(login)));

    // Approved again: the same login connects again.
    QCOMPARE(Approve(id), login);
    // Approving again has to reuse the clinic's row rather than add a second one.
    QCOMPARE(
        TestDatabase::scalar("SELECT COUNT(*) FROM CLINIC_LOGIN WHERE MEMBER_ID = ?", {id}).toInt(),
        1);
    // The password opened before the suspension still works, so a clinic need not be given
    // anything new after it is approved again.
    QCOMPARE(ReserveRows(*ConnectAs(login, *password), id), 1);
}

void TestAdminCli::listsShowClinicsAndPcs()
{
    const int approved = AddClinic(QStringLiteral("승인 병원"));
    const QString login = Approve(approved);
    QVERIFY(!login.isEmpty());

    Outcome clinics = Admin({"clinic", "list"});
    QCOMPARE(clinics.status, 0);
    clinics.out.prepend('\n'); // every line between line ends
    // A clinic without a login shows a dash in that column.
    QVERIFY2(
        clinics.out.contains(QStringLiteral("\n%1\t승인 대기\t-\t승인 대기 병원\n").arg(m_waiting)),
        qPrintable(clinics.out));
    QVERIFY(clinics.out.contains(
        QStringLiteral("\n%1\t승인\t%2\t승인 병원\n").arg(approved).arg(login)));
    // No hospital key in the list.
    for (const QVariantList &row : TestDatabase::rows("SELECT MEMBER_UID FROM MEMBER"))
        QVERIFY(!clinics.out.contains(row.at(0).toString()));

    // A desk PC that logged in twice and a chair PC that never did.
    const int desk = TestDatabase::scalar(
                         "INSERT INTO MEMBER_USER (MEMBER_ID, USER_UID, U_NAME, U_KIND, REG_DATE) "
                         "VALUES (?, ?, '접수 PC', 1, '2024-03-05 09:10:11') RETURNING ID",
                         {approved, qint64(approved) * 1000 + 1})
                         .toInt();
    // The UIDs are made from the clinic's ID: clinic 12 gets 12001 for the desk and 12002 for the
    // chair. Widening to qint64 comes before the multiplication, so a large ID cannot overflow an
    // int.
    const int chair = TestDatabase::scalar(
                          "INSERT INTO MEMBER_USER (MEMBER_ID, USER_UID, U_NAME, U_KIND, REG_DATE) "
                          "VALUES (?, ?, '체어 1', 2, '2024-03-05 10:00:00') RETURNING ID",
                          {approved, qint64(approved) * 1000 + 2})
                          .toInt();
    // Two sessions for the desk PC. The list must show the times of the later one, 08:05 to 19:00
    // on 7 March, and not those of the day before.
    for (const QStringList &times : {QStringList{"2024-03-06 08:00:00", "2024-03-06 18:30:00"},
                                     QStringList{"2024-03-07 08:05:00", "2024-03-07 19:00:00"}})
        TestDatabase::exec("INSERT INTO LOGIN_HISTORY (MEMBER_ID, USER_ID, LOGIN_TIME, "
                           "LOGOUT_TIME) VALUES (?, ?, ?, ?)",
                           {approved, desk, times.at(0), times.at(1)});

    const Outcome pcs = Admin({"pc", "list", QString::number(approved)});
    QCOMPARE(pcs.status, 0);
    // U_KIND 1 is printed as a desk and 2 as a chair. After the registration date come the last
    // log-in and log-out, both a dash for the PC that has none.
    QCOMPARE(pcs.out, QStringLiteral("%1\t데스크\t접수 PC\t2024-03-05 09:10:11\t2024-03-07 "
                                     "08:05:00\t2024-03-07 19:00:00\n"
                                     "%2\t체어\t체어 1\t2024-03-05 10:00:00\t-\t-\n")
                          .arg(desk)
                          .arg(chair));
    // A known clinic without PCs prints nothing, unlike an unknown one, which the bad-input table
    // expects to be refused.
    QCOMPARE(Admin({"pc", "list", QString::number(m_waiting)}).out, QString());
}

void TestAdminCli::badInputIsRefusedWithNothingWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("login");
    // 1 is a well-formed command that was refused, 2 a command line that is not understood and is
    // answered with the usage.
    QTest::addColumn<int>("status");

    // Exchanged for the waiting clinic's ID in the test function; none of the other arguments
    // contains this word.
    const QString waiting = QStringLiteral("WAITING");
    const auto row = [](const char *name, QStringList arguments, Login login, int status) {
        QTest::newRow(name) << arguments << int(login) << status;
    };
    row("empty name", {"clinic", "add", "   "}, Login::Maker, 1);
    row("name too long", {"clinic", "add", QString(101, QChar(u'가'))}, Login::Maker, 1);
    row("unknown member to approve", {"clinic", "approve", "999999"}, Login::Maker, 1);
    row("unknown member to suspend", {"clinic", "suspend", "999999"}, Login::Maker, 1);
    row("unknown member's PCs", {"pc", "list", "999999"}, Login::Maker, 1);
    // The number must be refused as a whole, not read as 5. It counts as wrong usage, while 999999
    // above is a proper number without a clinic and gives 1.
    row("member ID not a number", {"clinic", "approve", "5x"}, Login::Maker, 2);
    row("PC list of no number", {"pc", "list", "abc"}, Login::Maker, 2);
    row("no arguments", {}, Login::Maker, 2);
    row("no command", {"clinic"}, Login::Maker, 2);
    row("name missing", {"clinic", "add"}, Login::Maker, 2);
    row("member ID missing", {"clinic", "suspend"}, Login::Maker, 2);
    row("two names", {"clinic", "add", "가", "나"}, Login::Maker, 2);
    row("unknown command", {"clinic", "remove", "1"}, Login::Maker, 2);
    row("package without options", {"publish", "package", "x.run"}, Login::Maker, 2);
    // From here on the commands are well formed and the login is what is wrong, hence status 1.
    row("clinic login adds", {"clinic", "add", "몰래 병원"}, Login::Clinic, 1);
    row("clinic login approves", {"clinic", "approve", waiting}, Login::Clinic, 1);
    row("clinic login lists", {"clinic", "list"}, Login::Clinic, 1);
    row("enrolment login adds", {"clinic", "add", "몰래 병원"}, Login::Enrolment, 1);
    row("enrolment login approves", {"clinic", "approve", waiting}, Login::Enrolment, 1);
}

void TestAdminCli::badInputIsRefusedWithNothingWritten()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, login);
    QFETCH(int, status);
    arguments.replaceInStrings(QStringLiteral("WAITING"), QString::number(m_waiting));
    // Read just before the command, so each row is compared with the state it found, whatever
    // earlier tests left.
    const QList<QVariantList> before = Written();

    const Outcome outcome = Admin(arguments, Login(login));
    QCOMPARE(outcome.status, status);
    // A refused command leaves standard output empty; the reason goes to standard error.
    QCOMPARE(outcome.out, QString());
    if (status == 2) {
        QVERIFY(outcome.err.startsWith(QStringLiteral("사용법")));
    } else {
        // One line, in Korean.
        QVERIFY2(outcome.err.endsWith('\n') && outcome.err.count('\n') == 1,
                 qPrintable(outcome.err));
        QVERIFY(outcome.err.contains(QRegularExpression("[가-힣]")));
    }
    QCOMPARE(Written(), before);
}

QTEST_GUILESS_MAIN(TestAdminCli)
#include "tst_admin_cli.moc"
