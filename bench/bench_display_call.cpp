// Two figures of the TV display against the local server:
//   call [N] [LISTENERS] [PAUSE_MS] - from the commit of RESERVE_CALL_INS to the call
//                          banner painted on the display, with LISTENERS other connections
//                          (in another process) listening to the same event, calls
//                          PAUSE_MS apart;
//   clinics [N] [clinic|global] [CALLS] [PAUSE_MS]
//                        - the same while N simulated clinics (other processes) edit their
//                          lists and call, each with a desk and a display connection that
//                          listen to their clinic's event names (clinic) or to the
//                          server-wide ones (global, as before); also the server's CPU
//                          time per clinic and the connections it holds. With
//                          ORVIX_BENCH_ONE_CONNECTION=1 each clinic's desk and display share
//                          one connection, as in OrvixClient;
//   memory               - the desk client's resident memory with the display shown.
#include "BenchLink.h"
#include "BenchStats.h"
#include "SimulatedClinic.h"
#include "TestDatabase.h"
#include "client/UfmClientMain.h"
#include "client/display/UOrvixPlayer.h"
#include "core/GlobalVars.h"
#include "core/UDataModule.h"
#include "core/content/TPatientCall.h"
#include "core/db/ConnectionSettings.h"
#include "core/db/TUniAlerter.h"
#include "core/enrol/ClinicLoginSeal.h"
#include "media/ErrorDisplay.h"
#include "media/TSpeechVoice.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void quietErrors()
{
    const auto toStderr = [](const QString &m) { std::fprintf(stderr, "%s\n", qPrintable(m)); };
    ErrorDisplay::SetSink(toStderr);
    ErrorDisplay::SetLogSink(toStderr);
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
        QSqlDatabase db = TestDatabase::connectAs(QStringLiteral("listener-%1").arg(i),
                                                  qEnvironmentVariable("ORVIX_DB_USER"),
                                                  qEnvironmentVariable("ORVIX_DB_PASSWORD"));
        if (!db.driver()->subscribeToNotification("RESERVE_CALL_AI0"))
            qFatal("listener %d could not subscribe", i);
        connections << db;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec(); // ended by the parent
}

// Starts another process of this benchmark.
void startOther(QProcess &process, const QStringList &arguments)
{
    process.start(QCoreApplication::applicationFilePath(), arguments);
}

// Every thread's: a priority belongs to a thread, and the client library has its own.
void setNice(QProcess &process, int nice)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(process.processId());
    for (const QString &thread : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        setpriority(PRIO_PROCESS, id_t(thread.toInt()), nice);
}

// Waits for its first line, "ready" once it listens, then puts it at the lowest CPU
// priority: in a clinic the other listeners are other machines, so their own work on
// these shared cores stays out of the figure, the server's work for them stays in. (They
// connect at the normal priority, or a loaded machine starves them for minutes.)
void waitReady(QProcess &process)
{
    while (!process.canReadLine() && process.state() != QProcess::NotRunning)
        process.waitForReadyRead(1000);
    if (!process.readLine().startsWith("ready"))
        qFatal("another process did not start: %s", process.readAllStandardError().constData());
    setNice(process, 19);
}

// The display's listeners on the server-wide names again, as before the clinic's own.
void listenServerWide(client::TfmOrvixPlayer &display)
{
    for (TUniAlerter *alerter : display.Alerters()) {
        if (alerter == display.UniAlerterContents)
            continue;
        alerter->Stop();
        const QString name = alerter->Events().first();
        auto *wide = new TUniAlerter(DataModule1->UniConnection1,
                                     {name.left(name.lastIndexOf('_'))}, &display);
        QObject::connect(wide, &TUniAlerter::Event, alerter, &TUniAlerter::Event);
        wide->Start();
    }
}

// One call's steps, in ms from the commit's start.
struct CallSteps
{
    double committed; // the commit's own round trip
    double event;     // the call's event handed to the display's window thread
    double readBack;  // the pending call read back
    double painted;   // the banner painted
};

struct CallFigures
{
    BenchStats banner;
    BenchStats readBack;
    BenchStats committed;
    BenchStats event;

    static CallFigures of(const std::vector<CallSteps> &calls)
    {
        auto column = [&](double CallSteps::*step) {
            std::vector<double> values;
            for (const CallSteps &call : calls)
                values.push_back(call.*step);
            return BenchStats::of(values);
        };
        return {column(&CallSteps::painted), column(&CallSteps::readBack),
                column(&CallSteps::committed), column(&CallSteps::event)};
    }
};

// The slowest calls' steps, so that a p99 can be traced to its part.
void printSlowest(std::vector<CallSteps> calls, int count)
{
    std::sort(calls.begin(), calls.end(),
              [](const CallSteps &a, const CallSteps &b) { return a.painted > b.painted; });
    for (int i = 0; i < count && i < int(calls.size()); ++i)
        std::printf("  slow call: committed %.2f, event %.2f, read back %.2f, painted %.2f ms\n",
                    calls[i].committed, calls[i].event, calls[i].readBack, calls[i].painted);
}

CallFigures measureCalls(int rounds, int pauseMs, bool serverWide)
{
    const BenchLink link;
    TDataModule1 module(ProgramKind::DeskClient, link.route(ConnectionSettings::load()));
    if (gMemberId == 0)
        qFatal("this PC's identity is not stored");
    QElapsedTimer clock;
    clock.start();
    qint64 eventAt = 0;
    // Made before the display's own listeners, so that it runs before their handlers.
    QObject::connect(DataModule1->UniConnection1, &TUniConnection::eventReceived,
                     [&](const QString &name) {
                         if (name.startsWith(QLatin1String("RESERVE_CALL_AI0")))
                             eventAt = clock.nsecsElapsed();
                     });
    uint32_t tick = 0;
    client::TfmOrvixPlayer display;
    display.SetTickSource([&tick] { return tick; });
    display.show();
    QCoreApplication::processEvents();
    if (serverWide) {
        listenServerWide(display);
        // The server's first answer to a subscription carries no event: let it come.
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
    }

    QEventLoop loop;
    BannerWatch watch;
    watch.clock = &clock;
    watch.loop = &loop;
    display.PanelCall->installEventFilter(&watch);

    QSqlDatabase desk = TestDatabase::connectAs("bench-desk", qEnvironmentVariable("ORVIX_DB_USER"),
                                                qEnvironmentVariable("ORVIX_DB_PASSWORD"));
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    std::vector<CallSteps> calls;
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
        const qint64 commitReturnedAt = clock.nsecsElapsed();
        timeout.start(30000);
        if (watch.paintedAt < 0 && loop.exec() != 0)
            qFatal("no banner within 30 s");
        timeout.stop();
        if (i >= 0) {
            const auto since = [&](qint64 at) { return (at - committedAt) / 1e6; };
            calls.push_back({since(commitReturnedAt), since(eventAt), since(fetchedAt),
                             since(watch.paintedAt)});
        }
        tick += 7000; // the banner's time is up: hide it for the next round
        display.PatientCall->TimerCallerTimer();
        // Calls come seconds apart: let the speech of this one be made first.
        QTimer::singleShot(pauseMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    printSlowest(calls, 3);
    return CallFigures::of(calls);
}

void printSteps(const CallFigures &f)
{
    std::printf("  of which: commit returned median %.2f ms, p99 %.2f ms; event on the window "
                "thread median %.2f ms, p99 %.2f ms\n",
                f.committed.median, f.committed.p99, f.event.median, f.event.p99);
}

int benchCall(int rounds, int listeners, int pauseMs)
{
    quietErrors();
    QProcess others;
    if (listeners > 0) {
        startOther(others, {"listeners-child", QString::number(listeners)});
        waitReady(others);
    }
    const CallFigures f = measureCalls(rounds, pauseMs, false);
    others.kill();
    others.waitForFinished();
    std::printf("commit of RESERVE_CALL_INS -> banner painted, %d other listeners: %d calls, "
                "median %.2f ms, p99 %.2f ms (call read back: median %.2f ms, p99 %.2f ms)\n",
                listeners, rounds, f.banner.median, f.banner.p99, f.readBack.median,
                f.readBack.p99);
    printSteps(f);
    return 0;
}

// Simulated clinics have member IDs from here on.
constexpr int kFirstSimulated = 700001;
constexpr int kClinicsPerProcess = 50; // the client library stops near 1,000 sockets a process

// Each simulated clinic connects with a login of its own, as a clinic's PCs do: named
// after its member ID, with one password of the run's for all of them, which the
// processes of simulated clinics find in their environment.
const char *const kLoginPasswordVariable = "ORVIX_BENCH_CLINIC_PASSWORD";

QString simulatedLogin(int memberId)
{
    return QStringLiteral("ORVIX_BENCH_C%1").arg(memberId);
}

ConnectionSettings simulatedSettings(int memberId)
{
    ConnectionSettings settings = ConnectionSettings::load();
    settings.user = simulatedLogin(memberId);
    settings.password = qEnvironmentVariable(kLoginPasswordVariable);
    settings.role.clear();
    return settings;
}

void removeSimulatedClinics()
{
    const QList<QVariantList> logins = TestDatabase::rows(
        "SELECT TRIM(SEC$USER_NAME) FROM SEC$USERS WHERE SEC$USER_NAME STARTING WITH "
        "'ORVIX_BENCH_C'");
    for (const QVariantList &login : logins)
        TestDatabase::exec(QStringLiteral("DROP USER \"%1\"").arg(login[0].toString()));
    TestDatabase::exec("DELETE FROM MEMBER WHERE ID BETWEEN ? AND ?",
                       {kFirstSimulated, kFirstSimulated + 99999});
}

void addSimulatedClinics(int count)
{
    removeSimulatedClinics();
    TestDatabase::exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                                      "WHILE (I < %1) DO BEGIN "
                                      "INSERT INTO MEMBER (ID, MEMBER_UID, COMP_NAME, APPROVED) "
                                      "VALUES (%2 + :I, (%2 + :I) * 10000 + 1, '부하 치과', 1); "
                                      "I = I + 1; END END")
                           .arg(count)
                           .arg(kFirstSimulated));
    const QString password = ClinicLoginSeal::NewPassword();
    qputenv(kLoginPasswordVariable, password.toUtf8());
    for (int id = kFirstSimulated; id < kFirstSimulated + count; ++id) {
        const QString login = simulatedLogin(id);
        TestDatabase::exec(
            QStringLiteral("CREATE OR ALTER USER \"%1\" PASSWORD '%2'").arg(login, password));
        TestDatabase::exec("EXECUTE PROCEDURE ORVIX_GRANT_CLINIC(?)", {login});
        TestDatabase::exec(
            "INSERT INTO CLINIC_LOGIN (MEMBER_ID, LOGIN_NAME, LOGIN_SEAL) VALUES (?, ?, ?)",
            {id, login, ClinicLoginSeal::Seal(password, qint64(id) * 10000 + 1)});
    }
}

// The server process's CPU time (user and system), from /proc.
double serverCpuSeconds()
{
    const QDir proc("/proc");
    for (const QString &pid : proc.entryList(QDir::Dirs)) {
        QFile comm("/proc/" + pid + "/comm");
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "firebird")
            continue;
        QFile stat("/proc/" + pid + "/stat");
        stat.open(QIODevice::ReadOnly);
        const QList<QByteArray> f = stat.readAll().split(')').value(1).split(' ');
        // after the name: state is field 3, utime 14 and stime 15
        return (f.value(12).toDouble() + f.value(13).toDouble()) / sysconf(_SC_CLK_TCK);
    }
    qFatal("no firebird process");
}

int serverAttachments()
{
    return TestDatabase::scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE "
                                "MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
        .toInt();
}

// Each clinic's desk and display on one connection, as in OrvixClient.
bool oneConnectionPerClinic()
{
    return qEnvironmentVariableIntValue("ORVIX_BENCH_ONE_CONNECTION") != 0;
}

int benchClinics(int clinics, bool clinicNames, int rounds, int pauseMs)
{
    quietErrors();
    addSimulatedClinics(clinics);
    std::vector<std::unique_ptr<QProcess>> children;
    QElapsedTimer setUp;
    setUp.start();
    for (int first = 0; first < clinics; first += kClinicsPerProcess) {
        children.push_back(std::make_unique<QProcess>());
        startOther(*children.back(),
                   {"clinics-child", QString::number(kFirstSimulated + first),
                    QString::number(std::min(kClinicsPerProcess, clinics - first)),
                    clinicNames ? "clinic" : "global"});
    }
    for (auto &child : children)
        waitReady(*child);
    const double setUpSeconds = setUp.elapsed() / 1000.0;
    const int attachments = serverAttachments();

    const double cpuBefore = serverCpuSeconds();
    QElapsedTimer window;
    window.start();
    const CallFigures f = measureCalls(rounds, pauseMs, !clinicNames);
    const double seconds = window.elapsed() / 1000.0;
    const double cpu = serverCpuSeconds() - cpuBefore;

    SimulatedClinic::Counts total;
    double childSeconds = 0;
    for (auto &child : children) {
        setNice(*child, 0); // to work off what it still has and report
        child->write("stop\n");
        child->waitForFinished(180000);
        long c[5] = {};
        double s = 0;
        std::sscanf(child->readAll().constData(), "counts %ld %ld %ld %ld %ld %lf", &c[0], &c[1],
                    &c[2], &c[3], &c[4], &s);
        total.changes += c[0];
        total.calls += c[1];
        total.events += c[2];
        total.reads += c[3];
        total.errors += c[4];
        childSeconds = std::max(childSeconds, s);
    }
    removeSimulatedClinics();
    std::printf(
        "%d simulated clinics listening to %s names (%s), %d calls on the measured display:\n"
        "  commit of RESERVE_CALL_INS -> banner painted: median %.2f ms, p99 %.2f ms (call read "
        "back: median %.2f ms, p99 %.2f ms)\n"
        "  server CPU %.1f s in %.1f s: %.2f s per clinic per hour; attachments held %d; set-up "
        "%.0f s\n"
        "  load over %.0f s: %.2f changes/s, %.2f calls/s, %.1f display events/s, %.1f "
        "display reads/s, %ld errors\n",
        clinics, clinicNames ? "their clinic's" : "server-wide",
        oneConnectionPerClinic() ? "one connection each" : "desk and display apart", rounds,
        f.banner.median, f.banner.p99, f.readBack.median, f.readBack.p99, cpu, seconds,
        cpu / clinics / (seconds / 3600.0), attachments, setUpSeconds, childSeconds,
        total.changes / childSeconds, total.calls / childSeconds, total.events / childSeconds,
        total.reads / childSeconds, total.errors);
    printSteps(f);
    return 0;
}

// A process of simulated clinics: connects them all, says "ready", works until "stop"
// arrives on its input, then prints what it did.
int clinicsChild(int first, int count, bool clinicNames)
{
    std::vector<std::unique_ptr<SimulatedClinic>> clinics;
    std::mt19937 random(first);
    try {
        for (int i = 0; i < count; ++i) {
            clinics.push_back(std::make_unique<SimulatedClinic>(
                first + i, simulatedSettings(first + i), clinicNames, oneConnectionPerClinic()));
            clinics.back()->Connect();
        }
    } catch (const std::exception &e) {
        qFatal("simulated clinic: %s", e.what());
    }
    // One change per clinic every 20 s, one call per clinic every minute.
    for (auto &clinic : clinics)
        clinic->Start(random, 20000, 60000);
    QElapsedTimer running;
    running.start();
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    SimulatedClinic::Counts total;
    for (auto &clinic : clinics) {
        total.changes += clinic->counts().changes;
        total.calls += clinic->counts().calls;
        total.events += clinic->counts().events;
        total.reads += clinic->counts().reads;
        total.errors += clinic->counts().errors;
    }
    std::printf("counts %ld %ld %ld %ld %ld %.1f\n", total.changes, total.calls, total.events,
                total.reads, total.errors, running.elapsed() / 1000.0);
    std::fflush(stdout);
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
    client::TfmClientMain fmClientMain;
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
    if (mode == "clinics-child") {
        QCoreApplication app(argc, argv);
        return clinicsChild(app.arguments().value(2).toInt(), app.arguments().value(3).toInt(),
                            app.arguments().value(4) == "clinic");
    }
    QApplication app(argc, argv);
    if (mode == "call")
        return benchCall(app.arguments().value(2, "200").toInt(),
                         app.arguments().value(3, "0").toInt(),
                         app.arguments().value(4, "300").toInt());
    if (mode == "clinics")
        return benchClinics(
            app.arguments().value(2, "100").toInt(), app.arguments().value(3, "clinic") == "clinic",
            app.arguments().value(4, "100").toInt(), app.arguments().value(5, "300").toInt());
    if (mode == "memory")
        return benchMemory();
    std::fprintf(stderr, "usage: bench_display_call call [N] [LISTENERS] [PAUSE_MS] | clinics [N] "
                         "[clinic|global] [CALLS] [PAUSE_MS] | memory\n");
    return 2;
}
