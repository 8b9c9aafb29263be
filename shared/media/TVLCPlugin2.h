#pragma once
// The media player control: a libVLC player drawn into this widget, with a playlist that
// the programs load one item at a time (stop, clear, add, play item 0).
//
// libVLC reports on threads of its own and must never be called back from there: every
// notification is posted to the main thread and emitted there as a signal. Each carries the
// number of the media it came from (PlayNumber), since a notification may still be queued
// when the next item has started.
//
// The player's calls run on a thread of the player's own (VlcPlayerSession), in the order
// they are made, so that one that never returns holds up no window. A picture watchdog
// (TPictureWatchdog) watches the frames shown while an item plays: a frozen picture is
// reported as MediaPlayerEncounteredError, libVLC's own notice of a broken item; a player
// that stops answering is made anew on the same window, and the item it held fails so.
#include "core/content/TPictureWatchdog.h"

#include <QColor>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

struct libvlc_media_player_t;
struct libvlc_media_t;
struct libvlc_event_t;
class VlcPlayerSession;

class TVLCPlugin2 : public QWidget
{
    Q_OBJECT
public:
    // Throws OrvixError when libVLC cannot start or make a player.
    explicit TVLCPlugin2(QWidget *parent = nullptr);
    ~TVLCPlugin2() override;

    // Control settings. Only BackColor and Volume change what the player does; the others
    // are kept for the windows that set them.
    bool AutoPlay = true;
    bool AutoLoop = false;
    bool Toolbar = true;
    bool Branding = true;
    bool FullscreenEnabled = true;
    QString MRL;
    int StartTime = 0;
    QColor BackColor() const { return m_backColor; }
    void SetBackColor(const QColor &color);

    // playlist
    void PlaylistStop();
    void PlaylistClear();
    int PlaylistAdd(const QString &address); // returns the item's index
    void PlaylistPlayItem(int index);
    int PlaylistItemCount() const { return int(m_items.size()); }

    // audio: the level asked for, which reaches the sound output as soon as one exists
    void SetAudioVolume(int volume);
    int AudioVolume() const { return m_volume; }

    // mediaDescription: the current media's title; a file without tags gives its name.
    QString MediaTitle() const;

    // The number of the media the player holds now; a new one at every stop and start.
    quint64 PlayNumber() const { return m_playNumber; }

    // libVLC's own player, for watching its notifications where they arise (benchmarks).
    // A player made anew is another one.
    libvlc_media_player_t *NativePlayer() const;

    // The watchdog's times and clock (tests shorten them).
    void SetWatchdogTimes(const PictureWatchdogTimes &times);
    void SetWatchdogClock(std::function<qint64()> nowMs) { m_watchdog.SetClock(std::move(nowMs)); }
    // Run on the player's thread before each of its calls: a test's player that stops
    // answering. It applies to the current player only, not to one made anew.
    void SetCallHook(std::function<void()> hook);
    // How many times the player has been made anew.
    int PlayersMade() const { return m_playersMade; }

signals:
    // play: the PlayNumber of the media that sent it.
    void MediaPlayerEndReached(quint64 play);
    void MediaPlayerLengthChanged(qint64 lengthMs, quint64 play);
    void MediaPlayerTimeChanged(qint64 timeMs, quint64 play);
    void MediaPlayerVout(int count, quint64 play);
    void MediaPlayerEncounteredError(quint64 play);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static void onVlcEvent(const libvlc_event_t *event, void *session);
    void notified(quint64 session, quint64 play, const std::function<void()> &emitIt);
    void itemEnded(quint64 play);
    void makePlayer();
    void call(std::function<void(libvlc_media_player_t *)> work);
    void applyVolume();
    void ensureEmbedded();
    void closeIdleOutputs();
    void setMedia(libvlc_media_t *media, quint64 play);
    void probe();
    void framesShown(quint64 session, quint64 play, qint64 frames);
    void judge();
    void skipFrozenItem();
    void renewPlayer(int unansweredMs);
    QString itemName() const;

    std::shared_ptr<VlcPlayerSession> m_session;
    quint64 m_sessionNumber = 0;
    int m_playersMade = 0;
    QStringList m_items;
    QString m_playing; // the address of the item started last
    int m_volume = 100;
    QColor m_backColor = Qt::black;
    WId m_embeddedWindow = 0;
    bool m_outputsIdle = false; // stopped, outputs kept until the event loop runs
    quint64 m_playNumber = 1;
    quint64 m_judgedPlay = 0; // an item the watchdog has failed: its notifications are dropped
    libvlc_media_t *m_media = nullptr; // the media started last, held for its title
    TPictureWatchdog m_watchdog;
    QTimer m_probe;
};
