// The maker's console's rules without a server: what an address is and its kind, times and
// weekdays of a timed item, a picture by its first bytes, report dates and CSV fields, and the
// shape of a block's text.
#include "core/OrvixError.h"
#include "core/admin/ContentAddress.h"
#include "core/admin/ListBlock.h"
#include "core/admin/TActivityReport.h"
#include "core/admin/TAdvertLibrary.h"
#include "core/admin/TScheduleBook.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Feeds text and bytes to static parsers and formatters, mostly from tables: a slot ending in
// _data adds rows, and Qt Test runs the slot of the same name once for each of them. A row that
// must be refused carries a marker in its expected column (kind 0, an invalid QTime, an empty
// list), which the test slot turns into an expected OrvixError. Unrecognised pictures differ: they
// give an empty format and no exception. initTestCase() runs first and creates the file that the
// address rows name.
class TestAdminRules : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile file(m_dir.filePath("clip.mp4"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte is no playable video, yet the rows for this file expect kind 1: a path is
        // judged by its name and by the file being there, not by its contents.
        file.write("x");
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        // Compared with int(address.kind()), so renumbering the enum breaks these rows: 1 is
        // expected for videos, 2 for pictures, 3 for streams.
        QTest::addColumn<int>("kind"); // 0: refused
        QTest::addColumn<QString>("stored");

        const QString clip = m_dir.filePath("clip.mp4");
        // A path is stored as a fully encoded file URL, so the path and the URL made from it must
        // end as the same text.
        const QString clipUrl = QUrl::fromLocalFile(clip).toString(QUrl::FullyEncoded);
        QTest::newRow("path") << clip << 1 << clipUrl;
        QTest::newRow("file url") << clipUrl << 1 << clipUrl;
        // The outer spaces are dropped and the upper-case extension still counts as a video, but
        // the stored text keeps its case.
        QTest::newRow("web video")
            << " https://a.example.com/v.MP4 " << 1 << "https://a.example.com/v.MP4";
        QTest::newRow("web picture")
            << "http://a.example.com/p.JPG" << 2 << "http://a.example.com/p.JPG";
        // A playlist is a stream although it comes over https; the rtsp row below has no extension
        // at all, so there the scheme decides.
        QTest::newRow("playlist stream") << "https://a.example.com/live/index.m3u8" << 3
                                         << "https://a.example.com/live/index.m3u8";
        QTest::newRow("rtsp") << "rtsp://cam.example.com:8554/live" << 3
                              << "rtsp://cam.example.com:8554/live";
        // The two syllables are stored as their UTF-8 bytes, percent-encoded: three bytes each,
        // %EC%98%81 and %EC%83%81.
        QTest::newRow("korean path") << "http://a.example.com/영상.mp4" << 1
                                     << "http://a.example.com/%EC%98%81%EC%83%81.mp4";
        QTest::newRow("empty") << "  " << 0 << QString();
        QTest::newRow("a word") << "video" << 0 << QString();
        QTest::newRow("relative path") << "media/clip.mp4" << 0 << QString();
        QTest::newRow("no host") << "http:///clip.mp4" << 0 << QString();
        QTest::newRow("no such file") << m_dir.filePath("none.mp4") << 0 << QString();
        // The folder exists, so being there is not enough: the path must lead to a file.
        QTest::newRow("a folder") << m_dir.path() << 0 << QString();
        QTest::newRow("other scheme") << "javascript:alert(1)" << 0 << QString();
        // 22 characters before the run, 240 in it and 4 after make 266; scheme, host and extension
        // are all acceptable, so length alone refuses it.
        QTest::newRow("too long") << "https://a.example.com/" + QString(240, 'a') + ".mp4" << 0
                                  << QString();
    }

    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, stored);
        if (kind == 0) {
            QVERIFY_THROWS_EXCEPTION(OrvixError, ContentAddress::Parse(text));
            return;
        }
        const ContentAddress address = ContentAddress::Parse(text);
        QCOMPARE(int(address.kind()), kind);
        QCOMPARE(address.text(), stored);
    }

    void durations()
    {
        QCOMPARE(ContentAddress::DurationText(7), QString("00:00:07"));
        // 3725 = 1 * 3600 + 2 * 60 + 5, hence 01:02:05.
        QCOMPARE(ContentAddress::DurationText(3725), QString("01:02:05"));
        QVERIFY(ContentAddress::NeedsDuration(ContentAddress::Picture));
        QVERIFY(ContentAddress::NeedsDuration(ContentAddress::Stream));
        QVERIFY(!ContentAddress::NeedsDuration(ContentAddress::Video));
    }

    void times_data()
    {
        QTest::addColumn<QString>("text");
        // Midnight, QTime(0, 0), is a valid time, so it cannot be mistaken for the marker QTime().
        QTest::addColumn<QTime>("time"); // invalid: refused
        QTest::newRow("09:05") << "09:05" << QTime(9, 5);
        // The hour may have one digit, but the minutes need two: 9:05 passes and 12:5 below is
        // refused.
        QTest::newRow("9:05") << "9:05" << QTime(9, 5);
        QTest::newRow("00:00") << "00:00" << QTime(0, 0);
        QTest::newRow("23:59") << "23:59" << QTime(23, 59);
        QTest::newRow("24:00") << "24:00" << QTime();
        QTest::newRow("25:00") << "25:00" << QTime();
        QTest::newRow("12:60") << "12:60" << QTime();
        QTest::newRow("12:5") << "12:5" << QTime();
        QTest::newRow("seconds") << "12:00:00" << QTime();
        QTest::newRow("word") << "noon" << QTime();
    }

    void times()
    {
        QFETCH(QString, text);
        QFETCH(QTime, time);
        if (!time.isValid())
            QVERIFY_THROWS_EXCEPTION(OrvixError, TScheduleBook::ParseTime(text));
        else
            QCOMPARE(TScheduleBook::ParseTime(text), time);
    }

    void days_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("days"); // empty: refused
        QTest::newRow("range") << "1-5" << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("list") << "1,3,5" << QList<int>{1, 3, 5};
        // The parts give 6, 7, 2, 1, 2; the result is sorted and the second 2 is dropped.
        QTest::newRow("mixed, unsorted, twice") << "6-7,2,1-2" << QList<int>{1, 2, 6, 7};
        QTest::newRow("one") << "7" << QList<int>{7};
        // One end outside 1 to 7 refuses the whole text; the range is not cut down to 1-3.
        QTest::newRow("0") << "0-3" << QList<int>{};
        QTest::newRow("8") << "8" << QList<int>{};
        // A range does not wrap round the end of the week.
        QTest::newRow("backwards") << "5-1" << QList<int>{};
        QTest::newRow("open range") << "1-" << QList<int>{};
        QTest::newRow("empty part") << "1,,2" << QList<int>{};
        QTest::newRow("word") << "mon" << QList<int>{};
    }

    void days()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, days);
        if (days.isEmpty())
            QVERIFY_THROWS_EXCEPTION(OrvixError, TScheduleBook::ParseDays(text));
        else
            QCOMPARE(TScheduleBook::ParseDays(text), days);
    }

    void pictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("format");
        // The length is given because the bytes hold a zero: without it QByteArray would stop
        // there and keep four bytes.
        QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) << "JPEG";
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1A\n\0\0", 10) << "PNG";
        QTest::newRow("gif87") << QByteArray("GIF87a....") << "GIF";
        QTest::newRow("gif89") << QByteArray("GIF89a....") << "GIF";
        // 2 + 52 = 54 bytes, the size of a bitmap's two usual headers. The next row starts with
        // the same two letters and must not pass for a bitmap.
        QTest::newRow("bmp") << QByteArray("BM") + QByteArray(52, '\0') << "BMP";
        QTest::newRow("two letters BM") << QByteArray("BM is not a bitmap") << "";
        QTest::newRow("text") << QByteArray("hello") << "";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("png cut") << QByteArray("\x89PNG", 4) << "";
    }

    void pictures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, format);
        QCOMPARE(TAdvertLibrary::PictureFormat(bytes), format);
    }

    void reportFields()
    {
        QCOMPARE(TActivityReport::CsvField("영상 A"), QString("영상 A"));
        QCOMPARE(TActivityReport::CsvField("a,b"), QString("\"a,b\""));
        // A field with a comma, a quote or a line break is put in quotes, and each quote inside is
        // doubled; the plain first field stays as it is.
        QCOMPARE(TActivityReport::CsvField("say \"hi\""), QString("\"say \"\"hi\"\"\""));
        QCOMPARE(TActivityReport::CsvField("two\nlines"), QString("\"two\nlines\""));
        QCOMPARE(TActivityReport::ParseDate("2027-01-04"), QDate(2027, 1, 4));
        // The form is strict, with two digits for month and day, and the day must exist: February
        // 2027 ends on the 28th.
        for (const char *bad : {"2027-1-4", "2027-02-30", "04.01.2027", ""})
            QVERIFY_THROWS_EXCEPTION(OrvixError, TActivityReport::ParseDate(bad));
    }

    // Values never enter the text: it is made of our names and the list's length alone.
    void blockText()
    {
        ListBlock block;
        block.input("M", "INTEGER", 7);
        // Two values make two parameters, named by prefix and position from 1; the loop below uses
        // the returned names to write one INSERT for each.
        const QStringList items = block.integers("C", {30, 40});
        block.variable("NEW_ID INTEGER");
        for (const QString &item : items)
            block.statement(QString("INSERT INTO T (M, C) VALUES (:M, :%1) RETURNING ID INTO "
                                    ":NEW_ID;")
                                .arg(item));
        block.keep("NEW_ID");
        QCOMPARE(items, (QStringList{"C1", "C2"}));
        // The binds follow the order of the declarations, because each question mark in the header
        // takes its value by position.
        QCOMPARE(block.binds(), (QVariantList{7, 30, 40}));
        // The context variable belongs to the session and outlives a block, so it is cleared
        // first. For the first key NULL || ',' is NULL and COALESCE gives '', so the list gets no
        // leading comma. keep() was called once, after the loop, so it stores the ID of the second
        // INSERT.
        QCOMPARE(block.sql(),
                 QString("EXECUTE BLOCK (M INTEGER = ?, C1 INTEGER = ?, C2 INTEGER = ?) AS "
                         "DECLARE NEW_ID INTEGER; BEGIN "
                         "RDB$SET_CONTEXT('USER_SESSION', 'ORVIX_MAKER_KEYS', NULL); "
                         "INSERT INTO T (M, C) VALUES (:M, :C1) RETURNING ID INTO :NEW_ID; "
                         "INSERT INTO T (M, C) VALUES (:M, :C2) RETURNING ID INTO :NEW_ID; "
                         "RDB$SET_CONTEXT('USER_SESSION', 'ORVIX_MAKER_KEYS', "
                         "COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'ORVIX_MAKER_KEYS') || ',', "
                         "'') || :NEW_ID); END"));
        QCOMPARE(ListBlock::Refs(items), QString(":C1, :C2"));
    }
};

QTEST_GUILESS_MAIN(TestAdminRules)
#include "tst_admin_rules.moc"
