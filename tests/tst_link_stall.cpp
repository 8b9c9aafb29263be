// The desk client and its TV display while the clinic's link goes silent (nothing delivered,
// nothing closed): the window's event loop never waits on the network longer than the
// deadline, and a call stored meanwhile is announced once when the link is back. Against
// the real server through the tests' relay.
#include "ErrorDisplay.h"
#include "GlobalVars.h"
#include "OrvixError.h"
#include "TestClinic.h"
#include "TestDatabase.h"
#include "TestRelay.h"
#include "UDataModule.h"
#include "UfmClientMain.h"
#include "db/TUniAlerter.h"
#include "db/TWaitingListQuery.h"
#include "display/UOrvixPlayer.h"
#include "media/TSpeechVoice.h"
#include "tst_display_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kClinic = 9801;
constexpr int kDeadlineSec = 2;
constexpr int kStallMs = 15000; // the benchmark holds the link for a minute

void storeCall(const QString &text)
{
    TestDatabase::exec("EXECUTE PROCEDURE RESERVE_CALL_INS(?, ?)", {kClinic, text});
}

void cleanRows()
{
    for (const char *t : {"RESERVE1", "RESERVE2", "RESERVE_CALL", "LOGIN_HISTORY"})
        TestDatabase::exec(QStringLiteral("DELETE FROM %1 WHERE MEMBER_ID = ?").arg(t), {kClinic});
}

// The longest pause between turns of the event loop while it runs.
class LoopMeter : public QObject
{
public:
    LoopMeter()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { m_longest = std::max(m_longest, m_sinceTurn.restart()); });
        m_sinceTurn.start();
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTurn;
    qint64 m_longest = 0;
};

} // namespace

class TestLinkStall : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QStringList m_messages;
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
        ErrorDisplay::SetSink([this](const QString &text) { m_messages << text; });
        TestClinic::Remove(kClinic);
        TestClinic::Add(kClinic, QStringLiteral("연결 시험 의원"));
        TestClinic::StoreIdentity(m_config.path(), kClinic);
        cleanRows();
    }

    void cleanupTestCase()
    {
        if (!TestDatabase::configured())
            return;
        cleanRows();
        TestClinic::Remove(kClinic);
    }

    void silentLinkKeepsTheDeskResponsive()
    {
        ConnectionSettings settings = ConnectionSettings::load();
        TestRelay relay(TestRelay::HostForInstance(), {quint16(settings.port), 3051});
        QVERIFY2(relay.start(), qPrintable(relay.errorString()));
        settings.host = relay.host();
        settings.timeoutSec = kDeadlineSec;
        gMemberId = 0;
        TDataModule1 module(ProgramKind::DeskClient, settings);
        QCOMPARE(gMemberId, kClinic);
        TUniConnection *connection = module.UniConnection1;
        connection->setCheckIntervals(30000, 500);
        TfmClientMain desk;
        desk.MakeDisplay = [this](QWidget *owner) {
            auto *display = new TfmOrvixPlayer(owner);
            display->SpVoice1->SetOutput(m_audio);
            return display;
        };
        desk.show();
        QVERIFY(desk.fmOrvixPlayer);
        desk.btnPlayClick(); // the TV display on: it listens for calls
        QTRY_VERIFY_WITH_TIMEOUT(desk.fmOrvixPlayer->UniAlerterCall->Active(), 5000);
        storeCall(QStringLiteral("첫째님, 들어 오세요. "));
        QTRY_COMPARE_WITH_TIMEOUT(spoken().size(), 1, 10000); // calls pass the relay
        m_audio->clear();

        LoopMeter meter;
        relay.stall();
        QElapsedTimer stalled;
        stalled.start();
        // The operator types a name: its post runs into the deadline and fails.
        TWaitingListQuery *list = desk.QueryReserve1;
        list->Append();
        list->SetFieldValue(QStringLiteral("P_NAME"), QStringLiteral("홍길동"));
        QVERIFY_THROWS_EXCEPTION(OrvixError, list->Post());
        QTRY_VERIFY_WITH_TIMEOUT(!connection->Connected(), 5000);
        storeCall(QStringLiteral("둘째님, 들어 오세요. ")); // its event cannot pass
        while (stalled.elapsed() < kStallMs)
            QTest::qWait(50);
        QCOMPARE(spoken(), QStringList());
        const qint64 longest = meter.longest();
        qInfo("longest event-loop pause during a %d s silent link: %lld ms", kStallMs / 1000,
              longest);
        QVERIFY2(longest < kDeadlineSec * 1000 + 100, qPrintable(QString::number(longest)));

        relay.pass();
        QTRY_VERIFY_WITH_TIMEOUT(connection->Connected(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(spoken(), QStringList{QStringLiteral("둘째님, 들어 오세요. ")},
                                  10000);
        // Announced once: the next call is the next thing spoken.
        storeCall(QStringLiteral("셋째님, 들어 오세요. "));
        QTRY_COMPARE_WITH_TIMEOUT(spoken().size(), 2, 10000);
        QCOMPARE(spoken().last(), QStringLiteral("셋째님, 들어 오세요. "));
        QVERIFY(meter.longest() < kDeadlineSec * 1000 + 100);
        QVERIFY(desk.close());
    }
};

int main(int argc, char *argv[])
{
    TestClinic::PrepareEnvironment();
    QApplication app(argc, argv);
    TestLinkStall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_link_stall.moc"
