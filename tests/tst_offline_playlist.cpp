// The TV display while the server is out of reach: the playlist plays on from the rows it
// has, a group whose items cannot be fetched is passed over for now, its play-history rows
// are kept, and no message opens.
#include "FaultLog.h"
#include "core/content/ContentPlayer.h"
#include "core/content/TContentPlaylist.h"
#include "core/content/TPlayHistoryWriter.h"
#include "core/db/TMemRowSource.h"

#include <QtTest>

namespace {

class NotingPlayer : public IContentPlayer
{
public:
    void PlaylistStop() override {}
    void PlaylistClear() override {}
    int PlaylistAdd(const QString &address) override
    {
        added << address;
        return 0;
    }
    void PlaylistPlayItem(int) override {}
    QString MediaTitle() const override { return QStringLiteral("clip"); }
    QStringList added;
};

} // namespace

class TestOfflinePlaylist : public QObject
{
    Q_OBJECT

private slots:
    void groupThatCannotBeFetchedIsPassedOver()
    {
        TMemRowSource assigned({"ID", "CONTENT_ID", "IS_PLAYLIST", "C_URL"});
        assigned.setFixedRows(
            {{1, 11, 0, "media/a.mp4"}, {2, 20, 1, QString()}, {3, 12, 0, "media/b.mp4"}});
        TMemRowSource groupItems({"ID", "BASE_ID", "C_URL"});
        groupItems.setFixedRows({{1, 21, "media/g1.mp4"}});
        TMemRowSource historyProc({});
        bool away = false;
        TPlayHistoryWriter history(&historyProc, [&] { return away; });
        NotingPlayer player;
        TContentPlaylist playlist(&assigned, &groupItems, &history, &player);
        playlist.SetMemberId(7);
        FaultLog faults;
        faults.Watch(&history, &playlist);
        const auto finish = [&] {
            playlist.VLCPlugin21MediaPlayerLengthChanged(1000);
            playlist.VLCPlugin21MediaPlayerVout(1);
            playlist.VLCPlugin21MediaPlayerEndReached();
        };

        playlist.LoadPlaylist();
        playlist.PlayCurrentMedia();
        // The link goes: group items and history rows fail like an unreachable server.
        away = true;
        groupItems.setFailure(QStringLiteral("network error"));
        historyProc.setFailure(QStringLiteral("network error"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("건너뜁니다")));
        finish(); // the group is passed over
        finish();
        QCOMPARE(player.added, QStringList({"media/a.mp4", "media/b.mp4", "media/a.mp4"}));
        QCOMPARE(history.PendingCount(), 2);
        QCOMPARE(faults.texts, QStringList());

        // Back: the group plays again when its turn comes, the kept rows go first.
        away = false;
        groupItems.setFailure({});
        historyProc.setFailure({});
        finish();
        QCOMPARE(player.added.last(), QStringLiteral("media/g1.mp4"));
        QCOMPARE(history.PendingCount(), 0);
        QCOMPARE(historyProc.executions().size(), 4);
        QCOMPARE(faults.texts, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestOfflinePlaylist)
#include "tst_offline_playlist.moc"
