// A fault of the core as each program tells a person of it: the desk and the setup
// dialog in one box on screen at a time, a repeated error counted in it, the next error's
// box once it is closed; the TV display and the chair player in the log alone, with no box
// on their unattended screens; the command-line tools on standard error with a non-zero
// exit status.
#include "FakeContentPlayer.h"
#include "core/OrvixError.h"
#include "core/content/TContentPlaylist.h"
#include "core/content/TPlayHistoryWriter.h"
#include "core/db/TMemRowSource.h"
#include "core/log/Log.h"
#include "core/setup/SetupHelpers.h"
#include "media/ErrorDisplay.h"
#include "media/MessageBoxDisplay.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QList<QMessageBox *> boxesOnScreen()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

enum class Fault
{
    ListRefresh,  // the server is lost while a waiting list is read again
    ContentRead,  // the TV's content list cannot be read
    HistoryWrite, // the server refuses a kept play-history row
    SetupPackage, // the setup's installation package cannot be started
};

// Where a program sends its faults: the desk and the setup dialog have someone at the
// screen, the TV display and the chair player may have nobody.
enum class Program
{
    Desk,
    TvDisplay,
    Chair,
    SetupDialog
};

bool Attended(Program program)
{
    return program == Program::Desk || program == Program::SetupDialog;
}

// The fault as the core gives it (thrown, emitted or returned), handed on as the program
// does; returns the text the core gave.
QString Raise(Fault fault, Program program)
{
    const auto guard = Attended(program) ? &ErrorDisplay::Guard : &ErrorDisplay::GuardLogOnly;
    const auto report = Attended(program) ? &ErrorDisplay::Report : &ErrorDisplay::LogOnly;
    switch (fault) {
    case Fault::ListRefresh: {
        TMemRowSource list({"ID", "P_NAME"});
        list.setUnreachable(true);
        guard([&] { list.Refresh(); });
        return QStringLiteral("Unable to complete network request to host");
    }
    case Fault::ContentRead: {
        TMemRowSource assigned({"ID", "IS_PLAYLIST", "CONTENT_ID", "C_URL"});
        TMemRowSource items({"ID", "BASE_ID", "C_URL"});
        TMemRowSource historyProc({});
        TPlayHistoryWriter history(&historyProc, [] { return false; });
        TestContent::FakePlayer player;
        TContentPlaylist playlist(&assigned, &items, &history, &player);
        QObject::connect(&playlist, &TContentPlaylist::errorOccurred, report);
        assigned.setFailure(QStringLiteral("procedure CONTENTS_ASSIGNED_SEL failed"));
        guard([&] { playlist.LoadPlaylist(); });
        return QStringLiteral("procedure CONTENTS_ASSIGNED_SEL failed");
    }
    case Fault::HistoryWrite: {
        TMemRowSource historyProc({});
        bool away = true;
        TPlayHistoryWriter history(&historyProc, [&] { return away; });
        QObject::connect(&history, &TPlayHistoryWriter::errorOccurred, report);
        const QString refused = QStringLiteral("violation of FOREIGN KEY constraint");
        historyProc.setFailure(refused);
        history.InsertPlayHistory(QDateTime::currentDateTime(), 1, 1); // kept for later
        away = false;
        history.WritePendingReported(); // back, and the row is refused
        return refused;
    }
    case Fault::SetupPackage: {
        const QString notStarted =
            ExecuteAndWait(QStringLiteral("/nonexistent/orvix_setup_client.exe"), {});
        report(notStarted);
        return notStarted;
    }
    }
    return {};
}

QStringList logLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Connection settings that reach no server.
QProcessEnvironment Unreachable(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVIX_DB_HOST", "127.0.0.1");
    environment.insert("ORVIX_DB_PORT", "1");
    environment.insert("ORVIX_DB_USER", "NOBODY");
    environment.insert("ORVIX_DB_PASSWORD", "not-a-secret");
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_STATE_HOME", home.filePath("state"));
    return environment;
}

} // namespace

class TestErrorBoxes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { MessageBoxDisplay::Install(); }
    void cleanup() { Log::Uninstall(); }

    // An advert tick every few milliseconds while the server is out, then someone presses
    // OK on each box there is.
    void oneBoxCountsItsRepeats()
    {
        const QString lost = "서버에 연결할 수 없습니다";
        int ticks = 0;
        int mostBoxes = 0;
        QStringList seen;
        QTimer ticker;
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, this, [&] {
            const QList<QMessageBox *> boxes = boxesOnScreen();
            mostBoxes = qMax(mostBoxes, int(boxes.size()));
            ++ticks;
            if (ticks <= 5)
                ErrorDisplay::Guard([&] { throw OrvixError(lost); });
            else if (ticks == 6)
                ErrorDisplay::Report("다른 오류");
            else if (ticks > 8 && !boxes.isEmpty()) {
                seen << boxes.first()->text();
                boxes.first()->accept();
            }
        });
        ticker.start();
        QTimer::singleShot(0, this, [&] { ErrorDisplay::Report(lost); });
        QTRY_VERIFY(seen.size() == 2 && boxesOnScreen().isEmpty());
        ticker.stop();

        QCOMPARE(mostBoxes, 1);
        QCOMPARE(seen, QStringList({lost + "\n\n(같은 오류 6회)", "다른 오류"}));
    }

    void faultIsToldAsTheProgramDecides_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("program");
        QTest::newRow("desk: server lost at a list refresh")
            << int(Fault::ListRefresh) << int(Program::Desk);
        QTest::newRow("TV: content list not read")
            << int(Fault::ContentRead) << int(Program::TvDisplay);
        QTest::newRow("TV: play-history row refused")
            << int(Fault::HistoryWrite) << int(Program::TvDisplay);
        QTest::newRow("chair: play-history row refused")
            << int(Fault::HistoryWrite) << int(Program::Chair);
        QTest::newRow("setup dialog: package not started")
            << int(Fault::SetupPackage) << int(Program::SetupDialog);
    }

    // The same fault twice: where someone sits, one box with the core's text, counted; on
    // an unattended screen no box at all and the text in the log.
    void faultIsToldAsTheProgramDecides()
    {
        QFETCH(int, fault);
        QFETCH(int, program);
        QTemporaryDir dir;
        const QString log = dir.filePath("program.log");
        Log::InstallFile(log, 1024 * 1024, 3);

        int mostBoxes = 0;
        QStringList seen;
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, this, [&] {
            const QList<QMessageBox *> boxes = boxesOnScreen();
            mostBoxes = qMax(mostBoxes, int(boxes.size()));
            if (!boxes.isEmpty() && seen.isEmpty() && boxes.first()->text().contains("2회")) {
                seen << boxes.first()->text();
                boxes.first()->accept();
            }
        });
        watch.start();
        QString text;
        QTimer::singleShot(0, this, [&] {
            text = Raise(Fault(fault), Program(program));
            Raise(Fault(fault), Program(program));
        });

        if (Attended(Program(program))) {
            QTRY_COMPARE(seen.size(), 1);
            QCOMPARE(seen.first(), ErrorDisplay::CountedText(text, 2));
            QTRY_VERIFY(boxesOnScreen().isEmpty());
            QCOMPARE(mostBoxes, 1);
        } else {
            QTRY_COMPARE(logLines(log).filter(text).size(), 2);
            QTest::qWait(50); // a box would have been shown by now
            QCOMPARE(mostBoxes, 0);
        }
        QVERIFY(!text.isEmpty());
        watch.stop();
    }

    // The command-line tools without a server: the reason on standard error, not on
    // standard output, and a non-zero exit status.
    void commandLineToolsPrintToStandardError_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("orvix_admin")
            << QStringLiteral(ORVIX_ADMIN_PATH) << QStringList{"clinic", "list"};
        QTest::newRow("orvix_setup without a window")
            << QStringLiteral(ORVIX_SETUP_PATH)
            << QStringList{"--key",  "5000001",   "--role", "desk",     "--name",
                           "접수 1", "--company", "1",      "--worker", "설치기사"};
    }
    void commandLineToolsPrintToStandardError()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QTemporaryDir home;
        QProcess process;
        process.setProcessEnvironment(Unreachable(home));
        process.start(program, arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QString error = QString::fromUtf8(process.readAllStandardError()).trimmed();
        QVERIFY(!error.isEmpty());
        QVERIFY2(!error.contains('\n'), qPrintable(error)); // one line
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), QString());
        QVERIFY(!error.contains("not-a-secret"));
        QCOMPARE(boxesOnScreen().size(), 0);
    }
};

QTEST_MAIN(TestErrorBoxes)
#include "tst_error_boxes.moc"
