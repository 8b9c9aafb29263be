// One clinic's login reaches its own clinic's rows and nothing else, whatever it sends.
// The login is obtained as a PC obtains it: the enrolment login checks the hospital key
// and opens the clinic login's seal. Every path another clinic could be reached by is
// walked with the other clinic's member ID (refused or empty, nothing of it changed) and
// with its own (it works). Also: the enrolment login's limit on failed key checks.
//
// The two clinics are the demo data's: member 1 (key 5000001) and member 2 (key 5000002).
// Rows the test adds carry P_NAME / CALL_MSG "tst-isolation" and are removed after it.
#include "TestDatabase.h"
#include "core/enrol/ClinicLoginSeal.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

constexpr int kOwn = 1;
constexpr qint64 kOwnKey = 5000001;
constexpr int kOther = 2;
constexpr qint64 kOtherKey = 5000002;
constexpr qint64 kOtherPcUid = 100000000000003;
const QString kTag = QStringLiteral("tst-isolation");

struct Outcome
{
    bool ok = false;
    int rows = 0;
    QString error;
};

// In a transaction of its own, committed: the server refuses some statements (a login's
// password, a new login) only at the commit.
Outcome Run(QSqlDatabase db, const QString &sql, const QVariantList &binds = {})
{
    Outcome out;
    db.transaction();
    {
        QSqlQuery q(db);
        if (!q.prepare(sql)) {
            out.error = q.lastError().text();
        } else {
            for (const QVariant &b : binds)
                q.addBindValue(b);
            out.ok = q.exec();
            if (!out.ok)
                out.error = q.lastError().text();
            else if (q.isSelect())
                // an executed procedure without outputs has no rows to fetch
                while (q.record().count() > 0 && q.next())
                    ++out.rows;
            // a selectable procedure runs as its rows are fetched: its error comes then
            if (out.ok && q.lastError().isValid()) {
                out.ok = false;
                out.error = q.lastError().text();
            } else if (QRegularExpression("^(INSERT|UPDATE|DELETE)\\b",
                                          QRegularExpression::CaseInsensitiveOption)
                           .match(sql)
                           .hasMatch())
                out.rows = q.numRowsAffected(); // Qt's driver knows no count of other statements
        }
    }
    if (out.ok && !db.commit()) {
        out.ok = false;
        out.error = db.lastError().text();
    }
    if (!out.ok)
        db.rollback();
    return out;
}

QSqlDatabase Enrolment(const QString &name)
{
    return TestDatabase::connectAs(name, qEnvironmentVariable("ORVIX_ENROL_USER"),
                                   qEnvironmentVariable("ORVIX_ENROL_PASSWORD"));
}

struct ClinicLogin
{
    QString name;
    QString password;
};

// As the setup program does: check the key, fetch the sealed login, open it with the key.
ClinicLogin Enrol(qint64 key)
{
    ClinicLogin login;
    {
        QSqlDatabase db = Enrolment("isolation-enrol");
        QSqlQuery check(db);
        check.prepare("SELECT ID FROM MEMBER_SEL_MGUID(?)");
        check.addBindValue(key);
        if (!check.exec() || !check.next())
            qFatal("key check failed: %s", qPrintable(check.lastError().text()));
        QSqlQuery fetch(db);
        fetch.prepare("SELECT LOGIN_NAME, LOGIN_SEAL FROM CLINIC_LOGIN_SEL(?)");
        fetch.addBindValue(key);
        if (!fetch.exec() || !fetch.next())
            qFatal("no clinic login: %s", qPrintable(fetch.lastError().text()));
        login.name = fetch.value(0).toString().trimmed();
        login.password = ClinicLoginSeal::Open(fetch.value(1).toString(), key).value_or(QString());
    }
    QSqlDatabase::removeDatabase("isolation-enrol");
    return login;
}

// Everything of a clinic that a path could change, as text.
QString Snapshot(int member)
{
    QString out;
    const QStringList queries = {
        "SELECT ID, P_NAME, MEMBER_ID FROM RESERVE1_DATA WHERE MEMBER_ID = ? ORDER BY ID",
        "SELECT ID, P_NAME, MEMBER_ID FROM RESERVE2_DATA WHERE MEMBER_ID = ? ORDER BY ID",
        "SELECT ID, CALL_MSG FROM RESERVE_CALL WHERE MEMBER_ID = ? ORDER BY ID",
        "SELECT ID, LOGOUT_TIME FROM LOGIN_HISTORY WHERE MEMBER_ID = ? ORDER BY ID",
        "SELECT ID FROM CONTENT_PLAY_HISTORY WHERE MEMBER_ID = ? ORDER BY ID",
        "SELECT ID, USER_UID FROM MEMBER_USER WHERE MEMBER_ID = ? ORDER BY ID",
        "SELECT ID FROM SETUP_HISTORY WHERE MEMBER_ID = ? ORDER BY ID",
        "SELECT COMP_NAME, APPROVED, MEMBER_UID FROM MEMBER WHERE ID = ?",
    };
    for (const QString &sql : queries)
        for (const QVariantList &row : TestDatabase::rows(sql, {member})) {
            for (const QVariant &v : row)
                out += v.toString() + '|';
            out += '\n';
        }
    return out;
}

enum class Expect
{
    Refused, // an error
    Empty,   // no rows read, none changed
};

enum class Own
{
    Works,  // its own clinic's values read or change its rows
    Closed, // no clinic login may do it at all
    Skip,   // not tried for its own clinic (it would change the login the test runs with)
};

} // namespace

class TestClinicIsolation : public QObject
{
    Q_OBJECT

    ClinicLogin m_login;
    QSqlDatabase m_clinic;
    QSqlDatabase m_otherClinic; // the other clinic's own PC, for the monitoring tables
    int m_otherPicture = 0;
    qlonglong m_lastLogin = 0; // history rows up to these were there before the test
    qlonglong m_lastPlay = 0;

    void addRows(int member)
    {
        for (const char *table : {"RESERVE1_DATA", "RESERVE2_DATA"})
            TestDatabase::exec(
                QStringLiteral("INSERT INTO %1 (P_NAME, MEMBER_ID) VALUES (?, ?)").arg(table),
                {kTag, member});
        TestDatabase::exec("INSERT INTO RESERVE_CALL (MEMBER_ID, CALL_MSG) VALUES (?, ?)",
                           {member, kTag});
        TestDatabase::exec("INSERT INTO LOGIN_HISTORY (MEMBER_ID, LOGIN_TIME) VALUES (?, "
                           "CURRENT_TIMESTAMP)",
                           {member});
        TestDatabase::exec("INSERT INTO CONTENTS_ASSIGN (MEMBER_ID, CONTENT_ID, PLAY_IDX) "
                           "VALUES (?, 1, 1)",
                           {member});
        TestDatabase::exec("INSERT INTO BENCH_CONTENTS_ASSIGN (MEMBER_ID, CONTENT_ID, PLAY_IDX) "
                           "VALUES (?, 1, 1)",
                           {member});
        for (int day = 1; day <= 7; ++day)
            TestDatabase::exec("INSERT INTO SCHEDULER (MEMBER_ID, S_DAY, C_TIME, C_ID) "
                               "VALUES (?, ?, TIME '03:00', 1)",
                               {member, day});
    }

    void removeRows()
    {
        for (const char *table : {"RESERVE1_DATA", "RESERVE2_DATA"})
            TestDatabase::exec(QStringLiteral("DELETE FROM %1 WHERE P_NAME = ?").arg(table),
                               {kTag});
        TestDatabase::exec("DELETE FROM RESERVE_CALL WHERE CALL_MSG STARTING WITH ?", {kTag});
        TestDatabase::exec("DELETE FROM CONTENTS_ASSIGN WHERE ID >= 100");
        TestDatabase::exec("DELETE FROM BENCH_CONTENTS_ASSIGN WHERE ID >= 100");
        TestDatabase::exec("DELETE FROM SCHEDULER WHERE C_TIME = TIME '03:00'");
        TestDatabase::exec("DELETE FROM LOGIN_HISTORY WHERE ID > ?", {m_lastLogin});
        TestDatabase::exec("DELETE FROM CONTENT_PLAY_HISTORY WHERE ID > ?", {m_lastPlay});
        TestDatabase::exec("DELETE FROM ADVERTIZE_DATA WHERE A_NAME = ?", {kTag});
        TestDatabase::exec("DELETE FROM ENROL_ATTEMPT");
    }

    // The statements a clinic's login could reach a clinic by. %1 is the clinic's member
    // ID, %2 its PC's user UID, %3 its hospital key, %4 a picture only it shows, %5 its
    // login; Expect is what the other clinic's values give.
    static void pathTable()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("expect");
        QTest::addColumn<int>("own");
        const auto row = [](const char *name, const QString &sql, Expect e, Own own = Own::Works) {
            QTest::newRow(name) << sql << int(e) << int(own);
        };
        // reads
        row("list query",
            "select id, p_name, call_btn, del_btn, member_id from reserve1 "
            "where member_id = %1\norder by id",
            Expect::Empty);
        row("list query 2",
            "select id, p_name, call_btn, del_btn, member_id from reserve2 "
            "where member_id = %1\norder by id",
            Expect::Empty);
        row("list re-read", "SELECT * FROM RESERVE1 WHERE MEMBER_ID = %1", Expect::Empty);
        row("RESERVE1_SEL", "SELECT * FROM RESERVE1_SEL(%1)", Expect::Empty);
        row("RESERVE2_SEL", "SELECT * FROM RESERVE2_SEL(%1)", Expect::Empty);
        row("RESERVE_CALL_SEL", "SELECT * FROM RESERVE_CALL_SEL(%1)", Expect::Empty);
        row("CONTENTS_ASSIGNED_SEL", "SELECT * FROM CONTENTS_ASSIGNED_SEL(%1)", Expect::Empty);
        row("BENCH_CONTENTS_ASSIGNED_SEL", "SELECT * FROM BENCH_CONTENTS_ASSIGNED_SEL(%1)",
            Expect::Empty);
        row("ADVERTIZE_ASSIGN_MIX_SEL", "SELECT * FROM ADVERTIZE_ASSIGN_MIX_SEL(%1)",
            Expect::Empty);
        row("ADVERTIZE_DATA_SEL_IMAGE", "SELECT * FROM ADVERTIZE_DATA_SEL_IMAGE(%4)",
            Expect::Empty);
        row("SELECT_SCHEDULE_ASSIGNED", "SELECT * FROM SELECT_SCHEDULE_ASSIGNED(%1, 3)",
            Expect::Empty);
        row("MEMBER_SEL_GUID", "SELECT * FROM MEMBER_SEL_GUID('%2')", Expect::Empty);
        row("hospital key look-up", "SELECT * FROM MEMBER_SEL_MGUID(%3)", Expect::Refused,
            Own::Closed);
        row("clinic login look-up", "SELECT * FROM CLINIC_LOGIN_SEL(%3)", Expect::Refused,
            Own::Closed);
        row("every clinic", "SELECT * FROM MEMBER_SEL", Expect::Refused, Own::Closed);
        row("list table", "SELECT * FROM RESERVE1_DATA WHERE MEMBER_ID = %1", Expect::Refused,
            Own::Closed);
        row("log-ins", "SELECT * FROM LOGIN_HISTORY WHERE MEMBER_ID = %1", Expect::Refused,
            Own::Closed);
        row("plays", "SELECT * FROM CONTENT_PLAY_HISTORY WHERE MEMBER_ID = %1", Expect::Refused,
            Own::Closed);
        row("logins", "SELECT * FROM CLINIC_LOGIN", Expect::Refused, Own::Closed);
        row("attachments", "SELECT * FROM MON$ATTACHMENTS WHERE MON$USER = '%5'", Expect::Empty);
        // writes
        row("list insert",
            "INSERT INTO RESERVE1\n  (ID, P_NAME, CALL_BTN, MEMBER_ID, DEL_BTN)\nVALUES\n"
            "  (0, 'tst-isolation', 0, %1, 0)",
            Expect::Refused);
        row("list rename", "UPDATE RESERVE1 SET P_NAME = 'tst-isolation-x' WHERE MEMBER_ID = %1",
            Expect::Empty);
        row("list delete all", "DELETE FROM RESERVE2 WHERE MEMBER_ID = %1", Expect::Empty);
        row("list move", "UPDATE RESERVE1 SET MEMBER_ID = %1 WHERE P_NAME = 'tst-isolation'",
            Expect::Refused);
        row("call", "EXECUTE PROCEDURE RESERVE_CALL_INS(%1, 'tst-isolation fake')",
            Expect::Refused);
        row("swallow calls", "EXECUTE PROCEDURE RESERVE_CALL_DEL(%1)", Expect::Refused);
        row("play history", "EXECUTE PROCEDURE CONTENT_PLAY_HISTORY_INS(CURRENT_TIMESTAMP, 1, %1)",
            Expect::Refused);
        row("log-in", "EXECUTE PROCEDURE LOGIN_USER_UPD(%1, CURRENT_TIMESTAMP, 0)",
            Expect::Refused);
        row("log-out", "EXECUTE PROCEDURE LOGIN_USER_LOGOUT(%1)", Expect::Refused);
        row("register a PC",
            "EXECUTE PROCEDURE MEMBER_USER_INS(%1, 'x', '', '', 0, 1, 1, NULL, 0, 0, 'x', 0, 'x', "
            "999000000000001)",
            Expect::Refused, Own::Closed);
        row("installation record",
            "EXECUTE PROCEDURE SETUP_HISTORY_INS(CURRENT_TIMESTAMP, %1, '1', 1, 'x')",
            Expect::Refused, Own::Closed);
        row("empty a list", "EXECUTE PROCEDURE RESERVE1_DEL(%1)", Expect::Refused, Own::Closed);
        row("password of another login", "ALTER USER \"%5\" PASSWORD 'stolen-1'", Expect::Refused,
            Own::Skip);
        row("new login", "CREATE USER TST_ISOLATION_NEW PASSWORD 'x'", Expect::Refused,
            Own::Closed);
        row("end attachments", "DELETE FROM MON$ATTACHMENTS WHERE MON$USER = '%5'", Expect::Refused,
            Own::Closed);
    }

    QString forClinic(QString sql, bool own) const
    {
        const QString otherLogin = qEnvironmentVariable("ORVIX_DEMO2_USER").toUpper();
        const int ownPicture = 1; // demo advert 1, assigned to the demo clinic
        return sql.replace("%1", QString::number(own ? kOwn : kOther))
            .replace("%2", QString::number(own ? 100000000000001 : kOtherPcUid))
            .replace("%3", QString::number(own ? kOwnKey : kOtherKey))
            .replace("%4", QString::number(own ? ownPicture : m_otherPicture))
            .replace("%5", own ? m_login.name : otherLogin);
    }

private slots:
    void initTestCase()
    {
        if (!TestDatabase::configured() || qEnvironmentVariableIsEmpty("ORVIX_ENROL_USER") ||
            qEnvironmentVariableIsEmpty("ORVIX_DEMO2_PASSWORD"))
            QSKIP("no test database with its logins (scripts/test-env.sh)");
        m_lastLogin =
            TestDatabase::scalar("SELECT COALESCE(MAX(ID), 0) FROM LOGIN_HISTORY").toLongLong();
        m_lastPlay = TestDatabase::scalar("SELECT COALESCE(MAX(ID), 0) FROM CONTENT_PLAY_HISTORY")
                         .toLongLong();
        removeRows();
        m_login = Enrol(kOwnKey);
        QCOMPARE(m_login.name, qEnvironmentVariable("ORVIX_DB_USER").toUpper());
        QCOMPARE(m_login.password, qEnvironmentVariable("ORVIX_DB_PASSWORD"));
        m_clinic = TestDatabase::connectAs("isolation-clinic", m_login.name, m_login.password);
        m_otherClinic =
            TestDatabase::connectAs("isolation-other", qEnvironmentVariable("ORVIX_DEMO2_USER"),
                                    qEnvironmentVariable("ORVIX_DEMO2_PASSWORD"));
        TestDatabase::exec("INSERT INTO ADVERTIZE_DATA (MEMBER_ID, A_NAME, A_DURATION, IMAGE_DATA) "
                           "VALUES (2, ?, 5, x'89504E47')",
                           {kTag});
        m_otherPicture =
            TestDatabase::scalar("SELECT ID FROM ADVERTIZE_DATA WHERE A_NAME = ?", {kTag}).toInt();
        TestDatabase::exec("INSERT INTO ADVERTIZE_ASSIGN (MEMBER_ID, ADVER_ID) VALUES (2, ?)",
                           {m_otherPicture});
    }

    void init()
    {
        addRows(kOwn);
        addRows(kOther);
    }

    void cleanup() { removeRows(); }

    void cleanupTestCase()
    {
        if (!TestDatabase::configured())
            return;
        removeRows();
        for (const char *name : {"isolation-clinic", "isolation-other"})
            if (QSqlDatabase::contains(name)) {
                QSqlDatabase::database(name).close();
                QSqlDatabase::removeDatabase(name);
            }
    }

    void otherClinicIsOutOfReach_data() { pathTable(); }
    void otherClinicIsOutOfReach()
    {
        QFETCH(QString, sql);
        QFETCH(int, expect);
        const QString before = Snapshot(kOther);
        const Outcome out = Run(m_clinic, forClinic(sql, false));
        if (Expect(expect) == Expect::Refused)
            QVERIFY2(!out.ok, "the server accepted it");
        else
            QVERIFY2(out.ok && out.rows == 0,
                     qPrintable(QStringLiteral("%1 rows, %2").arg(out.rows).arg(out.error)));
        QCOMPARE(Snapshot(kOther), before);
        // the other clinic's PC is still attached, its password unchanged
        QVERIFY(Run(m_otherClinic, "SELECT 1 FROM RDB$DATABASE").ok);
    }

    void ownClinicWorks_data() { pathTable(); }
    void ownClinicWorks()
    {
        QFETCH(QString, sql);
        QFETCH(int, own);
        if (Own(own) == Own::Skip)
            QSKIP("not tried with the test's own login");
        const Outcome out = Run(m_clinic, forClinic(sql, true));
        if (Own(own) == Own::Closed) {
            QVERIFY2(!out.ok, "open to a clinic's login");
            return;
        }
        QVERIFY2(out.ok, qPrintable(out.error));
        if (!sql.contains("MON$") && !sql.startsWith("EXECUTE"))
            QVERIFY2(out.rows > 0, "nothing of its own clinic read or changed");
    }

    // A clinic's login sees its own list and nothing else, whatever it leaves out.
    void wholeListsShowTheOwnClinicOnly()
    {
        for (const char *table : {"RESERVE1", "RESERVE2"}) {
            const Outcome all = Run(m_clinic, QStringLiteral("SELECT * FROM %1").arg(table));
            const Outcome own =
                Run(m_clinic, QStringLiteral("SELECT * FROM %1 WHERE MEMBER_ID = 1").arg(table));
            QVERIFY(all.ok && own.ok);
            QCOMPARE(all.rows, own.rows);
        }
    }

    // The enrolment login checks keys and registers PCs of a checked clinic, nothing else.
    void enrolmentLoginDoesNothingElse()
    {
        QSqlDatabase db = Enrolment("isolation-enrol-only");
        const QString before = Snapshot(kOther);
        for (const QString &sql :
             {QStringLiteral("SELECT * FROM RESERVE1_SEL(2)"),
              QStringLiteral("SELECT * FROM RESERVE1 WHERE MEMBER_ID = 2"),
              QStringLiteral("SELECT * FROM MEMBER_SEL_GUID('100000000000003')"),
              QStringLiteral("EXECUTE PROCEDURE RESERVE_CALL_INS(2, 'tst-isolation')"),
              // no key checked on this attachment: no registration, no login handed out
              QStringLiteral("EXECUTE PROCEDURE MEMBER_USER_INS(2, 'x', '', '', 0, 1, 1, NULL, 0, "
                             "0, 'x', 0, 'x', 999000000000002)"),
              QStringLiteral("EXECUTE PROCEDURE SETUP_HISTORY_INS(CURRENT_TIMESTAMP, 2, '1', 1, "
                             "'x')"),
              QStringLiteral("ALTER USER \"%1\" PASSWORD 'stolen-2'")
                  .arg(qEnvironmentVariable("ORVIX_DEMO2_USER").toUpper())})
            QVERIFY2(!Run(db, sql).ok, qPrintable(sql));
        QCOMPARE(Run(db, "SELECT * FROM CLINIC_LOGIN_SEL(5000002)").rows, 0);
        // a key checked for one clinic registers no PC of another
        QCOMPARE(Run(db, "SELECT * FROM MEMBER_SEL_MGUID(5000001)").rows, 1);
        QVERIFY(!Run(db, "EXECUTE PROCEDURE MEMBER_USER_INS(2, 'x', '', '', 0, 1, 1, NULL, 0, 0, "
                         "'x', 0, 'x', 999000000000003)")
                     .ok);
        QCOMPARE(Snapshot(kOther), before);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("isolation-enrol-only");
    }

    // Five wrong keys from one address close the check to it, for the right key too, and a
    // rollback gives no try back; the tries count for ten minutes.
    void failedKeyChecksAreLimited()
    {
        QSqlDatabase db = Enrolment("isolation-limit");
        const QString check = QStringLiteral("SELECT * FROM MEMBER_SEL_MGUID(?)");
        QVERIFY(db.transaction());
        for (int i = 0; i < 3; ++i) {
            QSqlQuery guess(db);
            QVERIFY(guess.prepare(check));
            guess.addBindValue(qlonglong(777000000000000 + i));
            QVERIFY2(guess.exec(), qPrintable(guess.lastError().text()));
            QVERIFY(!guess.next());
        }
        QVERIFY(db.rollback());
        for (int i = 3; i < 5; ++i)
            QCOMPARE(Run(db, check, {qlonglong(777000000000000 + i)}).rows, 0);

        const Outcome locked = Run(db, check, {kOwnKey});
        QVERIFY(!locked.ok);
        QVERIFY2(locked.error.contains("너무 많이"), qPrintable(locked.error));
        // another attachment from the same address is closed too
        QSqlDatabase second = Enrolment("isolation-limit-2");
        QVERIFY(!Run(second, check, {kOwnKey}).ok);

        TestDatabase::exec("UPDATE ENROL_ATTEMPT SET ATTEMPT_TIME = "
                           "DATEADD(-11 MINUTE TO ATTEMPT_TIME)");
        QCOMPARE(Run(second, check, {kOwnKey}).rows, 1);
        second = QSqlDatabase();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("isolation-limit-2");
        QSqlDatabase::removeDatabase("isolation-limit");
    }
};

QTEST_GUILESS_MAIN(TestClinicIsolation)
#include "tst_clinic_isolation.moc"
