#pragma once
// The seamless item change: which item the player opens ahead in its second player, when,
// and whether a start takes the item so opened or opens it afresh.
//
// The playlists name the item that follows (NextItem); the player reports the current
// item's length and position; the rule says when the next item is due to be opened
// (DueAddress) and, at the next start, whether the opened one is the item asked for
// (Take). An item opened ahead that failed, or that the playlist no longer names (its
// assignment changed meanwhile), is never shown: the start opens its item afresh, on the
// path a failure already has. Nothing here touches the player; the clock is injected
// (milliseconds of a steady clock).
#include <QString>
#include <QtGlobal>
#include <functional>

class TItemPreload
{
public:
    // Open the next item this long before the current one ends; an item whose length is
    // not known (a stream) this long after its start.
    static constexpr int kLeadMs = 3000;

    enum class Start
    {
        Fresh,     // open the item now, as without preloading
        Preloaded, // show the item opened ahead
    };

    void SetClock(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }
    void SetLeadMs(int leadMs) { m_leadMs = leadMs; }

    // What the playlist will start after the current item (empty: not known).
    void NextItem(const QString &address);
    QString Next() const { return m_next; }

    // The current item started (its length and position not yet known).
    void ItemStarted();
    void LengthKnown(qint64 lengthMs);
    void PositionAt(qint64 timeMs);
    // Nothing plays any more (stopped): the opened item is dropped.
    void Stopped();

    // The address to open ahead now, or empty: nothing is due or it is opened already.
    QString DueAddress() const;
    // The media layer opened address ahead, it has shown its first picture (ready), or it
    // failed.
    void Opened(const QString &address);
    void Ready();
    void Failed();
    bool IsReady() const { return m_state == State::Ready; }
    bool HasOpened() const { return m_state != State::None; }
    QString OpenedAddress() const { return m_opened; }

    // A start of address: whether the item opened ahead serves it. Either way the opened
    // item is used up (or to be dropped) and the next one is not known until named again.
    Start Take(const QString &address);

private:
    enum class State
    {
        None,
        Opening,
        Ready,
        Failed,
    };
    qint64 now() const { return m_now ? m_now() : 0; }
    qint64 remainingMs() const;

    std::function<qint64()> m_now;
    int m_leadMs = kLeadMs;
    QString m_next;
    QString m_opened;
    State m_state = State::None;
    bool m_playing = false;
    qint64 m_startedAt = 0;
    qint64 m_lengthMs = 0;
    qint64 m_positionMs = 0;
    qint64 m_positionAt = 0;
};
