// The chair program as a clinic runs it: its own X display with two monitors and a tray,
// real input from xdotool, the demo chair PC on the test server. Threshold 3: the player
// shows 4 to 5 s after the last input at the origin and plays the demo's chair content in
// order; a mouse move hides it within about a second; SIGTERM records the log-out and
// ends the program with exit code 0.
#include "TestDatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/prctl.h>

namespace {

const int kDemoClinic = 1;

} // namespace

class TestChairInput : public QObject
{
    Q_OBJECT

    QProcess m_xvfb;
    QProcess m_tray;
    QProcess m_chair;
    QString m_display;
    QTemporaryDir m_config;
    qlonglong m_loginsBefore = 0;
    QStringList m_baseline; // the chair's mapped windows while nobody is idle

    QProcessEnvironment xEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        return env;
    }

    QString run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(xEnvironment());
        p.start(program, args);
        if (!p.waitForFinished(10000))
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QString xdotool(const QStringList &args) { return run("xdotool", args); }

    // The chair's mapped windows: one call, so that polling is quick.
    QStringList visibleWindows()
    {
        return xdotool({"search", "--onlyvisible", "--pid", QString::number(m_chair.processId())})
            .split('\n', Qt::SkipEmptyParts);
    }

    // The player: a mapped window of the chair that was not there before it played.
    QString playerWindow()
    {
        for (const QString &id : visibleWindows())
            if (!m_baseline.contains(id))
                return id;
        return {};
    }

    QRect geometry(const QString &window)
    {
        const QString shell = xdotool({"getwindowgeometry", "--shell", window});
        auto field = [&shell](const char *name) {
            const QRegularExpression re(QStringLiteral("%1=(-?\\d+)").arg(name));
            return re.match(shell).captured(1).toInt();
        };
        return QRect(field("X"), field("Y"), field("WIDTH"), field("HEIGHT"));
    }

    QList<int> history()
    {
        QList<int> ids;
        for (const QVariantList &row :
             TestDatabase::rows("SELECT CONTENT_ID FROM CONTENT_PLAY_HISTORY WHERE MEMBER_ID = ? "
                                "ORDER BY ID",
                                {kDemoClinic}))
            ids << row.value(0).toInt();
        return ids;
    }

    // The display, the tray and the chair end with the test, also when it dies.
    static void endWithTheTest(QProcess &p)
    {
        p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_DATABASE();
        for (QProcess *p : {&m_xvfb, &m_tray, &m_chair})
            endWithTheTest(*p);
        for (const char *tool : {"Xvfb", "xdotool", "trayer", "xrandr"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));

        // A display of its own: nothing else moves its mouse or resets its idle time.
        m_xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "3840x1080x24", "-noreset",
                              "-nolisten", "tcp"});
        QVERIFY(m_xvfb.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_xvfb.canReadLine(), 10000);
        m_display = ":" + QString::fromLatin1(m_xvfb.readLine()).trimmed();
        run("xrandr", {"--setmonitor", "LEFT", "1920/508x1080/286+0+0", "screen"});
        run("xrandr", {"--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"});
        m_tray.setProcessEnvironment(xEnvironment());
        m_tray.start("trayer", {"--edge", "bottom", "--align", "right"});
        QVERIFY(m_tray.waitForStarted());
        QTRY_VERIFY(!xdotool({"search", "--class", "trayer"}).isEmpty());

        // The demo chair PC of the demo clinic.
        QDir(m_config.path()).mkpath("Pellam");
        QFile identity(m_config.filePath("Pellam/orvix.conf"));
        QVERIFY(identity.open(QIODevice::WriteOnly));
        identity.write("[General]\nmember_id=5000001\nuser_id=100000000000002\n");
        identity.close();
        TestDatabase::exec("DELETE FROM CONTENT_PLAY_HISTORY WHERE MEMBER_ID = ?", {kDemoClinic});
        m_loginsBefore =
            TestDatabase::scalar("SELECT COALESCE(MAX(ID), 0) FROM LOGIN_HISTORY").toLongLong();
    }

    void cleanupTestCase()
    {
        for (QProcess *p : {&m_chair, &m_tray, &m_xvfb}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->kill();
            p->waitForFinished(5000);
        }
    }

    void startsInTheTrayAndLogsIn()
    {
        QProcessEnvironment env = xEnvironment();
        env.insert("XDG_CONFIG_HOME", m_config.path());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ORVIX_VLC_ARGS", "--vout=xcb_x11 --aout=dummy --avcodec-hw=none");
        m_chair.setProcessEnvironment(env);
        m_chair.setProcessChannelMode(QProcess::ForwardedChannels);
        m_chair.start(QStringLiteral(CHAIR_PATH), {});
        QVERIFY(m_chair.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            !xdotool({"search", "--onlyvisible", "--name", "^Orvix Chair$"}).isEmpty(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(
            TestDatabase::scalar("SELECT COUNT(*) FROM LOGIN_HISTORY WHERE ID > ? AND "
                                 "MEMBER_ID = ? AND LOGOUT_TIME IS NULL",
                                 {m_loginsBefore, kDemoClinic})
                .toInt(),
            1, 10000);
        QTRY_VERIFY(!visibleWindows().isEmpty());
        m_baseline = visibleWindows();
    }

    void playerShowsAfterTheThresholdAndPlaysInOrder()
    {
        const QString window =
            xdotool({"search", "--onlyvisible", "--name", "^Orvix Chair$"}).split('\n').first();
        // The threshold box, then 3 in place of 60.
        xdotool({"mousemove", "--window", window, "171", "40", "click", "1"});
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "3"});
        QElapsedTimer sinceInput;
        sinceInput.start();
        QTRY_VERIFY_WITH_TIMEOUT(!playerWindow().isEmpty(), 10000);
        const double seconds = sinceInput.elapsed() / 1000.0;
        qInfo("player shown %.2f s after the last input", seconds);
        // 4 to 5 s by the rule; the upper bound leaves room for starting the player and for
        // the polling from outside (bench_chair measures it from inside).
        QVERIFY2(seconds >= 3.9 && seconds <= 6.0, qPrintable(QString::number(seconds)));
        // Full screen on the first monitor, at the origin.
        QCOMPARE(geometry(playerWindow()), QRect(0, 0, 1920, 1080));

        // A, group item 1, group item 2, B, then A again: one row per start.
        QTRY_VERIFY_WITH_TIMEOUT(history().size() >= 5, 40000);
        QCOMPARE(history().mid(0, 5), QList<int>({1, 3, 4, 2, 1}));
    }

    void mouseMoveHidesThePlayer()
    {
        QVERIFY(!playerWindow().isEmpty());
        QElapsedTimer sinceInput;
        xdotool({"mousemove", "600", "500"});
        sinceInput.start();
        QTRY_VERIFY_WITH_TIMEOUT(playerWindow().isEmpty(), 3000);
        const double seconds = sinceInput.elapsed() / 1000.0;
        qInfo("player hidden %.2f s after the input", seconds);
        // The next tick, within 1 s, hides it; the rest is polling from outside, which
        // takes longer on a busy machine (bench_chair measures it from inside).
        QVERIFY2(seconds <= 2.5, qPrintable(QString::number(seconds)));
    }

    void sigtermRecordsTheLogOutAndEndsCleanly()
    {
        m_chair.terminate(); // SIGTERM
        QVERIFY(m_chair.waitForFinished(10000));
        QCOMPARE(m_chair.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_chair.exitCode(), 0);
        QCOMPARE(TestDatabase::scalar("SELECT COUNT(*) FROM LOGIN_HISTORY WHERE ID > ? AND "
                                      "MEMBER_ID = ? AND LOGOUT_TIME IS NULL",
                                      {m_loginsBefore, kDemoClinic})
                     .toInt(),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestChairInput)
#include "tst_chair_input.moc"
