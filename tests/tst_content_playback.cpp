// The content loop with the real server and real libVLC playing short files made for the
// run: the order of the loop and its history rows, a single item, an assignment changed
// while an item plays, a timed item that cuts in, and an address that cannot be played.
#include "core/content/TContentPlaylist.h"
#include "core/content/TContentSchedule.h"
#include "core/content/TDataCursor.h"
#include "core/content/TPlayHistoryWriter.h"
#include "core/db/TUniAlerter.h"
#include "media/ErrorDisplay.h"
#include "media/TVLCPlugin2.h"
#include "media/TVlcContentPlayer.h"
#include "tst_content_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

using namespace ContentFixture;

namespace {

enum Content
{
    A = 1,
    B = 2,
    C = 3,
    D = 4,
    T = 5, // a timed item
    X = 6, // a file that is not there
    Long = 7,
    g1 = 11,
    g2 = 12,
    G = 20,
};

// The player, noting each address it is given and when.
class RecordingPlayer : public TVlcContentPlayer
{
public:
    using TVlcContentPlayer::TVlcContentPlayer;
    int PlaylistAdd(const QString &address) override
    {
        added << address;
        addedAt << clock.elapsed();
        return TVlcContentPlayer::PlaylistAdd(address);
    }
    QStringList added;
    QList<qint64> addedAt;
    QElapsedTimer clock;
};

} // namespace

class TestContentPlayback : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_media;
    QHash<int, QString> m_files;
    std::unique_ptr<TDataModule1> m_module;
    QStringList m_messages;
    std::unique_ptr<TVLCPlugin2> m_vlc;
    std::unique_ptr<RecordingPlayer> m_player;
    std::unique_ptr<TPlayHistoryWriter> m_history;
    std::unique_ptr<TContentPlaylist> m_playlist;

    QList<int> played() const
    {
        QList<int> list;
        for (const QString &file : m_player->added)
            list << m_files.key(file);
        return list;
    }

    static QList<int> ids(const QList<int> &contents)
    {
        QList<int> list;
        for (int n : contents)
            list << ContentId(n);
        return list;
    }

    void show()
    {
        m_playlist->LoadPlaylist();
        m_playlist->PlayCurrentMedia();
    }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_DATABASE();
        ErrorDisplay::SetSink([this](const QString &text) { m_messages << text; });
        // The unattended screen's faults, which go to the log alone, count too.
        ErrorDisplay::SetLogSink([this](const QString &text) { m_messages << text; });
        CreateClinics(m_config.path());
        const QList<QPair<int, double>> clips = {{A, 0.6}, {B, 0.6},    {C, 0.6},  {D, 0.6},
                                                 {T, 0.6}, {Long, 2.5}, {g1, 0.6}, {g2, 0.6}};
        for (const auto &[n, seconds] : clips) {
            m_files[n] = MakeClip(m_media.path(), QStringLiteral("clip%1").arg(n), seconds);
            QVERIFY2(!m_files[n].isEmpty(), "ffmpeg could not make a clip");
            AddItem(n, m_files[n]);
        }
        m_files[X] = m_media.filePath("missing.mp4");
        AddItem(X, m_files[X]);
        AddGroup(G, {g1, g2});
        m_module = CreateDataModule();
    }

    void cleanupTestCase()
    {
        m_playlist.reset();
        m_player.reset();
        m_vlc.reset();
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
        m_playlist.reset();
        m_vlc = std::make_unique<TVLCPlugin2>();
        m_player = std::make_unique<RecordingPlayer>(m_vlc.get());
        m_player->clock.start();
        m_history = std::make_unique<TPlayHistoryWriter>(m_module->CONTENT_PLAY_HISTORY_INS,
                                                         m_module->UniConnection1);
        m_playlist = std::make_unique<TContentPlaylist>(m_module->CONTENTS_ASSIGNED_SEL,
                                                        m_module->SELECT_CONTENTS_BY_GROUP,
                                                        m_history.get(), m_player.get());
        m_playlist->SetMemberId(gMemberId);
        m_playlist->SetRetryPauses(100, 1000);
        // As the window wires them.
        TContentPlaylist *p = m_playlist.get();
        connect(m_vlc.get(), &TVLCPlugin2::MediaPlayerEndReached, p,
                &TContentPlaylist::VLCPlugin21MediaPlayerEndReached);
        connect(m_vlc.get(), &TVLCPlugin2::MediaPlayerLengthChanged, p,
                &TContentPlaylist::VLCPlugin21MediaPlayerLengthChanged);
        connect(m_vlc.get(), &TVLCPlugin2::MediaPlayerVout, p,
                &TContentPlaylist::VLCPlugin21MediaPlayerVout);
        connect(m_vlc.get(), &TVLCPlugin2::MediaPlayerTimeChanged, p,
                &TContentPlaylist::VLCPlugin21MediaPlayerTimeChanged);
        connect(m_vlc.get(), &TVLCPlugin2::MediaPlayerEncounteredError, p,
                &TContentPlaylist::VLCPlugin21MediaPlayerEncounteredError);
    }

    void cleanup()
    {
        if (m_vlc)
            m_vlc->PlaylistStop();
    }

    void loop_data()
    {
        QTest::addColumn<QList<int>>("assigned");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("single, group, single")
            << QList<int>{A, G, B} << QList<int>{A, g1, g2, B, A, g1};
        QTest::newRow("one single item repeats") << QList<int>{A} << QList<int>{A, A, A};
    }

    void loop()
    {
        QFETCH(QList<int>, assigned);
        QFETCH(QList<int>, expected);

        QSignalSpy captions(m_playlist.get(), &TContentPlaylist::CaptionChanged);
        Assign(assigned);
        show();
        QTRY_VERIFY_WITH_TIMEOUT(played().size() >= expected.size(), 20000);
        QCOMPARE(played().mid(0, expected.size()), expected);
        QCOMPARE(HistoryContentIds().mid(0, expected.size()), ids(expected));
        QCOMPARE(m_messages, QStringList());
        // Each end passed the guard: the length and a video output were reported.
        QVERIFY(m_playlist->V_LENGTH > 0);
        QVERIFY(!captions.isEmpty());
        // The media's title; a file whose tag is not read yet gives its file name.
        QVERIFY(captions.first().first().toString().startsWith(
            QStringLiteral("clip%1").arg(expected[0])));
    }

    void assignmentChangedWhileAPlays()
    {
        Assign({Long, B});
        TUniAlerter alerter(m_module->UniConnection1, {"CONTENTS_ASSIGN_AIUD0"});
        QSignalSpy events(&alerter, &TUniAlerter::Event);
        connect(&alerter, &TUniAlerter::Event, m_playlist.get(),
                &TContentPlaylist::UniAlerterPlaylistEvent);
        alerter.Start();
        QSignalSpy ends(m_vlc.get(), &TVLCPlugin2::MediaPlayerEndReached);
        show();
        QTRY_VERIFY_WITH_TIMEOUT(m_playlist->V_LENGTH > 0, 5000); // Long plays
        Assign({C, Long, D});                                     // Long keeps its row
        QTRY_VERIFY_WITH_TIMEOUT(events.size() > 0, 5000);
        QCOMPARE(ends.size(), 0);
        QCOMPARE(played(), QList<int>({Long})); // not interrupted
        QTRY_VERIFY_WITH_TIMEOUT(played().size() >= 2, 10000);
        QCOMPARE(played().mid(0, 2), QList<int>({Long, D}));
        QVERIFY2(m_player->addedAt[1] - m_player->addedAt[0] >= 2000,
                 "the next item started before the playing one had ended");
    }

    void timedItemCutsIn()
    {
        Assign({Long, B});
        TContentSchedule schedule(m_module->SELECT_SCHEDULE_ASSIGNED,
                                  [this](const QString &url) { m_playlist->PlayTimedItem(url); });
        schedule.SetMemberId(gMemberId);
        schedule.TimerScheduler->stop();
        TestDatabase::exec("DELETE FROM SCHEDULER WHERE MEMBER_ID = ?", {kClinic});
        const QDate today = QDate::currentDate();
        TestDatabase::exec("INSERT INTO SCHEDULER (MEMBER_ID, S_DAY, C_TIME, C_ID) "
                           "VALUES (?, ?, TIME '09:05:00', ?)",
                           {kClinic, today.dayOfWeek(), ContentId(T)});
        QDateTime now(today, QTime(9, 4));
        schedule.SetClock([&now] { return now; });
        show();
        schedule.LoadSchedule();
        QTRY_VERIFY_WITH_TIMEOUT(m_playlist->V_LENGTH > 0, 5000); // Long plays
        now = QDateTime(today, QTime(9, 5));
        schedule.TimerSchedulerTimer();
        QTRY_VERIFY_WITH_TIMEOUT(played().size() >= 3, 10000);
        QCOMPARE(played().mid(0, 3), QList<int>({Long, T, B}));
        QVERIFY2(m_player->addedAt[1] - m_player->addedAt[0] < 1500, "not cut off");
        // The timed start carries the content ID of the item it cut off.
        QCOMPARE(HistoryContentIds().mid(0, 3), ids({Long, Long, B}));
        TestDatabase::exec("DELETE FROM SCHEDULER WHERE MEMBER_ID = ?", {kClinic});
    }

    void unplayableAddressIsPassed()
    {
        Assign({A, X, B});
        show();
        QTRY_VERIFY_WITH_TIMEOUT(played().size() >= 4, 10000);
        QCOMPARE(played().mid(0, 4), QList<int>({A, X, B, A}));
        QCOMPARE(HistoryContentIds().mid(0, 4), ids({A, X, B, A})); // its start is recorded
        QCOMPARE(m_messages, QStringList());
    }

    void nothingPlayableGoesSlowly()
    {
        Assign({X});
        show();
        // One start, then one every slow pause (1 s here): no spinning.
        QTRY_VERIFY_WITH_TIMEOUT(played().size() >= 2, 5000);
        QCOMPARE(m_playlist->RetryInterval(), 1000);
        const qint64 pause = m_player->addedAt[1] - m_player->addedAt[0];
        QVERIFY2(pause >= 900, qPrintable(QString::number(pause)));
    }
};

int main(int argc, char *argv[])
{
    ContentFixture::PrepareEnvironment();
    QApplication app(argc, argv);
    TestContentPlayback test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_content_playback.moc"
