#include "core/content/TItemPreload.h"

#include <algorithm>

bool TItemPreload::NextItems(const QStringList &addresses, bool atOnce)
{
    m_next = addresses;
    m_atOnce = atOnce;
    if (!atOnce || m_state == State::None || addresses.value(0) == m_opened)
        return false;
    drop();
    return true;
}

void TItemPreload::ItemStarted()
{
    m_playing = true;
    m_ended = false;
    m_atOnce = false;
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
    drop();
}

qint64 TItemPreload::MsUntilRoll() const
{
    if (m_state != State::Ready || m_rolled || m_lengthMs <= 0)
        return -1;
    return std::max<qint64>(0, remainingMs() - kRollMs);
}

void TItemPreload::drop()
{
    m_rolled = false;
    m_opened.clear();
    m_failed.clear();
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
    // One item opened ahead at a time: one that the playlist no longer names is dropped at
    // the start, not replaced, so that a changed list costs no second opening meanwhile.
    if (!m_playing || m_state != State::None)
        return {};
    QString address;
    for (const QString &next : m_next) {
        if (next != m_failed) {
            address = next;
            break;
        }
    }
    if (address.isEmpty())
        return {};
    const bool due = m_ended || m_atOnce ||
                     (m_lengthMs > 0 ? remainingMs() <= m_leadMs : now() - m_startedAt >= m_leadMs);
    return due ? address : QString();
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
    if (m_state == State::None)
        return;
    m_failed = m_opened;
    m_opened.clear();
    m_state = State::None;
}

TItemPreload::Start TItemPreload::Take(const QString &address)
{
    m_next.clear();
    if (!m_failed.isEmpty() && address == m_failed) {
        // Passed over: the item opened after it (if any) stays for its own start.
        m_failed.clear();
        m_ended = true;
        return Start::Failed;
    }
    // Still opening is taken too: it is further on than a fresh opening would be.
    const bool serves = m_state != State::None && m_opened == address;
    drop();
    ItemStarted();
    return serves ? Start::Preloaded : Start::Fresh;
}
