#pragma once
// The picture watchdog of an unattended player: while an item should be playing it tells
// from the frames shown and the player's answers whether the picture has frozen (go on as
// for a failed item) or the player itself has stopped answering (make it anew).
//
// Nothing here touches the player: the media layer reports what it probed and acts on the
// verdict. The clock is injected (milliseconds of a steady clock).
#include <QtGlobal>
#include <functional>

// How long each fact may last. One place for the numbers; tests shorten them.
struct PictureWatchdogTimes
{
    // No new frame for this long once one was shown: the picture has frozen.
    int stallMs = 5000;
    // The first frame of an item may take this long (a stream opens and buffers first).
    int firstFrameMs = 10000;
    // A player call that has not returned, or no notification of the item at all, for this
    // long: the player no longer answers. A player left behind may never be released: while
    // the new ones show no frame either, each waits twice as long as the one before, up to
    // maxUnansweredMs, so a libVLC that hangs for good costs a few threads an hour at most.
    int unansweredMs = 15000;
    int maxUnansweredMs = 600000;
    // How often the media layer probes the frames shown.
    int probeMs = 500;
};

class TPictureWatchdog
{
public:
    enum class Verdict
    {
        None,
        SkipItem,    // go on as for a failed item
        RenewPlayer, // the player does not answer: make it anew, then go on
    };

    explicit TPictureWatchdog(PictureWatchdogTimes times = {});

    void SetTimes(PictureWatchdogTimes times) { m_times = times; }
    const PictureWatchdogTimes &Times() const { return m_times; }
    void SetClock(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }

    // An item starts. A still picture has no frames to count ("playing" by design): only
    // the player's answers are watched.
    void Start(bool stillPicture);
    // Nothing should play (stopped, ended, failed): frames are not watched.
    void Stop();
    // A new player: nothing is watched and no call is pending (the players made anew in a
    // row are still counted).
    void Reset();
    bool Watching() const { return m_watching; }

    // The count of frames the player has shown of the current item.
    void FramesShown(qint64 count);
    // A notification of the current item (time, length, picture output...).
    void Noticed();
    // A call handed to the player, and one of them returned. Calls are answered in order.
    void CallPosted();
    void CallAnswered();
    int CallsPending() const { return m_pending; }
    // How long the player may leave a call or the item unanswered now.
    int UnansweredLimitMs() const;

    // What to do now. A verdict on an item is given once: afterwards the item is no
    // longer watched (the player still is, for calls that do not return).
    Verdict Check();

private:
    qint64 now() const { return m_now(); }
    Verdict renew();

    PictureWatchdogTimes m_times;
    std::function<qint64()> m_now;
    bool m_watching = false;
    bool m_still = false;
    bool m_frameSeen = false;
    qint64 m_frames = 0;
    qint64 m_startedAt = 0;
    qint64 m_lastFrameAt = 0;
    qint64 m_lastNoticeAt = 0;
    int m_pending = 0;
    qint64 m_pendingSince = 0; // the oldest unanswered call was handed over (or the last answer)
    int m_renewsInARow = 0;    // players made anew since one last showed a frame
};
