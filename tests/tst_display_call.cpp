// Patient calls on the TV display against the real server: a call stored at the desk
// shows in the banner, lowers the video's volume, is spoken and cleared; the banner goes
// six seconds after the latest call and the volume comes back up; the speech rate.
#include "Settle.h"
#include "core/content/TPatientCall.h"
#include "tst_display_fixture.h"

#include "client/display/UOrvixPlayer.h"
#include "core/TWorkerThread.h"
#include "core/db/TUniAlerter.h"
#include "core/speech/CallSpeech.h"
#include "media/TSpeechVoice.h"
#include "media/TVLCPlugin2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

using namespace DisplayFixture;

class TestDisplayCall : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    std::unique_ptr<TDataModule1> m_module;
    std::unique_ptr<client::TfmOrvixPlayer> m_display;
    std::shared_ptr<CaptureOutput> m_audio = std::make_shared<CaptureOutput>();
    QStringList m_messages;
    uint32_t m_now = 0;

    // Waits until the display has handled the next call event.
    void storeAndWait(int clinic, const QStringList &calls)
    {
        QSignalSpy handled(DataModule1->RESERVE_CALL_SEL, &TDataSet::refreshed);
        StoreCalls(clinic, calls);
        QVERIFY(handled.wait(5000));
        Settle(DataModule1->UniConnection1); // the calls' clearing, which nobody waits for
    }

    void waitForSpeech(int count)
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_audio->played().size(), count, 5000);
    }

    // Samples of the same text spoken as plain text, for comparison.
    static size_t plainSamples(const QString &text, const QString &voiceId)
    {
        auto capture = std::make_shared<CaptureOutput>();
        TSpeechVoice voice;
        voice.SetOutput(capture);
        voice.SetVoice(voiceId);
        voice.Speak(text, TSpeechVoice::SVSFDefault);
        return capture->played().value(0).samples.size();
    }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_DATABASE();
        ErrorDisplay::SetSink([this](const QString &text) { m_messages << text; });
        // The unattended screen's faults, which go to the log alone, count too.
        ErrorDisplay::SetLogSink([this](const QString &text) { m_messages << text; });
        CreateClinics(m_config.path());
        m_module = CreateDataModule();
        QCOMPARE(gMemberId, kClinic);
        m_display = std::make_unique<client::TfmOrvixPlayer>();
        m_display->SpVoice1->SetOutput(m_audio);
        m_display->SetTickSource([this] { return m_now; });
        m_display->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_display.get()));
        QVERIFY(m_display->UniAlerterCall->Active());
        QCOMPARE(m_messages, QStringList());
    }

    void cleanupTestCase()
    {
        m_display.reset();
        m_module.reset();
        if (TestDatabase::configured())
            DropClinics();
    }

    void init()
    {
        // A fresh, quiet display before every case.
        m_display->TimerCaller->stop();
        m_display->PanelCall->hide();
        m_display->VLCPlugin21->SetAudioVolume(100);
        m_display->BMDThread1->WaitFor();
        TestDatabase::exec("DELETE FROM RESERVE_CALL WHERE MEMBER_ID IN (9301, 9302)");
        m_audio->clear();
        m_messages.clear();
        m_now = 1000000;
    }

    void usesAKoreanVoice()
    {
        QCOMPARE(m_display->SpVoice1->Voice(), QStringLiteral("ko"));
        QCOMPARE(m_display->SpVoice1->Rate(), 0);
        QCOMPARE(m_display->PatientCall->CallTiming.MessageTime, 5);
    }

    void call_data()
    {
        QTest::addColumn<int>("clinic");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("shown"); // empty: the display does nothing

        QTest::newRow("one call") << kClinic << QStringList{"김철수님, 들어 오세요. "}
                                  << "김철수님, 들어 오세요. ";
        QTest::newRow("two pending: the first")
            << kClinic << QStringList{"이영희님, 들어 오세요. ", "박민수님, 들어 오세요. "}
            << "이영희님, 들어 오세요. ";
        QTest::newRow("markup characters")
            << kClinic << QStringList{"홍<길동 & \"이'님, 들어 오세요. "}
            << "홍<길동 & \"이'님, 들어 오세요. ";
        QTest::newRow("another clinic")
            << kOtherClinic << QStringList{"정수진님, 들어 오세요. "} << "";
    }

    void call()
    {
        QFETCH(int, clinic);
        QFETCH(QStringList, stored);
        QFETCH(QString, shown);

        QSignalSpy speak(m_display->PatientCall, &TPatientCall::SpeakRequested);
        if (shown.isEmpty()) {
            // Another clinic's call wakes nothing here: a change of our own list after it
            // is delivered after it, and by then the calls were never read.
            QSignalSpy read(DataModule1->RESERVE_CALL_SEL, &TDataSet::refreshed);
            QSignalSpy listed(DataModule1->RESERVE1_SEL, &TDataSet::refreshed);
            StoreCalls(clinic, stored);
            TestDatabase::exec("INSERT INTO RESERVE1 (P_NAME, MEMBER_ID) VALUES ('순서', ?)",
                               {kClinic});
            QVERIFY(listed.wait(5000));
            QCOMPARE(read.size(), 0);
            TestDatabase::exec("DELETE FROM RESERVE1 WHERE MEMBER_ID = ?", {kClinic});
            QCOMPARE(m_messages, QStringList());
            QVERIFY(!m_display->PanelCall->isVisible());
            QCOMPARE(m_display->VLCPlugin21->AudioVolume(), 100);
            QVERIFY(!m_display->TimerCaller->isActive());
            // Speech starts only from the handler's request, and none was made.
            QCOMPARE(speak.size(), 0);
            QVERIFY(!m_display->BMDThread1->Running());
            QCOMPARE(m_audio->played().size(), 0);
            QCOMPARE(PendingCalls(clinic), int(stored.size())); // not ours to delete
            return;
        }
        storeAndWait(clinic, stored);
        QCOMPARE(m_messages, QStringList());

        QVERIFY(m_display->PanelCall->isVisible());
        QCOMPARE(m_display->PanelCall->text(), shown);
        QCOMPARE(m_display->PatientCall->CallMessage, shown);
        QCOMPARE(m_display->VLCPlugin21->AudioVolume(), 30);
        QVERIFY(m_display->TimerCaller->isActive());
        QCOMPARE(PendingCalls(kClinic), 0);

        waitForSpeech(1);
        const SpeechAudio spoken = m_audio->played().first();
        QVERIFY(spoken.markup);
        QCOMPARE(spoken.text, EscapeSpeechMarkup(shown));
        QVERIFY(spoken.sampleRate > 0);
        // Read exactly as the plain text would be: nothing swallowed by the markup.
        const double plain = double(plainSamples(shown, QStringLiteral("ko")));
        QVERIFY(plain > 0);
        QVERIFY2(std::abs(double(spoken.samples.size()) - plain) / plain < 0.02,
                 qPrintable(QStringLiteral("%1 vs %2").arg(spoken.samples.size()).arg(plain)));

        m_now += 5999;
        m_display->PatientCall->TimerCallerTimer();
        QVERIFY(m_display->PanelCall->isVisible());
        QCOMPARE(m_display->VLCPlugin21->AudioVolume(), 30);
        m_now += 1;
        m_display->PatientCall->TimerCallerTimer();
        QVERIFY(!m_display->PanelCall->isVisible());
        QCOMPARE(m_display->VLCPlugin21->AudioVolume(), 80);
        QVERIFY(!m_display->TimerCaller->isActive());
    }

    void secondCallRestartsTheBanner()
    {
        const uint32_t first = m_now;
        storeAndWait(kClinic, {"첫째님, 들어 오세요. "});
        waitForSpeech(1);

        m_now = first + 3000;
        m_display->PatientCall->TimerCallerTimer();
        storeAndWait(kClinic, {"둘째님, 들어 오세요. "});
        QCOMPARE(m_display->PanelCall->text(), QStringLiteral("둘째님, 들어 오세요. "));
        waitForSpeech(2);
        QCOMPARE(m_audio->played().at(1).text, QStringLiteral("둘째님, 들어 오세요. "));
        QCOMPARE(m_audio->stops(), 2); // each speech cut off what was still playing

        m_now = first + 8999; // 5999 ms after the second call
        m_display->PatientCall->TimerCallerTimer();
        QVERIFY(m_display->PanelCall->isVisible());
        m_now = first + 9000;
        m_display->PatientCall->TimerCallerTimer();
        QVERIFY(!m_display->PanelCall->isVisible());
        QCOMPARE(m_display->VLCPlugin21->AudioVolume(), 80);
    }

    void bannerTimeAcrossTheTickWrap()
    {
        m_now = 0xFFFFFC18u; // one second before the counter wraps
        storeAndWait(kClinic, {"최지우님, 들어 오세요. "});
        m_now = 0xFFFFFC18u + 5999u;
        m_display->PatientCall->TimerCallerTimer();
        QVERIFY(m_display->PanelCall->isVisible());
        m_now = 0xFFFFFC18u + 6000u;
        m_display->PatientCall->TimerCallerTimer();
        QVERIFY(!m_display->PanelCall->isVisible());
        waitForSpeech(1); // spoken within this case, not into the next one's count
    }

    void hiddenDisplayStillAnnounces()
    {
        m_display->hide();
        storeAndWait(kClinic, {"한가람님, 들어 오세요. "});
        QCOMPARE(m_display->PatientCall->CallMessage, QStringLiteral("한가람님, 들어 오세요. "));
        QVERIFY(!m_display->PanelCall->isHidden()); // shown, on a window nobody sees
        QCOMPARE(m_display->VLCPlugin21->AudioVolume(), 30);
        QCOMPARE(PendingCalls(kClinic), 0);
        waitForSpeech(1);
        m_display->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_display.get()));
    }

    void speechThroughTheSoundOutput()
    {
        // The real output: with a dummy device, or none at all, nothing may hang.
        QElapsedTimer clock;
        clock.start();
        {
            TSpeechVoice voice;
            voice.SetVoice(QStringLiteral("ko"));
            voice.Speak(QStringLiteral("첫 번째 호출입니다"), TSpeechVoice::SVSFDefault);
            voice.Speak(QStringLiteral("두 번째"), TSpeechVoice::SVSFPurgeBeforeSpeak);
        } // gone while the output still plays
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    }

    void speechRate_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("wordsPerMinute");

        QTest::newRow("normal") << 0 << 175;
        QTest::newRow("fastest") << 10 << 450; // 525, held at the synthesiser's limit
        QTest::newRow("fast") << 5 << 303;
        QTest::newRow("slowest") << -10 << 80;
    }

    void speechRate()
    {
        QFETCH(int, rate);
        QFETCH(int, wordsPerMinute);
        QCOMPARE(TSpeechVoice::WordsPerMinute(rate), wordsPerMinute);
    }
    void bannerCentredOverTheVideo()
    {
        const QRect video = m_display->VLCPlugin21->geometry();
        const QRect banner = m_display->PanelCall->geometry();
        QCOMPARE(banner.size(), QSize(863, 81));
        QCOMPARE(banner.left(), video.width() / 2 - 863 / 2);
        QCOMPARE(banner.top(), video.height() / 2 - 81 / 2);
    }
};

int main(int argc, char *argv[])
{
    DisplayFixture::PrepareEnvironment();
    QApplication app(argc, argv);
    TestDisplayCall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_display_call.moc"
