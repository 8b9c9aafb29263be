// The desk client and its TV display while the clinic's link is out: silent for a minute
// (nothing delivered, nothing closed), cut (every connection reset), and the server
// restarted. Throughout, the windows' thread never pauses longer than 100 ms (the round
// trips run on the connection's database thread), the display goes on to its next items and
// opens no message box; a name entered meanwhile shows as waiting and is stored once when
// the link is back; the lists then show what was stored on the server meanwhile and a call
// stored meanwhile is announced once.
// Against the real server through the tests' relay, with real windows and libVLC.
#include "LoopMeter.h"
#include "TestClinic.h"
#include "TestDatabase.h"
#include "TestMedia.h"
#include "TestRelay.h"
#include "client/UfmClientMain.h"
#include "client/display/TRowNumberModel.h"
#include "client/display/UOrvixPlayer.h"
#include "core/GlobalVars.h"
#include "core/OrvixError.h"
#include "core/UDataModule.h"
#include "core/content/TContentPlaylist.h"
#include "core/db/TUniAlerter.h"
#include "core/db/TWaitingListQuery.h"
#include "media/MessageBoxDisplay.h"
#include "media/TSpeechVoice.h"
#include "media/TVLCPlugin2.h"
#include "tst_display_fixture.h"
#include "tst_link_desk.h"
#include "tst_link_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kClinic = 9801;
constexpr int kDeadlineSec = 2;
constexpr int kLongestPauseMs = 100;

enum class Outage
{
    Silent,
    Cut,
    ServerRestart
};

void storeCall(const QString &text)
{
    TestDatabase::exec("EXECUTE PROCEDURE RESERVE_CALL_INS(?, ?)", {kClinic, text});
}

// Another desk of the clinic adds a name to the reservations list.
void insertName(const QString &name)
{
    TestDatabase::exec("INSERT INTO RESERVE2 (P_NAME, CALL_BTN, DEL_BTN, MEMBER_ID) "
                       "VALUES (?, 1, 1, ?)",
                       {name, kClinic});
}

QStringList deskNames(const TWaitingListQuery *list)
{
    QStringList names;
    for (int row = 0; row < list->RecordCount(); ++row)
        names << list->FieldValue(row, TWaitingListQuery::ColPName).toString();
    return names;
}

QStringList displayNames(const QAbstractItemModel *grid)
{
    QStringList names;
    for (int row = 0; row < grid->rowCount(); ++row)
        names << grid->index(row, 1).data().toString();
    return names;
}

bool canRestartServer()
{
    return QFile::exists("/etc/init.d/firebird3.0") &&
           QFile::exists(ORVIX_SOURCE_DIR "/scripts/start-firebird.sh");
}

// Runs a command while the event loop goes on: the windows' pauses are what is measured.
bool runTurning(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    while (p.state() != QProcess::NotRunning)
        QTest::qWait(20);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool stopServer()
{
    return runTurning("/etc/init.d/firebird3.0", {"stop"});
}

bool startServer()
{
    const bool ok = runTurning("bash", {ORVIX_SOURCE_DIR "/scripts/start-firebird.sh"});
    TestDatabase::closeAdmin();
    return ok;
}

// Notes every message box or modal window that opens, and closes it so the run goes on.
class BoxWatch : public QObject
{
public:
    BoxWatch()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }
    QStringList seen() const { return m_seen; }

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if ((box && box->isVisible()) || (w == modal && w)) {
                m_seen << (box ? box->text() : QString::fromLatin1(w->metaObject()->className()));
                if (box)
                    box->done(QMessageBox::Ok);
                else
                    w->close();
            }
        }
    }
    QTimer m_timer;
    QStringList m_seen;
};

} // namespace

Q_DECLARE_METATYPE(Outage)

class TestLinkStall : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_media;
    std::unique_ptr<TestRelay> m_relay;
    std::shared_ptr<DisplayFixture::CaptureOutput> m_audio =
        std::make_shared<DisplayFixture::CaptureOutput>();

    QStringList spoken() const
    {
        QStringList texts;
        for (const SpeechAudio &audio : m_audio->played())
            texts << audio.text;
        return texts;
    }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_DATABASE();
        MessageBoxDisplay::Install(); // real boxes: the watch below sees any that opens
        LinkFixture::SetUp(kClinic, QStringLiteral("연결 시험 의원"), m_config.path(),
                           m_media.path(), m_relay);
    }

    void cleanupTestCase() { LinkFixture::TearDown(kClinic, m_relay); }

    void outageLeavesDeskAndDisplayWorking_data()
    {
        QTest::addColumn<Outage>("outage");
        QTest::addColumn<int>("outageMs");
        QTest::newRow("silent link, 60 s") << Outage::Silent << 60000;
        QTest::newRow("link cut") << Outage::Cut << 6000;
        QTest::newRow("server restart") << Outage::ServerRestart << 0;
    }

    void outageLeavesDeskAndDisplayWorking()
    {
        QFETCH(Outage, outage);
        QFETCH(int, outageMs);
        if (outage == Outage::ServerRestart && !canRestartServer())
            QSKIP("the server cannot be restarted here");
        LinkFixture::CleanRows(kClinic);
        m_audio->clear();
        m_relay->pass();
        LinkDesk link(*m_relay, kDeadlineSec, m_audio);
        link.Start(kClinic);
        if (QTest::currentTestFailed())
            return;
        TUniConnection *connection = link.module.UniConnection1;
        client::TfmClientMain &desk = link.desk;
        client::TfmOrvixPlayer *display = link.display;
        QSignalSpy &started = *link.started;
        storeCall(QStringLiteral("첫째님, 들어 오세요. "));
        QTRY_COMPARE_WITH_TIMEOUT(spoken().size(), 1, 10000); // calls pass the relay
        m_audio->clear();

        LoopMeter meter;
        BoxWatch boxes;
        QSignalSpy lost(connection, &TUniConnection::connectionLost);
        QElapsedTimer out;
        out.start();
        switch (outage) {
        case Outage::Silent:
            m_relay->stall();
            break;
        case Outage::Cut:
            m_relay->cut();
            break;
        case Outage::ServerRestart:
            // The reconnect is held until what the other desk stores after the restart is in.
            connection->setCheckIntervals(30000, 3600 * 1000);
            QVERIFY(stopServer());
            break;
        }
        // The operator types a name: it shows at once, waiting to be sent.
        TWaitingListQuery *list = desk.QueryReserve1;
        list->Append();
        list->SetFieldValue(QStringLiteral("P_NAME"), QStringLiteral("홍길동"));
        list->Post();
        QVERIFY(list->Waiting(0));
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 5000);
        QVERIFY(!connection->Connected());
        const int startedBefore = started.size();
        if (outage == Outage::ServerRestart)
            QVERIFY(startServer());
        // Another desk of the clinic works on meanwhile: a name and a call.
        insertName(QStringLiteral("다른 PC"));
        storeCall(QStringLiteral("둘째님, 들어 오세요. ")); // its event cannot reach this PC
        while (out.elapsed() < outageMs)
            QTest::qWait(50);
        QTRY_VERIFY_WITH_TIMEOUT(started.size() >= startedBefore + 2, 10000); // plays on
        QCOMPARE(spoken(), QStringList());
        QVERIFY(!connection->Connected());
        const qint64 outageTook = out.elapsed();

        if (outage == Outage::ServerRestart)
            connection->setCheckIntervals(30000, 500);
        else
            m_relay->pass();
        QElapsedTimer back;
        back.start();
        QTRY_VERIFY_WITH_TIMEOUT(connection->Connected(), 30000);
        // What was typed was kept and goes by itself, once. What the other desk stored shows.
        const QString typed = QStringLiteral("홍길동"), other = QStringLiteral("다른 PC");
        QCOMPARE(deskNames(list), QStringList{typed});
        QTRY_VERIFY_WITH_TIMEOUT(
            !list->Waiting(0) && !list->FieldValue(0, TWaitingListQuery::ColId).isNull(), 10000);
        QCOMPARE(
            TestDatabase::scalar("SELECT COUNT(*) FROM RESERVE1 WHERE MEMBER_ID = ?", {kClinic})
                .toInt(),
            1);
        QTRY_VERIFY_WITH_TIMEOUT(deskNames(desk.QueryReserve2).contains(other), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(displayNames(display->gridList2).contains(other), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(displayNames(display->gridReserv1).contains(typed), 10000);
        const qint64 listsCurrent = back.elapsed();
        QTRY_COMPARE_WITH_TIMEOUT(spoken(), QStringList{QStringLiteral("둘째님, 들어 오세요. ")},
                                  10000);
        // Announced once: the next call is the next thing spoken.
        storeCall(QStringLiteral("셋째님, 들어 오세요. "));
        QTRY_COMPARE_WITH_TIMEOUT(spoken().size(), 2, 10000);
        QCOMPARE(spoken().last(), QStringLiteral("셋째님, 들어 오세요. "));

        qInfo("outage %lld ms: longest event-loop pause %lld ms, %lld items started meanwhile, "
              "lists current %lld ms after the link came back",
              outageTook, meter.longest(), qint64(started.size() - startedBefore), listsCurrent);
        QVERIFY2(meter.longest() < kLongestPauseMs, qPrintable(QString::number(meter.longest())));
        QCOMPARE(boxes.seen(), QStringList());
        display->VLCPlugin21->PlaylistStop();
        QVERIFY(desk.close());
    }
};

int main(int argc, char *argv[])
{
    TestClinic::PrepareEnvironment();
    QApplication app(argc, argv);
    qRegisterMetaType<Outage>();
    TestLinkStall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_link_stall.moc"
