// A link whose packets vanish (a hung router: nothing answers, nothing is refused) is
// noticed by the system's keep-alive probes on the connection's own sockets, without a
// statement to the server, and the connection comes back with its subscriptions once the
// link does. The process runs on a network of its own whose loopback can drop everything;
// the relay reaches the server on the machine's network.
#include "PrivateNetwork.h"
#include "TestDatabase.h"
#include "TestRelay.h"
#include "core/OrvixError.h"
#include "core/db/ConnectionSettings.h"
#include "core/db/TUniConnection.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Keep-alive gives a silent link up after 6 s, the sockets are looked at twice a second.
constexpr int kNoticeWithinMs = 10000;
const QString kEvent = QStringLiteral("ORVIX_KEEPALIVE_TEST");

} // namespace

class TestKeepAlive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void silentLinkIsNoticedWithoutAStatement();

private:
    void postEvent();

    std::unique_ptr<TestRelay> m_relay;
    std::unique_ptr<TUniConnection> m_connection;
    ConnectionSettings m_settings;
};

void TestKeepAlive::initTestCase()
{
    REQUIRE_TEST_DATABASE();
    QString why;
    if (!PrivateNetwork::Enter(&why))
        QSKIP(qPrintable(why));
    m_relay = std::make_unique<TestRelay>(TestRelay::HostForInstance(), QList<quint16>{3050, 3051});
    m_relay->setUpstreamNetwork(PrivateNetwork::MachineNetwork());
    QVERIFY2(m_relay->start(), qPrintable(m_relay->errorString()));
    m_settings = ConnectionSettings::load(QStringLiteral("/nonexistent"));
    m_settings.host = m_relay->host();
    m_settings.port = 3050;
}

void TestKeepAlive::cleanupTestCase()
{
    m_connection.reset();
    m_relay.reset();
}

// Through the connection itself: the test's database helper is on the machine's network.
void TestKeepAlive::postEvent()
{
    m_connection->exec(QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT '%1'; END").arg(kEvent));
}

void TestKeepAlive::silentLinkIsNoticedWithoutAStatement()
{
    m_connection = std::make_unique<TUniConnection>(m_settings);
    m_connection->Connect();
    m_connection->setCheckIntervals(60000, 500); // the idle check stays out of this
    m_connection->subscribe(kEvent);
    QSignalSpy events(m_connection.get(), &TUniConnection::eventReceived);
    QSignalSpy lost(m_connection.get(), &TUniConnection::connectionLost);
    QSignalSpy back(m_connection.get(), &TUniConnection::reconnected);
    QTRY_VERIFY(m_connection->Hearing());
    postEvent();
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 5000);
    QTRY_VERIFY(m_connection->Hearing()); // asked again, from the database thread

    const qint64 roundTrips = m_connection->roundTrips();
    PrivateNetwork::DropAll(true);
    QElapsedTimer silent;
    silent.start();
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, kNoticeWithinMs + 5000);
    const qint64 noticed = silent.elapsed();
    qInfo("silent link noticed after %lld ms", noticed);
    QVERIFY2(noticed < kNoticeWithinMs, qPrintable(QString::number(noticed)));
    QCOMPARE(m_connection->roundTrips(), roundTrips); // nothing was asked of the server
    QVERIFY(!m_connection->Connected());

    PrivateNetwork::DropAll(false);
    QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 30000);
    QTRY_VERIFY(m_connection->Hearing()); // subscribed again
    postEvent();
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, 5000);
}

QTEST_GUILESS_MAIN(TestKeepAlive)
#include "tst_keepalive.moc"
