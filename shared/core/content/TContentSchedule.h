#pragma once
// The TV display's timed items: today's schedule list, a minute text kept from the clock
// once a second, and the first row whose time equals a new minute text played at once.
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

class TDataCursor;
class TRowSource;

class TContentSchedule : public QObject
{
    Q_OBJECT
public:
    // schedule: SELECT_SCHEDULE_ASSIGNED. play gets the address of a row that fires.
    TContentSchedule(TRowSource *schedule, std::function<void(const QString &url)> play,
                     QObject *parent = nullptr);

    QTimer *TimerScheduler = nullptr; // 1000 ms, running from creation
    TDataCursor *gridSchedule = nullptr;

    void LoadSchedule();
    void TimerSchedulerTimer();
    void edtTimerValueChange();
    void UniAlerterSchedulerEvent();

    // The invisible minute field; storing the text it holds already is no change.
    QString edtTimerValue() const { return m_minuteText; }
    void SetTimerValue(const QString &text);

    // "hh:mm": hour 00 to 23 and minute, both with two digits.
    static QString MinuteText(const QTime &time);

    void SetClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    // The clinic whose schedule is read.
    void SetMemberId(int32_t memberId) { m_memberId = memberId; }

signals:
    // A fault this object caught in a handler of its own; the program tells a person of it
    // (a box at the desk, the log on an unattended screen).
    void errorOccurred(const QString &text);

private:
    TRowSource *m_schedule;
    int32_t m_memberId = 0;
    std::function<void(const QString &)> m_play;
    std::function<QDateTime()> m_now;
    QString m_minuteText = QStringLiteral("00:00");
};
