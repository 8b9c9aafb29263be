// The connection over a link that crawls, goes silent or is cut, through a relay on
// loopback: every round trip ends within the deadline, a silent or cut link is noticed and
// the connection comes back with its subscriptions once the link does, and an idle
// connection sends almost nothing.
#include "LoopMeter.h"
#include "TestDatabase.h"
#include "TestRelay.h"
#include "core/OrvixError.h"
#include "core/db/ConnectionSettings.h"
#include "core/db/TUniConnection.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {
constexpr int kDemoClinic = 1; // the demo clinic of the test database, this run's login

constexpr int kDeadlineSec = 2;
constexpr int kLongestPauseMs = 100; // the window thread's longest pause
const QString kEvent = QStringLiteral("ORVIX_RELAY_TEST");

void postEvent()
{
    TestDatabase::exec(QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT '%1'; END").arg(kEvent));
}

} // namespace

class TestNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void delayedLinkStillAnswers();
    void changesFirstRunIsOneRoundTrip();
    void startsReadsAndLogInShareOneTransaction();
    void oneRowReadsFirstRunIsOneRoundTrip_data();
    void oneRowReadsFirstRunIsOneRoundTrip();
    void lostLinkFailsWithinTheDeadline_data();
    void lostLinkFailsWithinTheDeadline();
    void idleLinkIsCheckedRarely();
    void busyLinkIsNotChecked();
    void silentConnectIsBounded();
    void linkStallingWhileReopeningKeepsTheLoopTurning();

private:
    int roundTripsOf(const std::function<void()> &call);

    std::unique_ptr<TestRelay> m_relay;
    std::unique_ptr<TUniConnection> m_connection;
    ConnectionSettings m_settings;
};

void TestNetwork::initTestCase()
{
    REQUIRE_TEST_DATABASE();
    m_relay = std::make_unique<TestRelay>(TestRelay::HostForInstance(), QList<quint16>{3050, 3051});
    QVERIFY2(m_relay->start(), qPrintable(m_relay->errorString()));
    m_settings = ConnectionSettings::load(QStringLiteral("/nonexistent"));
    m_settings.host = m_relay->host();
    m_settings.port = 3050;
    m_settings.timeoutSec = kDeadlineSec;
}

void TestNetwork::init()
{
    m_relay->pass();
    m_connection = std::make_unique<TUniConnection>(m_settings);
    m_connection->Connect();
}

void TestNetwork::cleanup()
{
    m_relay->pass();
    m_connection.reset();
}

void TestNetwork::delayedLinkStillAnswers()
{
    m_relay->setDelay(100); // each way: a statement takes a few round trips
    QElapsedTimer t;
    t.start();
    QCOMPARE(m_connection->select("SELECT 7 FROM RDB$DATABASE").asInteger("CONSTANT"), 7);
    QVERIFY(t.elapsed() >= 200);
    QVERIFY(m_connection->Connected());
}

// Round trips: sends on the main port that follow an answer (or open the call).
int TestNetwork::roundTripsOf(const std::function<void()> &call)
{
    m_relay->record();
    call();
    return m_relay->roundTrips(3050);
}

// A change's first run travels with its text; run again, it is prepared once (a round trip
// of its own) and from then on sent alone.
void TestNetwork::changesFirstRunIsOneRoundTrip()
{
    const auto roundTripsOfChange = [this](const QString &sql) {
        return roundTripsOf([&] { m_connection->exec(sql, {kDemoClinic}); }); // nothing pending
    };
    // Both transactions started: the reads' (where statements are prepared) and the changes'.
    m_connection->select(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    roundTripsOfChange(QStringLiteral("EXECUTE PROCEDURE LOGIN_USER_LOGOUT(?)"));
    const QString change = QStringLiteral("EXECUTE PROCEDURE RESERVE_CALL_DEL(?)");
    QCOMPARE(roundTripsOfChange(change), 1);
    QCOMPARE(roundTripsOfChange(change), 2);
    QCOMPARE(roundTripsOfChange(change), 1);
}

// A program's start reads and then records itself: the session's first statement opens the
// changes' transaction and the change after the reads starts none of its own. Once that
// transaction has ended, reads run in their own, started by the first of them.
void TestNetwork::startsReadsAndLogInShareOneTransaction()
{
    const QString read = QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
    const QList<ParamDef> column = {{"CURRENT_TRANSACTION", ParamType::Int64}};
    QCOMPARE(roundTripsOf([&] { m_connection->selectOneRow(read, {}, column); }), 2);
    QCOMPARE(roundTripsOf([&] {
                 m_connection->exec(QStringLiteral("EXECUTE PROCEDURE LOGIN_USER_LOGOUT(?)"),
                                    {kDemoClinic});
             }),
             1);
    const qlonglong first = m_connection->select(read).rows()[0][0].toLongLong();
    // The changes' transaction ends a moment after the last change; reads do not keep it.
    QTest::qWait(1500);
    QCOMPARE(roundTripsOf([&] { m_connection->select(read); }), 2); // the start, the read
    QVERIFY(m_connection->select(read).rows()[0][0].toLongLong() != first);
}

void TestNetwork::oneRowReadsFirstRunIsOneRoundTrip_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("firstRunTrips");
    QTest::newRow("one row") << "RDB$DATABASE" << 1 << 1;
    QTest::newRow("no row") << "RDB$DATABASE WHERE 1 = 0" << 0 << 1;
    // More than one: the one-trip run fails and the prepared form reads them all.
    QTest::newRow("two rows")
        << "(SELECT 1 AS X FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE)" << 2 << 3;
}

// A read of one row at most, with its columns typed by the caller, travels with its text at
// its first run and gives the row that the prepared form gives, value for value and type for
// type; run again, it is prepared as any read.
void TestNetwork::oneRowReadsFirstRunIsOneRoundTrip()
{
    QFETCH(QString, from);
    QFETCH(int, rows);
    QFETCH(int, firstRunTrips);
    const QString sql =
        QStringLiteral("SELECT CAST(? AS INTEGER) AS ID, CAST('진료실 ' || CAST(? AS VARCHAR(5)) "
                       "AS VARCHAR(30)) AS ROOM_NAME, "
                       "CAST(9000000000 AS BIGINT) AS USER_UID, CAST(NULL AS INTEGER) AS U_KIND, "
                       "CAST('2026-12-14 09:30:00' AS TIMESTAMP) AS LAST_LOGIN FROM %1")
            .arg(from);
    const QList<ParamDef> columns = {{"ID", ParamType::Int32},
                                     {"ROOM_NAME", ParamType::Text, 30},
                                     {"USER_UID", ParamType::Int64},
                                     {"U_KIND", ParamType::Int32},
                                     {"LAST_LOGIN", ParamType::DateTime}};
    const QVariantList binds = {17, QStringLiteral("3")};
    m_connection->select(QStringLiteral("SELECT 1 FROM RDB$DATABASE")); // the reads' transaction

    RowSet oneTrip;
    QCOMPARE(roundTripsOf([&] { oneTrip = m_connection->selectOneRow(sql, binds, columns); }),
             firstRunTrips);
    const RowSet prepared = m_connection->select(sql, binds);
    QCOMPARE(oneTrip.rows().size(), rows);
    QCOMPARE(oneTrip.columns(), prepared.columns());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant a = oneTrip.rows()[r][c];
            const QVariant b = prepared.rows()[r][c];
            QVERIFY2(a == b && a.metaType() == b.metaType() && a.isNull() == b.isNull(),
                     qPrintable(columns[c].name));
        }
    if (rows == 1) {
        QCOMPARE(oneTrip.rows()[0][1].toString(), QStringLiteral("진료실 3"));
        QVERIFY(oneTrip.rows()[0][3].isNull());
    }
    QCOMPARE(roundTripsOf([&] { m_connection->selectOneRow(sql, binds, columns); }), 1);
}

void TestNetwork::lostLinkFailsWithinTheDeadline_data()
{
    QTest::addColumn<bool>("stall");
    QTest::newRow("stalled") << true;
    QTest::newRow("cut") << false;
}

void TestNetwork::lostLinkFailsWithinTheDeadline()
{
    QFETCH(bool, stall);
    m_connection->setCheckIntervals(30000, 200);
    m_connection->subscribe(kEvent);
    QSignalSpy events(m_connection.get(), &TUniConnection::eventReceived);
    QSignalSpy lost(m_connection.get(), &TUniConnection::connectionLost);
    QSignalSpy back(m_connection.get(), &TUniConnection::reconnected);
    QTRY_VERIFY(m_connection->Hearing());
    postEvent();
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 5000); // events pass the relay

    stall ? m_relay->stall() : m_relay->cut();
    QElapsedTimer t;
    t.start();
    try {
        m_connection->Ping();
        QFAIL("a ping over a lost link succeeded");
    } catch (const OrvixError &e) {
        if (stall)
            QVERIFY2(e.message().contains(
                         QStringLiteral("%1초 안에 응답하지 않습니다").arg(kDeadlineSec)),
                     qPrintable(e.message()));
    }
    QVERIFY2(t.elapsed() < kDeadlineSec * 1000 + 500, qPrintable(QString::number(t.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 2000);
    QVERIFY(!m_connection->Connected());

    // Retries run off this thread: the event loop keeps turning while the link is down.
    QElapsedTimer loop;
    loop.start();
    qint64 longest = 0;
    while (loop.elapsed() < 3000) {
        QElapsedTimer step;
        step.start();
        QTest::qWait(20);
        longest = std::max(longest, step.elapsed());
    }
    QVERIFY2(longest < kLongestPauseMs, qPrintable(QString::number(longest)));
    QCOMPARE(back.size(), 0);

    m_relay->pass();
    QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 15000);
    QVERIFY(m_connection->Connected());
    QCOMPARE(m_connection->select("SELECT 7 FROM RDB$DATABASE").asInteger("CONSTANT"), 7);
    QTRY_VERIFY(m_connection->Hearing()); // subscribed again
    postEvent();
    QTRY_VERIFY_WITH_TIMEOUT(events.size() >= 2, 5000);
}

void TestNetwork::idleLinkIsCheckedRarely()
{
    m_connection->setCheckIntervals(1000, 1000);
    const qint64 before = m_connection->roundTrips();
    QElapsedTimer idle;
    idle.start();
    // Three checks come, one per interval: two intervals at least lie between the first and
    // the third (a slow machine makes them later, never earlier).
    QTRY_VERIFY_WITH_TIMEOUT(m_connection->roundTrips() - before >= 3, 15000);
    QVERIFY2(idle.elapsed() >= 1900, qPrintable(QString::number(idle.elapsed())));
}

void TestNetwork::busyLinkIsNotChecked()
{
    m_connection->setCheckIntervals(1000, 1000);
    const qint64 before = m_connection->roundTrips();
    for (int i = 0; i < 10; ++i) {
        m_connection->select("SELECT 1 FROM RDB$DATABASE");
        QTest::qWait(300);
    }
    QCOMPARE(m_connection->roundTrips() - before, 10); // the statements alone
}

void TestNetwork::silentConnectIsBounded()
{
    m_relay->stall();
    TUniConnection connection(m_settings);
    QElapsedTimer t;
    t.start();
    QVERIFY_THROWS_EXCEPTION(OrvixError, connection.Connect());
    QVERIFY2(t.elapsed() < kDeadlineSec * 1000 + 500, qPrintable(QString::number(t.elapsed())));
}

// The link goes silent exactly while a reconnect opens its session: the open waits off this
// thread, the event loop keeps turning, and the connection is back once the link is.
void TestNetwork::linkStallingWhileReopeningKeepsTheLoopTurning()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("calling thread|still in use")));
    m_connection->setCheckIntervals(30000, 200);
    m_connection->subscribe(kEvent);
    QSignalSpy events(m_connection.get(), &TUniConnection::eventReceived);
    QSignalSpy lost(m_connection.get(), &TUniConnection::connectionLost);
    QSignalSpy back(m_connection.get(), &TUniConnection::reconnected);

    TestDatabase::admin(); // opened now, so that only the program's names are new below
    // An open that an earlier test gave up on may still end meanwhile: count only new names.
    const QStringList before = QSqlDatabase::connectionNames();
    const auto added = [&before] {
        QStringList names = QSqlDatabase::connectionNames();
        names.removeIf([&before](const QString &name) { return before.contains(name); });
        return names;
    };
    m_relay->cut();
    QVERIFY_THROWS_EXCEPTION(OrvixError, m_connection->Ping());
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 2000);
    m_relay->stall();
    LoopMeter meter;
    const int accepted = m_relay->acceptedConnections();
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->acceptedConnections() > accepted, 5000); // opening
    QElapsedTimer stalled;
    stalled.start();
    while (stalled.elapsed() < 3 * kDeadlineSec * 1000)
        QTest::qWait(20);
    qInfo("longest event-loop pause while a reconnect waited on a silent link: %lld ms",
          meter.longest());
    QVERIFY2(meter.longest() < kLongestPauseMs, qPrintable(QString::number(meter.longest())));
    QCOMPARE(back.size(), 0);
    QVERIFY(!m_connection->Connected());

    m_relay->pass();
    QElapsedTimer returned;
    returned.start();
    QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 15000);
    qInfo("link back to reconnected: %lld ms", returned.elapsed());
    QCOMPARE(m_connection->select("SELECT 7 FROM RDB$DATABASE").asInteger("CONSTANT"), 7);
    QTRY_VERIFY(m_connection->Hearing()); // subscribed again
    postEvent();
    QTRY_VERIFY_WITH_TIMEOUT(events.size() >= 1, 5000);
    // The open given up on was closed and removed by its own thread: the session in use is
    // the only one new.
    QTRY_COMPARE_WITH_TIMEOUT(added().size(), 1, 2000);
    QVERIFY2(meter.longest() < kLongestPauseMs, qPrintable(QString::number(meter.longest())));
}

QTEST_GUILESS_MAIN(TestNetwork)
#include "tst_network.moc"
