// The TV display's content loop against the real server, with a player that only notes
// what it is asked: the order of the loop, the history rows, the end guard, the reloads
// that return to the remembered rows, an empty assignment, failing items.
#include "db/TUniAlerter.h"
#include "content/TContentPlaylist.h"
#include "content/TDataCursor.h"
#include "content/TPlayHistoryWriter.h"
#include "tst_content_fixture.h"

#include <QSignalSpy>

using namespace ContentFixture;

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

    QTemporaryDir m_config;
    std::unique_ptr<TDataModule1> m_module;
    QStringList m_messages;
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
        REQUIRE_TEST_DATABASE();
        ErrorDisplay::SetSink([this](const QString &text) { m_messages << text; });
        CreateClinics(m_config.path());
        for (int n : {A, B, C, D, g1, g2, g3})
            AddItem(n, urlOf(n));
        AddGroup(G, {g1, g2});
        AddGroup(E, {});
        AddGroup(E2, {});
        m_module = CreateDataModule();
        QCOMPARE(gMemberId, kClinic);
    }

    void cleanupTestCase()
    {
        m_playlist.reset();
        m_history.reset();
        m_module.reset();
        if (TestDatabase::configured())
            DropClinics();
    }

    void init()
    {
        Assign({});
        ClearHistory();
        m_messages.clear();
        // A fresh window each time; the data module's lists are shared, as in the program.
        m_player = std::make_unique<FakePlayer>();
        m_history = std::make_unique<TPlayHistoryWriter>(m_module->CONTENT_PLAY_HISTORY_INS,
                                                         m_module->UniConnection1);
        m_playlist = std::make_unique<TContentPlaylist>(m_module->CONTENTS_ASSIGNED_SEL,
                                                        m_module->SELECT_CONTENTS_BY_GROUP,
                                                        m_history.get(), m_player.get());
        m_playlist->SetMemberId(gMemberId);
        m_playlist->SetRetryPauses(20, 200);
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

        Assign(assigned);
        show();
        for (int i = 1; i < starts; ++i)
            finishItem();
        QCOMPARE(played(), expected);
        QCOMPARE(HistoryContentIds(), ids(expected)); // one row per start, group items by BASE_ID
        QCOMPARE(m_messages, QStringList());
    }

    void startGoesThroughThePlayer()
    {
        Assign({A});
        show();
        QCOMPARE(m_player->calls, QStringList({"stop", "clear", "add " + urlOf(A), "play 0"}));
        QCOMPARE(m_playlist->CURRENT_MEDIA_ID, ContentId(A));
        QCOMPARE(m_playlist->IS_PLAYLIST, false);
    }

    void historyRowCarriesTheStartTime()
    {
        const QDateTime at(QDate(2024, 3, 4), QTime(9, 5, 7));
        m_playlist->SetClock([at] { return at; });
        Assign({A});
        show();
        QCOMPARE(TestDatabase::scalar("SELECT PLAY_DATE FROM CONTENT_PLAY_HISTORY "
                                      "WHERE MEMBER_ID = ?",
                                      {kClinic})
                     .toDateTime(),
                 at);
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
        Assign(assigned);
        show();
        QCOMPARE(m_player->added, QStringList());    // nothing asked of the player
        QCOMPARE(HistoryContentIds(), QList<int>()); // no proof of play for nothing
        QVERIFY(m_playlist->WaitingForContent());
        QCOMPARE(m_messages, QStringList());

        // The assignment event brings content: playback starts with its first row.
        TUniAlerter alerter(m_module->UniConnection1, {"CONTENTS_ASSIGN_AIUD0"});
        connect(&alerter, &TUniAlerter::Event, m_playlist.get(),
                &TContentPlaylist::UniAlerterPlaylistEvent);
        alerter.Start();
        Assign(assigned + QList<int>{G, B});
        QTRY_COMPARE_WITH_TIMEOUT(played(), QList<int>({g1}), 5000);
        QVERIFY(!m_playlist->WaitingForContent());
        finishItem();
        QCOMPARE(played(), QList<int>({g1, g2}));
        QCOMPARE(HistoryContentIds(), ids({g1, g2}));
    }

    void emptyGroupGetsItems()
    {
        Assign({E});
        show();
        QVERIFY(m_playlist->WaitingForContent());
        TUniAlerter alerter(m_module->UniConnection1, {"CONTENTS_AIUD0"});
        connect(&alerter, &TUniAlerter::Event, m_playlist.get(),
                &TContentPlaylist::UniAlerterContentsEvent);
        alerter.Start();
        TestDatabase::exec("INSERT INTO CONTENTS_GROUP_ITEM (ID, GROUP_ID, IDX, CONTENT_ID) "
                           "VALUES (?, ?, 1, ?)",
                           {ContentId(E) * 10, ContentId(E), ContentId(C)});
        QTRY_COMPARE_WITH_TIMEOUT(played(), QList<int>({C}), 5000);
        TestDatabase::exec("DELETE FROM CONTENTS_GROUP_ITEM WHERE GROUP_ID = ?", {ContentId(E)});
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

        Assign({A, B});
        show();
        finishItem(length, vout);
        QCOMPARE(played(), advances ? QList<int>({A, B}) : QList<int>({A}));
        QCOMPARE(HistoryContentIds().size(), advances ? 2 : 1);
    }

    void lastReportedValuesCount()
    {
        // Nothing resets them when an item starts: the guard looks at the last reports.
        Assign({A, B});
        show();
        finishItem(1000, 0);
        QCOMPARE(played(), QList<int>({A}));
        m_playlist->PlayCurrentMedia();                 // a timed item or the next show
        m_playlist->VLCPlugin21MediaPlayerEndReached(); // V_OUT is still 0
        QCOMPARE(played(), QList<int>({A, A}));
    }

    void assignmentReloadReturnsToRememberedRows()
    {
        Assign({A, G, B});
        TUniAlerter alerter(m_module->UniConnection1, {"CONTENTS_ASSIGN_AIUD0"});
        QSignalSpy events(&alerter, &TUniAlerter::Event);
        connect(&alerter, &TUniAlerter::Event, m_playlist.get(),
                &TContentPlaylist::UniAlerterPlaylistEvent);
        alerter.Start();
        show();
        finishItem();
        finishItem(); // g2 plays
        const QStringList callsBefore = m_player->calls;

        Assign({C, G, D, B}); // G keeps its row, B gets a new place
        QTRY_VERIFY_WITH_TIMEOUT(events.size() > 0, 5000);
        QCOMPARE(m_player->calls, callsBefore); // the playing item is not touched
        QCOMPARE(m_playlist->gridPlaylist->AsInteger("ID"), AssignRowId(G));
        QCOMPARE(m_playlist->gridContents->AsInteger("ID"), ContentId(G) * 10 + 1);
        finishItem();
        finishItem();
        QCOMPARE(played(), QList<int>({A, g1, g2, D, B}));
    }

    void contentsReloadKeepsTheGroupItem()
    {
        Assign({G, A});
        TUniAlerter alerter(m_module->UniConnection1, {"CONTENTS_AIUD0"});
        QSignalSpy events(&alerter, &TUniAlerter::Event);
        connect(&alerter, &TUniAlerter::Event, m_playlist.get(),
                &TContentPlaylist::UniAlerterContentsEvent);
        alerter.Start();
        show();
        finishItem(); // g2 plays
        TestDatabase::exec("INSERT INTO CONTENTS_GROUP_ITEM (ID, GROUP_ID, IDX, CONTENT_ID) "
                           "VALUES (?, ?, 3, ?)",
                           {ContentId(G) * 10 + 2, ContentId(G), ContentId(g3)});
        QTRY_VERIFY_WITH_TIMEOUT(events.size() > 0, 5000);
        QCOMPARE(m_playlist->gridContents->AsInteger("ID"), ContentId(G) * 10 + 1);
        finishItem();
        finishItem();
        TestDatabase::exec("DELETE FROM CONTENTS_GROUP_ITEM WHERE ID = ?", {ContentId(G) * 10 + 2});
        QCOMPARE(played(), QList<int>({g1, g2, g3, A}));
    }

    void removedRowLeavesTheRefreshedPlace()
    {
        Assign({A, B, C});
        show();
        finishItem(); // B plays
        Assign({A, C});
        m_playlist->UniAlerterPlaylistEvent();
        finishItem();
        QCOMPARE(played().last(), C); // B's row is gone: the list starts again at A, then C
    }

    void deskClientRefreshFirst()
    {
        // The desk client re-reads the same list on the same event, before the display.
        Assign({A, B, C});
        show();
        finishItem(); // B plays
        Assign({D, A, B, C});
        m_module->CONTENTS_ASSIGNED_SEL->Refresh();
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
        // A failure other than an unreachable server: shown, and the player stays stopped.
        Assign({A});
        m_playlist->LoadPlaylist();
        m_playlist->SetMemberId(9403); // no such clinic: the server refuses the row
        m_playlist->PlayCurrentMedia();
        m_playlist->SetMemberId(gMemberId);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_player->calls, QStringList({"stop", "clear"}));
        QCOMPARE(m_history->PendingCount(), 0); // not kept: it would be refused again
        m_messages.clear();
        m_playlist->PlayCurrentMedia(); // the next start works again
        QCOMPARE(played(), QList<int>({A}));
    }

    void playerFailureIsReported()
    {
        Assign({A, B});
        m_player->failPlay = true;
        show();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first(), QString("cannot play"));
        QCOMPARE(HistoryContentIds(), ids({A}));
    }

    void failedItemsGoOn()
    {
        Assign({A, G, B});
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
        QCOMPARE(HistoryContentIds().size(), 1); // retries that did not play: nothing
        // An item that plays to its end ends the run of failures.
        finishItem();
        m_playlist->VLCPlugin21MediaPlayerEncounteredError();
        QCOMPARE(m_playlist->RetryInterval(), 20);
    }

    void oneFailingItemSlowsDownAtOnce()
    {
        Assign({A});
        show();
        m_playlist->VLCPlugin21MediaPlayerEncounteredError();
        QCOMPARE(m_playlist->RetryInterval(), 200);
    }

    void newStartCancelsTheRetry()
    {
        Assign({A, B});
        show();
        m_playlist->VLCPlugin21MediaPlayerEncounteredError();
        m_playlist->PlayTimedItem("media/99.mp4");
        QVERIFY(!m_playlist->RetryPending());
        QTest::qWait(60);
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
