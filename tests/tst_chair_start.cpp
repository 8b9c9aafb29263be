// The chair program before its start block has shown the window: a data module that could
// not be made leaves its one box open, and the idle rule's ticks meanwhile neither show the
// window nor make a player (which would only add a message of its own behind that box).
#include "chair/UOrvixPlayer.h"
#include "chair/UfmClientMain.h"
#include "core/UDataModule.h"
#include "media/ErrorDisplay.h"

#include <QApplication>
#include <QtTest>

class TestChairStart : public QObject
{
    Q_OBJECT

private slots:
    void ticksBeforeTheStartShowNothing_data();
    void ticksBeforeTheStartShowNothing();
};

void TestChairStart::ticksBeforeTheStartShowNothing_data()
{
    QTest::addColumn<uint>("idle");
    QTest::newRow("in use: the stop step") << 0u;
    QTest::newRow("idle: the play step") << 100u;
}

void TestChairStart::ticksBeforeTheStartShowNothing()
{
    QFETCH(uint, idle);
    QVERIFY(!DataModule1); // as while the failed data module's box is open
    QStringList messages;
    ErrorDisplay::SetSink([&messages](const QString &text) { messages << text; });
    chair::TfmClientMain window;
    window.Timer1->stop(); // ticked by hand
    window.IdleSeconds = [idle] { return idle; };
    window.Timer1Timer();
    window.Timer1Timer();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!window.isVisible());
    QVERIFY(!window.fmOrvixPlayer);
    QCOMPARE(messages, QStringList());
    ErrorDisplay::SetSink({});
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestChairStart test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_chair_start.moc"
