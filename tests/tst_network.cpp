// The connection over a link that crawls, goes silent or is cut, through a relay on
// loopback: every round trip ends within the deadline, a silent or cut link is noticed and
// the connection comes back with its subscriptions once the link does, and an idle
// connection sends almost nothing.
#include "LoopMeter.h"
#include "OrvixError.h"
#include "TestDatabase.h"
#include "TestRelay.h"
#include "db/ConnectionSettings.h"
#include "db/TUniConnection.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

constexpr int kDeadlineSec = 2;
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
    void lostLinkFailsWithinTheDeadline_data();
    void lostLinkFailsWithinTheDeadline();
    void idleLinkIsCheckedRarely();
    void busyLinkIsNotChecked();
    void silentConnectIsBounded();
    void linkStallingWhileReopeningKeepsTheLoopTurning();

private:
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

// A change's first run travels with its text; run again, it is prepared once (a round trip
// of its own) and from then on sent alone.
void TestNetwork::changesFirstRunIsOneRoundTrip()
{
    // Round trips: sends on the main port that follow an answer (or open the call).
    const auto roundTripsOf = [this](const QString &sql) {
        m_relay->record();
        m_connection->exec(sql, {-1}); // changes nothing
        int trips = 0;
        bool answered = true;
        for (const TestRelay::Delivered &d : m_relay->transcript()) {
            if (d.port != 3050)
                continue;
            trips += d.toServer && answered;
            answered = !d.toServer;
        }
        return trips;
    };
    // Both transactions started: the reads' (where statements are prepared) and the changes'.
    m_connection->select(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    roundTripsOf(QStringLiteral("EXECUTE PROCEDURE LOGIN_USER_LOGOUT(?)"));
    const QString change = QStringLiteral("EXECUTE PROCEDURE RESERVE_CALL_DEL(?)");
    QCOMPARE(roundTripsOf(change), 1);
    QCOMPARE(roundTripsOf(change), 2);
    QCOMPARE(roundTripsOf(change), 1);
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
    QVERIFY2(longest < 500, qPrintable(QString::number(longest)));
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

    TestDatabase::admin(); // opened now, so that the count below holds only the program's
    const qsizetype connections = QSqlDatabase::connectionNames().size();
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
    QVERIFY2(meter.longest() < kDeadlineSec * 1000 + 100,
             qPrintable(QString::number(meter.longest())));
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
    // The open given up on was closed and removed by its own thread.
    QTRY_COMPARE_WITH_TIMEOUT(QSqlDatabase::connectionNames().size(), connections, 2000);
    QVERIFY2(meter.longest() < kDeadlineSec * 1000 + 100,
             qPrintable(QString::number(meter.longest())));
}

QTEST_GUILESS_MAIN(TestNetwork)
#include "tst_network.moc"
