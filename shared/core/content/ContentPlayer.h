#pragma once
// What the content playback asks of the media player: a playlist that is loaded one item
// at a time, and the title of what plays. The TV display hands it its libVLC player.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class IContentPlayer
{
public:
    virtual ~IContentPlayer() = default;
    virtual void PlaylistStop() = 0;
    virtual void PlaylistClear() = 0;
    virtual int PlaylistAdd(const QString &address) = 0;
    virtual void PlaylistPlayItem(int index) = 0;
    virtual QString MediaTitle() const = 0;
    // The addresses the playlist will start after the current item, in order (empty: not
    // known), so that a player may open the next one ahead and change items without a pause.
    // atOnce: the first cuts in within seconds, whenever the current item ends (a timed item).
    virtual void PlaylistNext(const QStringList &addresses, bool atOnce = false)
    {
        Q_UNUSED(addresses);
        Q_UNUSED(atOnce);
    }
    // Whether the item of media number play failed when opened ahead, before its start: the
    // picture before is still on screen, and the playlist goes on without its pause.
    virtual bool FailedAhead(quint64 play) const
    {
        Q_UNUSED(play);
        return false;
    }
    // The number of the media the player holds now: it changes at every stop and every
    // start, and the player's notifications carry the number of the media they came from,
    // so that a notification queued for an earlier media can be told apart. 0: the player
    // does not number its media.
    virtual quint64 PlayNumber() const { return 0; }

    // A notification's number that its caller vouches belongs to the current media.
    static constexpr quint64 kCurrentPlay = 0;
    // Whether a notification of media number play belongs to the media started as number
    // started, and the player holds that media still.
    bool IsCurrentPlay(quint64 started, quint64 play) const
    {
        return play == kCurrentPlay || (play == started && play == PlayNumber());
    }
};
