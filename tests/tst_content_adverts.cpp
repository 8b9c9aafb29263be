// The advert banner: each advert for its own seconds in turn, the picture fetched when an
// advert becomes current, the reload that keeps the current advert, pictures that are no
// pictures, and the banner that fits a picture to its area.
#include "db/TUniAlerter.h"
#include "content/TAdvertRotation.h"
#include "content/TDataCursor.h"
#include "display/TImageEnView.h"
#include "tst_content_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QSignalSpy>

using namespace ContentFixture;

namespace {

QByteArray picture(const QColor &color, QSize size = {40, 20}, const char *format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class TestContentAdverts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    std::unique_ptr<TDataModule1> m_module;
    QList<int> m_adverts; // ADVERTIZE_DATA IDs of the current assignment, in order

    // Pictures with these seconds, assigned in this order; each picture has its own colour.
    void assign(const QList<int> &seconds, const QList<QByteArray> &images = {})
    {
        TestDatabase::exec("DELETE FROM ADVERTIZE_DATA WHERE MEMBER_ID = ?", {kClinic});
        m_adverts.clear();
        for (int i = 0; i < seconds.size(); ++i) {
            const QByteArray data =
                i < images.size() ? images[i] : picture(QColor::fromHsv(i * 40, 255, 255));
            const int id = TestDatabase::scalar(
                               "INSERT INTO ADVERTIZE_DATA (MEMBER_ID, A_NAME, A_DURATION, "
                               "IMAGE_DATA) VALUES (?, ?, ?, ?) RETURNING ID",
                               {kClinic, QStringLiteral("광고 %1").arg(i + 1), seconds[i], data})
                               .toInt();
            TestDatabase::exec(
                "INSERT INTO ADVERTIZE_ASSIGN (MEMBER_ID, ADVER_ID, IDX) VALUES (?, ?, ?)",
                {kClinic, id, (i + 1) * 10});
            m_adverts << id;
        }
    }

    // The advert list as the server would return it, without asking the server.
    void setRows(const QList<int> &seconds, const QList<int> &adverIds)
    {
        TStoredProc *proc = m_module->ADVERTIZE_ASSIGN_MIX_SEL;
        QList<QVariantList> rows;
        for (int i = 0; i < seconds.size(); ++i) {
            QVariantList row(proc->columns().size());
            row[proc->columnIndex("ID")] = 100 + i;
            row[proc->columnIndex("ADVER_ID")] = adverIds[i];
            row[proc->columnIndex("A_DURATION")] = seconds[i];
            rows << row;
        }
        proc->setRows(rows);
        emit proc->refreshed();
    }

    int currentAdvert(TAdvertRotation &rotation) const
    {
        return m_adverts.indexOf(rotation.gridAdv->AsInteger("ADVER_ID")) + 1;
    }

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_DATABASE();
        CreateClinics(m_config.path());
        m_module = CreateDataModule();
    }

    void cleanupTestCase()
    {
        m_module.reset();
        if (TestDatabase::configured())
            DropClinics();
    }

    void offUntilTheFirstShow()
    {
        TAdvertRotation rotation(m_module->ADVERTIZE_ASSIGN_MIX_SEL,
                                 m_module->ADVERTIZE_DATA_SEL_IMAGE);
        rotation.SetMemberId(gMemberId);
        QVERIFY(!rotation.TimerAdver->isActive());
        QCOMPARE(rotation.TimerInterval(), 5000);
    }

    void eachAdvertForItsSeconds()
    {
        assign({5, 10, 3});
        TAdvertRotation rotation(m_module->ADVERTIZE_ASSIGN_MIX_SEL,
                                 m_module->ADVERTIZE_DATA_SEL_IMAGE);
        rotation.SetMemberId(gMemberId);
        QSignalSpy images(&rotation, &TAdvertRotation::ImageLoaded);
        rotation.LoadAdverts();
        QList<QPair<int, int>> shown; // advert, milliseconds it stays
        shown << qMakePair(currentAdvert(rotation), rotation.TimerAdver->interval());
        for (int tick = 0; tick < 6; ++tick) {
            rotation.TimerAdverTimer();
            shown << qMakePair(currentAdvert(rotation), rotation.TimerAdver->interval());
        }
        const QList<QPair<int, int>> expected = {{1, 5000},  {2, 10000}, {3, 3000}, {1, 5000},
                                                 {2, 10000}, {3, 3000},  {1, 5000}};
        QCOMPARE(shown, expected);
        QVERIFY(rotation.TimerAdver->isActive());
        QVERIFY(images.size() >= 7);
        QCOMPARE(images.last().first().toByteArray(), picture(QColor::fromHsv(0, 255, 255)));
    }

    void realTimeTurns()
    {
        assign({1, 2, 1});
        TAdvertRotation rotation(m_module->ADVERTIZE_ASSIGN_MIX_SEL,
                                 m_module->ADVERTIZE_DATA_SEL_IMAGE);
        rotation.SetMemberId(gMemberId);
        QElapsedTimer clock;
        QList<QPair<int, qint64>> changes;
        connect(&rotation, &TAdvertRotation::ImageLoaded, this,
                [&] { changes << qMakePair(currentAdvert(rotation), clock.elapsed()); });
        rotation.LoadAdverts();
        clock.start(); // advert 1 from here
        changes.clear();
        QTRY_VERIFY_WITH_TIMEOUT(changes.size() >= 4, 8000);
        QList<int> order;
        for (int i = 0; i < 4; ++i)
            order << changes[i].first;
        QCOMPARE(order, QList<int>({2, 3, 1, 2}));
        const QList<qint64> expectedMs = {1000, 2000, 1000, 1000}; // adverts 1, 2, 3, 1
        qint64 from = 0;
        for (int i = 0; i < expectedMs.size(); ++i) {
            const qint64 stayed = changes[i].second - from;
            from = changes[i].second;
            QVERIFY2(qAbs(stayed - expectedMs[i]) < 250,
                     qPrintable(QStringLiteral("turn %1 lasted %2 ms").arg(i + 1).arg(stayed)));
        }
    }

    void zeroSecondsStays()
    {
        assign({5, 5});
        TAdvertRotation rotation(m_module->ADVERTIZE_ASSIGN_MIX_SEL,
                                 m_module->ADVERTIZE_DATA_SEL_IMAGE);
        rotation.SetMemberId(gMemberId);
        rotation.LoadAdverts();
        QVERIFY(rotation.TimerAdver->isActive());
        // The server keeps times above 0; the display copes with one all the same.
        setRows({0, 5}, m_adverts);
        QCOMPARE(rotation.TimerInterval(), 0);
        QVERIFY(!rotation.TimerAdver->isActive());
        QVERIFY(rotation.TimerEnabled());
        QTest::qWait(50);
        QCOMPARE(rotation.gridAdv->CurrentRow(), 0);
        // A reload that makes another advert current starts the turns again.
        setRows({0, 5}, m_adverts);
        rotation.gridAdv->Next();
        QCOMPARE(rotation.TimerInterval(), 5000);
        QVERIFY(rotation.TimerAdver->isActive());
    }

    void singleAdvertIsNotFetchedAgain()
    {
        assign({5});
        TAdvertRotation rotation(m_module->ADVERTIZE_ASSIGN_MIX_SEL,
                                 m_module->ADVERTIZE_DATA_SEL_IMAGE);
        rotation.SetMemberId(gMemberId);
        rotation.LoadAdverts();
        QSignalSpy images(&rotation, &TAdvertRotation::ImageLoaded);
        for (int tick = 0; tick < 3; ++tick)
            rotation.TimerAdverTimer();
        QCOMPARE(images.size(), 0);
        QVERIFY(rotation.TimerAdver->isActive()); // ticking without effect
    }

    void emptyListShowsNothing()
    {
        assign({});
        TAdvertRotation rotation(m_module->ADVERTIZE_ASSIGN_MIX_SEL,
                                 m_module->ADVERTIZE_DATA_SEL_IMAGE);
        rotation.SetMemberId(gMemberId);
        QSignalSpy images(&rotation, &TAdvertRotation::ImageLoaded);
        rotation.LoadAdverts();
        rotation.TimerAdverTimer();
        QCOMPARE(rotation.TimerAdver->interval(), 5000);
        QVERIFY(rotation.TimerAdver->isActive());
        for (const QList<QVariant> &image : images)
            QVERIFY(image.first().toByteArray().isEmpty());
    }

    void reloadKeepsTheCurrentAdvert()
    {
        assign({5, 10, 3});
        TAdvertRotation rotation(m_module->ADVERTIZE_ASSIGN_MIX_SEL,
                                 m_module->ADVERTIZE_DATA_SEL_IMAGE);
        rotation.SetMemberId(gMemberId);
        TUniAlerter alerter(m_module->UniConnection1, {"ADVERTIZE_ASSIGN_AIUD0"});
        QSignalSpy events(&alerter, &TUniAlerter::Event);
        connect(&alerter, &TUniAlerter::Event, &rotation, &TAdvertRotation::UniAlerterAdverEvent);
        alerter.Start();
        rotation.LoadAdverts();
        rotation.TimerAdverTimer(); // advert 2 of 3
        QSignalSpy images(&rotation, &TAdvertRotation::ImageLoaded);
        // Another advert goes in front of them all.
        const int id =
            TestDatabase::scalar("INSERT INTO ADVERTIZE_DATA (MEMBER_ID, A_DURATION, IMAGE_DATA) "
                                 "VALUES (?, 7, ?) RETURNING ID",
                                 {kClinic, picture(Qt::black)})
                .toInt();
        TestDatabase::exec(
            "INSERT INTO ADVERTIZE_ASSIGN (MEMBER_ID, ADVER_ID, IDX) VALUES (?, ?, 1)",
            {kClinic, id});
        QTRY_VERIFY_WITH_TIMEOUT(events.size() > 0, 5000);
        QCOMPARE(rotation.gridAdv->CurrentRow(), 2);
        QCOMPARE(currentAdvert(rotation), 2);
        QCOMPARE(rotation.TimerAdver->interval(), 10000);
        QVERIFY(images.size() >= 1); // fetched again with the reload
        QCOMPARE(images.last().first().toByteArray(), picture(QColor::fromHsv(40, 255, 255)));
    }

    void reloadWithoutCurrentAdvert()
    {
        assign({});
        TAdvertRotation rotation(m_module->ADVERTIZE_ASSIGN_MIX_SEL,
                                 m_module->ADVERTIZE_DATA_SEL_IMAGE);
        rotation.SetMemberId(gMemberId);
        rotation.LoadAdverts();
        QVERIFY(!rotation.gridAdv->HasCurrent());
        assign({5, 3});
        rotation.UniAlerterAdverEvent();
        QCOMPARE(currentAdvert(rotation), 1);
        QCOMPARE(rotation.TimerAdver->interval(), 5000);
    }

    void pictures_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("shown");
        QTest::newRow("PNG") << picture(Qt::red) << true;
        QTest::newRow("JPEG") << picture(Qt::green, {40, 20}, "JPG") << true;
        QTest::newRow("BMP") << picture(Qt::blue, {40, 20}, "BMP") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("not a picture") << QByteArray("%PDF-1.4 no picture here") << false;
        QTest::newRow("cut off PNG") << picture(Qt::red).left(30) << false;
    }

    void pictures()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, shown);

        assign({1, 1}, {data, picture(Qt::white)});
        TImageEnView banner;
        banner.resize(400, 143);
        banner.LoadFromBuffer(picture(Qt::yellow)); // what the banner showed before
        TAdvertRotation rotation(m_module->ADVERTIZE_ASSIGN_MIX_SEL,
                                 m_module->ADVERTIZE_DATA_SEL_IMAGE);
        rotation.SetMemberId(gMemberId);
        connect(&rotation, &TAdvertRotation::ImageLoaded, &banner, &TImageEnView::LoadFromBuffer);
        rotation.LoadAdverts();
        QCOMPARE(!banner.Picture().isNull(), shown);
        // The rotation goes on to the next advert at its time.
        QTRY_COMPARE_WITH_TIMEOUT(currentAdvert(rotation), 2, 2500);
        QCOMPARE(banner.Picture().pixelColor(0, 0), QColor(Qt::white));
    }

    void fitsThePictureToTheArea_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("reduced") << QSize(800, 286) << QRect(0, 0, 400, 143);
        QTest::newRow("enlarged") << QSize(100, 25) << QRect(0, 21, 400, 100);
        QTest::newRow("tall") << QSize(100, 200) << QRect(164, 0, 71, 143);
    }

    void fitsThePictureToTheArea()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, drawn);
        TImageEnView banner;
        banner.resize(400, 143);
        QVERIFY(banner.LoadFromBuffer(::picture(Qt::red, picture)));
        QCOMPARE(banner.PictureRect(), drawn);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestContentAdverts test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_content_adverts.moc"
