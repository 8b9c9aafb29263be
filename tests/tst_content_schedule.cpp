// The TV display's timed items: the minute text, which rows fire and when, today's list
// from the server with the ISO weekday, its reload, and a timed item inside the loop.
#include "db/TUniAlerter.h"
#include "content/TContentPlaylist.h"
#include "content/TContentSchedule.h"
#include "content/TDataCursor.h"
#include "content/TPlayHistoryWriter.h"
#include "tst_content_fixture.h"

#include <QSignalSpy>

using namespace ContentFixture;

namespace {

// One moment of the clock as "yyyy-MM-dd HH:mm:ss".
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

class TestContentSchedule : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    std::unique_ptr<TDataModule1> m_module;
    QStringList m_messages;

    // The schedule list as the server would return it, without asking the server.
    void setRows(const QStringList &times)
    {
        TStoredProc *proc = m_module->SELECT_SCHEDULE_ASSIGNED;
        QList<QVariantList> rows;
        for (int i = 0; i < times.size(); ++i) {
            QVariantList row(proc->columns().size());
            row[proc->columnIndex("ID")] = i + 1;
            row[proc->columnIndex("C_URL")] = QStringLiteral("timed/%1.mp4").arg(i);
            row[proc->columnIndex("STR_TIME")] = times[i];
            rows << row;
        }
        proc->setRows(rows);
        emit proc->refreshed();
    }

    void addScheduleRow(int day, const QString &time, int content)
    {
        TestDatabase::exec("INSERT INTO SCHEDULER (MEMBER_ID, S_DAY, C_TIME, C_ID) "
                           "VALUES (?, ?, ?, ?)",
                           {kClinic, day, QTime::fromString(time, "HH:mm"), ContentId(content)});
    }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_DATABASE();
        ErrorDisplay::SetSink([this](const QString &text) { m_messages << text; });
        CreateClinics(m_config.path());
        for (int n = 1; n <= 9; ++n)
            AddItem(n, QStringLiteral("media/%1.mp4").arg(n));
        m_module = CreateDataModule();
    }

    void cleanupTestCase()
    {
        m_module.reset();
        if (TestDatabase::configured())
            DropClinics();
    }

    void minuteText_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("morning") << QTime(9, 5, 59) << "09:05";
        QTest::newRow("midnight") << QTime(0, 0) << "00:00";
        QTest::newRow("afternoon") << QTime(17, 30, 1) << "17:30";
        QTest::newRow("last minute") << QTime(23, 59, 59, 999) << "23:59";
    }

    void minuteText()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(TContentSchedule::MinuteText(time), text);
    }

    void timerRunsFromCreation()
    {
        TContentSchedule schedule(m_module->SELECT_SCHEDULE_ASSIGNED, {});
        schedule.SetMemberId(gMemberId);
        QVERIFY(schedule.TimerScheduler->isActive());
        QCOMPARE(schedule.TimerScheduler->interval(), 1000);
        QCOMPARE(schedule.edtTimerValue(), QString("00:00"));
    }

    void firing_data()
    {
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QStringList>("fired");

        const QStringList aroundNine = {"2024-03-04 09:04:59", "2024-03-04 09:05:00",
                                        "2024-03-04 09:05:30", "2024-03-04 09:05:59",
                                        "2024-03-04 09:06:00"};
        QTest::newRow("09:05 fires once in its minute")
            << QStringList{"09:05"} << aroundNine << QStringList{"timed/0.mp4"};
        QTest::newRow("9:05 never fires") << QStringList{"9:05"} << aroundNine << QStringList{};
        QTest::newRow("09:05:00 never fires")
            << QStringList{"09:05:00"} << aroundNine << QStringList{};
        QTest::newRow("two rows at one time: the first only")
            << QStringList{"08:00", "09:05", "09:05"} << aroundNine << QStringList{"timed/1.mp4"};
        QTest::newRow("again on the next day")
            << QStringList{"09:05"}
            << QStringList{"2024-03-04 09:05:00", "2024-03-04 12:00:00", "2024-03-05 09:05:10"}
            << QStringList{"timed/0.mp4", "timed/0.mp4"};
        QTest::newRow("clock set back to the minute")
            << QStringList{"09:05"}
            << QStringList{"2024-03-04 09:05:00", "2024-03-04 09:06:00", "2024-03-04 09:05:00"}
            << QStringList{"timed/0.mp4", "timed/0.mp4"};
        QTest::newRow("midnight equals the first minute text")
            << QStringList{"00:00"} << QStringList{"2024-03-04 00:00:10"} << QStringList{};
    }

    void firing()
    {
        QFETCH(QStringList, times);
        QFETCH(QStringList, ticks);
        QFETCH(QStringList, fired);

        QStringList played;
        QDateTime now;
        TContentSchedule schedule(m_module->SELECT_SCHEDULE_ASSIGNED,
                                  [&played](const QString &url) { played << url; });
        schedule.SetMemberId(gMemberId);
        schedule.TimerScheduler->stop(); // the test is the clock
        schedule.SetClock([&now] { return now; });
        setRows(times);
        for (const QString &tick : ticks) {
            now = at(tick);
            schedule.TimerSchedulerTimer();
        }
        QCOMPARE(played, fired);
    }

    void nothingFiresBeforeTheListIsLoaded()
    {
        m_module->SELECT_SCHEDULE_ASSIGNED->Close();
        QStringList played;
        TContentSchedule schedule(m_module->SELECT_SCHEDULE_ASSIGNED,
                                  [&played](const QString &url) { played << url; });
        schedule.SetMemberId(gMemberId);
        schedule.SetTimerValue("09:05");
        QCOMPARE(played, QStringList());
    }

    void loadUsesTodaysIsoWeekday()
    {
        TestDatabase::exec("DELETE FROM SCHEDULER WHERE MEMBER_ID = ?", {kClinic});
        for (int day = 1; day <= 7; ++day)
            addScheduleRow(day, QStringLiteral("1%1:00").arg(day), day);
        QDateTime now = at("2024-03-10 08:00:00"); // a Sunday
        QStringList played;
        TContentSchedule schedule(m_module->SELECT_SCHEDULE_ASSIGNED,
                                  [&played](const QString &url) { played << url; });
        schedule.SetMemberId(gMemberId);
        schedule.TimerScheduler->stop();
        schedule.SetClock([&now] { return now; });
        schedule.LoadSchedule();
        TStoredProc *proc = m_module->SELECT_SCHEDULE_ASSIGNED;
        QCOMPARE(proc->param("S_DAY").toInt(), 7);
        QCOMPARE(proc->recordCount(), 1);
        QCOMPARE(proc->asString("STR_TIME"), QString("17:00"));

        // Monday comes; an event reloads Sunday's list, with the row added meanwhile.
        now = at("2024-03-11 08:00:00");
        TUniAlerter alerter(m_module->UniConnection1, {"SCHEDULER_AIUD0"});
        QSignalSpy events(&alerter, &TUniAlerter::Event);
        connect(&alerter, &TUniAlerter::Event, &schedule,
                &TContentSchedule::UniAlerterSchedulerEvent);
        alerter.Start();
        addScheduleRow(7, "08:01", 8);
        QTRY_VERIFY_WITH_TIMEOUT(events.size() > 0, 5000);
        QCOMPARE(proc->param("S_DAY").toInt(), 7);
        QCOMPARE(proc->recordCount(), 2);
        now = at("2024-03-11 08:01:00");
        schedule.TimerSchedulerTimer();
        QCOMPARE(played, QStringList({"media/8.mp4"}));
        TestDatabase::exec("DELETE FROM SCHEDULER WHERE MEMBER_ID = ?", {kClinic});
    }

    void timedItemCutsInAndTheLoopGoesOn()
    {
        Assign({1, 2, 3});
        ClearHistory();
        FakePlayer player;
        TPlayHistoryWriter history(m_module->CONTENT_PLAY_HISTORY_INS, m_module->UniConnection1);
        TContentPlaylist playlist(m_module->CONTENTS_ASSIGNED_SEL,
                                  m_module->SELECT_CONTENTS_BY_GROUP, &history, &player);
        playlist.SetMemberId(gMemberId);
        TContentSchedule schedule(m_module->SELECT_SCHEDULE_ASSIGNED,
                                  [&playlist](const QString &url) { playlist.PlayTimedItem(url); });
        schedule.SetMemberId(gMemberId);
        schedule.TimerScheduler->stop();
        setRows({"09:05"});
        auto finish = [&playlist] {
            playlist.VLCPlugin21MediaPlayerLengthChanged(1000);
            playlist.VLCPlugin21MediaPlayerVout(1);
            playlist.VLCPlugin21MediaPlayerEndReached();
        };
        playlist.LoadPlaylist();
        playlist.PlayCurrentMedia();
        finish(); // item 2 plays
        schedule.SetTimerValue("09:05");
        QCOMPARE(player.added.last(), QString("timed/0.mp4"));
        QCOMPARE(playlist.CURRENT_MEDIA_ID, ContentId(2)); // only the address changed
        QCOMPARE(playlist.gridPlaylist->AsInteger("ID"), AssignRowId(2));
        finish(); // the timed item ends: on with the item after the one cut off
        QCOMPARE(player.added,
                 QStringList({"media/1.mp4", "media/2.mp4", "timed/0.mp4", "media/3.mp4"}));
        QCOMPARE(HistoryContentIds(),
                 QList<int>({ContentId(1), ContentId(2), ContentId(2), ContentId(3)}));
    }

    void timedItemWithNothingAssignedRecordsNothing()
    {
        Assign({});
        ClearHistory();
        FakePlayer player;
        TPlayHistoryWriter history(m_module->CONTENT_PLAY_HISTORY_INS, m_module->UniConnection1);
        TContentPlaylist playlist(m_module->CONTENTS_ASSIGNED_SEL,
                                  m_module->SELECT_CONTENTS_BY_GROUP, &history, &player);
        playlist.SetMemberId(gMemberId);
        playlist.LoadPlaylist();
        playlist.PlayCurrentMedia();
        playlist.PlayTimedItem("timed/0.mp4");
        QCOMPARE(player.added, QStringList({"timed/0.mp4"})); // it plays all the same
        QCOMPARE(HistoryContentIds(), QList<int>());
    }

    void timedItemInAListOfOne()
    {
        Assign({1});
        FakePlayer player;
        TPlayHistoryWriter history(m_module->CONTENT_PLAY_HISTORY_INS, m_module->UniConnection1);
        TContentPlaylist playlist(m_module->CONTENTS_ASSIGNED_SEL,
                                  m_module->SELECT_CONTENTS_BY_GROUP, &history, &player);
        playlist.SetMemberId(gMemberId);
        playlist.LoadPlaylist();
        playlist.PlayCurrentMedia();
        playlist.PlayTimedItem("timed/0.mp4");
        playlist.VLCPlugin21MediaPlayerLengthChanged(1000);
        playlist.VLCPlugin21MediaPlayerVout(1);
        playlist.VLCPlugin21MediaPlayerEndReached();
        QCOMPARE(player.added, QStringList({"media/1.mp4", "timed/0.mp4", "media/1.mp4"}));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestContentSchedule test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_content_schedule.moc"
