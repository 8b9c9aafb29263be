#pragma once
// The longest pause between turns of the event loop while it runs: how long a window would
// not have answered input.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class LoopMeter : public QObject
{
public:
    LoopMeter()
    {
        m_timer.setInterval(10);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { m_longest = std::max(m_longest, m_sinceTurn.restart()); });
        m_sinceTurn.start();
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }
    void reset()
    {
        m_longest = 0;
        m_sinceTurn.restart();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTurn;
    qint64 m_longest = 0;
};
