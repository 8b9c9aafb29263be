// Re-reads of the content lists on rows in memory: an edit of the group items never
// touches a single item that is current, a retry always finds something to play, and a
// re-read that leaves the current row as it was keeps the group where it is.
#include "core/content/TDataCursor.h"
#include "tst_content_memrows.h"

using namespace MemContent;

namespace {

enum
{
    A = 1,
    B = 2,
    g1 = 11,
    g2 = 12,
    g3 = 13,
    h1 = 21,
    h2 = 22,
    G = 50,
    H = 60,
};

} // namespace

class TestContentRefresh : public QObject
{
    Q_OBJECT

private slots:
    void singleItemUndisturbedByGroupReads_data()
    {
        QTest::addColumn<bool>("groupPlayedBefore");
        QTest::addColumn<QString>("event");

        QTest::newRow("content edit, no group read yet") << false << "CONTENTS_AIUD0";
        QTest::newRow("content edit, another group read") << true << "CONTENTS_AIUD0";
        QTest::newRow("assignment change, no group read yet") << false << "CONTENTS_ASSIGN_AIUD0";
        QTest::newRow("assignment change, another group read") << true << "CONTENTS_ASSIGN_AIUD0";
    }

    // A fails, the retry is armed with B; an edit anywhere re-reads the group items.
    void singleItemUndisturbedByGroupReads()
    {
        QFETCH(bool, groupPlayedBefore);
        QFETCH(QString, event);

        Clinic clinic;
        clinic.setGroup(G, {g1, g2});
        if (groupPlayedBefore)
            clinic.assignedRows = {group(1, G), single(2, A), single(3, B)};
        else
            clinic.assignedRows = {single(2, A), single(3, B)};
        clinic.show();
        while (clinic.played().last() != A)
            clinic.finish();
        clinic.fail();
        QCOMPARE(clinic.playlist.CURRENT_MEDIA_URL, urlOf(B));

        if (event == "CONTENTS_AIUD0")
            clinic.playlist.UniAlerterContentsEvent();
        else
            clinic.playlist.UniAlerterPlaylistEvent();
        QCOMPARE(clinic.playlist.CURRENT_MEDIA_URL, urlOf(B));
        QCOMPARE(clinic.playlist.CURRENT_MEDIA_ID, B);

        QTRY_COMPARE(clinic.played().last(), int(B)); // the retry plays B
        // A timed item records the item that was current.
        clinic.playlist.PlayTimedItem(urlOf(99));
        QCOMPARE(clinic.recorded().last(), int(B));
        QCOMPARE(clinic.faults.texts, QStringList());
    }

    // The retry was armed with a group item; an edit then empties that group.
    void retryAfterItsGroupWasEmptiedPlaysTheNextRow()
    {
        Clinic clinic;
        clinic.setGroup(G, {g1, g2});
        clinic.assignedRows = {group(1, G), single(2, A)};
        clinic.show();
        QCOMPARE(clinic.played(), QList<int>({g1}));
        clinic.fail();
        clinic.setGroup(G, {});
        clinic.playlist.UniAlerterContentsEvent();
        QTRY_COMPARE(clinic.played(), QList<int>({g1, A}));
        QVERIFY(!clinic.playlist.WaitingForContent());
    }

    void unchangedRowKeepsTheGroup_data()
    {
        QTest::addColumn<QString>("refresh");

        QTest::newRow("desk client re-reads") << "desk";
        QTest::newRow("display, then desk client") << "display desk";
        QTest::newRow("desk client, then display") << "desk display";
        QTest::newRow("another row added, display, then desk client") << "add display desk";
        QTest::newRow("contents edited") << "contents";
    }

    // g2 of the group plays; an assignment change of any clinic re-reads the list.
    void unchangedRowKeepsTheGroup()
    {
        QFETCH(QString, refresh);

        Clinic clinic;
        clinic.setGroup(G, {g1, g2, g3});
        clinic.assignedRows = {group(1, G), single(2, A)};
        clinic.show();
        clinic.finish();
        QCOMPARE(clinic.played(), QList<int>({g1, g2}));

        for (const QString &step : refresh.split(' ')) {
            if (step == "desk")
                clinic.assigned.Refresh(); // without returning to a row
            else if (step == "display")
                clinic.playlist.UniAlerterPlaylistEvent();
            else if (step == "contents")
                clinic.playlist.UniAlerterContentsEvent();
            else if (step == "add")
                clinic.assignedRows << single(3, B);
        }
        QCOMPARE(clinic.playlist.CURRENT_MEDIA_ID, g2);
        clinic.finish();
        clinic.finish();
        QCOMPARE(clinic.played(), QList<int>({g1, g2, g3, A}));
    }

    void changedRowTakesItsGroupAfresh()
    {
        Clinic clinic;
        clinic.setGroup(G, {g1, g2, g3});
        clinic.setGroup(H, {h1, h2});
        clinic.assignedRows = {group(1, G), single(2, A)};
        clinic.show();
        clinic.finish();
        clinic.assignedRows[0] = group(1, H); // the same row now names another group
        clinic.assigned.Refresh();
        QCOMPARE(clinic.playlist.CURRENT_MEDIA_ID, h1);
    }

    void showAndLoopStartAGroupAtItsFirstItem()
    {
        Clinic clinic;
        clinic.setGroup(G, {g1, g2});
        clinic.assignedRows = {group(1, G)};
        clinic.show();
        clinic.finish();
        clinic.finish(); // a list of one group row: it starts again
        clinic.finish();
        clinic.show(); // a new show, with g2 current
        QCOMPARE(clinic.played(), QList<int>({g1, g2, g1, g2, g1}));
    }
};

QTEST_GUILESS_MAIN(TestContentRefresh)
#include "tst_content_refresh.moc"
