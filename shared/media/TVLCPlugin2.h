#pragma once
// The media player control: a libVLC player drawn into this widget, with a playlist that
// the programs load one item at a time (stop, clear, add, play item 0).
//
// libVLC reports on threads of its own and must never be called back from there: every
// notification is posted to the main thread and emitted there as a signal. Each carries the
// number of the media it came from (PlayNumber), since a notification may still be queued
// when the next item has started.
#include <QColor>
#include <QStringList>
#include <QWidget>

#include <atomic>

struct libvlc_media_player_t;
struct libvlc_event_t;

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
    quint64 PlayNumber() const { return m_playNumber.load(); }

    // libVLC's own player, for watching its notifications where they arise (benchmarks).
    libvlc_media_player_t *NativePlayer() const { return m_player; }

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
    static void onVlcEvent(const libvlc_event_t *event, void *self);
    void attachEvents(bool attach);
    void applyVolume();
    void ensureEmbedded();
    void closeIdleOutputs();

    libvlc_media_player_t *m_player = nullptr;
    QStringList m_items;
    int m_volume = 100;
    QColor m_backColor = Qt::black;
    WId m_embeddedWindow = 0;
    bool m_outputsIdle = false; // stopped, outputs kept until the event loop runs
    // Read on libVLC's threads when a notification is sent.
    std::atomic<quint64> m_playNumber{1};
};
