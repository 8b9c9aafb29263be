// Two figures of the TV display's content loop, with the real window, server and libVLC:
//   gap [N]        - from the end of one item to the first frame of the next, over N
//                    transitions of short items (first frame: libVLC's video-output event
//                    of the next item);
//   soak [MINUTES] - resident memory and CPU of the display looping short items, sampled
//                    every 10 s, with the growth per hour fitted over the run.
// The clinic, its items and adverts are the benchmark's own and are removed afterwards.
#include "BenchLink.h"
#include "BenchProcess.h"
#include "BenchStats.h"
#include "TestClinic.h"
#include "TestDatabase.h"
#include "TestMedia.h"
#include "client/display/UOrvixPlayer.h"
#include "core/GlobalVars.h"
#include "core/UDataModule.h"
#include "media/ErrorDisplay.h"
#include "media/TSpeechVoice.h"
#include "media/TVLCPlugin2.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <mutex>

#include <vlc/vlc.h>

namespace {

const int kClinic = 9403;

void dropClinic()
{
    TestDatabase::exec("DELETE FROM MEMBER WHERE ID = ?", {kClinic});
    TestDatabase::exec("DELETE FROM CONTENTS WHERE ID BETWEEN ? AND ?",
                       {kClinic * 100, kClinic * 100 + 99});
}

// The clinic with its desk PC, two short items assigned and two adverts of 5 s.
void createClinic(const QString &configDir, const QString &mediaDir)
{
    dropClinic();
    TestClinic::Add(kClinic, QStringLiteral("벤치 의원"));
    for (int n = 1; n <= 2; ++n) {
        const QString clip =
            TestMedia::MakeClip(mediaDir, QStringLiteral("clip%1").arg(n), 0.5, {320, 240});
        if (clip.isEmpty())
            qFatal("ffmpeg could not make clip %d", n);
        TestDatabase::exec("INSERT INTO CONTENTS (ID, C_NAME, IS_GROUP, C_URL) VALUES (?, ?, 0, ?)",
                           {kClinic * 100 + n, QStringLiteral("clip %1").arg(n), clip});
        TestDatabase::exec("INSERT INTO CONTENTS_ASSIGN (MEMBER_ID, CONTENT_ID, PLAY_IDX) "
                           "VALUES (?, ?, ?)",
                           {kClinic, kClinic * 100 + n, n});
        const int advert =
            TestDatabase::scalar("INSERT INTO ADVERTIZE_DATA (MEMBER_ID, "
                                 "A_DURATION, IMAGE_DATA) VALUES (?, 5, ?) "
                                 "RETURNING ID",
                                 {kClinic, TestMedia::Png(n == 1 ? Qt::red : Qt::blue, {800, 143})})
                .toInt();
        TestDatabase::exec("INSERT INTO ADVERTIZE_ASSIGN (MEMBER_ID, ADVER_ID, IDX) "
                           "VALUES (?, ?, ?)",
                           {kClinic, advert, n});
    }
    TestClinic::StoreIdentity(configDir, kClinic);
}

// The same transitions seen where libVLC reports them, on its own threads: the end of an
// item and the first picture of the next as they happen, whatever the main thread is doing.
class SourceWatch
{
public:
    explicit SourceWatch(libvlc_media_player_t *player)
        : m_events(libvlc_media_player_event_manager(player))
    {
        m_clock.start();
        for (libvlc_event_type_t type : {libvlc_MediaPlayerEndReached, libvlc_MediaPlayerVout})
            libvlc_event_attach(m_events, type, &SourceWatch::onEvent, this);
    }
    ~SourceWatch()
    {
        for (libvlc_event_type_t type : {libvlc_MediaPlayerEndReached, libvlc_MediaPlayerVout})
            libvlc_event_detach(m_events, type, &SourceWatch::onEvent, this);
    }
    std::vector<double> gaps()
    {
        std::lock_guard lock(m_mutex);
        return m_gaps;
    }

private:
    static void onEvent(const libvlc_event_t *event, void *self)
    {
        auto *w = static_cast<SourceWatch *>(self);
        std::lock_guard lock(w->m_mutex);
        const qint64 now = w->m_clock.nsecsElapsed();
        if (event->type == libvlc_MediaPlayerEndReached) {
            w->m_endNs = now;
        } else if (event->u.media_player_vout.new_count > 0 && w->m_endNs >= 0) {
            w->m_gaps.push_back(double(now - w->m_endNs) / 1e6);
            w->m_endNs = -1;
        }
    }

    libvlc_event_manager_t *m_events;
    QElapsedTimer m_clock;
    std::mutex m_mutex;
    qint64 m_endNs = -1;
    std::vector<double> m_gaps;
};

// Notes when the player's last notification began to be delivered on the main thread.
class DeliveryWatch : public QObject
{
public:
    QElapsedTimer clock;
    qint64 lastDeliveryNs = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            lastDeliveryNs = clock.nsecsElapsed();
        return false;
    }
};

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

int gap(client::TfmOrvixPlayer &display, int transitions)
{
    SourceWatch source(display.VLCPlugin21->NativePlayer());
    DeliveryWatch watch;
    watch.clock.start();
    display.VLCPlugin21->installEventFilter(&watch);
    std::vector<double> gaps, handled;
    qint64 endNs = -1;
    QEventLoop loop;
    // Connected after the window's own handlers, so these run once the display has acted.
    QObject::connect(display.VLCPlugin21, &TVLCPlugin2::MediaPlayerEndReached, &loop, [&] {
        endNs = watch.lastDeliveryNs;
        handled.push_back(ms(watch.clock.nsecsElapsed() - endNs));
    });
    QObject::connect(display.VLCPlugin21, &TVLCPlugin2::MediaPlayerVout, &loop, [&](int count) {
        if (count <= 0 || endNs < 0)
            return;
        gaps.push_back(ms(watch.lastDeliveryNs - endNs));
        endNs = -1;
        if (int(gaps.size()) >= transitions)
            loop.quit();
    });
    QTimer::singleShot(transitions * 5000, &loop, &QEventLoop::quit);
    display.show();
    loop.exec();
    display.VLCPlugin21->PlaylistStop();
    if (gaps.empty())
        qFatal("no transition was seen");
    const BenchStats g = BenchStats::of(gaps);
    const BenchStats h = BenchStats::of(handled);
    const std::vector<double> atSource = source.gaps();
    const BenchStats s = BenchStats::of(atSource.empty() ? std::vector<double>{0} : atSource);
    std::printf("display content gap: %zu transitions; end of item to first frame of the next: "
                "median %.1f ms, p99 %.1f ms (as libVLC reports them: median %.1f ms, p99 %.1f "
                "ms); the display's own part (advance, play history, stop, start): median %.1f "
                "ms, p99 %.1f ms\n",
                gaps.size(), g.median, g.p99, s.median, s.p99, h.median, h.p99);
    return 0;
}

int soak(client::TfmOrvixPlayer &display, int minutes)
{
    int ends = 0;
    QObject::connect(display.VLCPlugin21, &TVLCPlugin2::MediaPlayerEndReached, &display,
                     [&ends] { ++ends; });
    display.show();
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = cpuSeconds();
    std::vector<std::pair<double, double>> samples; // seconds, MB
    QEventLoop loop;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &loop, [&] {
        const double t = clock.elapsed() / 1000.0;
        samples.emplace_back(t, residentMb());
        std::fprintf(stderr, "%6.0f s  %7.1f MB  %d items\n", t, samples.back().second, ends);
        if (t >= minutes * 60.0)
            loop.quit();
    });
    sampler.start(10000);
    loop.exec();
    const double wall = clock.elapsed() / 1000.0;
    const double cpu = cpuSeconds() - cpuStart;
    display.VLCPlugin21->PlaylistStop();

    // Least-squares slope of memory over time, after the first minute of warming up.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto &[t, mb] : samples) {
        if (t < 60)
            continue;
        n += 1;
        sx += t;
        sy += mb;
        sxx += t * t;
        sxy += t * mb;
    }
    const double slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0;
    std::printf("display content soak: %.0f s, %d items played; resident %.1f MB after 10 s, "
                "%.1f MB at the end, growth %.1f MB per hour (fitted after the first minute); "
                "CPU %.1f %% of one core\n",
                wall, ends, samples.front().second, samples.back().second, slope * 3600,
                100.0 * cpu / wall);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("ORVIX_VLC_ARGS"))
        qputenv("ORVIX_VLC_ARGS", "--vout=dummy --aout=dummy");
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString(argv[1]) : QStringLiteral("gap");
    const auto toStderr = [](const QString &m) { std::fprintf(stderr, "%s\n", qPrintable(m)); };
    ErrorDisplay::SetSink(toStderr);
    ErrorDisplay::SetLogSink(toStderr);

    QTemporaryDir config, media;
    createClinic(config.path(), media.path());
    int rc = 0;
    {
        const BenchLink link;
        TDataModule1 module(ProgramKind::DeskClient, link.route(ConnectionSettings::load()));
        client::TfmOrvixPlayer display;
        display.SpVoice1->SetVolume(0);
        if (mode == "soak")
            rc = soak(display, argc > 2 ? atoi(argv[2]) : 10);
        else
            rc = gap(display, argc > 2 ? atoi(argv[2]) : 60);
        display.hide();
    }
    dropClinic();
    return rc;
}
