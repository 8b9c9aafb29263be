// One error report on screen at a time, without widgets: repeats raise the count of the
// open report, other errors wait their turn; a box shown and a fault of an unattended
// screen are both logged; and a server outage reports the advert rotation's failure once,
// not at every tick.
#include "FaultLog.h"
#include "core/content/TAdvertRotation.h"
#include "core/db/TMemRowSource.h"
#include "core/log/Log.h"
#include "media/ErrorDisplay.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestErrorReports : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        ErrorDisplay::SetSink(nullptr);
        ErrorDisplay::SetPresenter(ErrorDisplay::Presenter{});
        Log::Uninstall();
    }

    void oneReportAtATime_data()
    {
        QTest::addColumn<QStringList>("whileOpen"); // arrive while the first box is open
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("updated");

        const QString twice = "\n\n(같은 오류 2회)";
        const QString thrice = "\n\n(같은 오류 3회)";
        QTest::newRow("nothing else") << QStringList{} << QStringList{"E"} << QStringList{};
        QTest::newRow("the same error twice")
            << QStringList{"E", "E"} << QStringList{"E"} << QStringList{"E" + twice, "E" + thrice};
        QTest::newRow("another error waits, counted")
            << QStringList{"F", "E", "F", "G"} << QStringList{"E", "F" + twice, "G"}
            << QStringList{"E" + twice};
    }

    void oneReportAtATime()
    {
        QFETCH(QStringList, whileOpen);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, updated);

        QStringList shows;
        QStringList updates;
        int open = 0;
        int mostOpen = 0;
        ErrorDisplay::Presenter presenter;
        // A modal box: while it is open, events go on and may report more errors.
        presenter.show = [&](const QString &text) {
            shows << text;
            mostOpen = qMax(mostOpen, ++open);
            if (shows.size() == 1) {
                for (const QString &more : whileOpen)
                    ErrorDisplay::ShowMessage(more);
            }
            --open;
        };
        presenter.update = [&](const QString &text) { updates << text; };
        ErrorDisplay::SetPresenter(presenter);

        ErrorDisplay::ShowMessage("E");
        QCOMPARE(mostOpen, 1);
        QCOMPARE(shows, shown);
        QCOMPARE(updates, updated);

        // Closed: the next error opens a box of its own again.
        ErrorDisplay::ShowMessage("E");
        QCOMPARE(shows.last(), QString("E"));
    }

    // The box goes away, the log keeps its text; an unattended screen's fault is in the log
    // alone.
    void whatIsToldIsLogged_data()
    {
        QTest::addColumn<bool>("unattended");
        QTest::newRow("a box at the desk") << false;
        QTest::newRow("the log alone") << true;
    }
    void whatIsToldIsLogged()
    {
        QFETCH(bool, unattended);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("faults.log"));
        Log::InstallFile(path, 1024 * 1024, 3);
        QStringList shown;
        ErrorDisplay::SetPresenter([&](const QString &text) { shown << text; });
        const QString lost = QStringLiteral("데이터베이스 서버와의 연결이 끊어졌습니다.");
        if (unattended)
            ErrorDisplay::LogOnly(lost);
        else
            ErrorDisplay::ShowMessage(lost);
        QCOMPARE(shown, unattended ? QStringList() : QStringList{lost});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].endsWith(' ' + lost), qPrintable(lines[0]));
    }

    // The rotation fetches the pictures with the list, and at its turn one that it could
    // not fetch then; the server is lost right after the first picture, for a while. A turn
    // of a kept picture does not reach the server and tells nothing of it.
    void outageReportedOncePerRun()
    {
        TMemRowSource adverts({"ID", "ADVER_ID", "A_DURATION"});
        adverts.setFixedRows({{1, 10, 5}, {2, 20, 5}});
        TMemRowSource images({"ID", "IMAGE_DATA"});
        images.setFixedRows({{10, QByteArray("picture")}});
        TAdvertRotation rotation(&adverts, &images);
        FaultLog faults;
        faults.Watch(&rotation);
        const QString lost = "Unable to complete network request to host";
        const auto loadLosingAfterOnePicture = [&] {
            const QMetaObject::Connection lose =
                connect(&images, &TDataSet::refreshed, this, [&] { images.setFailure(lost); });
            rotation.LoadAdverts();
            disconnect(lose);
            QVERIFY(!rotation.FetchingPictures()); // given up at the first failure
        };

        loadLosingAfterOnePicture();
        for (int tick = 0; tick < 10; ++tick)
            rotation.TimerAdverTick(); // the second fails, the first is shown as kept
        QCOMPARE(faults.texts, QStringList{lost});

        images.setFailure({});
        rotation.TimerAdverTick();   // back: the second is fetched
        loadLosingAfterOnePicture(); // read again at a show: the kept pictures are dropped
        for (int tick = 0; tick < 4; ++tick)
            rotation.TimerAdverTick();
        QCOMPARE(faults.texts, QStringList({lost, lost}));
    }
};

QTEST_GUILESS_MAIN(TestErrorReports)
#include "tst_error_reports.moc"
