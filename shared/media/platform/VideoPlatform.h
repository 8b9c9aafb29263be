#pragma once
// How libVLC is set up and embedded on each system: the video and audio outputs that
// work on an ordinary desktop, and drawing into a native window of ours.
#include <QStringList>
#include <QWidget>

struct libvlc_media_player_t;

namespace platform {

// libVLC arguments that pick working outputs when nothing else is configured.
QStringList DefaultVlcOutputArgs();

// Makes the player draw into the native window of widget. Where the window system cannot
// embed (no X11 on Linux), libVLC opens a window of its own.
void AttachVideoWindow(libvlc_media_player_t *player, QWidget *widget);

} // namespace platform
