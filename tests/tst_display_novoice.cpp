// A PC without any installed voice (ESPEAK_DATA_PATH is an empty folder): the display shows
// without an error, and a call is shown and cleared, silently.
#include "tst_display_fixture.h"

#include "client/display/UOrvixPlayer.h"
#include "core/TWorkerThread.h"
#include "media/TSpeechVoice.h"
#include "media/TVLCPlugin2.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>

using namespace DisplayFixture;

class TestDisplayNoVoice : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QStringList m_messages;

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_DATABASE();
        ErrorDisplay::SetSink([this](const QString &text) { m_messages << text; });
        // The unattended screen's faults, which go to the log alone, count too.
        ErrorDisplay::SetLogSink([this](const QString &text) { m_messages << text; });
        CreateClinics(m_config.path());
    }

    void cleanupTestCase()
    {
        if (TestDatabase::configured())
            DropClinics();
    }

    void callShownSilently()
    {
        auto module = CreateDataModule();
        client::TfmOrvixPlayer display;
        auto audio = std::make_shared<CaptureOutput>();
        display.SpVoice1->SetOutput(audio);
        QVERIFY(display.SpVoice1->GetVoices().isEmpty());

        display.show();
        QVERIFY(QTest::qWaitForWindowExposed(&display));
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(display.SpVoice1->Voice(), QString());

        QSignalSpy handled(DataModule1->RESERVE_CALL_SEL, &TDataSet::refreshed);
        StoreCalls(kClinic, {"소리없음님, 들어 오세요. "});
        QVERIFY(handled.wait(5000));
        QVERIFY(display.PanelCall->isVisible());
        QCOMPARE(display.PanelCall->text(), QStringLiteral("소리없음님, 들어 오세요. "));
        QCOMPARE(display.VLCPlugin21->AudioVolume(), 30);
        QCOMPARE(PendingCalls(kClinic), 0);
        // The call's speech is queued once the worker is done; a request after it in the
        // one speech queue returns when the call's has been handled.
        QTRY_VERIFY(!display.BMDThread1->Running());
        display.SpVoice1->Speak(QString(), TSpeechVoice::SVSFDefault);
        QCOMPARE(audio->played().size(), 0);
        QCOMPARE(m_messages, QStringList());
    }
};

int main(int argc, char *argv[])
{
    DisplayFixture::PrepareEnvironment();
    QApplication app(argc, argv);
    TestDisplayNoVoice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_display_novoice.moc"
