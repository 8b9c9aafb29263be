// The picture watchdog's rule on a clock of its own, with the thresholds the programs use
// (5 s without a new frame, 10 s for the first one, 15 s unanswered): a script of what the
// player reports, stepped every 100 ms as the probe would, and the verdicts it gives.
#include "core/content/TPictureWatchdog.h"

#include <QtTest>

namespace {

const int kTickMs = 100;

// Plays the script: "<ms> <what> [n]" with what one of start (a video), still (a still
// picture), playing (a new frame at every tick from then on), freeze (no more frames),
// frames n, silent (no more notifications), post (a call that waits), answer, stop, hang
// (every player made anew from then on hangs at its first call).
// A started item is noticed at every tick until it goes silent. Returns "skip@ms" and
// "renew@ms" in the order they came.
QStringList run(const QStringList &script, int horizonMs)
{
    qint64 now = 0;
    TPictureWatchdog watchdog;
    watchdog.SetClock([&now] { return now; });
    bool playing = false;
    bool silent = false;
    bool hang = false;
    qint64 frames = 0;
    QStringList verdicts;
    for (; now <= horizonMs; now += kTickMs) {
        for (const QString &line : script) {
            const QStringList step = line.split(' ');
            if (step[0].toLongLong() != now)
                continue;
            const QString &what = step[1];
            if (what == "start" || what == "still") {
                watchdog.Start(what == "still");
                frames = 0;
                playing = false;
            } else if (what == "playing") {
                playing = true;
            } else if (what == "freeze") {
                playing = false;
            } else if (what == "frames") {
                frames = step[2].toLongLong();
            } else if (what == "silent") {
                silent = true;
            } else if (what == "post") {
                watchdog.CallPosted();
            } else if (what == "answer") {
                watchdog.CallAnswered();
            } else if (what == "hang") {
                hang = true;
                watchdog.CallPosted();
            } else if (what == "stop") {
                watchdog.Stop();
                playing = false;
            }
        }
        if (playing)
            frames += 2;
        watchdog.FramesShown(frames);
        if (!silent)
            watchdog.Noticed();
        switch (watchdog.Check()) {
        case TPictureWatchdog::Verdict::None:
            break;
        case TPictureWatchdog::Verdict::SkipItem:
            verdicts << QStringLiteral("skip@%1").arg(now);
            break;
        case TPictureWatchdog::Verdict::RenewPlayer:
            verdicts << QStringLiteral("renew@%1").arg(now);
            watchdog.Reset(); // as the media layer does with its new player
            if (hang)
                watchdog.CallPosted();
            break;
        }
    }
    return verdicts;
}

} // namespace

class TestPictureWatchdog : public QObject
{
    Q_OBJECT

private slots:
    void thresholds()
    {
        const PictureWatchdogTimes times;
        QCOMPARE(times.stallMs, 5000);
        QCOMPARE(times.firstFrameMs, 10000);
        QCOMPARE(times.unansweredMs, 15000);
        QCOMPARE(times.maxUnansweredMs, 600000);
    }

    void verdicts_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a video that plays")
            << QStringList{"0 start", "300 playing"} << QStringList{};
        // The last new frame at 2.9 s: skipped 5 s later.
        QTest::newRow("a picture that freezes")
            << QStringList{"0 start", "300 playing", "3000 freeze"} << QStringList{"skip@7900"};
        QTest::newRow("a slow first frame")
            << QStringList{"0 start", "8000 playing"} << QStringList{};
        QTest::newRow("a first frame just in time")
            << QStringList{"0 start", "9900 playing"} << QStringList{};
        QTest::newRow("no first frame") << QStringList{"0 start"} << QStringList{"skip@10000"};
        QTest::newRow("a first frame and no second")
            << QStringList{"0 start", "2000 frames 1"} << QStringList{"skip@7000"};
        QTest::newRow("a still picture shows one frame")
            << QStringList{"0 still", "500 frames 1"} << QStringList{};
        QTest::newRow("a still picture before its frame")
            << QStringList{"0 still"} << QStringList{};
        // Last notification at 4.9 s.
        QTest::newRow("a still picture whose player goes silent")
            << QStringList{"0 still", "500 frames 1", "5000 silent"} << QStringList{"renew@19900"};
        QTest::newRow("a call that does not return while playing")
            << QStringList{"0 start", "300 playing", "2000 post"} << QStringList{"renew@17000"};
        QTest::newRow("a call that does not return after a stop")
            << QStringList{"0 start", "300 playing", "1000 stop", "1000 post"}
            << QStringList{"renew@16000"};
        QTest::newRow("calls that return")
            << QStringList{"0 start",     "300 playing", "1000 post",
                           "1200 answer", "14000 post",  "28000 answer"}
            << QStringList{};
        // Two calls at 1 s, the first answered at 14 s: the second's time runs from there.
        QTest::newRow("a call waiting behind an answered one")
            << QStringList{"0 start", "300 playing", "1000 post", "1000 post", "14000 answer"}
            << QStringList{"renew@29000"};
        QTest::newRow("the next item after a frozen one is watched afresh")
            << QStringList{"0 start", "300 playing", "2000 freeze", "7000 start", "7500 playing"}
            << QStringList{"skip@6900"};
        QTest::newRow("the next item freezes too")
            << QStringList{"0 start",    "300 playing",  "2000 freeze",
                           "7000 start", "7500 playing", "9000 freeze"}
            << QStringList{"skip@6900", "skip@13900"};
        // A player that hangs shows no first frame: its item fails first. Each player made
        // anew in a row waits twice as long, up to ten minutes.
        QTest::newRow("players that never answer")
            << QStringList{"0 start", "0 hang"}
            << QStringList{"skip@10000",   "renew@15000",  "renew@45000",  "renew@105000",
                           "renew@225000", "renew@465000", "renew@945000", "renew@1545000"};
        QTest::newRow("a new player that shows frames is trusted again")
            << QStringList{"0 start", "0 post", "16000 start", "16300 playing", "20000 post"}
            << QStringList{"skip@10000", "renew@15000", "renew@35000"};
        QTest::newRow("a stopped item is not watched")
            << QStringList{"0 start", "300 playing", "2000 freeze", "2500 stop"} << QStringList{};
    }

    void verdicts()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, expected);
        QCOMPARE(run(script, 1600000), expected);
    }

    void shortenedTimes()
    {
        qint64 now = 0;
        TPictureWatchdog watchdog({.stallMs = 300, .firstFrameMs = 600, .unansweredMs = 900});
        watchdog.SetClock([&now] { return now; });
        watchdog.Start(false);
        now = 599;
        QCOMPARE(watchdog.Check(), TPictureWatchdog::Verdict::None);
        now = 600;
        QCOMPARE(watchdog.Check(), TPictureWatchdog::Verdict::SkipItem);
        QVERIFY(!watchdog.Watching());
        QCOMPARE(watchdog.Check(), TPictureWatchdog::Verdict::None); // given once
    }
};

QTEST_GUILESS_MAIN(TestPictureWatchdog)
#include "tst_picture_watchdog.moc"
