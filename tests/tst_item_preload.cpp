// The seamless item change's rule on a clock of its own: a script of what the playlist and
// the player report, and what the rule answers (the item due to be opened ahead, and
// whether a start shows it or opens its item afresh).
#include "core/content/TItemPreload.h"

#include <QtTest>

namespace {

QString startName(TItemPreload::Start start)
{
    switch (start) {
    case TItemPreload::Start::Preloaded:
        return QStringLiteral("preloaded");
    case TItemPreload::Start::Failed:
        return QStringLiteral("failed");
    case TItemPreload::Start::Fresh:
        break;
    }
    return QStringLiteral("fresh");
}

// Plays the script: "<ms> <what> [arg]" with what one of next (the playlist names arg, addresses
// separated by commas), length (ms), time (position, ms), opened (the media layer opens what is
// due), ready, failed, rolled, timed (a timed item arg cuts in soon), start (arg: the address
// started; its answer is logged), stop. At every step the time until the ready item is to be set
// going is logged as "roll-in:<ms>@ms", and the address due, if any, is logged as
// "due:<address>@ms" (once per address).
QStringList run(const QStringList &script)
{
    qint64 now = 0;
    TItemPreload rule;
    rule.SetClock([&now] { return now; });
    QStringList log;
    QString lastDue;
    for (const QString &line : script) {
        const QStringList step = line.split(' ');
        now = step[0].toLongLong();
        const QString &what = step[1];
        const QString arg = step.value(2);
        if (what == "next")
            rule.NextItems(arg.split(',', Qt::SkipEmptyParts));
        else if (what == "length")
            rule.LengthKnown(arg.toLongLong());
        else if (what == "time")
            rule.PositionAt(arg.toLongLong());
        else if (what == "opened")
            rule.Opened(rule.DueAddress());
        else if (what == "ready")
            rule.Ready();
        else if (what == "failed")
            rule.Failed();
        else if (what == "stop")
            rule.Stopped();
        else if (what == "start")
            log << QStringLiteral("%1:%2").arg(arg, startName(rule.Take(arg)));
        else if (what == "timed")
            log << QStringLiteral("timed:%1%2")
                       .arg(arg, rule.NextItems({arg}, true) ? " drops the opened" : "");
        else if (what == "rolled")
            rule.Rolled();
        if (rule.MsUntilRoll() >= 0)
            log << QStringLiteral("roll-in:%1@%2").arg(rule.MsUntilRoll()).arg(now);
        const QString due = rule.DueAddress();
        if (!due.isEmpty() && due != lastDue)
            log << QStringLiteral("due:%1@%2").arg(due).arg(now);
        lastDue = due;
    }
    return log;
}

} // namespace

class TstItemPreload : public QObject
{
    Q_OBJECT
private slots:
    void rule_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("expected");
        // A 10 s item: the next one is due 3 s before its end, by the clock between the
        // player's position notices.
        QTest::newRow("due before the end")
            << QStringList{"0 start a",         "0 next b",       "100 length 10000",
                           "6000 time 5900",    "6900 time 6800", "7000 length 10000",
                           "7100 length 10000", "7200 opened",    "7300 ready",
                           "10000 start b"}
            << QStringList{"a:fresh", "due:b@7100", "roll-in:2680@7300", "b:preloaded"};
        QTest::newRow("a short item: due at once")
            << QStringList{"0 start a", "0 next b", "50 length 2000", "60 opened", "2000 start b"}
            << QStringList{"a:fresh", "due:b@50", "b:preloaded"};
        QTest::newRow("still opening at the start is taken")
            << QStringList{"0 start a", "0 next b", "10 length 1000", "20 opened", "1000 start b"}
            << QStringList{"a:fresh", "due:b@10", "b:preloaded"};
        QTest::newRow("a length not known: due after the lead")
            << QStringList{"0 start a", "0 next b", "2999 time 2900", "3000 time 3000"}
            << QStringList{"a:fresh", "due:b@3000"};
        QTest::newRow("nothing named next: nothing due")
            << QStringList{"0 start a", "100 length 1000", "900 time 800", "1000 start c"}
            << QStringList{"a:fresh", "c:fresh"};
        QTest::newRow("the opened item failed: the one after is opened, the start fails")
            << QStringList{"0 start a",         "0 next broken,c", "10 length 1000",
                           "20 opened",         "30 failed",       "40 opened",
                           "1000 start broken", "1000 next c,d",   "1000 start c"}
            << QStringList{"a:fresh", "due:broken@10", "due:c@30", "broken:failed", "c:preloaded"};
        QTest::newRow("failed with nothing after it: the next is due at its start")
            << QStringList{"0 start a", "0 next broken",     "10 length 1000", "20 opened",
                           "30 failed", "1000 start broken", "1000 next c"}
            << QStringList{"a:fresh", "due:broken@10", "broken:failed", "due:c@1000"};
        QTest::newRow("a failed opening of an item no longer named: afresh")
            << QStringList{"0 start a", "0 next broken", "10 length 1000", "20 opened",
                           "30 failed", "40 next c",     "1000 start c"}
            << QStringList{"a:fresh", "due:broken@10", "due:c@40", "c:fresh"};
        QTest::newRow("the playlist changed meanwhile: another item starts afresh")
            << QStringList{"0 start a", "0 next b",  "10 length 1000", "20 opened",
                           "30 ready",  "40 next c", "1000 start c"}
            << QStringList{"a:fresh", "due:b@10", "roll-in:850@30", "roll-in:840@40", "c:fresh"};
        QTest::newRow("a timed item cuts in: afresh; the return is opened ahead")
            << QStringList{"0 start a",   "0 next b",         "10 length 10000", "7000 time 7000",
                           "7010 opened", "7500 start timed", "7500 next b",     "7600 length 1000",
                           "7700 opened", "8600 start b"}
            << QStringList{"a:fresh", "due:b@7000", "timed:fresh", "due:b@7600", "b:preloaded"};
        QTest::newRow("stopped: nothing due until the next start")
            << QStringList{"0 start a", "0 next b",  "10 length 1000", "20 opened",
                           "30 stop",   "40 next b", "50 start b"}
            << QStringList{"a:fresh", "due:b@10", "b:fresh"};
        QTest::newRow("one item again and again: itself opened ahead")
            << QStringList{"0 start a", "0 next a",     "10 length 2000", "20 opened",
                           "30 ready",  "2000 start a", "2000 next a",    "2010 length 2000"}
            << QStringList{"a:fresh", "due:a@10", "roll-in:1850@30", "a:preloaded", "due:a@2010"};
        QTest::newRow("a timed item named ahead: due at once, opened, shown")
            << QStringList{"0 start a",     "0 next b",     "10 length 60000", "20000 time 20000",
                           "20010 timed t", "20020 opened", "20030 ready",     "23000 start t"}
            << QStringList{"a:fresh", "timed:t", "due:t@20010", "roll-in:39850@20030",
                           "t:preloaded"};
        QTest::newRow("a timed item named ahead replaces the next item opened")
            << QStringList{"0 start a", "0 next b",     "10 length 2000", "20 opened",
                           "30 ready",  "1000 timed t", "1010 opened",    "2000 start t"}
            << QStringList{"a:fresh",         "due:b@10",
                           "roll-in:1850@30", "timed:t drops the opened",
                           "due:t@1000",      "t:preloaded"};
        QTest::newRow("set going shortly before the end, once")
            << QStringList{"0 start a", "0 next b",   "10 length 1000", "20 opened",
                           "30 ready",  "880 rolled", "1000 start b"}
            << QStringList{"a:fresh", "due:b@10", "roll-in:850@30", "b:preloaded"};
    }
    void rule()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, expected);
        QCOMPARE(run(script), expected);
    }
};

QTEST_GUILESS_MAIN(TstItemPreload)
#include "tst_item_preload.moc"
