// The TV display's content loop on the clinic's rows in memory, with a player that only
// notes what it is asked: the order of the loop, the history rows, the end guard, the
// reloads that return to the remembered rows, an empty assignment, failing items.
#include "FaultLog.h"
#include "MemContentFixture.h"
#include "core/content/TContentPlaylist.h"
#include "core/content/TDataCursor.h"
#include "core/content/TPlayHistoryWriter.h"

#include <QSignalSpy>
#include <QTimer>

using namespace MemContent;

namespace {

enum Content
{
    A = 1,
    B = 2,
    C = 3,
    D = 4,
    g1 = 11,
    g2 = 12,
    g3 = 13,
    G = 20,
    E = 21,  // a group without items
    E2 = 22, // another one
};

QString urlOf(int n)
{
    return QStringLiteral("media/%1.mp4").arg(n);
}

int contentOf(const QString &url)
{
    return url.section('/', 1).section('.', 0, 0).toInt();
}

} // namespace

class TestContentPlaylist : public QObject
{
    Q_OBJECT

    Clinic m_db;
    FaultLog m_faults;
    std::unique_ptr<FakePlayer> m_player;
    std::unique_ptr<TPlayHistoryWriter> m_history;
    std::unique_ptr<TContentPlaylist> m_playlist;

    // The window's show: load the list and start.
    void show()
    {
        m_playlist->LoadPlaylist();
        m_playlist->PlayCurrentMedia();
    }

    // The playing item runs to its end as libVLC reports it.
    void finishItem(qint64 length = 1000, int vout = 1)
    {
        m_playlist->VLCPlugin21MediaPlayerLengthChanged(length);
        m_playlist->VLCPlugin21MediaPlayerVout(vout);
        m_playlist->VLCPlugin21MediaPlayerEndReached();
    }

    QList<int> played() const
    {
        QList<int> list;
        for (const QString &url : m_player->added)
            list << contentOf(url);
        return list;
    }

    static QList<int> ids(const QList<int> &contents)
    {
        QList<int> list;
        for (int n : contents)
            list << ContentId(n);
        return list;
    }

private slots:
    void initTestCase()
    {
        for (int n : {A, B, C, D, g1, g2, g3})
            m_db.AddItem(n, urlOf(n));
        m_db.AddGroup(G, {g1, g2});
        m_db.AddGroup(E, {});
        m_db.AddGroup(E2, {});
    }

    void cleanupTestCase()
    {
        m_playlist.reset();
        m_history.reset();
    }

    void init()
    {
        m_db.Assign({});
        m_db.ClearHistory();
        m_faults.texts.clear();
        // A fresh window each time; the data module's lists are shared, as in the program.
        m_player = std::make_unique<FakePlayer>();
        m_history = std::make_unique<TPlayHistoryWriter>(m_db.CONTENT_PLAY_HISTORY_INS,
                                                         m_db.ServerUnreachable());
        m_playlist = std::make_unique<TContentPlaylist>(m_db.CONTENTS_ASSIGNED_SEL,
                                                        m_db.SELECT_CONTENTS_BY_GROUP,
                                                        m_history.get(), m_player.get());
        m_playlist->SetMemberId(kClinic);
        m_playlist->SetRetryPauses(20, 200);
        m_faults.Watch(m_history.get(), m_playlist.get());
    }

    void loop_data()
    {
        QTest::addColumn<QList<int>>("assigned");
        QTest::addColumn<int>("starts");
        QTest::addColumn<QList<int>>("expected");

        QTest::newRow("single, group, single")
            << QList<int>{A, G, B} << 7 << QList<int>{A, g1, g2, B, A, g1, g2};
        QTest::newRow("one single item repeats") << QList<int>{A} << 3 << QList<int>{A, A, A};
        QTest::newRow("only a group starts again at its first item")
            << QList<int>{G} << 5 << QList<int>{g1, g2, g1, g2, g1};
        QTest::newRow("group without items passed over")
            << QList<int>{A, E, B} << 4 << QList<int>{A, B, A, B};
        QTest::newRow("group without items first")
            << QList<int>{E, A, E2} << 3 << QList<int>{A, A, A};
        QTest::newRow("group last wraps to the first row")
            << QList<int>{B, G} << 5 << QList<int>{B, g1, g2, B, g1};
    }

    void loop()
    {
        QFETCH(QList<int>, assigned);
        QFETCH(int, starts);
        QFETCH(QList<int>, expected);

        m_db.Assign(assigned);
        show();
        for (int i = 1; i < starts; ++i)
            finishItem();
        QCOMPARE(played(), expected);
        QCOMPARE(m_db.HistoryContentIds(),
                 ids(expected)); // one row per start, group items by BASE_ID
        QCOMPARE(m_faults.texts, QStringList());
    }

    // Every read is a round trip to a server far away: a show reads the assignment once,
    // and reaching a group reads its items once.
    void eachListIsReadOnce()
    {
        m_db.Assign({A, G, B});
        const int assignedBefore = m_db.CONTENTS_ASSIGNED_SEL->readCount();
        const int itemsBefore = m_db.SELECT_CONTENTS_BY_GROUP->readCount();
        show();
        QCOMPARE(m_db.CONTENTS_ASSIGNED_SEL->readCount(), assignedBefore + 1);
        finishItem(); // on to the group
        QCOMPARE(played(), (QList<int>{A, g1}));
        QCOMPARE(m_db.SELECT_CONTENTS_BY_GROUP->readCount(), itemsBefore + 1);
        QCOMPARE(m_db.CONTENTS_ASSIGNED_SEL->readCount(), assignedBefore + 1);
    }

    void startGoesThroughThePlayer()
    {
        m_db.Assign({A});
        show();
        QCOMPARE(m_player->calls, QStringList({"stop", "clear", "add " + urlOf(A), "play 0"}));
        QCOMPARE(m_playlist->CURRENT_MEDIA_ID, ContentId(A));
        QCOMPARE(m_playlist->IS_PLAYLIST, false);
    }

    void historyRowCarriesTheStartTime()
    {
        const QDateTime at(QDate(2024, 3, 4), QTime(9, 5, 7));
        m_playlist->SetClock([at] { return at; });
        m_db.Assign({A});
        show();
        QCOMPARE(m_db.History(kClinic).size(), 1);
        QCOMPARE(m_db.History(kClinic).first().playDate, at);
    }

    void nothingAssigned_data()
    {
        QTest::addColumn<QList<int>>("assigned");
        QTest::newRow("no rows") << QList<int>{};
        QTest::newRow("only groups without items") << QList<int>{E, E2};
    }

    void nothingAssigned()
    {
        QFETCH(QList<int>, assigned);
        m_db.Assign(assigned);
        show();
        QCOMPARE(m_player->added, QStringList());         // nothing asked of the player
        QCOMPARE(m_db.HistoryContentIds(), QList<int>()); // no proof of play for nothing
        QVERIFY(m_playlist->WaitingForContent());
        QCOMPARE(m_faults.texts, QStringList());

        // The assignment event brings content: playback starts with its first row.
        m_db.Assign(assigned + QList<int>{G, B});
        m_playlist->UniAlerterPlaylistEvent();
        QCOMPARE(played(), QList<int>({g1}));
        QVERIFY(!m_playlist->WaitingForContent());
        finishItem();
        QCOMPARE(played(), QList<int>({g1, g2}));
        QCOMPARE(m_db.HistoryContentIds(), ids({g1, g2}));
    }

    void emptyGroupGetsItems()
    {
        m_db.Assign({E});
        show();
        QVERIFY(m_playlist->WaitingForContent());
        m_db.AddGroupItem(ContentId(E) * 10, ContentId(E), 1, ContentId(C));
        m_playlist->UniAlerterContentsEvent();
        QCOMPARE(played(), QList<int>({C}));
        m_db.RemoveGroupItem(ContentId(E) * 10);
    }

    void endGuard_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("vout");
        QTest::addColumn<bool>("advances");

        QTest::newRow("length and video output") << qint64(1000) << 1 << true;
        QTest::newRow("no length") << qint64(0) << 1 << false;
        QTest::newRow("negative length") << qint64(-1) << 1 << false;
        QTest::newRow("no video output") << qint64(1000) << 0 << false;
        QTest::newRow("neither") << qint64(0) << 0 << false;
    }

    void endGuard()
    {
        QFETCH(qint64, length);
        QFETCH(int, vout);
        QFETCH(bool, advances);

        m_db.Assign({A, B});
        show();
        finishItem(length, vout);
        QCOMPARE(played(), advances ? QList<int>({A, B}) : QList<int>({A}));
        QCOMPARE(m_db.HistoryContentIds().size(), advances ? 2 : 1);
    }

    void lastReportedValuesCount()
    {
        // Nothing resets them when an item starts: the guard looks at the last reports.
        m_db.Assign({A, B});
        show();
        finishItem(1000, 0);
        QCOMPARE(played(), QList<int>({A}));
        m_playlist->PlayCurrentMedia();                 // a timed item or the next show
        m_playlist->VLCPlugin21MediaPlayerEndReached(); // V_OUT is still 0
        QCOMPARE(played(), QList<int>({A, A}));
    }

    void assignmentReloadReturnsToRememberedRows()
    {
        m_db.Assign({A, G, B});
        show();
        finishItem();
        finishItem(); // g2 plays
        const QStringList callsBefore = m_player->calls;

        m_db.Assign({C, G, D, B}); // G keeps its row, B gets a new place
        m_playlist->UniAlerterPlaylistEvent();
        QCOMPARE(m_player->calls, callsBefore); // the playing item is not touched
        QCOMPARE(m_playlist->gridPlaylist->AsInteger("ID"), AssignRowId(G));
        QCOMPARE(m_playlist->gridContents->AsInteger("ID"), ContentId(G) * 10 + 1);
        finishItem();
        finishItem();
        QCOMPARE(played(), QList<int>({A, g1, g2, D, B}));
    }

    void contentsReloadKeepsTheGroupItem()
    {
        m_db.Assign({G, A});
        show();
        finishItem(); // g2 plays
        m_db.AddGroupItem(ContentId(G) * 10 + 2, ContentId(G), 3, ContentId(g3));
        m_playlist->UniAlerterContentsEvent();
        QCOMPARE(m_playlist->gridContents->AsInteger("ID"), ContentId(G) * 10 + 1);
        finishItem();
        finishItem();
        m_db.RemoveGroupItem(ContentId(G) * 10 + 2);
        QCOMPARE(played(), QList<int>({g1, g2, g3, A}));
    }

    void removedRowLeavesTheRefreshedPlace()
    {
        m_db.Assign({A, B, C});
        show();
        finishItem(); // B plays
        m_db.Assign({A, C});
        m_playlist->UniAlerterPlaylistEvent();
        finishItem();
        QCOMPARE(played().last(), C); // B's row is gone: the list starts again at A, then C
    }

    void deskClientRefreshFirst()
    {
        // The desk client re-reads the same list on the same event, before the display.
        m_db.Assign({A, B, C});
        show();
        finishItem(); // B plays
        m_db.Assign({D, A, B, C});
        m_db.CONTENTS_ASSIGNED_SEL->Refresh();
        m_playlist->UniAlerterPlaylistEvent();
        finishItem();
        QCOMPARE(played(), QList<int>({A, B, C}));
    }

    void captionAndPosition_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("text");

        QTest::newRow("short") << qint64(65000) << qint64(61500) << "01:01/01:05";
        QTest::newRow("start") << qint64(999) << qint64(0) << "00:00/00:00";
        QTest::newRow("hours") << qint64(3725000) << qint64(3600000) << "01:00:00/01:02:05";
    }

    void captionAndPosition()
    {
        QFETCH(qint64, length);
        QFETCH(qint64, time);
        QFETCH(QString, text);

        QSignalSpy captions(m_playlist.get(), &TContentPlaylist::CaptionChanged);
        m_player->title = "병원 소개";
        m_playlist->VLCPlugin21MediaPlayerLengthChanged(0);
        QCOMPARE(captions.size(), 0); // no length yet: the caption stays
        m_playlist->VLCPlugin21MediaPlayerLengthChanged(length);
        QCOMPARE(m_playlist->V_LENGTH, int(length));
        QCOMPARE(captions.size(), 1);
        QCOMPARE(captions.first().first().toString(), QString("병원 소개"));
        m_playlist->VLCPlugin21MediaPlayerTimeChanged(time);
        QCOMPARE(m_playlist->PositionText, text);
    }

    void refusedHistoryRowIsReported()
    {
        // A failure other than an unreachable server: shown once; the item plays on, since
        // the row is written once the player is under way.
        m_db.Assign({A});
        m_playlist->LoadPlaylist();
        m_playlist->SetMemberId(kNoClinic); // the server refuses the row
        m_playlist->PlayCurrentMedia();
        m_playlist->SetMemberId(kClinic);
        QCOMPARE(m_faults.texts.size(), 1);
        QCOMPARE(m_player->calls, QStringList({"stop", "clear", "add " + urlOf(A), "play 0"}));
        QCOMPARE(m_history->PendingCount(), 0); // not kept: it would be refused again
        m_faults.texts.clear();
        m_playlist->PlayCurrentMedia(); // the next start works again
        QCOMPARE(played(), QList<int>({A, A}));
        QCOMPARE(m_faults.texts, QStringList());
    }

    void playerFailureIsReported()
    {
        m_db.Assign({A, B});
        m_player->failPlay = true;
        show();
        QCOMPARE(m_faults.texts.size(), 1);
        QCOMPARE(m_faults.texts.first(), QString("cannot play"));
        QCOMPARE(m_db.HistoryContentIds(), ids({})); // a start that failed proves nothing
    }

    void failedItemsGoOn()
    {
        m_db.Assign({A, G, B});
        show();
        m_playlist->VLCPlugin21MediaPlayerEncounteredError();
        QVERIFY(m_playlist->RetryPending());
        QCOMPARE(m_playlist->RetryInterval(), 20);
        QCOMPARE(played(), QList<int>({A})); // not at once
        QTRY_COMPARE(played(), QList<int>({A, g1}));
        // Every item fails: after a whole lap the pace slows down.
        for (int lap = 0; lap < 3; ++lap) {
            m_playlist->VLCPlugin21MediaPlayerEncounteredError();
            QTRY_VERIFY(!m_playlist->RetryPending());
        }
        QCOMPARE(played(), QList<int>({A, g1, g2, B, A}));
        m_playlist->VLCPlugin21MediaPlayerEncounteredError(); // A failed again: a whole lap
        QCOMPARE(m_playlist->RetryInterval(), 200);
        QTRY_COMPARE_WITH_TIMEOUT(played().size(), 6, 2000);
        QCOMPARE(m_db.HistoryContentIds().size(), 1); // retries that did not play: nothing
        // An item that plays to its end ends the run of failures.
        finishItem();
        m_playlist->VLCPlugin21MediaPlayerEncounteredError();
        QCOMPARE(m_playlist->RetryInterval(), 20);
    }

    void oneFailingItemSlowsDownAtOnce()
    {
        m_db.Assign({A});
        show();
        m_playlist->VLCPlugin21MediaPlayerEncounteredError();
        QCOMPARE(m_playlist->RetryInterval(), 200);
    }

    void newStartCancelsTheRetry()
    {
        m_db.Assign({A, B});
        show();
        m_playlist->VLCPlugin21MediaPlayerEncounteredError();
        // A timer of the retry's pause started after it fires after it would have.
        bool pauseOver = false;
        QTimer::singleShot(m_playlist->RetryInterval(), this, [&pauseOver] { pauseOver = true; });
        m_playlist->PlayTimedItem("media/99.mp4");
        QVERIFY(!m_playlist->RetryPending());
        QTRY_VERIFY(pauseOver);
        QCOMPARE(m_player->added, QStringList({urlOf(A), "media/99.mp4"}));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestContentPlaylist test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_content_playlist.moc"
