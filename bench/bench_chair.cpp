// The chair program with its real windows, server and libVLC under X, driven by real input
// (xdotool moves the mouse; the idle time is the X server's):
//   latency [N]        - last input to the player's first frame (libVLC's video-output
//                        notification of the first entry) with the threshold at 1 s, and
//                        first input to the player hidden; median and p99 over N cycles;
//   memory [MINUTES] [pools]
//                      - resident memory over idle/active cycles (threshold 2 s, about 15 s
//                        of playback, then 5 s of use), sampled every 10 s; with the
//                        allocator kept to few pools as the programs do, or with "pools"
//                        the C library's default of a pool per thread (the figure before).
// The clinic and its items are the benchmark's own and are removed afterwards.
#include "BenchProcess.h"
#include "BenchStats.h"
#include "TestClinic.h"
#include "TestDatabase.h"
#include "TestMedia.h"
#include "chair/UOrvixPlayer.h"
#include "chair/UfmClientMain.h"
#include "core/GlobalVars.h"
#include "core/UDataModule.h"
#include "core/platform/Platform.h"
#include "media/ErrorDisplay.h"
#include "media/TVLCPlugin2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

const int kClinic = 9602;

// The clinic with its chair PC and two items of 2 s assigned to its chairs.
void createClinic(const QString &configDir, const QString &mediaDir)
{
    TestClinic::Remove(kClinic);
    TestClinic::Add(kClinic, QStringLiteral("체어 벤치 의원"));
    for (int n = 1; n <= 2; ++n) {
        const QString clip =
            TestMedia::MakeClip(mediaDir, QStringLiteral("chair%1").arg(n), 2.0, {320, 240});
        if (clip.isEmpty())
            qFatal("ffmpeg could not make clip %d", n);
        TestDatabase::exec("INSERT INTO CONTENTS (ID, C_NAME, IS_GROUP, C_URL) VALUES (?, ?, 0, ?)",
                           {kClinic * 100 + n, QStringLiteral("chair %1").arg(n), clip});
        TestDatabase::exec("INSERT INTO BENCH_CONTENTS_ASSIGN (MEMBER_ID, CONTENT_ID, PLAY_IDX) "
                           "VALUES (?, ?, ?)",
                           {kClinic, kClinic * 100 + n, n});
    }
    TestClinic::StoreIdentity(configDir, kClinic);
}

int g_x = 100;

bool waitUntil(const std::function<bool()> &done, int timeoutMs);

// One real input, at a random moment of the idle rule's second; returns once the X server
// has it.
void input()
{
    waitUntil([] { return false; }, QRandomGenerator::global()->bounded(1000));
    g_x = g_x == 100 ? 700 : 100;
    QProcess::execute("xdotool", {"mousemove", QString::number(g_x), "400"});
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

int latency(chair::TfmClientMain &main, int cycles)
{
    main.edtTime->setText("1");
    std::vector<double> shown, hidden;
    QElapsedTimer clock;
    clock.start();
    qint64 frameNs = -1;
    QMetaObject::Connection frames;
    for (int i = 0; i < cycles; ++i) {
        input();
        const qint64 lastInputNs = clock.nsecsElapsed();
        frameNs = -1;
        // The player window exists from the start-up on; a cycle does not replace it.
        chair::TfmOrvixPlayer *player = main.fmOrvixPlayer;
        QObject::disconnect(frames);
        frames = QObject::connect(player->VLCPlugin21, &TVLCPlugin2::MediaPlayerVout, player,
                                  [&](int count) {
                                      if (count > 0 && frameNs < 0)
                                          frameNs = clock.nsecsElapsed();
                                  });
        if (!waitUntil([&] { return frameNs >= 0; }, 10000))
            qFatal("cycle %d: no first frame", i);
        shown.push_back(ms(frameNs - lastInputNs));
        waitUntil([] { return false; }, 300); // a little playback
        input();
        const qint64 firstInputNs = clock.nsecsElapsed();
        if (!waitUntil([&] { return !player->isVisible(); }, 5000))
            qFatal("cycle %d: the player stayed", i);
        hidden.push_back(ms(clock.nsecsElapsed() - firstInputNs));
        std::fprintf(stderr, "cycle %2d: shown %.0f ms, hidden %.0f ms\n", i + 1, shown.back(),
                     hidden.back());
    }
    const BenchStats s = BenchStats::of(shown);
    const BenchStats h = BenchStats::of(hidden);
    std::printf("chair latency: %d cycles, threshold 1 s; last input to first frame: median "
                "%.0f ms, p99 %.0f ms; first input to player hidden: median %.0f ms, p99 %.0f ms\n",
                cycles, s.median, s.p99, h.median, h.p99);
    std::fflush(stdout);
    return 0;
}

int memory(chair::TfmClientMain &main, double minutes)
{
    main.edtTime->setText("2");
    QElapsedTimer clock;
    clock.start();
    std::vector<double> samples;
    double nextSample = 0;
    int cycles = 0;
    auto sample = [&] {
        const double t = clock.elapsed() / 1000.0;
        if (t < nextSample)
            return;
        nextSample += 10;
        samples.push_back(residentMb());
        std::fprintf(stderr, "%6.0f s  %7.1f MB  %d cycles\n", t, samples.back(), cycles);
    };
    const double cpuStart = cpuSeconds();
    while (clock.elapsed() < minutes * 60000) {
        input();
        // Idle: the player comes up after about 3 s and plays for about 15 s.
        waitUntil(
            [&] {
                sample();
                return false;
            },
            18000);
        // In use: an input every second for 5 s.
        for (int i = 0; i < 5; ++i) {
            input();
            waitUntil(
                [&] {
                    sample();
                    return false;
                },
                1000);
        }
        ++cycles;
    }
    const double wall = clock.elapsed() / 1000.0;
    const double peak = *std::max_element(samples.begin(), samples.end());
    std::printf("chair memory: %.0f s, %d idle/active cycles; resident %.1f MB at the start, "
                "%.1f MB at the end, peak %.1f MB; CPU %.1f %% of one core\n",
                wall, cycles, samples.front(), samples.back(), peak,
                100.0 * (cpuSeconds() - cpuStart) / wall);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    TestClinic::PrepareEnvironment();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qFatal("the chair benchmark needs an X display (real input and idle time)");
    qputenv("QT_QPA_PLATFORM", "xcb");
    const QString mode = argc > 1 ? QString(argv[1]) : QStringLiteral("latency");
    if (!(argc > 3 && QByteArray(argv[3]) == "pools"))
        platform::LimitAllocatorPools();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const auto toStderr = [](const QString &m) { std::fprintf(stderr, "%s\n", qPrintable(m)); };
    ErrorDisplay::SetSink(toStderr);
    ErrorDisplay::SetLogSink(toStderr);

    QTemporaryDir config, media;
    createClinic(config.path(), media.path());
    int rc = 0;
    {
        chair::TfmClientMain main;
        main.Quit = [] {};
        TDataModule1 module(ProgramKind::ChairPlayer, ConnectionSettings::load());
        main.show();
        if (mode == "memory")
            rc = memory(main, argc > 2 ? atof(argv[2]) : 10);
        else
            rc = latency(main, argc > 2 ? atoi(argv[2]) : 20);
        main.N1Click();
    }
    TestClinic::Remove(kClinic);
    return rc;
}
