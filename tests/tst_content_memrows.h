#pragma once
// A clinic's content on rows in memory for the playlist's own tests: the assigned rows, the
// groups' items, the play-history procedure and a player that numbers its media as libVLC's
// control does. No server, no window.
#include "FaultLog.h"
#include "core/content/ContentPlayer.h"
#include "core/content/TContentPlaylist.h"
#include "core/content/TPlayHistoryWriter.h"
#include "core/db/TMemRowSource.h"

#include <QHash>
#include <QTest>

namespace MemContent {

inline QString urlOf(int content)
{
    return QStringLiteral("media/%1.mp4").arg(content);
}

// Rows of CONTENTS_ASSIGNED_SEL: ID, IS_PLAYLIST, CONTENT_ID, C_URL.
inline QVariantList single(int rowId, int content)
{
    return {rowId, 0, content, urlOf(content)};
}
inline QVariantList group(int rowId, int groupId)
{
    return {rowId, 1, groupId, QString()};
}

// Notes what it is asked; every stop and every start makes a new media number.
class NumberedPlayer : public IContentPlayer
{
public:
    void PlaylistStop() override { ++number; }
    void PlaylistClear() override {}
    int PlaylistAdd(const QString &address) override
    {
        added << address;
        return 0;
    }
    void PlaylistPlayItem(int) override { ++number; }
    QString MediaTitle() const override { return QStringLiteral("clip"); }
    quint64 PlayNumber() const override { return number; }

    quint64 number = 1;
    QStringList added;
};

struct Clinic
{
    QList<QVariantList> assignedRows;
    QHash<int, QList<QVariantList>> groupItems; // by group ID: ID, BASE_ID, C_URL
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0));

    TMemRowSource assigned{{"ID", "IS_PLAYLIST", "CONTENT_ID", "C_URL"},
                           [this](const QVariantMap &) { return assignedRows; }};
    TMemRowSource items{{"ID", "BASE_ID", "C_URL"}, [this](const QVariantMap &in) {
                            return groupItems.value(in.value("PLAYLIST_ID").toInt());
                        }};
    TMemRowSource historyProc{QStringList{}};
    TPlayHistoryWriter history{&historyProc, [] { return false; }};
    NumberedPlayer player;
    TContentPlaylist playlist{&assigned, &items, &history, &player};

    FaultLog faults; // what the program would tell a person of

    Clinic()
    {
        faults.Watch(&playlist, &history);
        playlist.SetMemberId(7);
        playlist.SetClock([this] { return now; });
        playlist.SetRetryPauses(10, 10);
    }
    Clinic(const Clinic &) = delete;
    Clinic &operator=(const Clinic &) = delete;

    // The group's items: item IDs 1000 + content, content IDs as given.
    void setGroup(int groupId, const QList<int> &contents)
    {
        QList<QVariantList> rows;
        for (int c : contents)
            rows << QVariantList{1000 + c, c, urlOf(c)};
        groupItems[groupId] = rows;
    }

    // The window's show.
    void show()
    {
        playlist.LoadPlaylist();
        playlist.PlayCurrentMedia();
    }

    // The playing media reports that it plays, then that it ended.
    void plays(qint64 lengthMs = 1000)
    {
        playlist.VLCPlugin21MediaPlayerLengthChanged(lengthMs, player.number);
        playlist.VLCPlugin21MediaPlayerVout(1, player.number);
        playlist.VLCPlugin21MediaPlayerTimeChanged(500, player.number);
    }
    void finish()
    {
        plays();
        playlist.VLCPlugin21MediaPlayerEndReached(player.number);
    }
    void fail() { playlist.VLCPlugin21MediaPlayerEncounteredError(player.number); }

    QList<int> played() const
    {
        QList<int> list;
        for (const QString &url : player.added)
            list << url.section('/', 1).section('.', 0, 0).toInt();
        return list;
    }
    QList<int> recorded() const
    {
        QList<int> list;
        for (const QVariantMap &row : historyProc.executions())
            list << row.value("CONTENT_ID").toInt();
        return list;
    }
};

} // namespace MemContent
