// The maker's edits as a real TV display sees them: the display of clinic A plays on its
// own data module as A's own login; clinic B is a PC on B's own login listening to the
// names its display listens to. A table of edits, made in the maker's console's window (its
// fields and buttons, a group's order as its list's drop makes it): A's display shows each
// change in its rows, B hears none of its own names and reads the rows it read before. The
// play report's counts, by the console's class, its window and the command line, are the
// play-history rows that A's display wrote while playing short clips. Fixture clinics are
// 9751 and 9752; contents and adverts have names starting with "tst-ad".
#include "AdminConsole.h"
#include "ClinicListener.h"
#include "TestClinic.h"
#include "TestDatabase.h"
#include "TestMedia.h"
#include "admin/console/TClinicsPage.h"
#include "admin/console/TfmAdminConsole.h"
#include "client/display/UOrvixPlayer.h"
#include "core/GlobalVars.h"
#include "core/OrvixError.h"
#include "core/UDataModule.h"
#include "core/admin/MakerConnection.h"
#include "core/admin/TActivityReport.h"
#include "core/admin/TContentLibrary.h"
#include "core/admin/TMakerWorker.h"
#include "core/admin/TPlaylistAssignment.h"
#include "core/content/TAdvertRotation.h"
#include "core/content/TContentPlaylist.h"
#include "core/content/TContentSchedule.h"
#include "core/content/TDataCursor.h"
#include "media/ErrorDisplay.h"
#include "media/TVLCPlugin2.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr int kClinicA = 9751; // its display is the one that plays
constexpr int kClinicB = 9752; // its PC only listens and reads
const QString kTag = QStringLiteral("tst-ad");

void RemoveFixtures()
{
    for (const int clinic : {kClinicA, kClinicB}) {
        TestDatabase::exec("DELETE FROM CONTENT_PLAY_HISTORY WHERE MEMBER_ID = ?", {clinic});
        TestClinic::Remove(clinic);
    }
    TestDatabase::exec("DELETE FROM ADVERTIZE_DATA WHERE A_NAME STARTING WITH ?", {kTag});
    TestDatabase::exec("DELETE FROM CONTENTS WHERE C_NAME STARTING WITH ?", {kTag});
}

// One column of a row set's rows, joined by ",".
QString Column(const RowSet &rows, const QString &column)
{
    QStringList values;
    const int index = rows.columnIndex(column);
    for (const QVariantList &row : rows.rows())
        values << row.value(index).toString();
    return values.join(',');
}

QString Ids(const QList<int> &ids)
{
    QStringList text;
    for (const int id : ids)
        text << QString::number(id);
    return text.join(',');
}

} // namespace

// An edit of the maker's: apply makes it in the console and returns what A's display should
// then hold (after what the console told of a failure, if any) in column of the rows under its
// cursor that watched names (its playlist, the current group's items, today's timed items, the
// banner's adverts); without one, of its playlist read anew.
struct Edit
{
    std::function<QString()> apply;
    std::function<TDataSet *()> watched; // null: no data set is read again
    QString column;
};
Q_DECLARE_METATYPE(Edit)

class TestAdminDisplay : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_media;
    std::unique_ptr<MakerConnection> m_maker;
    std::unique_ptr<ClinicPc> m_otherPc;
    std::unique_ptr<TDataModule1> m_module;
    std::unique_ptr<client::TfmOrvixPlayer> m_display;
    std::unique_ptr<admin::TfmAdminConsole> m_console;
    QList<int> m_items;
    int m_group = 0;
    QStringList m_messages;

    // What B's display would read of B's rows: its TV list, today's timed items, its adverts.
    QString OtherClinicRows()
    {
        TUniConnection &b = m_otherPc->connection;
        return Column(b.select("SELECT CONTENT_ID FROM CONTENTS_ASSIGNED_SEL(?)", {kClinicB}),
                      "CONTENT_ID") +
               '#' +
               Column(b.select("SELECT C_ID FROM SELECT_SCHEDULE_ASSIGNED(?, ?)",
                               {kClinicB, QDate::currentDate().dayOfWeek()}),
                      "C_ID") +
               '#' +
               Column(b.select("SELECT ADVER_ID FROM ADVERTIZE_ASSIGN_MIX_SEL(?)", {kClinicB}),
                      "ADVER_ID");
    }

    // The console's fields given their text.
    void Type(const QList<std::pair<QString, QString>> &fields)
    {
        for (const auto &[name, text] : fields)
            m_console->findChild<QLineEdit *>(name)->setText(text);
    }

    // Clicks the console's button and waits for its tasks: empty when the console told of
    // no failure, else what it told.
    QString Done(const QString &button)
    {
        QSignalSpy finished(&m_console->Worker(), &TMakerWorker::taskFinished);
        m_console->findChild<QPushButton *>(button)->click();
        const bool idle =
            QTest::qWaitFor([&] { return !finished.isEmpty() && !m_console->Worker().Busy(); });
        const QString told = m_console->findChild<QLabel *>("consoleMessage")->text();
        if (!idle)
            return button + QStringLiteral(": 끝나지 않았습니다 ");
        return told.contains(QStringLiteral("못했습니다")) ? told + ' ' : QString();
    }

    QList<QVariantList> History()
    {
        return TestDatabase::rows("SELECT CAST(PLAY_DATE AS DATE), CONTENT_ID, COUNT(*) "
                                  "FROM CONTENT_PLAY_HISTORY WHERE MEMBER_ID = ? "
                                  "GROUP BY 1, 2 ORDER BY 1, 2",
                                  {kClinicA});
    }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_DATABASE();
        ErrorDisplay::SetSink([this](const QString &text) { m_messages << text; });
        ErrorDisplay::SetLogSink([this](const QString &text) { m_messages << text; });
        RemoveFixtures();
        TestClinic::Add(kClinicA, QStringLiteral("편집 화면 의원"));
        TestClinic::Add(kClinicB, QStringLiteral("다른 화면 의원"));
        m_maker = std::make_unique<MakerConnection>(TestClinic::MakerSettings());

        TContentLibrary library(*m_maker);
        for (const char *name : {"a", "b", "c"}) {
            const QString clip = TestMedia::MakeClip(m_media.path(), name, 0.6);
            QVERIFY(!clip.isEmpty());
            m_items << library.AddItem(kTag + ' ' + name, clip, std::nullopt);
        }
        m_group = library.AddGroup(kTag + " group", {m_items[0], m_items[1]});
        TPlaylistAssignment assignment(*m_maker);
        assignment.Set(kClinicA, TPlaylistAssignment::Tv, {m_items[0], m_items[1]});
        assignment.Set(kClinicB, TPlaylistAssignment::Tv, {m_items[2]});

        TestClinic::UseLoginOf(kClinicB);
        m_otherPc = std::make_unique<ClinicPc>(
            kClinicB, ClinicPc::PlayerNames() +
                          QStringList{"RESERVE1_AIUD0", "RESERVE2_AIUD0", "RESERVE_CALL_AI0"});
        TestClinic::StoreIdentity(m_config.path(), kClinicA);
        m_module = TestClinic::CreateDataModule();
        m_display = std::make_unique<client::TfmOrvixPlayer>();
        m_console = std::make_unique<admin::TfmAdminConsole>(TestClinic::MakerSettings());
    }

    void cleanupTestCase()
    {
        m_console.reset();
        m_display.reset();
        m_module.reset();
        m_otherPc.reset();
        m_maker.reset();
        if (TestDatabase::configured())
            RemoveFixtures();
    }

    // The display plays its list and writes a play-history row for every start; the
    // report counts exactly those rows.
    void reportCountsTheDisplaysPlays()
    {
        m_display->show();
        QTRY_VERIFY_WITH_TIMEOUT(History().size() == 2 && History()[1][2].toInt() >= 2, 15000);
        m_display->VLCPlugin21->PlaylistStop();
        m_display->Playlist->CancelPendingStart();
        QTest::qWait(200); // a start under way writes its row
        const QList<QVariantList> history = History();
        QStringList expected{"date,item_id,item_name,plays"};
        for (const QVariantList &row : history)
            expected << QStringLiteral("%1,%2,%3 %4,%5")
                            .arg(row[0].toDate().toString(Qt::ISODate))
                            .arg(row[1].toInt())
                            .arg(kTag)
                            .arg(row[1].toInt() == m_items[0] ? 'a' : 'b')
                            .arg(row[2].toInt());
        const QDate from = history.first()[0].toDate();
        const QDate to = history.last()[0].toDate();
        QCOMPARE(TActivityReport(*m_maker).Plays(kClinicA, from, to), expected);
        const AdminConsole::Outcome outcome =
            AdminConsole::Run({"report", "plays", QString::number(kClinicA), "--from",
                               from.toString(Qt::ISODate), "--to", to.toString(Qt::ISODate)},
                              TestDatabase::makerEnvironment());
        QCOMPARE(outcome.status, 0);
        QCOMPARE(outcome.out, expected.join('\n') + '\n');
        // And the console's report tab, its chart beside it.
        Type({{"reportClinic", QString::number(kClinicA)},
              {"reportFrom", from.toString(Qt::ISODate)},
              {"reportTo", to.toString(Qt::ISODate)}});
        QCOMPARE(Done("reportPlays"), QString());
        const QAbstractItemModel *shown = m_console->findChild<QTableView *>("report")->model();
        QStringList lines;
        for (int row = 0; row < shown->rowCount(); ++row)
            lines << shown->index(row, 0).data().toString();
        QCOMPARE(lines, expected);
        QCOMPARE(m_messages, QStringList());
    }

    void editsReachTheirClinicsDisplayAlone_data()
    {
        QTest::addColumn<Edit>("edit");
        const QList<int> items = m_items;
        const int group = m_group;
        const QString a = QString::number(kClinicA);
        QTest::newRow("assign a TV playlist")
            << Edit{[this, a, group, items] {
                        Type({{"playlistClinic", a}, {"tvList", Ids({group, items[2]})}});
                        return Done("setTv") + Ids({group, items[2]});
                    },
                    [this] { return m_display->Playlist->gridPlaylist->DataSet(); }, "CONTENT_ID"};
        QTest::newRow("reorder a group")
            << Edit{[this, group, items] {
                        Type({{"orderGroup", QString::number(group)}});
                        const QString loaded = Done("loadGroup");
                        // What the list's own drop does: the first item moved to the end.
                        auto *list = m_console->findChild<QListWidget *>("groupOrder");
                        list->model()->moveRow({}, 0, {}, list->count());
                        return loaded + Done("saveGroupOrder") + Ids({items[1], items[0]});
                    },
                    [this] { return m_display->Playlist->gridContents->DataSet(); }, "BASE_ID"};
        QTest::newRow("add a timed item")
            << Edit{[this, a, items] {
                        Type({{"scheduleClinic", a},
                              {"scheduleContent", QString::number(items[2])},
                              {"scheduleTime", "03:33"},
                              {"scheduleDays", ""}});
                        return Done("addSchedule") + Ids({items[2]});
                    },
                    [this] { return m_display->Schedule->gridSchedule->DataSet(); }, "C_ID"};
        const QString picture = m_media.filePath(kTag + "-banner.png");
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(TestMedia::Png(Qt::green, {60, 20}));
        file.close();
        QTest::newRow("add an advert for one clinic") << Edit{
            [this, a, picture] {
                Type({{"advertFile", picture}, {"advertSeconds", "4"}, {"advertClinics", a}});
                const QString done = Done("addAdvert");
                return done + TestDatabase::scalar("SELECT MAX(ADVER_ID) FROM "
                                                   "ADVERTIZE_ASSIGN WHERE MEMBER_ID = ?",
                                                   {kClinicA})
                                  .toString();
            },
            [this] { return m_display->Adverts->gridAdv->DataSet(); }, "ADVER_ID"};
        QTest::newRow("suspend the clinic")
            << Edit{[this] {
                        m_console->Clinics()->SetConfirm([](const QString &) { return true; });
                        if (!QTest::qWaitFor(
                                [this] { return m_console->Clinics()->SelectClinic(kClinicA); }))
                            return QStringLiteral("병원 목록에 없습니다");
                        return Done("suspendClinic");
                    },
                    nullptr, "CONTENT_ID"};
    }

    void editsReachTheirClinicsDisplayAlone()
    {
        QFETCH(Edit, edit);
        QVERIFY(TestDatabase::deliverPostedEvents(&m_otherPc->connection));
        m_otherPc->heard.clear();
        const QString otherRows = OtherClinicRows();

        std::unique_ptr<QSignalSpy> reread;
        if (edit.watched)
            reread = std::make_unique<QSignalSpy>(edit.watched(), &TDataSet::refreshed);
        const QString expected = edit.apply();
        if (edit.watched) {
            QTRY_VERIFY_WITH_TIMEOUT(!reread->isEmpty(), 5000);
            QCOMPARE(Column(*edit.watched(), edit.column), expected);
        } else {
            // A suspended clinic's display reads none of its rows any more.
            QString rows;
            try {
                DataModule1->CONTENTS_ASSIGNED_SEL->Refresh();
                rows = Column(*DataModule1->CONTENTS_ASSIGNED_SEL, edit.column);
            } catch (const OrvixError &) {
            }
            QCOMPARE(rows, expected);
            m_messages.clear(); // the cut connection's faults, in the log
        }

        QVERIFY(TestDatabase::deliverPostedEvents(&m_otherPc->connection));
        QCOMPARE(m_otherPc->HeardNames(), QStringList());
        QCOMPARE(OtherClinicRows(), otherRows);
        QCOMPARE(m_messages, QStringList());
    }
};

int main(int argc, char *argv[])
{
    TestClinic::PrepareEnvironment();
    QApplication app(argc, argv);
    TestAdminDisplay test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_admin_display.moc"
