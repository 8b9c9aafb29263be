// The windowed console's rules without a server. Whether a clinic's PC is online: its newest
// log-in open, and the program's attachment still on the server or its log-in or ping recent
// on the server's clock; the ping stamp read back on the log-in's day; a server attachment
// named as the server's LOGIN_CALLER names it; PCs counted per clinic. The lists of record
// numbers the maker types. A report's totals for its chart.
#include "core/DataModuleHelpers.h"
#include "core/OrvixError.h"
#include "core/admin/CsvFile.h"
#include "core/admin/IdList.h"
#include "core/admin/TActivityReport.h"
#include "core/admin/TPcOverview.h"
#include "core/admin/TPcPresence.h"

#include <QtTest>

namespace {

// A fixed server time at 14:00, so that the rows' times from an hour before to an hour after fall
// on one day.
const QDateTime kNow(QDate(2027, 1, 4), QTime(14, 0, 0));
// Client address, process ID and program path joined by bars, the form TPcPresence::CallerOf() has
// to produce below.
const QString kCaller = QStringLiteral("10.0.0.7|4242|/opt/orvix/OrvixClient");

// Takes the stamp from the program's own helper, so the tests do not depend on how the number is
// made up.
qint64 PingAt(const QDateTime &time)
{
    return GetPingTimeStamp(time, time);
}

} // namespace

// Lets QTest carry the struct in a data column. It has to stand at global scope and before the
// first use of the type in a column.
Q_DECLARE_METATYPE(TPcPresence::LogIn)

class TestAdminConsoleLogic : public QObject
{
    Q_OBJECT

private slots:
    // The rows set the order of the rules: a log-out wins over an attachment, an attachment keeps
    // an old log-in online, and without one the log-in or the ping has to be recent.
    void decidesFromTheNewestLogIn_data()
    {
        QTest::addColumn<TPcPresence::LogIn>("login");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<int>("state");

        // At 13:00, long past the threshold, so in the rows that use it the time of the log-in
        // cannot make the PC online.
        const QDateTime open = kNow.addSecs(-3600);
        // A ping of 0 stands for none, and an empty log-out time for a session still open.
        const auto row = [](const QDateTime &in, const QDateTime &out, qint64 ping) {
            return TPcPresence::LogIn{in, out, ping, kCaller};
        };
        QTest::newRow("never logged in")
            << TPcPresence::LogIn{} << false << int(TPcPresence::Never);
        QTest::newRow("logged out, attachment still there")
            << row(open, kNow.addSecs(-60), 0) << true << int(TPcPresence::Offline);
        QTest::newRow("open an hour, attached")
            << row(open, {}, 0) << true << int(TPcPresence::Online);
        QTest::newRow("open an hour, not attached")
            << row(open, {}, 0) << false << int(TPcPresence::Offline);
        QTest::newRow("logged in 30 s ago, not attached")
            << row(kNow.addSecs(-30), {}, 0) << false << int(TPcPresence::Online);
        // The threshold itself still counts as recent; the next row, one second older, does not.
        QTest::newRow("logged in at the threshold")
            << row(kNow.addSecs(-TPcPresence::kThresholdSec), {}, 0) << false
            << int(TPcPresence::Online);
        QTest::newRow("a second past the threshold")
            << row(kNow.addSecs(-TPcPresence::kThresholdSec - 1), {}, 0) << false
            << int(TPcPresence::Offline);
        // The log-in is ten minutes old in this row and the next; only the ping's age, 20 against
        // 300 seconds, decides.
        QTest::newRow("old log-in, recent ping")
            << row(kNow.addSecs(-600), {}, PingAt(kNow.addSecs(-20))) << false
            << int(TPcPresence::Online);
        QTest::newRow("old log-in, stale ping")
            << row(kNow.addSecs(-600), {}, PingAt(kNow.addSecs(-300))) << false
            << int(TPcPresence::Offline);
        // The log-in lies an hour in the server's future. Its negative age must count as recent.
        QTest::newRow("PC clock ahead of the server's")
            << row(kNow.addSecs(3600), {}, 0) << false << int(TPcPresence::Online);
        // The server does have attachments here, but an empty caller must not be matched with any
        // of them.
        QTest::newRow("attached, no caller recorded")
            << TPcPresence::LogIn{open, {}, 0, {}} << true << int(TPcPresence::Offline);
    }

    void decidesFromTheNewestLogIn()
    {
        QFETCH(TPcPresence::LogIn, login);
        QFETCH(bool, attached);
        QFETCH(int, state);
        // The second name makes sure the login's own caller is looked up, rather than the set just
        // being found non-empty.
        const QSet<QString> callers =
            attached ? QSet<QString>{kCaller, QStringLiteral("other")} : QSet<QString>{};
        QCOMPARE(int(TPcPresence::Decide(login, callers, kNow)), state);
    }

    void pingStampIsReadOnTheLogInsDay()
    {
        // Close to midnight and with milliseconds, so a stamp that lost its fraction or slipped
        // into the next day would show.
        const QDateTime at(QDate(2027, 1, 4), QTime(23, 59, 58, 250));
        QCOMPARE(TPcPresence::PingTime(PingAt(at), at.date()), at);
        // more than a day's milliseconds past the day's start: not that day's
        const qint64 dayStart = PingAt(at.date().startOfDay());
        // 86400 * 1000 milliseconds after the day's start is the next midnight, the first moment
        // outside the day. The line after tries the last moment before it; both give an invalid
        // time.
        QCOMPARE(TPcPresence::PingTime(dayStart + 86400 * 1000, at.date()), QDateTime());
        QCOMPARE(TPcPresence::PingTime(dayStart - 1, at.date()), QDateTime());
        QCOMPARE(TPcPresence::PingTime(0, at.date()), QDateTime());
    }

    void attachmentIsNamedAsTheServerNamesItsCaller()
    {
        // The client's port after the slash is dropped, so the result is the same as for the bare
        // address below.
        QCOMPARE(TPcPresence::CallerOf("10.0.0.7/51234", "4242", "/opt/orvix/OrvixClient"),
                 kCaller);
        QCOMPARE(TPcPresence::CallerOf("10.0.0.7", "4242", "/opt/orvix/OrvixClient"), kCaller);
        // The bars stay even when all three parts are missing.
        QCOMPARE(TPcPresence::CallerOf({}, {}, {}), QStringLiteral("||"));
        // The parts and bars come to 404 characters (1 + 1 + 1 + 1 + 400), which are cut to 300.
        QCOMPARE(TPcPresence::CallerOf("h", "1", QString(400, 'x')).size(), 300);
    }

    void pcsAreCountedPerClinic()
    {
        using Pc = TPcOverview::Pc;
        const QList<TPcOverview::ClinicCount> clinics{{1, "가", 1, 0, 0}, {2, "나", 0, 0, 0}};
        // The second value is the clinic's ID. PC 14 belongs to clinic 9, which is not in the
        // list: it must be counted nowhere and add no entry.
        const QList<Pc> pcs{{11, 1, 1, {}, {}, {}, TPcPresence::Online},
                            {12, 1, 2, {}, {}, {}, TPcPresence::Offline},
                            {13, 1, 2, {}, {}, {}, TPcPresence::Never},
                            {14, 9, 1, {}, {}, {}, TPcPresence::Online}};
        const QList<TPcOverview::ClinicCount> counted = TPcOverview::Count(clinics, pcs);
        QCOMPARE(counted.size(), 2);
        QCOMPARE(counted.at(0).online, 1);
        // One PC offline and one that never logged in: both count as offline.
        QCOMPARE(counted.at(0).offline, 2);
        QCOMPARE(counted.at(1).online + counted.at(1).offline, 0);
    }

    void numberListsAreRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("ids"); // empty with wrong: refused
        QTest::addColumn<bool>("wrong");
        // Blanks alone are an empty list and no error, whereas ParseOne() refuses empty text.
        QTest::newRow("empty") << "  " << QList<int>{} << false;
        // Commas and blanks both separate, and several in a row do not make an empty number.
        QTest::newRow("commas and blanks") << " 3, 5 7,,9 " << QList<int>{3, 5, 7, 9} << false;
        QTest::newRow("twice") << "4,4" << QList<int>{4, 4} << false;
        // One wrong entry refuses the whole list; the valid 1 before it is not returned.
        QTest::newRow("zero") << "1, 0" << QList<int>{} << true;
        QTest::newRow("negative") << "-2" << QList<int>{} << true;
        QTest::newRow("a word") << "1, 둘" << QList<int>{} << true;
        // Beyond an int's 2147483647, so it must be refused rather than wrapped to some other
        // record's number.
        QTest::newRow("too large") << "99999999999" << QList<int>{} << true;
    }

    void numberListsAreRead()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, ids);
        QFETCH(bool, wrong);
        if (wrong)
            QVERIFY_THROWS_EXCEPTION(OrvixError, IdList::Parse(text));
        else
            QCOMPARE(IdList::Parse(text), ids);
    }

    void reportIsSavedForASpreadsheet()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("report.csv");
        // The lines arrive with their fields already quoted; Save() adds the byte order mark and
        // the line ends.
        CsvFile::Save(path, {"date,item_name,plays", "2027-01-04,\"영상, 가\",3"});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The mark's literal ends before the word date because a hex escape takes every hex digit
        // that follows, and d and a are hex digits.
        QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF"
                                            "date,item_name,plays\r\n") +
                                     QStringLiteral("2027-01-04,\"영상, 가\",3\r\n").toUtf8());
        // The folder does not exist, and Save() must report that instead of passing over it.
        QVERIFY_THROWS_EXCEPTION(OrvixError, CsvFile::Save(folder.filePath("no/such.csv"), {}));
    }

    void reportTotalsForTheChart_data()
    {
        QTest::addColumn<QStringList>("csv");
        QTest::addColumn<int>("keyColumn");
        QTest::addColumn<QString>("totals");
        // The key is column 0 and the count the last column: 4 + 2 = 6 for 2 January. The quoted
        // name holds a comma, so splitting the line at each comma would read the wrong field.
        QTest::newRow("plays per day")
            << QStringList{"date,item_id,item_name,plays", "2027-01-02,3,영상,4",
                           "2027-01-02,5,\"이름, 쉼표\",2", "2027-01-03,3,영상,1"}
            << 0 << "2027-01-02=6 2027-01-03=1";
        // Hour 9 is summed over both days, 2 + 5 = 7. It is expected before 11, though as text 11
        // would sort first.
        QTest::newRow("calls per hour over days")
            << QStringList{"date,hour,calls", "2027-01-02,9,2", "2027-01-02,11,1", "2027-01-03,9,5"}
            << 1 << "9=7 11=1";
        QTest::newRow("header alone") << QStringList{"date,hour,calls"} << 1 << "";
    }

    void reportTotalsForTheChart()
    {
        QFETCH(QStringList, csv);
        QFETCH(int, keyColumn);
        QFETCH(QString, totals);
        QStringList text;
        // Written as key=count, so that a whole list of totals is compared, order included, as one
        // string.
        for (const TActivityReport::Total &t : TActivityReport::Totals(csv, keyColumn))
            text << QStringLiteral("%1=%2").arg(t.key).arg(t.count);
        QCOMPARE(text.join(' '), totals);
    }

    void oneNumberIsOne()
    {
        QCOMPARE(IdList::ParseOne(" 12 "), 12);
        // Exactly one number is required: neither none nor two will do.
        QVERIFY_THROWS_EXCEPTION(OrvixError, IdList::ParseOne(""));
        QVERIFY_THROWS_EXCEPTION(OrvixError, IdList::ParseOne("1 2"));
    }
};

QTEST_GUILESS_MAIN(TestAdminConsoleLogic)
#include "tst_admin_console_logic.moc"
