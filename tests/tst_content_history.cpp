// Play-history rows while the server is out of reach: playback goes on, the rows are kept
// in order and written with their own times once the connection is back, on the clinic's
// rows in memory. The same across a real connection cut: tst_content_server.
#include "ClockedPlaylist.h"
#include "MemContentFixture.h"
#include "core/content/TContentPlaylist.h"
#include "core/content/TPlayHistoryWriter.h"

using namespace MemContent;

class TestContentHistory : public QObject
{
    Q_OBJECT

    Clinic m_db;

    QList<QPair<int, QTime>> written() const
    {
        QList<QPair<int, QTime>> rows;
        for (const MemClinic::PlayRow &row : m_db.History(kClinic))
            rows << qMakePair(row.contentId - kClinic * 100, row.playDate.time());
        return rows;
    }

private slots:
    void initTestCase()
    {
        m_db.AddItem(1, "media/1.mp4");
        m_db.AddItem(2, "media/2.mp4");
        m_db.Assign({1, 2});
    }

    void init()
    {
        m_db.ClearHistory();
        m_db.SetUnreachable(false);
    }

    void rowsWaitForTheServer()
    {
        TestContent::ClockedPlaylist display(
            m_db.CONTENTS_ASSIGNED_SEL, m_db.SELECT_CONTENTS_BY_GROUP,
            m_db.CONTENT_PLAY_HISTORY_INS, m_db.ServerUnreachable(), kClinic);
        TPlayHistoryWriter &history = display.history;
        const QStringList &faults = display.faults.texts;
        const auto next = [&display] { display.next(); };
        display.start(); // 09:00:00, written at once
        QCOMPARE(m_db.HistoryContentIds(), QList<int>({ContentId(1)}));

        m_db.SetUnreachable(true);
        next(); // 09:00:30
        next(); // 09:01:00
        next(); // 09:01:30
        QCOMPARE(history.PendingCount(), 3);
        QCOMPARE(display.player.added, QStringList({"media/1.mp4", "media/2.mp4", "media/1.mp4",
                                                    "media/2.mp4"})); // playback went on
        QCOMPARE(faults, QStringList());
        QCOMPARE(m_db.HistoryContentIds().size(), 1);

        history.WritePendingReported(); // a reconnect that fails again keeps them
        QCOMPARE(history.PendingCount(), 3);
        QCOMPARE(faults, QStringList());

        m_db.SetUnreachable(false);
        history.WritePendingReported(); // the connection is back
        QCOMPARE(history.PendingCount(), 0);
        const QList<QPair<int, QTime>> expected = {
            {1, QTime(9, 0, 0)}, {2, QTime(9, 0, 30)}, {1, QTime(9, 1, 0)}, {2, QTime(9, 1, 30)}};
        QCOMPARE(written(), expected);
        QCOMPARE(faults, QStringList());

        next(); // and on as usual
        QCOMPARE(m_db.HistoryContentIds().size(), 5);
    }

    void keptRowsGoBeforeANewOne()
    {
        // The first start after the outage writes the kept rows first, in their order.
        TPlayHistoryWriter history(m_db.CONTENT_PLAY_HISTORY_INS, m_db.ServerUnreachable());
        const QDateTime at(QDate(2024, 3, 4), QTime(9, 0, 0));
        m_db.SetUnreachable(true);
        history.InsertPlayHistory(at, ContentId(1), kClinic);
        history.InsertPlayHistory(at.addSecs(30), ContentId(2), kClinic);
        m_db.SetUnreachable(false);
        history.InsertPlayHistory(at.addSecs(60), ContentId(1), kClinic);
        QCOMPARE(history.PendingCount(), 0);
        const QList<QPair<int, QTime>> expected = {
            {1, QTime(9, 0, 0)}, {2, QTime(9, 0, 30)}, {1, QTime(9, 1, 0)}};
        QCOMPARE(written(), expected);
    }

    void refusedKeptRowIsReportedAndDropped()
    {
        // A kept row the server refuses once it is back: shown once, the rest written.
        TPlayHistoryWriter history(m_db.CONTENT_PLAY_HISTORY_INS, m_db.ServerUnreachable());
        FaultLog faults;
        faults.Watch(&history);
        const QDateTime at(QDate(2024, 3, 4), QTime(9, 0, 0));
        m_db.SetUnreachable(true);
        history.InsertPlayHistory(at, ContentId(1), kNoClinic);
        history.InsertPlayHistory(at.addSecs(30), ContentId(2), kClinic);
        m_db.SetUnreachable(false);
        history.WritePendingReported();
        QCOMPARE(faults.texts.size(), 1);
        QCOMPARE(history.PendingCount(), 1);
        history.WritePendingReported();
        QCOMPARE(history.PendingCount(), 0);
        QCOMPARE(written(), (QList<QPair<int, QTime>>{{2, QTime(9, 0, 30)}}));
    }
};

QTEST_GUILESS_MAIN(TestContentHistory)
#include "tst_content_history.moc"
