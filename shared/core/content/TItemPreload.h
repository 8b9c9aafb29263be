#pragma once
// The seamless item change: which item the player opens ahead in its second player, when,
// and whether a start shows the item so opened, fails at once or opens its item afresh.
//
// The playlists name the items that follow, in order (NextItems); the player reports the
// current item's length and position; the rule says when an item is due to be opened
// ahead (DueAddress) and, at the next start, what serves it (Take). The first item named
// is opened shortly before the current one ends; when it fails so, the one after it is
// opened instead, and the start of the failed one fails at once with the current picture
// still on screen, so that it is passed over without a pause. An item opened ahead that
// the playlist no longer names (its assignment changed meanwhile) is never shown: the
// start opens its item afresh. Nothing here touches the player; the clock is injected
// (milliseconds of a steady clock).
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

class TItemPreload
{
public:
    // Open the next item this long before the current one ends; an item whose length is
    // not known (a stream) this long after its start.
    static constexpr int kLeadMs = 3000;
    // Set the item opened ahead going, under the current picture, this long before the
    // current item ends: a player let go from its pause draws its next picture a few frames
    // later, and by the time it is shown that one is there.
    static constexpr int kRollMs = 120;

    enum class Start
    {
        Fresh,     // open the item now, as without preloading
        Preloaded, // show the item opened ahead
        Failed,    // it failed when opened ahead: it fails now, the picture before stays
    };

    void SetClock(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }
    void SetLeadMs(int leadMs) { m_leadMs = leadMs; }

    // What the playlist will start after the current item, in order (empty: not known).
    // atOnce: the first cuts in soon (a timed item), whenever the current item ends; it is
    // due now, and what was opened ahead for the playlist is dropped (true returned: the
    // media layer ends it).
    bool NextItems(const QStringList &addresses, bool atOnce = false);

    // The current item started (its length and position not yet known).
    void ItemStarted();
    void LengthKnown(qint64 lengthMs);
    void PositionAt(qint64 timeMs);
    // Nothing plays any more (stopped): what was opened ahead is dropped.
    void Stopped();

    // The address to open ahead now, or empty: nothing is due or it is opened already.
    QString DueAddress() const;
    // The media layer opened address ahead, it has shown its first picture (ready), or it
    // failed (the media layer then ends it and opens what is due next).
    void Opened(const QString &address);
    void Ready();
    void Failed();
    bool IsReady() const { return m_state == State::Ready; }
    // How long until the item opened ahead is to be set going (-1: not now, or not known);
    // the media layer reports that it did.
    qint64 MsUntilRoll() const;
    void Rolled() { m_rolled = true; }
    QString OpenedAddress() const { return m_opened; }

    // A start of address: what serves it. Fresh drops what was opened ahead; Failed keeps
    // the item opened after the failed one for its own start.
    Start Take(const QString &address);

private:
    enum class State
    {
        None,
        Opening,
        Ready,
    };
    qint64 now() const { return m_now ? m_now() : 0; }
    qint64 remainingMs() const;
    void drop();

    std::function<qint64()> m_now;
    int m_leadMs = kLeadMs;
    QStringList m_next;
    QString m_opened;
    QString m_failed; // the item that failed when opened ahead, until its start
    State m_state = State::None;
    bool m_playing = false;
    bool m_ended = false;
    bool m_rolled = false;
    bool m_atOnce = false; // the first named cuts in soon // the start was of a failed item: the
                           // next one is due at once
    qint64 m_startedAt = 0;
    qint64 m_lengthMs = 0;
    qint64 m_positionMs = 0;
    qint64 m_positionAt = 0;
};
