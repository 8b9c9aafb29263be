#include "media/platform/VideoPlatform.h"

#include <QGuiApplication>
#include <vlc/vlc.h>

namespace platform {

QStringList DefaultVlcOutputArgs()
{
    // Without an explicit output libVLC may pick a text output that crashes.
    return {QStringLiteral("--vout=gl,xcb_x11")};
}

void AttachVideoWindow(libvlc_media_player_t *player, QWidget *widget)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    libvlc_media_player_set_xwindow(player, uint32_t(widget->winId()));
}

} // namespace platform
