/*
 * Turns the reported events into time stamps and, when Check is called, compares them with the
 * limits in m_times. Nothing fires by itself, so a verdict comes only when Check is polled. Start
 * sets the item's stamps, which count while m_watching holds; the stamp of posted calls is kept
 * apart and outlasts Start and Stop, until Reset.
 */
#include "core/content/TPictureWatchdog.h"

#include <QElapsedTimer>

namespace {

qint64 steadyMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

TPictureWatchdog::TPictureWatchdog(PictureWatchdogTimes times) : m_times(times), m_now(&steadyMs) {}

void TPictureWatchdog::Start(bool stillPicture)
{
    m_watching = true;
    m_still = stillPicture;
    m_frameSeen = false;
    m_frames = 0;
    m_startedAt = m_lastFrameAt = m_lastNoticeAt = now();
}

void TPictureWatchdog::Stop()
{
    m_watching = false;
}

void TPictureWatchdog::Reset()
{
    m_watching = false;
    m_pending = 0;
}

void TPictureWatchdog::FramesShown(qint64 count)
{
    // A count that has not grown is no new picture, so a repeated probe leaves m_lastFrameAt to
    // age. Growth also ends the row of renewals.
    if (!m_watching || count <= m_frames)
        return;
    m_frames = count;
    m_frameSeen = true;
    m_renewsInARow = 0;
    m_lastFrameAt = now();
}

void TPictureWatchdog::Noticed()
{
    m_lastNoticeAt = now();
}

void TPictureWatchdog::CallPosted()
{
    if (m_pending++ == 0)
        m_pendingSince = now();
}

void TPictureWatchdog::CallAnswered()
{
    if (m_pending == 0)
        return;
    --m_pending;
    // The next call waited behind this one: its time runs from this answer.
    m_pendingSince = now();
}

int TPictureWatchdog::UnansweredLimitMs() const
{
    qint64 limit = m_times.unansweredMs;
    for (int i = 0; i < m_renewsInARow && limit < m_times.maxUnansweredMs; ++i)
        limit *= 2;
    // With the default times, 0, 1 and 2 renewals give 15000, 30000 and 60000 ms; the sixth
    // doubling gives 960000, cut to 600000. The qMax keeps a maximum set below the base from
    // shortening it.
    return int(qMin<qint64>(limit, qMax(m_times.maxUnansweredMs, m_times.unansweredMs)));
}

TPictureWatchdog::Verdict TPictureWatchdog::renew()
{
    m_watching = false;
    ++m_renewsInARow;
    return Verdict::RenewPlayer;
}

TPictureWatchdog::Verdict TPictureWatchdog::Check()
{
    const qint64 t = now();
    const int unanswered = UnansweredLimitMs();
    // A call that does not return holds up everything after it, playing or not.
    if (m_pending > 0 && t - m_pendingSince >= unanswered)
        return renew();
    if (!m_watching)
        return Verdict::None;
    if (t - m_lastNoticeAt >= unanswered)
        return renew();
    if (m_still)
        return Verdict::None;
    const bool frozen = m_frameSeen ? t - m_lastFrameAt >= m_times.stallMs
                                    : t - m_startedAt >= m_times.firstFrameMs;
    if (!frozen)
        return Verdict::None;
    m_watching = false;
    return Verdict::SkipItem;
}
