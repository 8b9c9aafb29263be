// The desk client and its TV display over a clinic's link that goes silent for longer than
// the deadline while the operator enters a name: neither window's thread (one thread, the
// programs' event loop) pauses longer than 100 ms, since every round trip runs on the
// connection's database thread. The name shows as waiting to be sent meanwhile, and reaches
// the server exactly once after the link is back. Against the real server through the tests'
// relay, with real windows and libVLC; the server itself is left alone.
#include "LoopMeter.h"
#include "TestDatabase.h"
#include "client/UfmClientMain.h"
#include "client/display/TRowNumberModel.h"
#include "client/display/UOrvixPlayer.h"
#include "core/GlobalVars.h"
#include "core/UDataModule.h"
#include "core/content/TContentPlaylist.h"
#include "core/db/TUniAlerter.h"
#include "core/db/TWaitingListQuery.h"
#include "media/TSpeechVoice.h"
#include "media/TVLCPlugin2.h"
#include "tst_display_fixture.h"
#include "tst_link_desk.h"
#include "tst_link_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kClinic = 9802;
constexpr int kDeadlineSec = 2;
constexpr int kLongestPauseMs = 100;
const QString kTyped = QStringLiteral("홍길동");

int storedTimes(const QString &name)
{
    return TestDatabase::scalar("SELECT COUNT(*) FROM RESERVE1 WHERE MEMBER_ID = ? AND P_NAME = ?",
                                {kClinic, name})
        .toInt();
}

} // namespace

class TestWindowThread : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_media;
    std::unique_ptr<TestRelay> m_relay;
    std::shared_ptr<DisplayFixture::CaptureOutput> m_audio =
        std::make_shared<DisplayFixture::CaptureOutput>();

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_DATABASE();
        LinkFixture::SetUp(kClinic, QStringLiteral("창구 시험 의원"), m_config.path(),
                           m_media.path(), m_relay);
    }

    void cleanupTestCase() { LinkFixture::TearDown(kClinic, m_relay); }

    void silentLinkHoldsNeitherWindow()
    {
        LinkFixture::CleanRows(kClinic);
        m_relay->pass();
        LinkDesk link(*m_relay, kDeadlineSec, m_audio);
        link.Start(kClinic);
        if (QTest::currentTestFailed())
            return;
        TUniConnection *connection = link.module.UniConnection1;
        client::TfmClientMain &desk = link.desk;
        client::TfmOrvixPlayer *display = link.display;
        QSignalSpy &started = *link.started;
        TWaitingListQuery *list = desk.QueryReserve1;
        QTRY_VERIFY_WITH_TIMEOUT(list->Active(), 5000);

        LoopMeter meter;
        QSignalSpy lost(connection, &TUniConnection::connectionLost);
        QElapsedTimer silent;
        silent.start();
        m_relay->stall();
        QTest::qWait(300); // the link is silent before the operator types
        // The operator types a name and presses Enter: the row shows at once, waiting.
        list->Append();
        list->SetFieldValue(QStringLiteral("P_NAME"), kTyped);
        list->Post();
        QCOMPARE(list->state(), TWaitingListQuery::State::Browse);
        const int row = list->RecordCount() - 1;
        const auto shownWaiting = [&] {
            const QModelIndex name = list->index(row, TWaitingListQuery::ColPName);
            return list->Waiting(row) && name.data(TWaitingListQuery::WaitingRole).toBool() &&
                   name.data().toString().contains(QStringLiteral("전송 대기")) &&
                   name.data(Qt::EditRole).toString() == kTyped;
        };
        QVERIFY(shownWaiting());
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 10000);
        const int startedBefore = started.size();
        while (silent.elapsed() < 10000) {
            QTest::qWait(50);
            QVERIFY(shownWaiting()); // through the whole silence
        }
        QTRY_VERIFY_WITH_TIMEOUT(started.size() >= startedBefore + 2, 10000); // plays on
        QCOMPARE(storedTimes(kTyped), 0);
        const qint64 silentPause = meter.longest();

        m_relay->pass();
        QElapsedTimer back;
        back.start();
        QTRY_VERIFY_WITH_TIMEOUT(connection->Connected(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!list->Waiting(row) &&
                                     !list->FieldValue(row, TWaitingListQuery::ColId).isNull(),
                                 10000);
        const qint64 stored = back.elapsed();
        QCOMPARE(list->FieldValue(row, TWaitingListQuery::ColPName).toString(), kTyped);
        QTRY_VERIFY_WITH_TIMEOUT(display->gridReserv1->rowCount() == 1 &&
                                     display->gridReserv1->index(0, 1).data().toString() == kTyped,
                                 10000);
        QTest::qWait(1000); // a second send would have arrived by now
        QCOMPARE(storedTimes(kTyped), 1);
        QCOMPARE(list->WaitingCount(), 0);
        qInfo("silent %lld ms: longest window-thread pause %lld ms while silent, %lld ms in "
              "all; %lld items started; name stored %lld ms after the link came back",
              silent.elapsed(), silentPause, meter.longest(),
              qint64(started.size() - startedBefore), stored);
        QVERIFY2(meter.longest() < kLongestPauseMs, qPrintable(QString::number(meter.longest())));
        display->VLCPlugin21->PlaylistStop();
        QVERIFY(desk.close());
    }
};

int main(int argc, char *argv[])
{
    TestClinic::PrepareEnvironment();
    QApplication app(argc, argv);
    TestWindowThread test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_thread.moc"
