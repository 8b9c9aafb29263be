// Play-history rows while the server is out of reach: playback goes on, the rows are kept
// in order and written with their own times once the connection is back. The outage is
// made by a proxy of the test's own between the program and the server, so that the
// server itself keeps serving everyone else.
#include "TcpProxy.h"
#include "content/TContentPlaylist.h"
#include "content/TPlayHistoryWriter.h"
#include "tst_content_fixture.h"

using namespace ContentFixture;

class TestContentHistory : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QStringList m_messages;

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_DATABASE();
        ErrorDisplay::SetSink([this](const QString &text) { m_messages << text; });
        CreateClinics(m_config.path());
        AddItem(1, "media/1.mp4");
        AddItem(2, "media/2.mp4");
        Assign({1, 2});
    }

    void cleanupTestCase()
    {
        if (TestDatabase::configured())
            DropClinics();
    }

    void rowsWaitForTheServer()
    {
        ConnectionSettings settings = ConnectionSettings::load();
        TcpProxy proxy(settings.port);
        settings.port = proxy.port();
        gMemberId = 0;
        TDataModule1 module(ProgramKind::DeskClient, settings);
        QCOMPARE(gMemberId, kClinic);
        TUniConnection *connection = module.UniConnection1;
        connection->setCheckIntervals(200, 200);

        FakePlayer player;
        TPlayHistoryWriter history(module.CONTENT_PLAY_HISTORY_INS, connection);
        TContentPlaylist playlist(module.CONTENTS_ASSIGNED_SEL, module.SELECT_CONTENTS_BY_GROUP,
                                  &history, &player);
        playlist.SetMemberId(gMemberId);
        QDateTime now(QDate(2024, 3, 4), QTime(9, 0, 0));
        playlist.SetClock([&now] { return now; });
        auto next = [&] {
            now = now.addSecs(30);
            playlist.VLCPlugin21MediaPlayerLengthChanged(30000);
            playlist.VLCPlugin21MediaPlayerVout(1);
            playlist.VLCPlugin21MediaPlayerEndReached();
        };

        playlist.LoadPlaylist();
        playlist.PlayCurrentMedia(); // 09:00:00, written at once
        QCOMPARE(HistoryContentIds(), QList<int>({ContentId(1)}));

        proxy.cut();
        next(); // 09:00:30, the loss not noticed yet
        QCOMPARE(history.PendingCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!connection->Connected(), 5000);
        next(); // 09:01:00, while the connection is down
        next(); // 09:01:30
        QCOMPARE(history.PendingCount(), 3);
        QCOMPARE(player.added, QStringList({"media/1.mp4", "media/2.mp4", "media/1.mp4",
                                            "media/2.mp4"})); // playback went on
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(HistoryContentIds().size(), 1);

        proxy.restore();
        QTRY_COMPARE_WITH_TIMEOUT(history.PendingCount(), 0, 10000);
        const auto rows = TestDatabase::rows("SELECT CONTENT_ID, PLAY_DATE FROM "
                                             "CONTENT_PLAY_HISTORY WHERE MEMBER_ID = ? ORDER BY ID",
                                             {kClinic});
        QList<QPair<int, QTime>> written;
        for (const QVariantList &row : rows)
            written << qMakePair(row[0].toInt() - kClinic * 100, row[1].toDateTime().time());
        const QList<QPair<int, QTime>> expected = {
            {1, QTime(9, 0, 0)}, {2, QTime(9, 0, 30)}, {1, QTime(9, 1, 0)}, {2, QTime(9, 1, 30)}};
        QCOMPARE(written, expected);
        QCOMPARE(m_messages, QStringList());

        next(); // and on as usual
        QCOMPARE(HistoryContentIds().size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestContentHistory)
#include "tst_content_history.moc"
