#pragma once
// The content playback's view of the libVLC player control (TV display and chair).
#include "core/content/ContentPlayer.h"
#include "media/TVLCPlugin2.h"

#include <QPointer>

class TVlcContentPlayer : public IContentPlayer
{
public:
    explicit TVlcContentPlayer(TVLCPlugin2 *player);

    void PlaylistStop() override;
    void PlaylistClear() override;
    int PlaylistAdd(const QString &address) override;
    void PlaylistPlayItem(int index) override;
    void PlaylistNext(const QStringList &addresses, bool atOnce = false) override;
    bool FailedAhead(quint64 play) const override;
    QString MediaTitle() const override;
    quint64 PlayNumber() const override;

private:
    QPointer<TVLCPlugin2> m_player;
};
