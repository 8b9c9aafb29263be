#pragma once
// The chair's playlist: the contents assigned to the clinic's chairs, groups expanded into
// their items in order, kept in the data module's PLAYLIST_DATA and played one entry after
// another, A, B, C, A, B, C. An entry is recorded once in the play history, with the time
// it was started, when the player shows its first picture: a start that never plays (the
// media server down overnight, retried every few seconds) is no play.
//
// An entry that fails (the player reports an error, ends it without a picture or shows
// none in time) is followed by the next one after a short pause; once a whole lap has
// failed in a row, only at a slow pace. An empty playlist records and plays nothing and
// waits for the assignment to bring content.
//
// Nothing here is a widget: rows, the clock, the member ID, the history and the player are
// given from outside, and the window forwards the player's notifications.
#include "core/content/ContentPlayer.h"
#include "core/db/RowSet.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

class IContentPlayer;
class TDataCursor;
class TMemTable;
class TPlayHistoryWriter;
class TRowSource;

struct ChairEntry
{
    int32_t contentId = 0;
    QString url;
};

class TChairPlaylist : public QObject
{
    Q_OBJECT
public:
    // assigned: BENCH_CONTENTS_ASSIGNED_SEL (CONTENT_ID, IS_PLAYLIST, C_URL); groupItems:
    // SELECT_CONTENTS_BY_GROUP (BASE_ID, C_URL); playlistData: PLAYLIST_DATA.
    TChairPlaylist(TMemTable *playlistData, TRowSource *assigned, TRowSource *groupItems,
                   TPlayHistoryWriter *history, IContentPlayer *player, int32_t memberId,
                   QObject *parent = nullptr);

    // The entries of the assigned rows: a group (IS_PLAYLIST 1) gives its items in order.
    static QList<ChairEntry> BuildEntries(const RowSet &assigned,
                                          const std::function<RowSet(int32_t)> &groupItems);
    // An address as the playlist table keeps it: in the system's 8-bit code page, at most
    // 1024 bytes, never ending in half a character.
    static QString ToPlaylistField(const QString &url);

    int32_t CURRENT_MEDIA_ID = 0;
    int32_t V_OUT = 0;
    int32_t V_LENGTH = 0;
    TDataCursor *PlaylistCursor = nullptr; // over PLAYLIST_DATA

    // Reads the rows and fills the playlist, cursor on the first entry. A failure to read
    // them throws and leaves the playlist as it was.
    void LoadPlaylist();
    void PlayCurrentMedia();
    QList<ChairEntry> Entries() const;

    // Player notifications, each with the number of the media it came from
    // (IContentPlayer::PlayNumber); one of a media that is no longer current (the entry
    // before, or one the window has stopped) is dropped. kCurrentPlay: the caller vouches
    // that it belongs to the current entry.
    static constexpr quint64 kCurrentPlay = IContentPlayer::kCurrentPlay;
    void VLCPlugin21MediaPlayerEndReached(quint64 play = kCurrentPlay);
    void VLCPlugin21MediaPlayerLengthChanged(qint64 lengthMs, quint64 play = kCurrentPlay);
    void VLCPlugin21MediaPlayerVout(int count, quint64 play = kCurrentPlay);
    void VLCPlugin21MediaPlayerEncounteredError(quint64 play = kCurrentPlay);
    // The clinic's chair assignment changed: a playlist waiting for content starts.
    void AssignmentChanged();

    bool WaitingForContent() const { return m_waiting; }
    // The window stops the player: nothing failed or waiting starts by itself afterwards.
    void CancelPendingStart();
    // Pause before the entry after a failed one, the slow pace after a lap of failures,
    // and how long an entry may take to show a picture.
    void SetRetryPauses(int retryMs, int slowRetryMs, int pictureTimeoutMs);
    bool RetryPending() const { return m_retry.isActive(); }
    int RetryInterval() const { return m_retry.interval(); }
    bool PictureTimeoutPending() const { return m_pictureTimeout.isActive(); }
    void SetClock(std::function<QDateTime()> now) { m_now = std::move(now); }

signals:
    void CaptionChanged(const QString &caption);
    // A fault the clinic should learn of; playback goes on by itself.
    void errorOccurred(const QString &text);

private:
    void advance();
    void entryFailed();
    void forgetFailures();
    void recordPlay();
    bool isCurrent(quint64 play) const;

    TMemTable *m_data;
    TRowSource *m_assigned;
    TRowSource *m_groupItems;
    TPlayHistoryWriter *m_history;
    IContentPlayer *m_player;
    int32_t m_memberId;
    std::function<QDateTime()> m_now;
    bool m_waiting = false;
    QDateTime m_startedAt;  // of the current entry
    bool m_recorded = true; // the current entry's play is in the history (or there is none)
    quint64 m_play = 0;     // number of the entry's media started last; 0 before it started
    QTimer m_retry;
    QTimer m_pictureTimeout;
    int m_retryMs = 2000;
    int m_slowRetryMs = 30000;
    int m_firstFailure = -1; // entry where the current run of failures began
    bool m_allFailed = false;
};
