// The desk client and its TV display while the clinic's link is out: silent for a minute
// (nothing delivered, nothing closed), cut (every connection reset), and the server
// restarted. Throughout, the desk window answers within the deadline, the display goes on
// to its next items and opens no message box; once the link is back the lists show what
// was stored on the server meanwhile and a call stored meanwhile is announced once.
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
// A loaded test machine may add to the deadline; the figure is printed.
constexpr int kPauseMarginMs = 500;

enum class Outage
{
    Silent,
    Cut,
    ServerRestart
};

int contentId(int n)
{
    return kClinic * 100 + n;
}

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

void cleanRows()
{
    for (const char *t :
         {"RESERVE1", "RESERVE2", "RESERVE_CALL", "LOGIN_HISTORY", "CONTENT_PLAY_HISTORY"})
        TestDatabase::exec(QStringLiteral("DELETE FROM %1 WHERE MEMBER_ID = ?").arg(t), {kClinic});
}

void dropContent()
{
    TestDatabase::exec("DELETE FROM CONTENTS_ASSIGN WHERE MEMBER_ID = ?", {kClinic});
    TestDatabase::exec("DELETE FROM CONTENTS WHERE ID BETWEEN ? AND ?",
                       {contentId(0), contentId(99)});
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
        TestClinic::Remove(kClinic);
        TestClinic::Add(kClinic, QStringLiteral("연결 시험 의원"));
        TestClinic::StoreIdentity(m_config.path(), kClinic);
        cleanRows();
        dropContent();
        // Two short items, so that the display starts several while the link is out.
        for (int n : {1, 2}) {
            const QString clip =
                TestMedia::MakeClip(m_media.path(), QStringLiteral("clip%1").arg(n), 0.8);
            QVERIFY(!clip.isEmpty());
            TestDatabase::exec("INSERT INTO CONTENTS (ID, C_NAME, IS_GROUP, C_URL) "
                               "VALUES (?, ?, 0, ?)",
                               {contentId(n), QStringLiteral("item %1").arg(n), clip});
            TestDatabase::exec("INSERT INTO CONTENTS_ASSIGN (ID, MEMBER_ID, CONTENT_ID, "
                               "PLAY_IDX) VALUES (?, ?, ?, ?)",
                               {contentId(n) * 10, kClinic, contentId(n), n});
        }
        m_relay = std::make_unique<TestRelay>(
            TestRelay::HostForInstance(),
            QList<quint16>{quint16(ConnectionSettings::load().port), 3051});
        QVERIFY2(m_relay->start(), qPrintable(m_relay->errorString()));
    }

    void cleanupTestCase()
    {
        m_relay.reset();
        if (!TestDatabase::configured())
            return;
        cleanRows();
        dropContent();
        TestClinic::Remove(kClinic);
    }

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
        cleanRows();
        m_audio->clear();
        m_relay->pass();
        ConnectionSettings settings = ConnectionSettings::load();
        settings.host = m_relay->host();
        settings.timeoutSec = kDeadlineSec;
        gMemberId = 0;
        TDataModule1 module(ProgramKind::DeskClient, settings);
        QCOMPARE(gMemberId, kClinic);
        TUniConnection *connection = module.UniConnection1;
        connection->setCheckIntervals(30000, 500);
        client::TfmClientMain desk;
        desk.MakeDisplay = [this](QWidget *owner) {
            auto *display = new client::TfmOrvixPlayer(owner);
            display->SpVoice1->SetOutput(m_audio);
            return display;
        };
        desk.show();
        QVERIFY(desk.fmOrvixPlayer);
        client::TfmOrvixPlayer *display = desk.fmOrvixPlayer;
        QSignalSpy started(display->Playlist, &TContentPlaylist::CaptionChanged);
        desk.btnPlayClick(); // the TV display on: it plays and listens for calls
        QTRY_VERIFY_WITH_TIMEOUT(display->UniAlerterCall->Active(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(started.size() >= 1, 10000);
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
        // The operator types a name: its post fails (a silent link: at the deadline).
        TWaitingListQuery *list = desk.QueryReserve1;
        list->Append();
        list->SetFieldValue(QStringLiteral("P_NAME"), QStringLiteral("홍길동"));
        QVERIFY_THROWS_EXCEPTION(OrvixError, list->Post());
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
        // What was typed was kept: Enter again stores it. What the other desk stored shows.
        const QString typed = QStringLiteral("홍길동"), other = QStringLiteral("다른 PC");
        QCOMPARE(deskNames(list), QStringList{typed});
        list->Post();
        QVERIFY(!list->FieldValue(0, TWaitingListQuery::ColId).isNull());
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
        QVERIFY2(meter.longest() < kDeadlineSec * 1000 + 100 + kPauseMarginMs,
                 qPrintable(QString::number(meter.longest())));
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
