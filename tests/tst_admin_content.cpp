// The maker's console's content commands as the program itself against the real server: a
// table of commands with their output, exit status and the rows they leave, bad input
// refused with nothing written (a content check asks a web server of the test's own); the
// reports over play history written as the displays write it and over the calls' record; a
// picture for every clinic in a later clinic's banner; and a saved change told to its own
// clinic's players alone. Fixture clinics are 9801 to 9806; fixture contents and adverts have names
// starting with "tst-ac", removed before and after.
#include "AdminConsole.h"
#include "ClinicListener.h"
#include "TestClinic.h"
#include "TestDatabase.h"

#include "core/db/TUniAlerter.h"
#include "core/db/TUniConnection.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace {

constexpr int kClinicA = 9801; // lists changed by the table's commands
constexpr int kClinicB = 9802; // lists and a timed item of its own, only read
constexpr int kClinicC = 9803; // a copy's target
constexpr int kClinicD = 9804; // the event test's two clinics
constexpr int kClinicE = 9805;
constexpr int kClinicLater = 9806; // added after a picture for every clinic
// The clinics added for the whole run. kClinicLater is left out because its test depends on adding
// it itself, after the picture; RemoveFixtures() names it separately.
const QList<int> kClinics = {kClinicA, kClinicB, kClinicC, kClinicD, kClinicE};
// Contents and adverts are removed by this start of their names, so anything a test creates has to
// carry it. The picture files carry it too, because an advert takes its name from its file.
const QString kTag = QStringLiteral("tst-ac");

using AdminConsole::Outcome;

// Runs the console as the maker, or with the test process's own environment, which is a clinic's
// login.
Outcome Admin(const QStringList &arguments, bool maker = true)
{
    return AdminConsole::Run(arguments, maker ? TestDatabase::makerEnvironment()
                                              : QProcessEnvironment::systemEnvironment());
}

// Rows as text: columns joined by "|", rows by ";" (times without their date).
QString Text(const QString &sql, const QVariantList &binds = {})
{
    QStringList lines;
    for (const QVariantList &row : TestDatabase::rows(sql, binds)) {
        QStringList fields;
        // A time column is cut to hours and minutes; other values keep their own text, as
        // C_DURATION's 00:00:07 does. NULL becomes an empty field, which is why a video without a
        // duration shows two bars in a row. Trimming removes the padding of fixed-width columns.
        for (const QVariant &v : row)
            fields << (v.metaType().id() == QMetaType::QTime ? v.toTime().toString("HH:mm")
                                                             : v.toString().trimmed());
        lines << fields.join('|');
    }
    return lines.join(';');
}

// Everything the content commands may write.
QString Written()
{
    // The marks between the tables keep a row of one from being taken for a row of the next. Each
    // query is ordered by ID, so equal contents give equal text, and it covers every clinic's
    // rows, so a refused command that touched some other clinic would be noticed.
    return Text(
               "SELECT ID, C_NAME, IS_GROUP, C_KIND, C_DURATION, C_URL FROM CONTENTS ORDER BY ID") +
           '#' + Text("SELECT ID, GROUP_ID, IDX, CONTENT_ID FROM CONTENTS_GROUP_ITEM ORDER BY ID") +
           '#' +
           Text("SELECT ID, MEMBER_ID, CONTENT_ID, PLAY_IDX FROM CONTENTS_ASSIGN ORDER BY ID") +
           '#' +
           Text("SELECT ID, MEMBER_ID, CONTENT_ID, PLAY_IDX FROM BENCH_CONTENTS_ASSIGN ORDER BY "
                "ID") +
           '#' + Text("SELECT ID, MEMBER_ID, S_DAY, C_TIME, C_ID FROM SCHEDULER ORDER BY ID") +
           '#' + Text("SELECT ID, MEMBER_ID, A_NAME, A_DURATION FROM ADVERTIZE_DATA ORDER BY ID") +
           '#' + Text("SELECT ID, MEMBER_ID, ADVER_ID, IDX FROM ADVERTIZE_ASSIGN ORDER BY ID");
}

// Inserts straight into the table, so the fixtures do not depend on the commands under test. A
// group has neither kind nor address; any other item gets kind 1, a video, whatever its address
// points to.
int NewContent(const QString &name, const QString &url, int isGroup = 0)
{
    return TestDatabase::scalar("INSERT INTO CONTENTS (C_NAME, IS_GROUP, C_KIND, C_URL) "
                                "VALUES (?, ?, ?, ?) RETURNING ID",
                                {name, isGroup, isGroup ? QVariant() : QVariant(1),
                                 isGroup ? QVariant() : QVariant(url)})
        .toInt();
}

// Called before the run, for what a broken-off run left, and after it. It therefore has to work
// when some or all of the fixtures are missing.
void RemoveFixtures()
{
    for (const int clinic : kClinics + QList<int>{kClinicLater})
        TestClinic::Remove(clinic);
    TestDatabase::exec("DELETE FROM ADVERTIZE_DATA WHERE A_NAME STARTING WITH ?", {kTag});
    TestDatabase::exec("DELETE FROM CONTENTS WHERE C_NAME STARTING WITH ?", {kTag});
    // The report tests use clinic 1, which is not a fixture and stays. Their plays and calls are
    // dated 2020, so the date limit removes those and keeps the clinic's present records.
    TestDatabase::exec("DELETE FROM CONTENT_PLAY_HISTORY WHERE MEMBER_ID = 1 AND "
                       "PLAY_DATE < '2021-01-01'");
    // The call that callsReportCountsPerHourAndOutlivesTheClearing() makes with the current time
    // is newer than this limit and stays, so that test compares with the count it found.
    TestDatabase::exec("DELETE FROM RESERVE_CALL_HISTORY WHERE MEMBER_ID = 1 AND "
                       "CALL_TIME < '2021-01-01'");
}

// A web server on loopback for "content check", on a thread of its own (the test waits for
// the console meanwhile): /ok answers 200, /moved 302, /missing 404, and /nohead refuses HEAD
// (405) and answers a GET with 200.
class WebStub
{
public:
    // The promise is a local that the thread uses by reference, so the constructor waits until
    // Serve() has set the port. After that url() can be called at once.
    WebStub()
    {
        std::promise<quint16> bound;
        m_port = bound.get_future();
        // Started in the body, when all members are initialised. In the initialiser list the
        // thread would start before m_stop, which is declared after it, has its value.
        m_thread = std::thread([this, &bound] { Serve(bound); });
        m_port.wait();
    }
    // The flag comes before the join, or the loop would not end. The join itself is needed because
    // destroying a std::thread that is still joinable terminates the program.
    ~WebStub()
    {
        m_stop = true;
        m_thread.join();
    }
    QString url(const char *path)
    {
        return QString("http://127.0.0.1:%1%2").arg(m_port.get()).arg(path);
    }

private:
    // The whole life of the server object is on this thread, since Qt's sockets belong to the
    // thread that created them. The waitFor calls do the work of an event loop, which this thread
    // does not have. Connections are served one after another.
    void Serve(std::promise<quint16> &bound)
    {
        QTcpServer server;
        // Without a port number the system picks a free one, so that runs side by side do not
        // collide.
        server.listen(QHostAddress::LocalHost);
        // Set after listen(), so a client that knows the port already finds the server listening.
        bound.set_value(server.serverPort());
        while (!m_stop) {
            // The short timeout is what lets the loop see m_stop: an idle server ends within about
            // 100 ms of the destructor's request.
            if (!server.waitForNewConnection(100))
                continue;
            // The socket is also a child of the server. Deleting it here takes it off the server's
            // list of children, so it is not kept until the server goes.
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            QByteArray request;
            // A request may arrive in several pieces. Reading goes on to the blank line that ends
            // the headers, or until nothing has come for two seconds.
            while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(2000))
                request += socket->readAll();
            // The first line, such as GET /ok HTTP/1.1, gives the method and the path as its first
            // two words. value() returns an empty array for a missing word, and the answer is then
            // 404.
            const QList<QByteArray> line = request.left(request.indexOf('\r')).split(' ');
            const QByteArray method = line.value(0);
            const QByteArray path = line.value(1);
            // This text goes out directly before the other headers, so it may bring a header line
            // of its own, as the one for /moved does with Location.
            QByteArray status = "404 Not Found";
            // /nohead is matched together with GET first; the last branch then catches it with any
            // other method.
            if (path == "/ok" || (path == "/nohead" && method == "GET"))
                status = "200 OK";
            else if (path == "/moved")
                status = "302 Found\r\nLocation: /ok";
            else if (path == "/nohead")
                status = "405 Method Not Allowed";
            // The length of 0 and the close tell the client that the answer is complete, so it
            // does not wait for a body.
            socket->write("HTTP/1.1 " + status +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->waitForBytesWritten(2000);
            socket->disconnectFromHost();
            // The disconnect may already be complete, and waiting on an unconnected socket would
            // be an error.
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(2000);
        }
    }

    // Shared, because url() reads the port many times and get() on a plain future works only once.
    std::shared_future<quint16> m_port;
    std::thread m_thread;
    // Written by the test's thread and read by the server's, hence atomic.
    std::atomic<bool> m_stop{false};
};

} // namespace

// One set of fixtures is made in initTestCase() and used by all the tests in the order they are
// declared. They build on each other: the event rows expect lists and adverts as the earlier rows
// and tests left them, so a new command on clinic D or E can change what later rows hear.
class TestAdminContent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void commandsWriteWhatTheySay_data();
    void commandsWriteWhatTheySay();
    void playsReportCountsEachItemPerDay();
    void callsReportCountsPerHourAndOutlivesTheClearing();
    void pictureForEveryClinicReachesALaterClinic();
    void savedChangeTellsItsOwnClinicAlone_data();
    void savedChangeTellsItsOwnClinicAlone();

private:
    QString Placed(QString text) const;

    // Holds the video and picture files the commands name through {DIR}; it is removed with the
    // test object.
    QTemporaryDir m_media;
    // Runs from the test object's construction, so its port is known when initTestCase() writes
    // the addresses into the contents.
    WebStub m_web;
    QHash<QString, QString> m_values; // {NAME} in a table's text
};

void TestAdminContent::initTestCase()
{
    REQUIRE_TEST_DATABASE();
    QVERIFY(m_media.isValid());
    RemoveFixtures();
    const QDir dir(m_media.path());
    // The file is flushed and closed when the lambda returns. A QVERIFY in here leaves the lambda
    // alone, not initTestCase().
    const auto write = [&dir](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Not a real video. The row that adds it still expects kind 1, so the kind cannot come from
    // the bytes.
    write("video.mp4", QByteArray(64, 'v'));
    // The 8-byte PNG signature and 64 zeros: the 72 bytes that the advert row expects in
    // IMAGE_DATA. The explicit length belongs to the literal and changes with it.
    write(kTag + "-pic.png", QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, '\0'));
    write(kTag + "-shared.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(64, '\0'));
    // A picture's name over plain text, for the row that must be refused because of the bytes.
    write(kTag + "-text.png", "not a picture at all\n");
    for (const int clinic : kClinics)
        TestClinic::Add(clinic, QStringLiteral("%1 치과 %2").arg(kTag).arg(clinic), false);

    // The order of creation matters: the plays report is expected by day and then item ID, so this
    // item has to get a lower ID than the second.
    const int v = NewContent(kTag + " 영상 하나", "file:///srv/media/one.mp4");
    const int v2 = NewContent(kTag + " 영상 둘", "file:///srv/media/two.mp4");
    const int v3 = NewContent(kTag + " 영상 셋", "file:///srv/media/three.mp4");
    const int group = NewContent(kTag + " 그룹", QString(), 1);
    const int gone = NewContent(kTag + " 없는 파일", "file:///nonexistent/gone.mp4");
    // The row for it counts on nothing listening at port 1 of this machine, so that the connection
    // is refused at once instead of timing out.
    const int closed = NewContent(kTag + " 닫힌 서버", "http://127.0.0.1:1/x.mp4");
    const int webOk = NewContent(kTag + " 웹 200", m_web.url("/ok"));
    const int webMoved = NewContent(kTag + " 웹 302", m_web.url("/moved"));
    const int webMissing = NewContent(kTag + " 웹 404", m_web.url("/missing"));
    const int webNoHead = NewContent(kTag + " 웹 HEAD 없음", m_web.url("/nohead"));
    const int local =
        NewContent(kTag + " 여기 파일", QUrl::fromLocalFile(dir.filePath("video.mp4")).toString());
    // The group starts as first video, second video. The row that orders it turns the two round,
    // and the last event row turns them back, so both are real changes.
    TestDatabase::exec("INSERT INTO CONTENTS_GROUP_ITEM (GROUP_ID, IDX, CONTENT_ID) VALUES "
                       "(?, 1, ?)",
                       {group, v});
    TestDatabase::exec("INSERT INTO CONTENTS_GROUP_ITEM (GROUP_ID, IDX, CONTENT_ID) VALUES "
                       "(?, 2, ?)",
                       {group, v2});
    // Clinic B plays the second video on its TV, and the group followed by the first video on its
    // chairs. The rows that show and copy its playlists expect exactly this.
    TestDatabase::exec("INSERT INTO CONTENTS_ASSIGN (MEMBER_ID, CONTENT_ID, PLAY_IDX) VALUES "
                       "(?, ?, 1)",
                       {kClinicB, v2});
    TestDatabase::exec("INSERT INTO BENCH_CONTENTS_ASSIGN (MEMBER_ID, CONTENT_ID, PLAY_IDX) "
                       "VALUES (?, ?, 1)",
                       {kClinicB, group});
    TestDatabase::exec("INSERT INTO BENCH_CONTENTS_ASSIGN (MEMBER_ID, CONTENT_ID, PLAY_IDX) "
                       "VALUES (?, ?, 2)",
                       {kClinicB, v});
    // Takes 10:00 on day 2 at clinic B; the rows with the same minute run into it or pass beside
    // it.
    const int timed = TestDatabase::scalar("INSERT INTO SCHEDULER (MEMBER_ID, S_DAY, C_TIME, "
                                           "C_ID) VALUES (?, 2, '10:00:00', ?) RETURNING ID",
                                           {kClinicB, v2})
                          .toInt();
    // Clinic C's one timed item: listed by one row of the table and removed by a later one.
    const int doomed = TestDatabase::scalar("INSERT INTO SCHEDULER (MEMBER_ID, S_DAY, C_TIME, "
                                            "C_ID) VALUES (?, 4, '07:30:00', ?) RETURNING ID",
                                            {kClinicC, v})
                           .toInt();
    const int advert = TestDatabase::scalar("INSERT INTO ADVERTIZE_DATA (A_NAME) VALUES (?) "
                                            "RETURNING ID",
                                            {kTag + " 지울 광고"})
                           .toInt();
    // The advert to be removed is in use at a clinic, so the remove command is tried on one with
    // an assignment.
    TestDatabase::exec("INSERT INTO ADVERTIZE_ASSIGN (MEMBER_ID, ADVER_ID) VALUES (?, ?)",
                       {kClinicC, advert});
    // The event test's clinics: D's TV plays V3, E's plays V2.
    TestDatabase::exec("INSERT INTO CONTENTS_ASSIGN (MEMBER_ID, CONTENT_ID, PLAY_IDX) VALUES "
                       "(?, ?, 1)",
                       {kClinicD, v3});
    // The third video is in D's list and not in E's, so a change to it can be told to D alone.
    TestDatabase::exec("INSERT INTO CONTENTS_ASSIGN (MEMBER_ID, CONTENT_ID, PLAY_IDX) VALUES "
                       "(?, ?, 1)",
                       {kClinicE, v2});

    // The IDs are given by the database and differ from run to run, so the tables name them in
    // braces and Placed() fills them in when a row is run.
    m_values = {
        {"A", QString::number(kClinicA)},
        {"B", QString::number(kClinicB)},
        {"C", QString::number(kClinicC)},
        {"D", QString::number(kClinicD)},
        {"E", QString::number(kClinicE)},
        {"V", QString::number(v)},
        {"V2", QString::number(v2)},
        {"V3", QString::number(v3)},
        {"G", QString::number(group)},
        {"GONE", QString::number(gone)},
        {"CLOSED", QString::number(closed)},
        {"LOCAL", QString::number(local)},
        {"WEB_OK", QString::number(webOk)},
        {"WEB_MOVED", QString::number(webMoved)},
        {"WEB_MISSING", QString::number(webMissing)},
        {"WEB_NOHEAD", QString::number(webNoHead)},
        {"TIMED", QString::number(timed)},
        {"DOOMED", QString::number(doomed)},
        {"ADVERT", QString::number(advert)},
        {"DIR", m_media.path()},
        {"DIR_URL", QUrl::fromLocalFile(m_media.path()).toString(QUrl::FullyEncoded)},
    };
}

void TestAdminContent::cleanupTestCase()
{
    // Without a configured database nothing was added, and RemoveFixtures() would have no server
    // to ask.
    if (TestDatabase::configured())
        RemoveFixtures();
}

// Exchanges each {NAME} for its value. The closing brace is part of what is replaced, so {V} does
// not touch {V2} and the hash's order does not matter. Braces around anything else stay, which the
// output patterns need for their counts, such as {3} and {7}.
QString TestAdminContent::Placed(QString text) const
{
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        text.replace('{' + it.key() + '}', it.value());
    return text;
}

// The rows run in this order against the same database, and some need it: the timed item is listed
// before it is removed, and the additions come before the refusals that meet them.
void TestAdminContent::commandsWriteWhatTheySay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // Matched from the first to the last character, so an empty pattern stands for an empty
    // output.
    QTest::addColumn<QString>("out");   // a pattern of the whole output
    QTest::addColumn<QString>("check"); // SQL whose rows afterwards are `rows`; none: nothing
    QTest::addColumn<QString>("rows");  // written at all
    QTest::addColumn<bool>("maker");

    // A row that gives no SQL asks for more, not less: everything Written() reads must then be
    // unchanged.
    const auto row = [](const char *name, const QStringList &arguments, int status,
                        const QString &out, const QString &check = {}, const QString &rows = {},
                        bool maker = true) {
        QTest::newRow(name) << arguments << status << out << check << rows << maker;
    };
    // Finds the new item by its name, because its ID is known only from the command's output.
    const QString item = "SELECT C_NAME, IS_GROUP, C_KIND, C_DURATION, C_URL FROM CONTENTS "
                         "WHERE C_NAME = '%1'";
    const QString none; // an empty output: the reason went to standard error

    // Content items: the kind from the address, a time where the players need one.
    row("video by path", {"content", "add", kTag + " 새 영상", "{DIR}/video.mp4"}, 0,
        "content_id=[0-9]+\n", item.arg(kTag + " 새 영상"),
        kTag + " 새 영상|0|1||{DIR_URL}/video.mp4");
    // Kind 2 is a picture, and its 7 seconds are kept as the text 00:00:07.
    row("picture",
        {"content", "add", kTag + " 새 사진", "{DIR}/" + kTag + "-pic.png", "--seconds", "7"}, 0,
        "content_id=[0-9]+\n", item.arg(kTag + " 새 사진"),
        kTag + " 새 사진|0|2|00:00:07|{DIR_URL}/" + kTag + "-pic.png");
    // The host is a reserved example name, so the expected success cannot depend on an answer from
    // it. The address is stored as given.
    row("web video", {"content", "add", kTag + " 웹 영상", "https://media.example.com/a/b.mp4"}, 0,
        "content_id=[0-9]+\n", item.arg(kTag + " 웹 영상"),
        kTag + " 웹 영상|0|1||https://media.example.com/a/b.mp4");
    // Kind 3 is a stream. 600 seconds become 00:10:00.
    row("stream",
        {"content", "add", kTag + " 생방송", "rtsp://cam.example.com/live", "--seconds", "600"}, 0,
        "content_id=[0-9]+\n", item.arg(kTag + " 생방송"),
        kTag + " 생방송|0|3|00:10:00|rtsp://cam.example.com/live");
    // The four rows that check an address give no SQL, so they also show that a check writes
    // nothing.
    row("check a local file", {"content", "check", "{LOCAL}"}, 0, "ok\n");
    row("check a web page", {"content", "check", "{WEB_OK}"}, 0, "ok\n");
    // The stub answers 302 with a Location of /ok; a redirect must not be reported as a failure.
    row("check a moved page", {"content", "check", "{WEB_MOVED}"}, 0, "ok\n");
    // HEAD gets 405 and GET gets 200 here, so ok is possible only if a refused HEAD is not taken
    // as the result.
    row("check a page that refuses HEAD", {"content", "check", "{WEB_NOHEAD}"}, 0, "ok\n");
    // Groups: items in the order given; a new order keeps each row.
    row("group", {"group", "add", kTag + " 새 그룹", "{V}", "{V2}", "{V}"}, 0, "group_id=[0-9]+\n",
        "SELECT G.IDX, G.CONTENT_ID FROM CONTENTS_GROUP_ITEM G JOIN CONTENTS C ON C.ID = "
        "G.GROUP_ID WHERE C.C_NAME = '" +
            kTag + " 새 그룹' ORDER BY G.IDX",
        "1|{V};2|{V2};3|{V}");
    // The same two items the group already had, in the other order. The positions must still run
    // from 1.
    row("group order", {"group", "order", "{G}", "{V2}", "{V}"}, 0, "group_id={G} ordered\n",
        "SELECT IDX, CONTENT_ID FROM CONTENTS_GROUP_ITEM WHERE GROUP_ID = {G} ORDER BY IDX",
        "1|{V2};2|{V}");
    // Playlists: replaced as a whole, in the order given.
    row("tv playlist", {"playlist", "set", "{A}", "--tv", "{V}", "{G}", "{V}"}, 0,
        "member_id={A} tv items=3\n",
        "SELECT PLAY_IDX, CONTENT_ID FROM CONTENTS_ASSIGN WHERE MEMBER_ID = {A} ORDER BY PLAY_IDX",
        "1|{V};2|{G};3|{V}");
    // The chairs have a table of their own, so this list and the TV list set in the row above are
    // independent.
    row("chair playlist", {"playlist", "set", "{A}", "--chair", "{G}"}, 0,
        "member_id={A} chair items=1\n",
        "SELECT PLAY_IDX, CONTENT_ID FROM BENCH_CONTENTS_ASSIGN WHERE MEMBER_ID = {A}", "1|{G}");
    // Fields are separated by tabs: the list, the position, the item's ID, its kind and its name.
    // The TV's lines come before the chairs'.
    row("playlist show", {"playlist", "show", "{B}"}, 0,
        "tv\t1\t{V2}\t영상\t" + kTag + " 영상 둘\n" + "chair\t1\t{G}\t그룹\t" + kTag + " 그룹\n" +
            "chair\t2\t{V}\t영상\t" + kTag + " 영상 하나\n");
    // Both of B's lists are expected at C. The union is sorted by its first column downwards,
    // which puts tv before chair.
    row("playlist copy", {"playlist", "copy", "{B}", "{C}"}, 0, "member_id={C} copied_from={B}\n",
        "SELECT 'tv', PLAY_IDX, CONTENT_ID FROM CONTENTS_ASSIGN WHERE MEMBER_ID = {C} UNION ALL "
        "SELECT 'chair', PLAY_IDX, CONTENT_ID FROM BENCH_CONTENTS_ASSIGN WHERE MEMBER_ID = {C} "
        "ORDER BY 1 DESC, 2",
        "tv|1|{V2};chair|1|{G};chair|2|{V}");
    // Timed items: one row per weekday.
    row("timed item on three days", {"schedule", "add", "{A}", "{V}", "9:05", "--days", "1-3"}, 0,
        "(schedule_id=[0-9]+\n){3}",
        "SELECT S_DAY, C_TIME, C_ID FROM SCHEDULER WHERE MEMBER_ID = {A} AND C_ID = {V} "
        "ORDER BY S_DAY",
        "1|09:05|{V};2|09:05|{V};3|09:05|{V}");
    // Without --days the item is added for all seven days. The count with the lowest and highest
    // day and time proves that in one line, at the last minute a day has.
    row("timed item every day", {"schedule", "add", "{A}", "{V2}", "23:59"}, 0,
        "(schedule_id=[0-9]+\n){7}",
        "SELECT COUNT(*), MIN(S_DAY), MAX(S_DAY), MIN(C_TIME), MAX(C_TIME) FROM SCHEDULER "
        "WHERE MEMBER_ID = {A} AND C_ID = {V2}",
        "7|1|7|23:59|23:59");
    // Clinic B is taken at 10:00 on day 2 alone, so days 1, 3 and 5 are free. The query counts the
    // first video's rows; the existing one is the second video's.
    row("same minute on another day", {"schedule", "add", "{B}", "{V}", "10:00", "--days", "1,3,5"},
        0, "(schedule_id=[0-9]+\n){3}",
        "SELECT COUNT(*) FROM SCHEDULER WHERE MEMBER_ID = {B} AND C_ID = {V}", "3");
    // Has to stand before the row that removes this item.
    row("timed items listed", {"schedule", "list", "{C}"}, 0,
        "{DOOMED}\t4\t07:30\t{V}\t" + kTag + " 영상 하나\n");
    row("timed item removed", {"schedule", "remove", "{DOOMED}"}, 0,
        "schedule_id={DOOMED} removed\n", "SELECT COUNT(*) FROM SCHEDULER WHERE ID = {DOOMED}",
        "0");
    // Adverts: one clinic's banner, or every clinic's.
    row("advert of one clinic",
        {"advert", "add", "{DIR}/" + kTag + "-pic.png", "--seconds", "5", "--clinic", "{A}"}, 0,
        "advert_id=[0-9]+\n",
        "SELECT IIF(D.MEMBER_ID IS NULL, 'maker', 'clinic'), D.A_DURATION, D.FILE_NAME, "
        "A.MEMBER_ID, "
        "OCTET_LENGTH(D.IMAGE_DATA) FROM ADVERTIZE_DATA D JOIN ADVERTIZE_ASSIGN A ON "
        "A.ADVER_ID = D.ID WHERE D.A_NAME = '" +
            kTag + "-pic'",
        "maker|5|" + kTag + "-pic.png|{A}|72");
    // The number of clinics minus the number of assignments must be 0, which holds however many
    // clinics the database has besides the fixtures.
    row("advert of every clinic",
        {"advert", "add", "{DIR}/" + kTag + "-shared.jpg", "--seconds", "9"}, 0,
        "advert_id=[0-9]+\n",
        "SELECT (SELECT COUNT(*) FROM MEMBER) - COUNT(*) FROM ADVERTIZE_ASSIGN A JOIN "
        "ADVERTIZE_DATA D ON D.ID = A.ADVER_ID WHERE D.A_NAME = '" +
            kTag + "-shared'",
        "0");
    // The advert still had an assignment at clinic C, which must not keep it from being deleted.
    row("advert removed", {"advert", "remove", "{ADVERT}"}, 0, "advert_id={ADVERT} removed\n",
        "SELECT COUNT(*) FROM ADVERTIZE_DATA WHERE ID = {ADVERT}", "0");

    // Refused: a reason on standard error, nothing written.
    row("empty name", {"content", "add", "  ", "{DIR}/video.mp4"}, 1, none);
    // A bare file name is neither a path from the root nor an address with a scheme.
    row("not an address", {"content", "add", "가", "video.mp4"}, 1, none);
    // The scheme is known, but the address names no host.
    row("no host", {"content", "add", "가", "http:///a.mp4"}, 1, none);
    row("no such file", {"content", "add", "가", "/nonexistent/a.mp4"}, 1, none);
    row("unknown scheme", {"content", "add", "가", "mailto:a@example.com"}, 1, none);
    // A missing time is status 1 here, because content add can do without the option for a video;
    // it is the kind of item that asks for it. For an advert the time is part of the usage, and
    // leaving it out gives 2 below.
    row("picture without time", {"content", "add", "가", "{DIR}/" + kTag + "-pic.png"}, 1, none);
    row("stream without time", {"content", "add", "가", "rtsp://cam.example.com/live"}, 1, none);
    // A video needs no time, but one that is given must still be more than zero.
    row("time of no seconds", {"content", "add", "가", "{DIR}/video.mp4", "--seconds", "0"}, 1,
        none);
    row("check a file gone", {"content", "check", "{GONE}"}, 1, none);
    row("check a closed server", {"content", "check", "{CLOSED}"}, 1, none);
    row("check a missing page", {"content", "check", "{WEB_MISSING}"}, 1, none);
    // A group has no address of its own to try.
    row("check a group", {"content", "check", "{G}"}, 1, none);
    // A group takes single items; the first video alone would have been accepted.
    row("group in a group", {"group", "add", "가", "{V}", "{G}"}, 1, none);
    // The valid first item must not leave a group behind when the second is unknown.
    row("group of an unknown item", {"group", "add", "가", "{V}", "999999"}, 1, none);
    // The group holds the first and second video. Two entries are the right number, but the first
    // one twice is not the same set of items.
    row("group order of other items", {"group", "order", "{G}", "{V}", "{V}"}, 1, none);
    // The ID exists but belongs to a single item.
    row("order of no group", {"group", "order", "{V}", "{V}"}, 1, none);
    row("playlist of an unknown clinic", {"playlist", "set", "999999", "--tv", "{V}"}, 1, none);
    // Setting a playlist replaces the old one, so B's list has to be still there after the
    // refusal.
    row("playlist of an unknown item", {"playlist", "set", "{B}", "--tv", "{V}", "999999"}, 1,
        none);
    row("copy to itself", {"playlist", "copy", "{B}", "{B}"}, 1, none);
    // Clinic A exists and comes first; it must not have received the copy when the second target
    // turns out to be unknown.
    row("copy to an unknown clinic", {"playlist", "copy", "{B}", "{A}", "999999"}, 1, none);
    // This row and the next step just outside the two ranges, hours and then minutes.
    row("25:00", {"schedule", "add", "{A}", "{V}", "25:00"}, 1, none);
    row("12:60", {"schedule", "add", "{A}", "{V}", "12:60"}, 1, none);
    row("no time", {"schedule", "add", "{A}", "{V}", "noon"}, 1, none);
    // Days run from 1 to 7. A range is refused when one end is outside, although days 1 to 3 of it
    // are valid.
    row("day 0", {"schedule", "add", "{A}", "{V}", "08:00", "--days", "0-3"}, 1, none);
    row("day 8", {"schedule", "add", "{A}", "{V}", "08:00", "--days", "8"}, 1, none);
    row("days backwards", {"schedule", "add", "{A}", "{V}", "08:00", "--days", "5-1"}, 1, none);
    row("days of no number", {"schedule", "add", "{A}", "{V}", "08:00", "--days", "월"}, 1, none);
    // Day 2 at 10:00 is already taken at clinic B, by another item: what counts is the clinic's
    // minute, not what plays in it.
    row("same minute twice", {"schedule", "add", "{B}", "{V}", "10:00", "--days", "1-2"}, 1, none);
    // A group can be in a playlist but not at a time of day.
    row("timed group", {"schedule", "add", "{A}", "{G}", "08:00"}, 1, none);
    row("timed unknown item", {"schedule", "add", "{A}", "999999", "08:00"}, 1, none);
    row("timed unknown clinic", {"schedule", "add", "999999", "{V}", "08:00"}, 1, none);
    row("remove an unknown timed item", {"schedule", "remove", "999999"}, 1, none);
    // The file exists and is named .png, so only a look at its bytes can refuse it.
    row("not a picture", {"advert", "add", "{DIR}/" + kTag + "-text.png", "--seconds", "5"}, 1,
        none);
    row("no picture file", {"advert", "add", "{DIR}/none.png", "--seconds", "5"}, 1, none);
    row("advert of no time", {"advert", "add", "{DIR}/" + kTag + "-pic.png", "--seconds", "0"}, 1,
        none);
    // A is valid and stands first; neither the picture nor A's assignment may remain.
    row("advert of an unknown clinic",
        {"advert", "add", "{DIR}/" + kTag + "-pic.png", "--seconds", "5", "--clinic", "{A}",
         "999999"},
        1, none);
    row("remove an unknown advert", {"advert", "remove", "999999"}, 1, none);
    // Shaped like a date, but there is no month 13.
    row("report of no date",
        {"report", "plays", "{A}", "--from", "2027-13-01", "--to", "2027-13-02"}, 1, none);
    // The last day is before the first. The same day for both is allowed, as the calls report's
    // test uses it.
    row("report backwards",
        {"report", "calls", "{A}", "--from", "2027-01-05", "--to", "2027-01-04"}, 1, none);
    row("report of an unknown clinic",
        {"report", "plays", "999999", "--from", "2027-01-04", "--to", "2027-01-04"}, 1, none);
    // Run with the clinic's login. The arguments would do for the maker, so it is the login that
    // is refused.
    row("clinic login adds content", {"content", "add", "가", "{DIR}/video.mp4"}, 1, none, {}, {},
        false);
    // Wrong arguments: the usage.
    row("content without address", {"content", "add", "가"}, 2, none);
    // One command sets one list, so the two options exclude each other.
    row("tv and chair", {"playlist", "set", "{A}", "--tv", "{V}", "--chair", "{V}"}, 2, none);
    // An option without items is wrong usage rather than a request to empty the list.
    row("playlist of nothing", {"playlist", "set", "{A}", "--tv"}, 2, none);
    row("advert without time", {"advert", "add", "{DIR}/" + kTag + "-pic.png"}, 2, none);
    row("report without span", {"report", "plays", "{A}"}, 2, none);
    row("unknown option", {"schedule", "add", "{A}", "{V}", "08:00", "--weeks", "2"}, 2, none);
}

void TestAdminContent::commandsWriteWhatTheySay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, check);
    QFETCH(QString, rows);
    QFETCH(bool, maker);
    // The loop goes by reference, since the arguments are changed in place.
    for (QString &argument : arguments)
        argument = Placed(argument);
    // Taken for every row, though it is compared only when the row gives no SQL.
    const QString before = Written();

    const Outcome outcome = Admin(arguments, maker);
    // QVERIFY2 rather than QCOMPARE, so that a failure shows what the console said along with the
    // status.
    QVERIFY2(outcome.status == status,
             qPrintable(QString("%1: %2%3").arg(outcome.status).arg(outcome.out, outcome.err)));
    QVERIFY2(QRegularExpression('^' + Placed(out) + '$').match(outcome.out).hasMatch(),
             qPrintable(outcome.out));
    if (status == 2)
        QVERIFY(outcome.err.startsWith(QStringLiteral("사용법")));
    if (status == 1) // one line, in Korean
        QVERIFY2(outcome.err.count('\n') == 1 &&
                     outcome.err.contains(QRegularExpression("[가-힣]")),
                 qPrintable(outcome.err));
    // Without SQL the written tables must be as before; with it, the query's rows are compared
    // after the names in braces are filled in on both sides.
    if (check.isEmpty())
        QCOMPARE(Written(), before);
    else
        QCOMPARE(Text(Placed(check)), Placed(rows));
}

// Plays written as a display writes them, through its procedure as the demo clinic's login.
void TestAdminContent::playsReportCountsEachItemPerDay()
{
    // A name with quotation marks and a comma. In the report the field must be enclosed in quotes,
    // with each quote inside doubled.
    const int quoted = NewContent(kTag + " \"따옴표\", 쉼표", "file:///srv/media/q.mp4");
    const int v = m_values.value("V").toInt();
    const int v2 = m_values.value("V2").toInt();
    // A connection of its own with the environment's login, so that the plays are written with a
    // clinic's rights and not the administrator's.
    TUniConnection display(ConnectionSettings::load());
    display.ConnectUnwatched();
    // Out of order on purpose, with both edges of the span: 23:59:59 on the 4th counts, while
    // midnight on the 5th and 23:59:59 on the 2nd do not. For the first video that leaves two
    // plays on the 3rd and one on the 4th.
    const QList<std::pair<const char *, int>> plays = {
        {"2020-02-03 09:00:00", v2}, {"2020-02-03 10:00:00", v},      {"2020-02-03 10:05:00", v},
        {"2020-02-04 23:59:59", v},  {"2020-02-04 08:00:00", quoted}, {"2020-02-05 00:00:00", v},
        {"2020-02-02 23:59:59", v}};
    for (const auto &[when, item] : plays)
        display.exec("EXECUTE PROCEDURE CONTENT_PLAY_HISTORY_INS(?, ?, ?)",
                     {QDateTime::fromString(when, "yyyy-MM-dd HH:mm:ss"), item, 1});

    // Both dates belong to the span.
    const Outcome report =
        Admin({"report", "plays", "1", "--from", "2020-02-03", "--to", "2020-02-04"});
    QCOMPARE(report.status, 0);
    // The name is put in as it is, so the caller passes it already quoted where the report has to
    // quote it.
    const auto line = [](const char *date, int id, const QString &name, int count) {
        return QString("%1,%2,%3,%4\n").arg(date).arg(id).arg(name).arg(count);
    };
    // v was made before v2, and before the quoted name's item.
    QCOMPARE(report.out,
             "date,item_id,item_name,plays\n" + line("2020-02-03", v, kTag + " 영상 하나", 2) +
                 line("2020-02-03", v2, kTag + " 영상 둘", 1) +
                 line("2020-02-04", v, kTag + " 영상 하나", 1) +
                 line("2020-02-04", quoted, "\"" + kTag + " \"\"따옴표\"\", 쉼표\"", 1));
    // A span without plays is no error: the header comes alone.
    QCOMPARE(Admin({"report", "plays", "1", "--from", "2020-01-01", "--to", "2020-01-31"}).out,
             QString("date,item_id,item_name,plays\n"));
}

void TestAdminContent::callsReportCountsPerHourAndOutlivesTheClearing()
{
    // As the desk and the TV display do: a call, then its clearing; the record stays.
    TUniConnection desk(ConnectionSettings::load());
    desk.ConnectUnwatched();
    // Clinic 1's calls are recorded under the present time and outlast the test, so the absolute
    // number is unknown and only the difference is compared.
    const auto recorded = [] {
        return TestDatabase::scalar("SELECT COUNT(*) FROM RESERVE_CALL_HISTORY WHERE MEMBER_ID = 1")
            .toInt();
    };
    const int before = recorded();
    // Inserting and then deleting the call must leave exactly one more record.
    desk.exec("EXECUTE PROCEDURE RESERVE_CALL_INS(?, ?)",
              {1, QStringLiteral("가님, 들어 오세요. ")});
    desk.exec("EXECUTE PROCEDURE RESERVE_CALL_DEL(?)", {1});
    QCOMPARE(recorded(), before + 1);
    // Looks for a record within the last minute, so that the one just added is known to carry a
    // current time.
    QVERIFY(TestDatabase::rows("SELECT * FROM RESERVE_CALL_HISTORY WHERE MEMBER_ID = 1 AND "
                               "CALL_TIME > DATEADD(-1 MINUTE TO CURRENT_TIMESTAMP)")
                .size() >= 1);

    // 09:15:00 and 09:59:59 fall in hour 9 and 11:00:00 in hour 11; ten past midnight on the 4th
    // is outside the one-day span. The rows go into RESERVE_CALL, not into the record, which has
    // to follow by itself.
    for (const char *when : {"2020-02-03 09:15:00", "2020-02-03 09:59:59", "2020-02-03 11:00:00",
                             "2020-02-04 00:10:00"})
        TestDatabase::exec("INSERT INTO RESERVE_CALL (MEMBER_ID, CALL_MSG, CALL_TIME) VALUES "
                           "(1, '나님, 들어 오세요. ', ?)",
                           {QString(when)});
    // Cleared before the report runs, so its numbers can come only from the record.
    TestDatabase::exec("DELETE FROM RESERVE_CALL WHERE MEMBER_ID = 1");
    const Outcome report =
        Admin({"report", "calls", "1", "--from", "2020-02-03", "--to", "2020-02-03"});
    QCOMPARE(report.status, 0);
    // Hour 10 had no call and gets no line.
    QCOMPARE(report.out, QString("date,hour,calls\n2020-02-03,9,2\n2020-02-03,11,1\n"));
}

void TestAdminContent::pictureForEveryClinicReachesALaterClinic()
{
    const Outcome added =
        Admin({"advert", "add", Placed("{DIR}/" + kTag + "-shared.jpg"), "--seconds", "3"});
    QCOMPARE(added.status, 0);
    // The output is advert_id= and a number; the part after the equals sign is the ID, kept as
    // text for the comparisons below.
    const QString advert = added.out.trimmed().section('=', 1);
    // The clinic is added after the picture, and the test assigns it nothing, so the assignment
    // found next was made by adding the clinic.
    TestClinic::Add(kClinicLater, kTag + " 새로 온 치과", false);
    QCOMPARE(Text("SELECT ADVER_ID FROM ADVERTIZE_ASSIGN WHERE MEMBER_ID = ? AND ADVER_ID = ?",
                  {kClinicLater, advert.toInt()}),
             advert);
    const Outcome listed = Admin({"advert", "list"});
    // A line holds the ID, the seconds, the state, whom it is for and the name, which is the
    // file's name without its ending.
    QVERIFY2(('\n' + listed.out)
                 .contains(QStringLiteral("\n%1\t3\t켜짐\t전체\t%2-shared\n").arg(advert, kTag)),
             qPrintable(listed.out + listed.err));
}

// Later rows use what earlier ones set: the timed item puts the third video into D's schedule, so
// the item's new address is heard there as well as in the TV list, and the chair playlist gives E
// the group whose order changes last.
void TestAdminContent::savedChangeTellsItsOwnClinicAlone_data()
{
    QTest::addColumn<QStringList>("arguments"); // empty: the administrator's SQL below
    QTest::addColumn<QString>("sql");
    // Names without the clinic; the test adds it for the PC that should hear them. An empty list
    // means that clinic must hear nothing.
    QTest::addColumn<QStringList>("toD"); // names clinic D hears; E hears those for E
    QTest::addColumn<QStringList>("toE");

    QTest::newRow("tv playlist") << QStringList{"playlist", "set", "{D}", "--tv", "{V3}", "{V}"}
                                 << QString() << QStringList{"CONTENTS_ASSIGN_AIUD0"}
                                 << QStringList{};
    // E's chairs get the group here, which the last row depends on.
    QTest::newRow("chair playlist")
        << QStringList{"playlist", "set", "{E}", "--chair", "{G}"} << QString() << QStringList{}
        << QStringList{"BENCH_CONTENTS_ASSIGN_AIUD0"};
    QTest::newRow("timed item") << QStringList{"schedule", "add", "{D}", "{V3}", "06:00"}
                                << QString() << QStringList{"SCHEDULER_AIUD0"} << QStringList{};
    // The advert is E's alone, so D must hear nothing although both clinics have a banner.
    QTest::newRow("advert of one clinic")
        << QStringList{"advert",   "add", "{DIR}/" + kTag + "-pic.png", "--seconds", "4",
                       "--clinic", "{E}"}
        << QString() << QStringList{} << QStringList{"ADVERTIZE_ASSIGN_AIUD0"};
    // Deletes the advert itself, not its assignment, yet E has to hear that its banner changed. D
    // was never given this picture.
    QTest::newRow("advert removed")
        << QStringList{} << "DELETE FROM ADVERTIZE_DATA WHERE A_NAME = '" + kTag + "-pic'"
        << QStringList{} << QStringList{"ADVERTIZE_ASSIGN_AIUD0"};
    // For every clinic, so this is the one row where both have to hear the change.
    QTest::newRow("shared advert")
        << QStringList{"advert", "add", "{DIR}/" + kTag + "-shared.jpg", "--seconds", "4"}
        << QString() << QStringList{"ADVERTIZE_ASSIGN_AIUD0"}
        << QStringList{"ADVERTIZE_ASSIGN_AIUD0"};
    // An item's new address reaches the clinic whose TV and schedule play it, not another.
    QTest::newRow("item in a list")
        << QStringList{} << "UPDATE CONTENTS SET C_URL = 'file:///srv/media/3b.mp4' WHERE ID = {V3}"
        << QStringList{"CONTENTS_ASSIGN_AIUD0", "SCHEDULER_AIUD0"} << QStringList{};
    // A group's new order reaches the clinic whose chair plays it (D's chair does not).
    QTest::newRow("group in a chair list")
        << QStringList{"group", "order", "{G}", "{V}", "{V2}"} << QString() << QStringList{}
        << QStringList{"BENCH_CONTENTS_ASSIGN_AIUD0"};
}

// Each clinic's PC listens as its players do; D's change is made after E's PC has heard
// nothing, and E's after D's: the server delivers in commit order, so once the probe after
// the change has come, a name not heard was not posted.
void TestAdminContent::savedChangeTellsItsOwnClinicAlone()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, sql);
    QFETCH(QStringList, toD);
    QFETCH(QStringList, toE);
    std::unique_ptr<ClinicPc> pcs[2];
    const int clinics[2] = {kClinicD, kClinicE};
    for (int i = 0; i < 2; ++i) {
        // Has to come before the PC is created, which connects with the login set at that moment.
        TestClinic::UseLoginOf(clinics[i]);
        pcs[i] = std::make_unique<ClinicPc>(clinics[i]);
        // Lets events still on their way from fixtures and earlier rows arrive; they are then
        // cleared, so that what is heard later belongs to this row's change.
        QVERIFY(TestDatabase::deliverPostedEvents(&pcs[i]->connection));
        pcs[i]->heard.clear();
    }
    // Back to clinic 1's login after both PCs have connected, so that the rest of the test does
    // not go on as clinic E.
    TestClinic::UseLoginOf(1);

    // A row without arguments makes its change by SQL as the administrator instead of through the
    // console.
    if (arguments.isEmpty()) {
        TestDatabase::exec(Placed(sql));
    } else {
        for (QString &argument : arguments)
            argument = Placed(argument);
        const Outcome outcome = Admin(arguments);
        QVERIFY2(outcome.status == 0, qPrintable(outcome.err));
    }
    const QStringList expected[2] = {toD, toE};
    // Both clinics are examined in every row, also the one that should hear nothing.
    for (int i = 0; i < 2; ++i) {
        QStringList names;
        // The event's name is made for this clinic, so hearing the other clinic's event would not
        // match either.
        for (const QString &name : expected[i])
            names << TUniAlerter::ClinicEvent(name, clinics[i]);
        // The probe is sent after the change has been committed; only once it has arrived does a
        // missing name count as not posted.
        QVERIFY(TestDatabase::deliverPostedEvents(&pcs[i]->connection));
        // Sorted because the question is which names came, not in what order.
        names.sort();
        QCOMPARE(pcs[i]->HeardNames(), names);
    }
}

QTEST_GUILESS_MAIN(TestAdminContent)
#include "tst_admin_content.moc"
