#pragma once
// A clinic's timed items (SCHEDULER): a single item that the TV display starts at a minute of
// the day on the weekdays given (1 Monday … 7 Sunday, one row each). A clinic has at most one
// timed item on a minute of a weekday: the display would start only the first. Failures are
// OrvixError with a Korean reason; nothing is written then.
#include <QList>
#include <QString>
#include <QTime>

class MakerConnection;

class TScheduleBook
{
public:
    struct Entry
    {
        int id = 0;
        int day = 0; // 1 Monday … 7 Sunday
        QTime time;
        int contentId = 0;
        QString name;
    };

    explicit TScheduleBook(MakerConnection &maker) : m_maker(maker) {}

    // "HH:MM" (or "H:MM"), 00:00 to 23:59.
    static QTime ParseTime(const QString &text);
    // "1-5", "1,3,5", "1-3,6" or "7": weekdays 1 to 7, each once, in order.
    static QList<int> ParseDays(const QString &text);
    static QList<int> EveryDay() { return {1, 2, 3, 4, 5, 6, 7}; }

    // Returns the new rows' IDs, one per day in days' order.
    QList<int> Add(int memberId, int contentId, QTime time, const QList<int> &days);
    // By weekday, then time.
    QList<Entry> List(int memberId);
    void Remove(int scheduleId);

private:
    void RequireFreeMinute(int memberId, QTime time, const QList<int> &days);

    MakerConnection &m_maker;
};
