#include "media/TVLCPlugin2.h"

#include "core/OrvixError.h"
#include "media/VlcInstance.h"
#include "media/VlcPlayerSession.h"
#include "media/platform/VideoPlatform.h"

#include <QFileInfo>
#include <QUrl>
#include <QtDebug>
#include <vlc/vlc.h>

namespace {

const libvlc_event_type_t kEvents[] = {
    libvlc_MediaPlayerEndReached, libvlc_MediaPlayerLengthChanged,    libvlc_MediaPlayerTimeChanged,
    libvlc_MediaPlayerVout,       libvlc_MediaPlayerEncounteredError, libvlc_MediaPlayerPlaying,
};

// A player that is closed normally has this long to end its media.
const int kCloseWaitMs = 5000;

QString lastVlcError(const QString &what)
{
    const char *why = libvlc_errmsg();
    return why ? QStringLiteral("%1: %2").arg(what, QString::fromUtf8(why)) : what;
}

bool isUrl(const QString &address)
{
    return address.contains(QLatin1String("://"));
}

libvlc_media_t *newMedia(const QString &address)
{
    libvlc_instance_t *vlc = SharedVlcInstance();
    // Server rows carry URLs; anything without a scheme is a local path.
    if (isUrl(address))
        return libvlc_media_new_location(vlc, address.toUtf8().constData());
    return libvlc_media_new_path(vlc, address.toUtf8().constData());
}

QString pathOf(const QString &address)
{
    return isUrl(address) ? QUrl(address).path() : address;
}

// A still picture shows one picture for its whole time: it has no frames to count.
bool isStillPicture(const QString &address)
{
    static const QStringList kPictures = {"bmp", "gif", "jpeg", "jpg",
                                          "png", "tif", "tiff", "webp"};
    return kPictures.contains(QFileInfo(pathOf(address)).suffix().toLower());
}

void attachEvents(VlcPlayerSession *session, libvlc_callback_t callback, bool attach)
{
    libvlc_event_manager_t *events = libvlc_media_player_event_manager(session->Player());
    for (libvlc_event_type_t type : kEvents) {
        if (attach)
            libvlc_event_attach(events, type, callback, session);
        else
            libvlc_event_detach(events, type, callback, session);
    }
}

// Ends the session's player on its own thread: its notifications first (detaching waits
// for a callback in progress), then the player.
void closeSession(std::shared_ptr<VlcPlayerSession> session, libvlc_callback_t callback, int waitMs)
{
    VlcPlayerSession *s = session.get();
    VlcPlayerSession::Close(std::move(session), waitMs, [s, callback](libvlc_media_player_t *) {
        attachEvents(s, callback, false);
    });
}

} // namespace

TVLCPlugin2::TVLCPlugin2(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VLCPlugin21"));
    // libVLC paints the native window; Qt only fills the background while nothing plays.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAutoFillBackground(true);
    SetBackColor(m_backColor);

    makePlayer();
    m_probe.setInterval(m_watchdog.Times().probeMs);
    connect(&m_probe, &QTimer::timeout, this, &TVLCPlugin2::probe);
    m_probe.start();
}

TVLCPlugin2::~TVLCPlugin2()
{
    m_probe.stop();
    closeSession(std::move(m_session), &TVLCPlugin2::onVlcEvent, kCloseWaitMs);
    if (m_media)
        libvlc_media_release(m_media);
}

void TVLCPlugin2::makePlayer()
{
    std::shared_ptr<VlcPlayerSession> session = VlcPlayerSession::Create(SharedVlcInstance(), this);
    session->Tag = ++m_sessionNumber;
    session->PlayNumber = m_playNumber;
    attachEvents(session.get(), &TVLCPlugin2::onVlcEvent, true);
    m_session = std::move(session);
    ++m_playersMade;
    m_watchdog.Reset();
}

libvlc_media_player_t *TVLCPlugin2::NativePlayer() const
{
    return m_session->Player();
}

void TVLCPlugin2::SetBackColor(const QColor &color)
{
    m_backColor = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void TVLCPlugin2::SetWatchdogTimes(const PictureWatchdogTimes &times)
{
    m_watchdog.SetTimes(times);
    m_probe.setInterval(times.probeMs);
}

void TVLCPlugin2::SetCallHook(std::function<void()> hook)
{
    m_session->SetCallHook(std::move(hook));
}

void TVLCPlugin2::call(std::function<void(libvlc_media_player_t *)> work)
{
    m_watchdog.CallPosted();
    VlcPlayerSession *session = m_session.get();
    const quint64 tag = m_sessionNumber;
    session->Post([this, session, tag, work = std::move(work)](libvlc_media_player_t *player) {
        work(player);
        session->Deliver([this, tag] {
            if (tag == m_sessionNumber)
                m_watchdog.CallAnswered();
        });
    });
}

// On a libVLC thread: copy what the event says and post it, nothing more.
void TVLCPlugin2::onVlcEvent(const libvlc_event_t *event, void *data)
{
    auto *session = static_cast<VlcPlayerSession *>(data);
    auto *self = static_cast<TVLCPlugin2 *>(session->Owner());
    const quint64 play = session->PlayNumber.load();
    const quint64 tag = session->Tag;
    auto post = [session, self, tag, play](auto emitIt) {
        session->Deliver([self, tag, play, emitIt] { self->notified(tag, play, emitIt); });
    };
    switch (event->type) {
    case libvlc_MediaPlayerEndReached:
        post([self, play] {
            self->itemEnded(play);
            emit self->MediaPlayerEndReached(play);
        });
        break;
    case libvlc_MediaPlayerLengthChanged: {
        const qint64 length = event->u.media_player_length_changed.new_length;
        post([self, length, play] { emit self->MediaPlayerLengthChanged(length, play); });
        break;
    }
    case libvlc_MediaPlayerTimeChanged: {
        const qint64 time = event->u.media_player_time_changed.new_time;
        post([self, time, play] { emit self->MediaPlayerTimeChanged(time, play); });
        break;
    }
    case libvlc_MediaPlayerVout: {
        const int count = event->u.media_player_vout.new_count;
        post([self, count, play] { emit self->MediaPlayerVout(count, play); });
        break;
    }
    case libvlc_MediaPlayerEncounteredError:
        post([self, play] {
            self->itemEnded(play);
            emit self->MediaPlayerEncounteredError(play);
        });
        break;
    case libvlc_MediaPlayerPlaying:
        // The sound output may only now exist: give it the level asked for.
        post([self] { self->applyVolume(); });
        break;
    default:
        break;
    }
}

// On the main thread: a notification of a player left behind, or of an item the watchdog
// has failed already, is dropped; one of the current item tells that the player answers.
void TVLCPlugin2::notified(quint64 session, quint64 play, const std::function<void()> &emitIt)
{
    if (session != m_sessionNumber || play == m_judgedPlay)
        return;
    if (play == m_playNumber)
        m_watchdog.Noticed();
    emitIt();
}

void TVLCPlugin2::itemEnded(quint64 play)
{
    // An end queued for the media before leaves the one started since watched.
    if (play == m_playNumber)
        m_watchdog.Stop();
}

void TVLCPlugin2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ensureEmbedded();
}

void TVLCPlugin2::ensureEmbedded()
{
    // The native window exists once the widget is on screen; it changes only when Qt
    // makes the window again, and libVLC must then draw into the new one.
    const WId window = winId();
    if (window == m_embeddedWindow)
        return;
    // Only sets where the player draws: it waits for nothing.
    platform::AttachVideoWindow(m_session->Player(), this);
    m_embeddedWindow = window;
}

void TVLCPlugin2::setMedia(libvlc_media_t *media, quint64 play)
{
    if (media)
        libvlc_media_retain(media);
    VlcPlayerSession *session = m_session.get();
    // Ending the media waits for its threads: whatever they sent before carries the old
    // number, and nothing of theirs comes after the new one.
    call([session, media, play](libvlc_media_player_t *player) {
        libvlc_media_player_set_media(player, media);
        session->PlayNumber = play;
        if (media)
            libvlc_media_release(media);
    });
}

void TVLCPlugin2::PlaylistStop()
{
    m_watchdog.Stop();
    if (m_media) {
        libvlc_media_release(m_media);
        m_media = nullptr;
    }
    setMedia(nullptr, ++m_playNumber);
    // libVLC keeps the picture and sound outputs of an ended media for the next one, which
    // then starts without making them again; a stop with nothing played after it closes
    // them once the caller is done.
    m_outputsIdle = true;
    QMetaObject::invokeMethod(this, &TVLCPlugin2::closeIdleOutputs, Qt::QueuedConnection);
}

void TVLCPlugin2::closeIdleOutputs()
{
    if (!m_outputsIdle)
        return;
    m_outputsIdle = false;
    call([](libvlc_media_player_t *player) { libvlc_media_player_stop(player); });
}

void TVLCPlugin2::PlaylistClear()
{
    m_items.clear();
}

int TVLCPlugin2::PlaylistAdd(const QString &address)
{
    m_items << address;
    return int(m_items.size()) - 1;
}

void TVLCPlugin2::PlaylistPlayItem(int index)
{
    if (index < 0 || index >= m_items.size())
        throw OrvixError(QStringLiteral("The playlist has no item %1").arg(index));
    libvlc_media_t *media = newMedia(m_items[index]);
    if (!media)
        throw OrvixError(lastVlcError(QStringLiteral("Cannot open '%1'").arg(m_items[index])));
    ensureEmbedded();
    m_outputsIdle = false;
    if (m_media)
        libvlc_media_release(m_media);
    m_media = media;
    m_playing = m_items[index];
    const quint64 play = ++m_playNumber;
    setMedia(media, play); // ends the media before, as a stop does
    applyVolume();
    VlcPlayerSession *session = m_session.get();
    const quint64 tag = m_sessionNumber;
    call([this, session, tag, play](libvlc_media_player_t *player) {
        if (libvlc_media_player_play(player) == 0)
            return;
        const QString why = lastVlcError(QStringLiteral("libVLC could not play"));
        session->Deliver([this, tag, play, why] {
            qWarning().noquote() << why;
            notified(tag, play, [this, play] {
                itemEnded(play);
                emit MediaPlayerEncounteredError(play);
            });
        });
    });
    m_watchdog.Start(isStillPicture(m_playing));
}

void TVLCPlugin2::SetAudioVolume(int volume)
{
    m_volume = volume;
    applyVolume();
}

void TVLCPlugin2::applyVolume()
{
    // Fails only while there is no sound output; the Playing notification tries again.
    const int volume = m_volume;
    call([volume](libvlc_media_player_t *player) { libvlc_audio_set_volume(player, volume); });
}

QString TVLCPlugin2::MediaTitle() const
{
    if (!m_media)
        return {};
    char *title = libvlc_media_get_meta(m_media, libvlc_meta_Title);
    const QString text = title ? QString::fromUtf8(title) : QString();
    libvlc_free(title);
    return text;
}

void TVLCPlugin2::probe()
{
    judge();
    // One probe at a time, and none behind a call that has not returned.
    if (!m_watchdog.Watching() || m_watchdog.CallsPending() > 0 || !m_media)
        return;
    libvlc_media_t *media = m_media;
    libvlc_media_retain(media);
    VlcPlayerSession *session = m_session.get();
    const quint64 tag = m_sessionNumber;
    const quint64 play = m_playNumber;
    call([this, session, media, tag, play](libvlc_media_player_t *) {
        libvlc_media_stats_t stats{};
        const qint64 frames =
            libvlc_media_get_stats(media, &stats) ? stats.i_displayed_pictures : 0;
        libvlc_media_release(media);
        session->Deliver([this, tag, play, frames] { framesShown(tag, play, frames); });
    });
}

void TVLCPlugin2::framesShown(quint64 session, quint64 play, qint64 frames)
{
    if (session != m_sessionNumber || play != m_playNumber || play == m_judgedPlay)
        return;
    m_watchdog.FramesShown(frames);
    judge();
}

void TVLCPlugin2::judge()
{
    const int unansweredMs = m_watchdog.UnansweredLimitMs(); // the limit this verdict applies
    switch (m_watchdog.Check()) {
    case TPictureWatchdog::Verdict::None:
        return;
    case TPictureWatchdog::Verdict::SkipItem:
        skipFrozenItem();
        return;
    case TPictureWatchdog::Verdict::RenewPlayer:
        renewPlayer(unansweredMs);
        return;
    }
}

void TVLCPlugin2::skipFrozenItem()
{
    const quint64 play = m_playNumber;
    qWarning().noquote()
        << QStringLiteral(
               "재생 중인 화면이 멈춰(%1초 넘게 새 장면 없음) 다음 항목으로 넘어갑니다: %2")
               .arg(m_watchdog.Times().stallMs / 1000)
               .arg(itemName());
    m_judgedPlay = play;
    // The frozen media ends now (a stream holds its connection), under the same number: the
    // playlist fails it as it would on libVLC's own error, and nothing more of it comes.
    call([](libvlc_media_player_t *player) { libvlc_media_player_set_media(player, nullptr); });
    emit MediaPlayerEncounteredError(play);
}

void TVLCPlugin2::renewPlayer(int unansweredMs)
{
    const quint64 play = m_playNumber;
    qWarning().noquote() << QStringLiteral(
                                "동영상 플레이어가 %1초 넘게 응답하지 않아 새로 만듭니다: %2")
                                .arg(unansweredMs / 1000)
                                .arg(itemName());
    m_judgedPlay = play;
    if (m_media) {
        libvlc_media_release(m_media);
        m_media = nullptr;
    }
    // The old player is left to its thread, which releases it if its call ever returns.
    closeSession(std::move(m_session), &TVLCPlugin2::onVlcEvent, 0);
    const bool embedded = m_embeddedWindow != 0;
    m_embeddedWindow = 0;
    makePlayer();
    if (embedded)
        ensureEmbedded(); // the same window
    applyVolume();
    emit MediaPlayerEncounteredError(play);
}

QString TVLCPlugin2::itemName() const
{
    // The log names the item by its file, never a URL's user or query.
    if (isUrl(m_playing))
        return QUrl(m_playing).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    return QFileInfo(m_playing).fileName();
}
