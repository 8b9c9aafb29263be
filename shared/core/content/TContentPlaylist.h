#pragma once
// The TV display's content loop: the clinic's assigned rows (single items and content
// groups) walked by two invisible cursors, one item played at a time, a play-history row
// for every start, and the reloads that the server's events ask for.
//
// Nothing here is a widget: the player is reached through IContentPlayer, the clock is
// injected, and the window forwards the player's notifications to the handlers below.
#include "core/content/ContentPlayer.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QVariant>
#include <cstdint>
#include <functional>

class IContentPlayer;
class TDataCursor;
class TPlayHistoryWriter;
class TRowSource;

class TContentPlaylist : public QObject
{
    Q_OBJECT
public:
    // assigned: CONTENTS_ASSIGNED_SEL; groupItems: SELECT_CONTENTS_BY_GROUP.
    TContentPlaylist(TRowSource *assigned, TRowSource *groupItems, TPlayHistoryWriter *history,
                     IContentPlayer *player, QObject *parent = nullptr);

    QString CURRENT_MEDIA_URL;
    int32_t CURRENT_MEDIA_ID = 0;
    bool IS_PLAYLIST = false;
    int32_t V_OUT = 0;
    int32_t V_LENGTH = 0;
    QString PositionText; // "position/length", kept in a label nobody sees

    TDataCursor *gridPlaylist = nullptr;
    TDataCursor *gridContents = nullptr;

    void LoadPlaylist();
    void PlayCurrentMedia();
    // A timed item: only the address changes, the cursors stay where they are.
    void PlayTimedItem(const QString &url);

    void gridPlaylistFocusedRecordChanged();
    void gridContentsFocusedRecordChanged();

    // Player notifications, each with the number of the media it came from
    // (IContentPlayer::PlayNumber); one of a media that is no longer current is dropped.
    // kCurrentPlay: the caller vouches that it belongs to the current media.
    static constexpr quint64 kCurrentPlay = IContentPlayer::kCurrentPlay;
    void VLCPlugin21MediaPlayerEndReached(quint64 play = kCurrentPlay);
    void VLCPlugin21MediaPlayerLengthChanged(qint64 lengthMs, quint64 play = kCurrentPlay);
    void VLCPlugin21MediaPlayerVout(int count, quint64 play = kCurrentPlay);
    void VLCPlugin21MediaPlayerTimeChanged(qint64 timeMs, quint64 play = kCurrentPlay);
    void VLCPlugin21MediaPlayerEncounteredError(quint64 play = kCurrentPlay);

    void UniAlerterPlaylistEvent();
    void UniAlerterContentsEvent();

    // Nothing was assigned at the last start: the next reload that brings content starts.
    bool WaitingForContent() const { return m_waiting; }
    // A failed item is followed by the next one after retryMs; once every item of the loop
    // has failed in a row, only every slowRetryMs.
    void SetRetryPauses(int retryMs, int slowRetryMs);
    // The window stops the player: nothing failed or waiting starts by itself afterwards.
    void CancelPendingStart();
    bool RetryPending() const { return m_retry.isActive(); }
    int RetryInterval() const { return m_retry.interval(); }
    void SetClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    // The clinic whose assignment is read and whose plays are recorded.
    void SetMemberId(int32_t memberId) { m_memberId = memberId; }

signals:
    void CaptionChanged(const QString &caption);
    void PositionTextChanged(const QString &text);
    // A fault this object caught in a handler of its own; the program tells a person of it
    // (a box at the desk, the log on an unattended screen).
    void errorOccurred(const QString &text);

private:
    struct PendingPlay
    {
        QDateTime playDate;
        int32_t contentId = 0;
    };
    void takeRowAfresh();
    void retryStart();
    void startPlayer(bool recordNow);
    bool isCurrent(quint64 play) const;
    void recordIfPlaying(quint64 play);
    void stepForward();
    void advanceToPlayable(bool fromCurrent);
    QString position() const;
    void startIfWaiting();
    void rereadGroupItems(bool hadItem, int itemId);
    void forgetFailures();

    TRowSource *m_assigned;
    TRowSource *m_groupItems;
    int32_t m_memberId = 0;
    TPlayHistoryWriter *m_history;
    IContentPlayer *m_player;
    std::function<QDateTime()> m_now;
    bool m_waiting = false;
    QTimer m_retry;
    int m_retryMs = 2000;
    int m_slowRetryMs = 30000;
    QString m_firstFailure; // position of the first item of the current run of failures
    bool m_allFailed = false;
    quint64 m_play = 0; // number of the media started last; 0 after a stop
    // A retried start is recorded only once the player shows that it plays.
    PendingPlay m_unconfirmed;
    // The group row whose items are loaded: a re-read that keeps this row keeps the group
    // where it is.
    QVariant m_groupRowId;
    int32_t m_groupContentId = 0;
};
