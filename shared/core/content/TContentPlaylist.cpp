#include "core/content/TContentPlaylist.h"

#include "core/OrvixError.h"
#include "core/Utils.h"
#include "core/content/ContentPlayer.h"
#include "core/content/TDataCursor.h"
#include "core/content/TPlayHistoryWriter.h"
#include "core/db/TRowSource.h"

#include <QSet>
#include <QtDebug>

TContentPlaylist::TContentPlaylist(TRowSource *assigned, TRowSource *groupItems,
                                   TPlayHistoryWriter *history, IContentPlayer *player,
                                   QObject *parent)
    : QObject(parent), m_assigned(assigned), m_groupItems(groupItems), m_history(history),
      m_player(player), m_now(&QDateTime::currentDateTime)
{
    gridPlaylist = new TDataCursor(m_assigned, QStringLiteral("ID"), this);
    gridPlaylist->setObjectName(QStringLiteral("gridPlaylist"));
    gridPlaylist->OnFocusedRecordChanged = [this] { gridPlaylistFocusedRecordChanged(); };
    gridContents = new TDataCursor(m_groupItems, QStringLiteral("ID"), this);
    gridContents->setObjectName(QStringLiteral("gridContents"));
    gridContents->OnFocusedRecordChanged = [this] { gridContentsFocusedRecordChanged(); };

    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &TContentPlaylist::retryStart);
}

void TContentPlaylist::SetRetryPauses(int retryMs, int slowRetryMs)
{
    m_retryMs = retryMs;
    m_slowRetryMs = slowRetryMs;
}

void TContentPlaylist::CancelPendingStart()
{
    m_retry.stop();
    m_waiting = false;
    m_play = 0;
    m_unconfirmed = {};
}

void TContentPlaylist::LoadPlaylist()
{
    m_assigned->setParam(QStringLiteral("M_ID"), m_memberId);
    m_groupRowId = QVariant(); // every show starts a group at its first item
    m_assigned->Refresh();     // opens it too: one read
    gridPlaylist->First();
    forgetFailures();
    advanceToPlayable(true);
}

void TContentPlaylist::gridPlaylistFocusedRecordChanged()
{
    if (!gridPlaylist->HasCurrent()) {
        // Nothing is assigned: there is nothing to play and nothing to record.
        IS_PLAYLIST = false;
        m_groupRowId = QVariant();
        CURRENT_MEDIA_URL.clear();
        CURRENT_MEDIA_ID = 0;
        return;
    }
    if (gridPlaylist->AsInteger(QStringLiteral("IS_PLAYLIST")) == 1) {
        const QVariant rowId = gridPlaylist->Value(QStringLiteral("ID"));
        const int32_t groupId = gridPlaylist->AsInteger(QStringLiteral("CONTENT_ID"));
        // A re-read that leaves the group's row as it was keeps the group where it is: the
        // desk client re-reads this list on every assignment change of any clinic.
        if (IS_PLAYLIST && rowId == m_groupRowId && groupId == m_groupContentId)
            return;
        IS_PLAYLIST = true;
        try {
            m_groupItems->setParam(QStringLiteral("PLAYLIST_ID"), groupId);
            m_groupItems->Refresh(); // opens it too: one read
        } catch (const OrvixError &e) {
            // Its items cannot be fetched (the server is out of reach): the group is passed
            // over for now, and the display plays on from what it has.
            qWarning().noquote()
                << QStringLiteral("묶음 재생 목록을 읽지 못해 건너뜁니다: %1").arg(e.message());
            IS_PLAYLIST = false;
            m_groupRowId = QVariant();
            CURRENT_MEDIA_URL.clear();
            CURRENT_MEDIA_ID = 0;
            return;
        }
        m_groupRowId = rowId;
        m_groupContentId = groupId;
        gridContents->First();
        return;
    }
    IS_PLAYLIST = false;
    m_groupRowId = QVariant();
    CURRENT_MEDIA_URL = gridPlaylist->AsString(QStringLiteral("C_URL"));
    CURRENT_MEDIA_ID = gridPlaylist->AsInteger(QStringLiteral("CONTENT_ID"));
}

void TContentPlaylist::takeRowAfresh()
{
    m_groupRowId = QVariant();
    gridPlaylistFocusedRecordChanged();
}

void TContentPlaylist::gridContentsFocusedRecordChanged()
{
    // The group list is re-read on every content edit of any clinic; while a single item
    // is current it holds another group's items, or none, and must not touch that item.
    if (!IS_PLAYLIST)
        return;
    if (!gridContents->HasCurrent()) {
        // A group without items: the advance passes it over.
        CURRENT_MEDIA_URL.clear();
        CURRENT_MEDIA_ID = 0;
        return;
    }
    CURRENT_MEDIA_URL = gridContents->AsString(QStringLiteral("C_URL"));
    CURRENT_MEDIA_ID = gridContents->AsInteger(QStringLiteral("BASE_ID"));
}

void TContentPlaylist::PlayCurrentMedia()
{
    startPlayer(true);
}

void TContentPlaylist::retryStart()
{
    // The item armed may have been taken away meanwhile (its group emptied): go on to one
    // that has something to play.
    if (CURRENT_MEDIA_URL.isEmpty())
        advanceToPlayable(true);
    startPlayer(false);
}

void TContentPlaylist::startPlayer(bool recordNow)
{
    m_retry.stop();
    m_unconfirmed = {};
    m_play = 0;
    try {
        m_player->PlaylistStop();
        m_player->PlaylistClear();
        if (CURRENT_MEDIA_URL.isEmpty()) {
            // No proof of play for nothing: wait for the assignment to bring content.
            m_waiting = true;
            return;
        }
        m_waiting = false;
        // A timed item while nothing is assigned has no content of the clinic to prove.
        const PendingPlay start{m_now(), CURRENT_MEDIA_ID};
        m_player->PlaylistAdd(CURRENT_MEDIA_URL);
        m_player->PlaylistPlayItem(0);
        m_play = m_player->PlayNumber();
        // Written once the player is under way (it draws on threads of its own): the server's
        // round trips never stand between the end of one item and the start of the next.
        if (recordNow && start.contentId != 0)
            m_history->InsertPlayHistory(start.playDate, start.contentId, m_memberId);
        // A retry after a failure proves nothing until the player shows it plays.
        if (!recordNow && start.contentId != 0)
            m_unconfirmed = start;
    } catch (const std::exception &e) {
        emit errorOccurred(MessageOf(e));
    }
}

void TContentPlaylist::PlayTimedItem(const QString &url)
{
    CURRENT_MEDIA_URL = url;
    PlayCurrentMedia();
}

bool TContentPlaylist::isCurrent(quint64 play) const
{
    return m_player->IsCurrentPlay(m_play, play);
}

void TContentPlaylist::recordIfPlaying(quint64 play)
{
    if (m_unconfirmed.contentId == 0 || !isCurrent(play))
        return;
    const PendingPlay start = m_unconfirmed;
    m_unconfirmed = {};
    m_history->InsertPlayHistory(start.playDate, start.contentId, m_memberId);
}

void TContentPlaylist::VLCPlugin21MediaPlayerEndReached(quint64 play)
{
    if (!isCurrent(play))
        return;
    recordIfPlaying(play);
    if (V_LENGTH <= 0 || V_OUT <= 0)
        return;
    forgetFailures();
    advanceToPlayable(false);
    PlayCurrentMedia();
}

void TContentPlaylist::VLCPlugin21MediaPlayerLengthChanged(qint64 lengthMs, quint64 play)
{
    if (!isCurrent(play))
        return;
    V_LENGTH = int32_t(lengthMs);
    if (lengthMs <= 0)
        return;
    emit CaptionChanged(m_player->MediaTitle());
    recordIfPlaying(play);
}

void TContentPlaylist::VLCPlugin21MediaPlayerVout(int count, quint64 play)
{
    if (isCurrent(play))
        V_OUT = count;
}

void TContentPlaylist::VLCPlugin21MediaPlayerTimeChanged(qint64 timeMs, quint64 play)
{
    if (!isCurrent(play))
        return;
    if (timeMs > 0)
        recordIfPlaying(play);
    PositionText =
        SecondsToTimeStr(timeMs / 1000) + QLatin1Char('/') + SecondsToTimeStr(V_LENGTH / 1000);
    emit PositionTextChanged(PositionText);
}

void TContentPlaylist::VLCPlugin21MediaPlayerEncounteredError(quint64 play)
{
    if (!isCurrent(play))
        return;         // e.g. queued before the display was stopped or a timed item started
    m_unconfirmed = {}; // that retry did not play
    // Go on with the next item after a pause; once the whole loop has failed in a row,
    // keep trying at a slow pace rather than spinning through it.
    if (m_firstFailure.isNull())
        m_firstFailure = position();
    advanceToPlayable(false);
    if (position() == m_firstFailure)
        m_allFailed = true;
    m_retry.start(m_allFailed ? m_slowRetryMs : m_retryMs);
}

void TContentPlaylist::UniAlerterPlaylistEvent()
{
    const bool hadRow = gridPlaylist->HasCurrent();
    const int rowId = hadRow ? gridPlaylist->AsInteger(QStringLiteral("ID")) : 0;
    const bool hadItem = gridContents->HasCurrent();
    const int itemId = hadItem ? gridContents->AsInteger(QStringLiteral("ID")) : 0;
    // Without waiting: the lists follow when their rows come, in the order asked.
    m_assigned->RefreshAsync(
        this,
        [this, hadRow, rowId, hadItem, itemId] {
            if (hadRow)
                gridPlaylist->Locate(QStringLiteral("ID"), rowId);
            rereadGroupItems(hadItem, itemId);
        },
        [this](const DbFault &fault) { emit errorOccurred(fault.text); });
}

void TContentPlaylist::rereadGroupItems(bool hadItem, int itemId)
{
    m_groupItems->RefreshAsync(
        this,
        [this, hadItem, itemId] {
            if (hadItem)
                gridContents->Locate(QStringLiteral("ID"), itemId);
            EmitFaults(this, [this] { startIfWaiting(); });
        },
        [this](const DbFault &fault) { emit errorOccurred(fault.text); });
}

void TContentPlaylist::UniAlerterContentsEvent()
{
    const bool hadItem = gridContents->HasCurrent();
    const int itemId = hadItem ? gridContents->AsInteger(QStringLiteral("ID")) : 0;
    rereadGroupItems(hadItem, itemId);
}

void TContentPlaylist::startIfWaiting()
{
    if (!m_waiting || !gridPlaylist->HasCurrent())
        return;
    takeRowAfresh(); // its group from the first item
    advanceToPlayable(true);
    if (!CURRENT_MEDIA_URL.isEmpty())
        PlayCurrentMedia();
}

void TContentPlaylist::stepForward()
{
    if (IS_PLAYLIST && !gridContents->IsAtEnd()) {
        gridContents->Next();
        return;
    }
    if (!gridPlaylist->IsAtEnd()) {
        gridPlaylist->Next();
        return;
    }
    // Back to the first row. When it is current already (a list of one row) nothing
    // changes, so it is taken afresh: a group starts again at its first item, and a
    // single item plays again even after a timed item.
    if (gridPlaylist->CurrentRow() <= 0)
        takeRowAfresh();
    else
        gridPlaylist->First();
}

void TContentPlaylist::advanceToPlayable(bool fromCurrent)
{
    // Rows with nothing to play (a group without items) are passed over; a position seen
    // twice means the whole list has nothing to play.
    QSet<QString> seen;
    if (fromCurrent) {
        if (!CURRENT_MEDIA_URL.isEmpty())
            return;
        seen.insert(position());
    }
    for (;;) {
        stepForward();
        if (!CURRENT_MEDIA_URL.isEmpty())
            return;
        const QString here = position();
        if (seen.contains(here))
            return;
        seen.insert(here);
    }
}

QString TContentPlaylist::position() const
{
    const QString row =
        gridPlaylist->HasCurrent() ? gridPlaylist->AsString(QStringLiteral("ID")) : QString();
    const QString item = IS_PLAYLIST && gridContents->HasCurrent()
                             ? gridContents->AsString(QStringLiteral("ID"))
                             : QString();
    return row + QLatin1Char('/') + item;
}

void TContentPlaylist::forgetFailures()
{
    m_firstFailure.clear();
    m_allFailed = false;
}
