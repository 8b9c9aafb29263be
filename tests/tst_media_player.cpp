// The media player control with real files under X11: it plays into its own window, reports
// length, video outputs, time and end on the main thread, can be loaded again from its
// own end notification, and reports a picture that stops as an error.
#include "HangingCalls.h"
#include "TestMedia.h"
#include "core/OrvixError.h"
#include "media/TVLCPlugin2.h"
#include "media/VlcInstance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vlc/vlc.h>

namespace {

struct Reports
{
    QStringList order;
    qint64 length = -1;
    QList<int> vouts;
    QList<qint64> times;
    bool offMainThread = false;
};

QString demoMedia(const QString &name)
{
    return QStringLiteral(ORVIX_SOURCE_DIR "/server/demo/media/") + name;
}

} // namespace

class TestMediaPlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_media;
    std::unique_ptr<QWidget> m_window;
    TVLCPlugin2 *m_player = nullptr;
    Reports m_reports;

    void record(const QString &what)
    {
        if (QThread::currentThread() != qApp->thread())
            m_reports.offMainThread = true;
        m_reports.order << what;
    }

    void load(const QString &address)
    {
        m_player->PlaylistStop();
        m_player->PlaylistClear();
        QCOMPARE(m_player->PlaylistAdd(address), 0);
        m_player->PlaylistPlayItem(0);
    }

    // The video area shows something other than its black background.
    bool showsPicture() const
    {
        const QImage shot = m_player->screen()
                                ->grabWindow(m_player->winId())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); y += 7) {
            for (int x = 0; x < shot.width(); x += 7) {
                if (qGray(shot.pixel(x, y)) > 40)
                    return true;
            }
        }
        return false;
    }

    bool centreIsBlue() const
    {
        const QImage shot = m_player->screen()->grabWindow(m_player->winId()).toImage();
        const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        return centre.blue() > 150 && centre.red() < 80 && centre.green() < 80;
    }

    // Picture outputs libVLC has made so far (each takes the window anew), as its log tells.
    static void countOutputs(void *data, int, const libvlc_log_t *, const char *format,
                             va_list args)
    {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        if (std::strstr(text, "using vout window module"))
            ++*static_cast<std::atomic<int> *>(data);
    }
    std::atomic<int> m_outputsOpened{0};

private slots:
    void initTestCase()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(480, 300);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        libvlc_log_set(SharedVlcInstance(), &TestMediaPlayer::countOutputs, &m_outputsOpened);
        m_player = new TVLCPlugin2(m_window.get());
        layout->addWidget(m_player);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        connect(m_player, &TVLCPlugin2::MediaPlayerLengthChanged, this, [this](qint64 ms) {
            record("length");
            m_reports.length = ms;
        });
        connect(m_player, &TVLCPlugin2::MediaPlayerVout, this, [this](int count) {
            record("vout");
            m_reports.vouts << count;
        });
        connect(m_player, &TVLCPlugin2::MediaPlayerTimeChanged, this, [this](qint64 ms) {
            if (QThread::currentThread() != qApp->thread())
                m_reports.offMainThread = true;
            m_reports.times << ms;
        });
        connect(m_player, &TVLCPlugin2::MediaPlayerEndReached, this, [this] { record("end"); });
        connect(m_player, &TVLCPlugin2::MediaPlayerEncounteredError, this,
                [this] { record("error"); });
    }

    void cleanupTestCase()
    {
        m_window.reset();
        libvlc_log_unset(SharedVlcInstance()); // the counter goes with this object
    }

    void init() { m_reports = {}; }

    void initialSettings()
    {
        QVERIFY(m_player->AutoPlay);
        QVERIFY(!m_player->AutoLoop);
        QCOMPARE(m_player->AudioVolume(), 100);
        QVERIFY(m_player->Toolbar);
        QVERIFY(m_player->Branding);
        QVERIFY(m_player->FullscreenEnabled);
        QVERIFY(m_player->MRL.isEmpty());
        QCOMPARE(m_player->StartTime, 0);
    }

    void playsToTheEnd_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<QString>("title");

        QTest::newRow("two seconds, path")
            << demoMedia("group-1.mp4") << qint64(2000) << "group-1.mp4";
        QTest::newRow("three seconds, file URL")
            << QUrl::fromLocalFile(demoMedia("demo-a.mp4")).toString() << qint64(3000)
            << "demo-a.mp4";
    }

    void playsToTheEnd()
    {
        QFETCH(QString, address);
        QFETCH(qint64, lengthMs);
        QFETCH(QString, title);

        load(address);
        m_player->SetAudioVolume(30);
        QTRY_VERIFY_WITH_TIMEOUT(!m_reports.times.isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(), 3000);
        QCOMPARE(m_player->AudioVolume(), 30);
        QCOMPARE(m_player->MediaTitle(), title);
        QTRY_VERIFY_WITH_TIMEOUT(m_reports.order.contains("end"), lengthMs + 5000);

        QVERIFY(!m_reports.offMainThread);
        QVERIFY(!m_reports.order.contains("error"));
        QVERIFY(std::abs(m_reports.length - lengthMs) < 200);
        // A video output opened; a late report of the previous item's output closing
        // may come first, and the output closes again at the end.
        QVERIFY(m_reports.vouts.contains(1));
        QVERIFY(m_reports.order.indexOf("length") < m_reports.order.indexOf("end"));
        QVERIFY(m_reports.order.indexOf("vout") < m_reports.order.indexOf("end"));
        for (qint64 t : m_reports.times)
            QVERIFY(t >= 0 && t <= m_reports.length);
    }

    void nextItemFromTheEndHandler()
    {
        // Loading again inside the end notification: it runs on the main thread, not
        // inside libVLC's callback, so stopping there does not deadlock.
        bool loadedNext = false;
        auto connection = connect(m_player, &TVLCPlugin2::MediaPlayerEndReached, this, [&] {
            if (!loadedNext) {
                loadedNext = true;
                load(demoMedia("group-2.mp4"));
            }
        });
        load(demoMedia("group-1.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(m_reports.order.count("end"), 2, 10000);
        disconnect(connection);
        QCOMPARE(m_player->MediaTitle(), QStringLiteral("group-2.mp4"));
        QCOMPARE(m_reports.order.count("length"), 2);
    }

    void nextItemKeepsTheVideoOutput()
    {
        // The item change reuses the picture output of the item before instead of closing
        // it and opening a new one, which is what makes a change slow.
        int openedBefore = -1;
        auto connection = connect(m_player, &TVLCPlugin2::MediaPlayerEndReached, this, [&] {
            if (openedBefore < 0) {
                openedBefore = m_outputsOpened;
                load(demoMedia("group-2.mp4"));
            }
        });
        m_player->PlaylistStop();
        QTest::qWait(100); // whatever an earlier case left open is closed
        const int atStart = m_outputsOpened;
        load(demoMedia("group-1.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(m_reports.order.count("end"), 2, 10000);
        disconnect(connection);
        QCOMPARE(openedBefore, atStart + 1);
        QCOMPARE(m_outputsOpened, openedBefore);
        m_player->PlaylistStop();
    }

    void stopWithNothingAfterClosesTheOutput()
    {
        load(demoMedia("demo-a.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(), 5000);
        const int opened = m_outputsOpened;
        m_player->PlaylistStop();
        // Once the caller is done, with nothing played after the stop, the output is closed:
        // the next play opens one of its own.
        QTest::qWait(100);
        load(demoMedia("group-1.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(m_reports.order.count("end"), 1, 10000);
        QVERIFY(m_outputsOpened > opened);
    }

    void missingFileReportsAnError()
    {
        load(QStringLiteral("/nonexistent/missing.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(m_reports.order.contains("error"), 5000);
        // Stopping joins libVLC's input thread: whatever it reported is queued by then,
        // and a call queued after it comes after those reports.
        m_player->PlaylistStop();
        bool reportsDelivered = false;
        QMetaObject::invokeMethod(
            this, [&reportsDelivered] { reportsDelivered = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(reportsDelivered);
        QVERIFY(!m_reports.order.contains("end"));
    }

    // The picture watchdog with its own times on the X video output: eight seconds of
    // pictures are no stall; a picture that stops after one second while the sound goes on
    // is reported as an error about five seconds later, and never ends by itself. libVLC
    // counts a shown frame as its decoder hands it over, a little ahead of the screen.
    void watchdogJudgesThePicture_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("stops");
        QTest::newRow("eight seconds of pictures")
            << TestMedia::MakeClip(m_media.path(), "moving", 8) << false;
        QTest::newRow("a picture that stops")
            << TestMedia::MakeFreezingClip(m_media.path(), "freezing", 1, 30) << true;
    }

    void watchdogJudgesThePicture()
    {
        QFETCH(QString, file);
        QFETCH(bool, stops);
        QVERIFY2(!file.isEmpty(), "ffmpeg could not make a clip");
        const int stallMs = PictureWatchdogTimes().stallMs;
        QElapsedTimer clock;
        clock.start();
        load(file);
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_reports.order.contains(stops ? "error" : "end"), 15000);
        const qint64 at = clock.elapsed();
        QVERIFY(!m_reports.order.contains(stops ? "end" : "error"));
        if (stops)
            QVERIFY2(at >= stallMs && at <= 1000 + stallMs + 3000, qPrintable(QString::number(at)));
        m_player->PlaylistStop();
    }

    void playerMadeAnewDrawsIntoTheSameWindow()
    {
        HangingCalls hanging;
        hanging.Install(m_player, 2000);
        const int made = m_player->PlayersMade();
        load(demoMedia("demo-a.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(), 5000);
        hanging.Arm();
        QTRY_COMPARE_WITH_TIMEOUT(m_player->PlayersMade(), made + 1, 5000);
        QVERIFY(m_reports.order.contains("error")); // the item it held failed
        // The new player draws into the same window: a blue clip shows there (libVLC would
        // otherwise open a window of its own).
        hanging.LetGo();
        const QString blue = TestMedia::MakeColourClip(m_media.path(), "blue", "blue", 2);
        QVERIFY2(!blue.isEmpty(), "ffmpeg could not make a clip");
        m_reports = {};
        load(blue);
        QTRY_VERIFY_WITH_TIMEOUT(centreIsBlue(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_reports.order.contains("end"), 8000);
        QVERIFY(!m_reports.order.contains("error"));
        m_player->SetWatchdogTimes({});
    }

    void playItemOutsideThePlaylist_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("index");
        QTest::newRow("empty playlist") << 0 << 0;
        QTest::newRow("past the end") << 1 << 1;
        QTest::newRow("negative") << 1 << -1;
    }

    void playItemOutsideThePlaylist()
    {
        QFETCH(int, items);
        QFETCH(int, index);
        m_player->PlaylistStop();
        m_player->PlaylistClear();
        for (int i = 0; i < items; ++i)
            m_player->PlaylistAdd(demoMedia("group-1.mp4"));
        QVERIFY_THROWS_EXCEPTION(OrvixError, m_player->PlaylistPlayItem(index));
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        static QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    QApplication app(argc, argv);
    TestMediaPlayer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_media_player.moc"
