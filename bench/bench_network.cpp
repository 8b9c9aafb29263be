// The connection over a clinic's link, through the tests' loopback relay.
//   idle SECONDS   statements an idle connection sends, per hour
//   stall SECONDS  the link silent for SECONDS while a list read is tried every second as a
//                  desk would and a name is entered a second in: the longest stall of the
//                  event loop, and the time from the link's return to a list read afresh.
//                  Twice in one run: with the waiting calls on the event loop's thread (how
//                  the desk asked before its connection had a database thread), then as the
//                  desk asks now (without waiting; the name kept and sent after the return)
#include "TestRelay.h"
#include "core/OrvixError.h"
#include "core/db/ConnectionSettings.h"
#include "core/db/TUniConnection.h"
#include "core/db/TWaitingListQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

struct Link
{
    TestRelay relay{TestRelay::HostForInstance(), {3050, 3051}};
    std::unique_ptr<TUniConnection> connection;

    Link()
    {
        if (!relay.start())
            qFatal("relay: %s", qPrintable(relay.errorString()));
        ConnectionSettings settings = ConnectionSettings::load();
        settings.host = relay.host();
        settings.port = 3050;
        connection = std::make_unique<TUniConnection>(settings);
        connection->Connect();
        connection->subscribe(QStringLiteral("RESERVE1_AIUD0"));
    }
};

void spin(qint64 ms, const std::function<void()> &each = {})
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (each)
            each();
    }
}

int idle(int seconds)
{
    Link link;
    const qint64 before = link.connection->roundTrips();
    spin(seconds * 1000LL);
    const qint64 trips = link.connection->roundTrips() - before;
    std::printf("idle %d s: %lld statements, %.0f per hour\n", seconds, (long long)trips,
                trips * 3600.0 / seconds);
    return 0;
}

const QString kBenchName = QStringLiteral("벤치 대기 이름");

int storedNames(TUniConnection *c)
{
    return c->select(QStringLiteral("SELECT COUNT(*) FROM RESERVE1 WHERE P_NAME = ?"), {kBenchName})
        .rows()
        .value(0)
        .value(0)
        .toInt();
}

int stallOnce(int seconds, bool waiting)
{
    Link link;
    TUniConnection *c = link.connection.get();
    c->exec(QStringLiteral("DELETE FROM RESERVE1 WHERE P_NAME = ?"), {kBenchName});
    TWaitingListQuery list(c, QStringLiteral("RESERVE1"));
    list.setMemberIdParam(1); // the demo clinic, this run's login
    list.Open();
    c->waitForQueued();
    QCoreApplication::processEvents();
    const int deadline = c->settings().timeoutSec;
    qint64 longest = 0;
    QElapsedTimer gap;
    gap.start();
    QTimer beat; // measures how long the event loop was away
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.elapsed());
        gap.restart();
    });
    int failed = 0;
    const QString read = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS");
    QTimer desk; // a list read once a second, as a desk at work
    desk.setInterval(1000);
    QObject::connect(&desk, &QTimer::timeout, [&] {
        if (!waiting) {
            c->selectAsync(read, QVariantList(), nullptr, {}, [&](const DbFault &) { ++failed; });
            return;
        }
        try {
            c->select(read);
        } catch (const OrvixError &) {
            ++failed;
        }
    });
    const auto enterName = [&] { // a second into the silence, as the operator presses Enter
        if (!waiting) {
            list.Append();
            list.SetFieldValue(QStringLiteral("P_NAME"), kBenchName);
            list.SetFieldValue(QStringLiteral("MEMBER_ID"), 1);
            list.SetFieldValue(QStringLiteral("CALL_BTN"), 1);
            list.SetFieldValue(QStringLiteral("DEL_BTN"), 1);
            list.Post();
            return;
        }
        try {
            c->exec(list.InsertSQL(), QVariantMap{{QStringLiteral("ID"), QVariant()},
                                                  {QStringLiteral("P_NAME"), kBenchName},
                                                  {QStringLiteral("CALL_BTN"), 1},
                                                  {QStringLiteral("MEMBER_ID"), 1},
                                                  {QStringLiteral("DEL_BTN"), 1}});
        } catch (const OrvixError &) {
            ++failed; // the desk dropped it with a message
        }
    };
    beat.start();
    desk.start();
    spin(3000);
    longest = 0;
    gap.restart();
    link.relay.stall();
    QTimer::singleShot(1000, enterName);
    spin(seconds * 1000LL);
    const qint64 stalled = longest;
    desk.stop();
    QElapsedTimer back;
    back.start();
    link.relay.pass();
    while (!c->Connected())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const qint64 reconnected = back.elapsed();
    c->select(read); // the list read afresh
    const qint64 current = back.elapsed();
    if (!waiting)
        while (list.WaitingCount() > 0 && back.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const int names = storedNames(c);
    std::printf("stall %d s (deadline %d s), %s: longest event-loop stall %lld ms, %d statements "
                "refused; link back to reconnected %lld ms, to a list read afresh %lld ms; the "
                "name entered meanwhile stored %d times\n",
                seconds, deadline, waiting ? "waiting calls (before)" : "without waiting (now)",
                (long long)stalled, failed, (long long)reconnected, (long long)current, names);
    c->exec(QStringLiteral("DELETE FROM RESERVE1 WHERE P_NAME = ?"), {kBenchName});
    return 0;
}

int stall(int seconds)
{
    stallOnce(seconds, true);
    return stallOnce(seconds, false);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    const int seconds = args.value(2).toInt();
    if (mode == QLatin1String("idle"))
        return idle(seconds > 0 ? seconds : 600);
    if (mode == QLatin1String("stall"))
        return stall(seconds > 0 ? seconds : 60);
    std::fprintf(stderr, "usage: bench_network idle|stall [SECONDS]\n");
    return 2;
}
