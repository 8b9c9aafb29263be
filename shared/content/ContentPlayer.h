#pragma once
// What the content playback asks of the media player: a playlist that is loaded one item
// at a time, and the title of what plays. The TV display hands it its libVLC player.
#include <QString>

class IContentPlayer
{
public:
    virtual ~IContentPlayer() = default;
    virtual void PlaylistStop() = 0;
    virtual void PlaylistClear() = 0;
    virtual int PlaylistAdd(const QString &address) = 0;
    virtual void PlaylistPlayItem(int index) = 0;
    virtual QString MediaTitle() const = 0;
};
