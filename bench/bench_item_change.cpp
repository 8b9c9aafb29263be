// The TV display's item change as the screen shows it: the player control plays a list of
// one-colour items (clips of several sizes and codecs, a still picture, a broken address
// passed over) one after another, as the playlists do, while a thread reads the colour at
// the middle of its window 30 times a second from the X server. Per change it counts the
// samples of neither colour and the samples of the old colour past the old item's time;
// then the process's CPU and peak resident memory.
//   bench_item_change plain SECONDS: libVLC's own list player on the same files (what cvlc
//                                    does), for the CPU and memory beside it.
//   bench_item_change [CHANGES]   (under X, with ORVIX_VLC_ARGS=--vout=xcb_x11 ...;
//                                  ORVIX_ONE_PLAYER=1: the one-player path)
#include "BenchProcess.h"
#include "BenchStats.h"
#include "TestMedia.h"
#include "media/TVLCPlugin2.h"

#include <vlc/vlc.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const int kSampleMs = 1000 / 30;
const double kItemSeconds = 1.0;

struct Item
{
    QString address;
    QColor colour; // invalid: a broken address
};

QString ffmpegClip(const QString &dir, const QString &name, const QString &colour,
                   const QString &size, const QStringList &codec)
{
    const QString out = QDir(dir).filePath(name);
    QStringList args{"-loglevel",
                     "error",
                     "-y",
                     "-f",
                     "lavfi",
                     "-i",
                     QStringLiteral("color=c=%1:duration=%2:size=%3:rate=25")
                         .arg(colour)
                         .arg(kItemSeconds)
                         .arg(size)};
    args << codec << "-pix_fmt"
         << "yuv420p" << out;
    return QProcess::execute("ffmpeg", args) == 0 ? out : QString();
}

std::vector<Item> makeItems(const QString &dir)
{
    std::vector<Item> items = {
        {ffmpegClip(dir, "red.mp4", "red", "320x240", {"-c:v", "libx264"}), Qt::red},
        {ffmpegClip(dir, "green.webm", "0x00FF00", "640x360", {"-c:v", "libvpx"}), Qt::green},
        {ffmpegClip(dir, "blue.avi", "blue", "160x120", {"-c:v", "mpeg4", "-q:v", "2"}), Qt::blue},
        {QDir(dir).filePath("missing.mp4"), QColor()},
        {ffmpegClip(dir, "yellow.mkv", "yellow", "1280x720", {"-c:v", "libx264"}), Qt::yellow},
    };
    const QString picture = QDir(dir).filePath("white.png");
    QFile png(picture);
    png.open(QIODevice::WriteOnly);
    png.write(TestMedia::Png(Qt::white, {320, 240}));
    png.close();
    items.push_back({picture, Qt::white});
    for (const Item &item : items)
        if (item.address.isEmpty())
            qFatal("ffmpeg could not make the clips");
    return items;
}

// The colour nearest to the sample among the items', or black (neither).
QColor classify(QRgb pixel, const std::vector<Item> &items)
{
    QColor best = Qt::black;
    int bestDistance = 120 * 120;
    for (const Item &item : items) {
        if (!item.colour.isValid())
            continue;
        const int dr = qRed(pixel) - item.colour.red();
        const int dg = qGreen(pixel) - item.colour.green();
        const int db = qBlue(pixel) - item.colour.blue();
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = item.colour;
        }
    }
    return best;
}

// Reads one pixel of the root window at 30 Hz on a connection of its own.
class ScreenSampler
{
public:
    ScreenSampler(int x, int y) : m_x(x), m_y(y) {}
    void start()
    {
        m_thread = std::thread([this] { run(); });
    }
    std::vector<QRgb> stop()
    {
        m_stop = true;
        m_thread.join();
        return m_samples;
    }

private:
    void run()
    {
        Display *display = XOpenDisplay(nullptr);
        const Window root = DefaultRootWindow(display);
        auto next = std::chrono::steady_clock::now();
        while (!m_stop) {
            XImage *image = XGetImage(display, root, m_x, m_y, 1, 1, AllPlanes, ZPixmap);
            const unsigned long p = image ? XGetPixel(image, 0, 0) : 0;
            if (image)
                XDestroyImage(image);
            m_samples.push_back(qRgb(int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)));
            next += std::chrono::milliseconds(kSampleMs);
            std::this_thread::sleep_until(next);
        }
        XCloseDisplay(display);
    }
    int m_x, m_y;
    std::atomic<bool> m_stop{false};
    std::vector<QRgb> m_samples;
    std::thread m_thread;
};

struct ChangeFigures
{
    std::vector<double> neither, held;
    std::vector<double> shown; // frames each clip was on screen, between two changes
};

// Runs of one colour in the samples; per change from one item's colour to the next's.
ChangeFigures analyse(const std::vector<QRgb> &samples, const std::vector<Item> &items)
{
    std::vector<std::pair<QColor, int>> runs;
    for (QRgb s : samples) {
        const QColor c = classify(s, items);
        if (!runs.empty() && runs.back().first == c)
            ++runs.back().second;
        else
            runs.emplace_back(c, 1);
    }
    if (qEnvironmentVariableIsSet("BENCH_RUNS"))
        for (const auto &[c, n] : runs)
            std::fprintf(stderr, "%s x%d\n", qPrintable(c.name()), n);
    ChangeFigures f;
    const int itemSamples = int(kItemSeconds * 1000 / kSampleMs);
    // A change: colour A, then (maybe) a run of black, then colour B; the still picture's
    // time is its own (--image-duration), so only clips are judged for holding.
    for (size_t i = 1; i + 1 < runs.size(); ++i) {
        if (runs[i - 1].first == Qt::black)
            continue;
        size_t j = i;
        int neither = 0;
        if (runs[i].first == Qt::black) {
            neither = runs[i].second;
            j = i + 1;
        }
        if (j >= runs.size() || runs[j].first == Qt::black)
            continue;
        f.neither.push_back(neither);
        const bool clip = runs[i - 1].first != Qt::white;
        f.held.push_back(clip ? std::max(0, runs[i - 1].second - itemSamples) : 0);
        if (clip && i >= 2)
            f.shown.push_back(runs[i - 1].second);
    }
    return f;
}

double peakResidentMb(const QString &statusPath)
{
    QFile status(statusPath);
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// What cvlc does with the same files (cvlc itself refuses to run as root): libVLC's own
// list player looping them in this process, alone; CPU share of one core and peak memory.
int plainVlc(const std::vector<Item> &items, double seconds)
{
    const QByteArrayList args = qgetenv("ORVIX_VLC_ARGS").split(' ');
    std::vector<const char *> argv{"--quiet"};
    for (const QByteArray &arg : args)
        argv.push_back(arg.constData());
    libvlc_instance_t *vlc = libvlc_new(int(argv.size()), argv.data());
    libvlc_media_list_t *list = libvlc_media_list_new(vlc);
    // The broken address is left out: libVLC's list player stops at it, where cvlc goes on.
    for (const Item &item : items) {
        if (!item.colour.isValid())
            continue;
        libvlc_media_t *media = libvlc_media_new_path(vlc, item.address.toUtf8().constData());
        libvlc_media_list_add_media(list, media);
        libvlc_media_release(media);
    }
    libvlc_media_list_player_t *player = libvlc_media_list_player_new(vlc);
    libvlc_media_list_player_set_media_list(player, list);
    libvlc_media_list_player_set_playback_mode(player, libvlc_playback_mode_loop);
    const double cpuStart = cpuSeconds();
    libvlc_media_list_player_play(player);
    std::this_thread::sleep_for(std::chrono::milliseconds(int(seconds * 1000)));
    const double cpu = 100.0 * (cpuSeconds() - cpuStart) / seconds;
    std::printf("plain libVLC: CPU %.1f %% of one core, peak resident %.1f MB\n", cpu,
                peakResidentMb("/proc/self/status"));
    std::fflush(stdout);
    std::_Exit(0); // libVLC's list player is left as it is: its release waits on X
}

double maxOf(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "plain") {
        QTemporaryDir plainDir;
        return plainVlc(makeItems(plainDir.path()), atof(argv[2]));
    }
    const int changes = argc > 1 ? atoi(argv[1]) : 100;
    QTemporaryDir dir;
    const std::vector<Item> items = makeItems(dir.path());

    TVLCPlugin2 player;
    player.setGeometry(0, 0, 320, 240);
    player.show();
    size_t index = 0;
    int started = 0;
    auto startAt = [&](size_t at) {
        index = at % items.size();
        ++started;
        player.PlaylistStop();
        player.PlaylistClear();
        player.PlaylistAdd(items[index].address);
        player.PlaylistPlayItem(0);
        player.PlaylistNext(
            {items[(index + 1) % items.size()].address, items[(index + 2) % items.size()].address});
    };
    QObject::connect(&player, &TVLCPlugin2::MediaPlayerEndReached, &player, [&](quint64 play) {
        if (play == player.PlayNumber())
            startAt(index + 1);
    });
    // A broken address is passed over at once.
    QObject::connect(&player, &TVLCPlugin2::MediaPlayerEncounteredError, &player,
                     [&](quint64 play) {
                         if (play == player.PlayNumber())
                             startAt(index + 1);
                     });

    ScreenSampler sampler(160, 120);
    QElapsedTimer clock;
    const double cpuStart = cpuSeconds();
    QTimer::singleShot(500, &player, [&] {
        clock.start();
        sampler.start();
        startAt(0);
    });
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, &app, [&] {
        if (started > changes + 1)
            app.quit();
    });
    done.start(100);
    app.exec();
    const std::vector<QRgb> samples = sampler.stop();
    const double wall = clock.elapsed() / 1000.0;
    const double cpu = 100.0 * (cpuSeconds() - cpuStart) / wall;
    const double mb = peakResidentMb("/proc/self/status");
    player.PlaylistStop();

    const ChangeFigures f = analyse(samples, items);
    const BenchStats n = BenchStats::of(f.neither);
    const BenchStats h = BenchStats::of(f.held);
    int over = 0;
    for (size_t i = 0; i < f.neither.size(); ++i)
        over += f.neither[i] + f.held[i] > 1 ? 1 : 0;
    const BenchStats shown = BenchStats::of(f.shown);
    std::printf("item change (%s): %zu changes seen on screen over %d starts (%zu samples at "
                "30 Hz); frames of neither item median %.0f, p99 %.0f, max %.0f; old item held "
                "past its end median %.0f, p99 %.0f, max %.0f; changes over one frame: %d; "
                "a clip of %d frames on screen for median %.0f (min %.0f, max %.0f); "
                "CPU %.1f %% of one core, peak resident %.1f MB over %.0f s\n",
                player.Preloads() ? "two players" : "one player", f.neither.size(), started,
                samples.size(), n.median, n.p99, maxOf(f.neither), h.median, h.p99, maxOf(f.held),
                over, int(kItemSeconds * 1000 / kSampleMs), shown.median,
                *std::min_element(f.shown.begin(), f.shown.end()), maxOf(f.shown), cpu, mb, wall);
    return 0;
}
