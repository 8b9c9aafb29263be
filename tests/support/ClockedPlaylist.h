#pragma once
// A content playlist for the play-history tests, in memory and against the server: a player
// that plays nothing, a history writer and a clock the test moves. start() shows the list at
// 09:00; next() lets the playing item run 30 s to its end, which starts the next one.
#include "FakeContentPlayer.h"
#include "FaultLog.h"
#include "core/content/TContentPlaylist.h"
#include "core/content/TPlayHistoryWriter.h"

#include <QDateTime>

namespace TestContent {

class ClockedPlaylist
{
public:
    // reachability: what TPlayHistoryWriter takes to tell a lost server (a check, or the
    // connection).
    template <typename Reachability>
    ClockedPlaylist(TRowSource *assigned, TRowSource *groupItems, TRowSource *historyProcedure,
                    Reachability reachability, int memberId)
        : history(historyProcedure, reachability), playlist(assigned, groupItems, &history, &player)
    {
        playlist.SetMemberId(memberId);
        playlist.SetClock([this] { return now; });
        faults.Watch(&history, &playlist);
    }
    ClockedPlaylist(const ClockedPlaylist &) = delete;
    ClockedPlaylist &operator=(const ClockedPlaylist &) = delete;

    void start()
    {
        playlist.LoadPlaylist();
        playlist.PlayCurrentMedia();
    }

    void next()
    {
        now = now.addSecs(30);
        playlist.VLCPlugin21MediaPlayerLengthChanged(30000);
        playlist.VLCPlugin21MediaPlayerVout(1);
        playlist.VLCPlugin21MediaPlayerEndReached();
    }

    FakePlayer player;
    TPlayHistoryWriter history;
    TContentPlaylist playlist;
    QDateTime now{QDate(2024, 3, 4), QTime(9, 0, 0)};
    FaultLog faults;
};

} // namespace TestContent
