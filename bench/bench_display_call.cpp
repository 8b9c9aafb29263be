// Two figures of the TV display against the local server:
//   call [N] [LISTENERS] [PAUSE_MS] - from the commit of RESERVE_CALL_INS to the call
//                          banner painted on the display, with LISTENERS other connections
//                          (in another process) listening to the same event, calls
//                          PAUSE_MS apart;
//   memory               - the desk client's resident memory with the display shown.
#include "content/TPatientCall.h"
#include "BenchStats.h"
#include "ErrorDisplay.h"
#include "GlobalVars.h"
#include "media/TSpeechVoice.h"
#include "UDataModule.h"
#include "UfmClientMain.h"
#include "display/UOrvixPlayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <cstdio>

namespace {

QSqlDatabase connectAs(const QString &name, const QString &user, const QString &password)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", name);
    db.setHostName(qEnvironmentVariable("ORVIX_DB_HOST"));
    db.setPort(qEnvironmentVariableIntValue("ORVIX_DB_PORT"));
    db.setDatabaseName(qEnvironmentVariable("ORVIX_DB_PATH"));
    db.setUserName(user);
    db.setPassword(password);
    if (!db.open())
        qFatal("%s: %s", qPrintable(name), qPrintable(db.lastError().text()));
    return db;
}

void quietErrors()
{
    ErrorDisplay::SetSink([](const QString &m) { std::fprintf(stderr, "%s\n", qPrintable(m)); });
}

// Notes the first paint of the banner after it was shown.
class BannerWatch : public QObject
{
public:
    QElapsedTimer *clock = nullptr;
    qint64 paintedAt = -1;
    QEventLoop *loop = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && paintedAt < 0 &&
            static_cast<QWidget *>(watched)->isVisible()) {
            paintedAt = clock->nsecsElapsed();
            loop->quit();
        }
        return false;
    }
};

// Another process holding many connections that listen to the call event, like the
// displays of other clinics.
int listenersChild(int count)
{
    QList<QSqlDatabase> connections;
    for (int i = 0; i < count; ++i) {
        QSqlDatabase db =
            connectAs(QStringLiteral("listener-%1").arg(i), qEnvironmentVariable("ORVIX_DB_USER"),
                      qEnvironmentVariable("ORVIX_DB_PASSWORD"));
        if (!db.driver()->subscribeToNotification("RESERVE_CALL_AI0"))
            qFatal("listener %d could not subscribe", i);
        connections << db;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec(); // ended by the parent
}

int benchCall(int rounds, int listeners, int pauseMs)
{
    quietErrors();
    QProcess others;
    if (listeners > 0) {
        // In a clinic the other listeners are other machines: at the lowest priority
        // their own work on these shared cores stays out of the figure, the server's
        // work for them stays in.
        others.start("nice", {"-n", "19", QCoreApplication::applicationFilePath(),
                              "listeners-child", QString::number(listeners)});
        if (!others.waitForReadyRead(60000) || !others.readAll().startsWith("ready"))
            qFatal("the listening connections did not start");
    }

    TDataModule1 module(ProgramKind::DeskClient, ConnectionSettings::load());
    if (gMemberId == 0)
        qFatal("this PC's identity is not stored");
    uint32_t tick = 0;
    TfmOrvixPlayer display;
    display.SetTickSource([&tick] { return tick; });
    display.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    BannerWatch watch;
    watch.clock = &clock;
    watch.loop = &loop;
    display.PanelCall->installEventFilter(&watch);

    QSqlDatabase desk = connectAs("bench-desk", qEnvironmentVariable("ORVIX_DB_USER"),
                                  qEnvironmentVariable("ORVIX_DB_PASSWORD"));
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    std::vector<double> samples;
    std::vector<double> fetched; // to the pending call read back
    qint64 fetchedAt = 0;
    QObject::connect(DataModule1->RESERVE_CALL_SEL, &TDataSet::refreshed,
                     [&] { fetchedAt = clock.nsecsElapsed(); });
    const int warmUp = 3;
    for (int i = -warmUp; i < rounds; ++i) {
        watch.paintedAt = -1;
        desk.transaction();
        QSqlQuery call(desk);
        call.prepare("EXECUTE PROCEDURE RESERVE_CALL_INS(?, ?)");
        call.addBindValue(gMemberId);
        call.addBindValue(QStringLiteral("벤치%1님, 들어 오세요. ").arg(i));
        if (!call.exec())
            qFatal("RESERVE_CALL_INS: %s", qPrintable(call.lastError().text()));
        call.finish();
        const qint64 committedAt = clock.nsecsElapsed();
        if (!desk.commit())
            qFatal("commit: %s", qPrintable(desk.lastError().text()));
        timeout.start(5000);
        if (watch.paintedAt < 0 && loop.exec() != 0)
            qFatal("no banner within 5 s");
        timeout.stop();
        if (i >= 0) {
            samples.push_back((watch.paintedAt - committedAt) / 1e6);
            fetched.push_back((fetchedAt - committedAt) / 1e6);
        }
        tick += 7000; // the banner's time is up: hide it for the next round
        display.PatientCall->TimerCallerTimer();
        // Calls come seconds apart: let the speech of this one be made first.
        QTimer::singleShot(pauseMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    others.kill();
    others.waitForFinished();
    const BenchStats s = BenchStats::of(samples);
    const BenchStats f = BenchStats::of(fetched);
    std::printf("commit of RESERVE_CALL_INS -> banner painted, %d other listeners: %d calls, "
                "median %.2f ms, p99 %.2f ms (call read back: median %.2f ms, p99 %.2f ms)\n",
                listeners, rounds, s.median, s.p99, f.median, f.p99);
    return 0;
}

long residentKb()
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

void runFor(int ms)
{
    QTimer::singleShot(ms, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// Like OrvixClient: main window and data module, start-up, then "시작" and one call.
int benchMemory()
{
    quietErrors();
    const long start = residentKb();
    TfmClientMain fmClientMain;
    TDataModule1 module(ProgramKind::DeskClient, ConnectionSettings::load());
    fmClientMain.show();
    runFor(1000);
    const long started = residentKb();
    if (!fmClientMain.fmOrvixPlayer)
        qFatal("the start-up made no TV display");
    fmClientMain.btnPlayClick();
    runFor(1000);
    const long shown = residentKb();
    // The first spoken call loads the voice data and the second player.
    fmClientMain.fmOrvixPlayer->BMDThread1Execute(QStringLiteral("메모리님, 들어 오세요. "));
    runFor(2000);
    const long afterCall = residentKb();
    std::printf("desk client resident memory: %.1f MB before the windows, %.1f MB after the "
                "start-up, %.1f MB with the display shown, %.1f MB after one spoken call\n",
                start / 1024.0, started / 1024.0, shown / 1024.0, afterCall / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == "listeners-child") {
        QCoreApplication app(argc, argv);
        return listenersChild(app.arguments().value(2, "100").toInt());
    }
    QApplication app(argc, argv);
    if (mode == "call")
        return benchCall(app.arguments().value(2, "200").toInt(),
                         app.arguments().value(3, "0").toInt(),
                         app.arguments().value(4, "300").toInt());
    if (mode == "memory")
        return benchMemory();
    std::fprintf(stderr, "usage: bench_display_call call [N] [LISTENERS] [PAUSE_MS] | memory\n");
    return 2;
}
