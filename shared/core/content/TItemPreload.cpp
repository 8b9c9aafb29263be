#include "core/content/TItemPreload.h"

void TItemPreload::NextItem(const QString &address)
{
    m_next = address;
}

void TItemPreload::ItemStarted()
{
    m_playing = true;
    m_startedAt = now();
    m_lengthMs = 0;
    m_positionMs = 0;
    m_positionAt = m_startedAt;
}

void TItemPreload::LengthKnown(qint64 lengthMs)
{
    m_lengthMs = lengthMs;
}

void TItemPreload::PositionAt(qint64 timeMs)
{
    m_positionMs = timeMs;
    m_positionAt = now();
}

void TItemPreload::Stopped()
{
    m_playing = false;
    m_next.clear();
    m_opened.clear();
    m_state = State::None;
}

qint64 TItemPreload::remainingMs() const
{
    // The position moves on between the player's notices, which come a few times a second.
    const qint64 position = m_positionMs + (now() - m_positionAt);
    return m_lengthMs - position;
}

QString TItemPreload::DueAddress() const
{
    if (!m_playing || m_next.isEmpty())
        return {};
    // One item opened ahead at a time: one that the playlist no longer names is dropped at
    // the start, not replaced, so that a changed list costs no second opening meanwhile.
    if (m_state != State::None)
        return {};
    const bool due = m_lengthMs > 0 ? remainingMs() <= m_leadMs : now() - m_startedAt >= m_leadMs;
    return due ? m_next : QString();
}

void TItemPreload::Opened(const QString &address)
{
    m_opened = address;
    m_state = State::Opening;
}

void TItemPreload::Ready()
{
    if (m_state == State::Opening)
        m_state = State::Ready;
}

void TItemPreload::Failed()
{
    if (m_state != State::None)
        m_state = State::Failed;
}

TItemPreload::Start TItemPreload::Take(const QString &address)
{
    // Still opening is taken too: it is further on than a fresh opening would be.
    const bool serves =
        (m_state == State::Opening || m_state == State::Ready) && m_opened == address;
    m_opened.clear();
    m_state = State::None;
    m_next.clear();
    ItemStarted();
    return serves ? Start::Preloaded : Start::Fresh;
}
