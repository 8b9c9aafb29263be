#include "media/TVLCPlugin2.h"

#include "core/OrvixError.h"
#include "media/VlcInstance.h"
#include "media/VlcPlayerSession.h"
#include "media/platform/VideoPlatform.h"

#include <QElapsedTimer>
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

qint64 steadyMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

TVLCPlugin2::TVLCPlugin2(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VLCPlugin21"));
    // libVLC paints the native window; Qt only fills the background while nothing plays.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAutoFillBackground(true);
    m_screens[0] = makeScreen();
    m_screens[1] = makeScreen();
    m_screens[0]->raise();
    SetBackColor(m_backColor);
    m_preload.SetClock(&steadyMs);

    makePlayer();
    if (qEnvironmentVariable("ORVIX_ONE_PLAYER") != QLatin1String("1")) {
        m_spare = VlcPlayerSession::Create(SharedVlcInstance(), this);
        m_spare->Tag = ++m_tags;
        attachEvents(m_spare.get(), &TVLCPlugin2::onVlcEvent, true);
    }
    m_probe.setInterval(m_watchdog.Times().probeMs);
    connect(&m_probe, &QTimer::timeout, this, &TVLCPlugin2::probe);
    m_probe.start();
    m_roll.setSingleShot(true);
    m_roll.setTimerType(Qt::PreciseTimer);
    connect(&m_roll, &QTimer::timeout, this, &TVLCPlugin2::roll);
}

TVLCPlugin2::~TVLCPlugin2()
{
    m_probe.stop();
    closeSession(std::move(m_session), &TVLCPlugin2::onVlcEvent, kCloseWaitMs);
    if (m_spare)
        closeSession(std::move(m_spare), &TVLCPlugin2::onVlcEvent, kCloseWaitMs);
    if (m_media)
        libvlc_media_release(m_media);
    if (m_spareMedia)
        libvlc_media_release(m_spareMedia);
}

QWidget *TVLCPlugin2::makeScreen()
{
    // A native window of its own for each player, both filling this one: the one on top
    // is seen.
    auto *screen = new QWidget(this);
    screen->setAttribute(Qt::WA_NativeWindow);
    screen->setAttribute(Qt::WA_DontCreateNativeAncestors);
    screen->setAutoFillBackground(true);
    screen->setGeometry(rect());
    return screen;
}

void TVLCPlugin2::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *screen : m_screens)
        screen->setGeometry(rect());
}

void TVLCPlugin2::makePlayer()
{
    std::shared_ptr<VlcPlayerSession> session = VlcPlayerSession::Create(SharedVlcInstance(), this);
    session->Tag = ++m_tags;
    session->PlayNumber = m_playNumber;
    m_sessionNumber = session->Tag;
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
    for (QWidget *screen : m_screens)
        if (screen)
            screen->setPalette(pal);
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
    qint64 value = 0;
    if (event->type == libvlc_MediaPlayerLengthChanged)
        value = event->u.media_player_length_changed.new_length;
    else if (event->type == libvlc_MediaPlayerTimeChanged)
        value = event->u.media_player_time_changed.new_time;
    else if (event->type == libvlc_MediaPlayerVout)
        value = event->u.media_player_vout.new_count;
    const int type = event->type;
    session->Deliver(
        [self, tag, play, type, value] { self->sessionNoticed(tag, play, type, value); });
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
        // An item opened ahead pauses on its first picture, from here, not a round trip
        // through the window thread later: it has not moved on by then.
        if (count > 0 && play != 0 && session->HoldFor.load() == play) {
            session->Post([session, play](libvlc_media_player_t *player) {
                if (session->HoldFor.load() == play)
                    libvlc_media_player_set_pause(player, 1);
            });
        }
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

// On the main thread, beside notified: what the item change needs of either player.
void TVLCPlugin2::sessionNoticed(quint64 session, quint64 play, int type, qint64 value)
{
    if (m_spare && session == m_spare->Tag && play == m_preloadPlay) {
        preloadNoticed(type, value);
        return;
    }
    if (session != m_sessionNumber || play != m_playNumber)
        return;
    if (type == libvlc_MediaPlayerLengthChanged)
        m_preload.LengthKnown(value);
    if (type == libvlc_MediaPlayerTimeChanged) {
        m_preload.PositionAt(value);
        armRoll();
        if (m_raisePending) {
            // Its first picture is in its window: the window goes on top.
            m_raisePending = false;
            m_screens[m_screen]->raise();
        }
        preloadDue();
    }
}

void TVLCPlugin2::preloadNoticed(int type, qint64 value)
{
    switch (type) {
    case libvlc_MediaPlayerLengthChanged:
        m_preloadLength = value;
        return;
    case libvlc_MediaPlayerVout:
        // Its first picture is shown (under the current window), and it waits there.
        m_preloadVout = int(value);
        if (value > 0)
            m_preload.Ready();
        armRoll();
        return;
    case libvlc_MediaPlayerEncounteredError:
    case libvlc_MediaPlayerEndReached:
        // Its start fails at once; the item after it is opened instead.
        m_preload.Failed();
        dropPreload();
        preloadDue();
        return;
    default:
        return;
    }
}

void TVLCPlugin2::armRoll()
{
    const qint64 ms = m_preload.MsUntilRoll();
    if (ms >= 0)
        m_roll.start(int(ms));
}

void TVLCPlugin2::roll()
{
    if (!m_spare || m_preload.MsUntilRoll() < 0)
        return;
    if (m_preload.MsUntilRoll() > 0) {
        armRoll(); // the position moved since
        return;
    }
    m_preload.Rolled();
    // Still silent and under the current window; its start raises it.
    VlcPlayerSession *spare = m_spare.get();
    spare->HoldFor = 0;
    spare->Post([](libvlc_media_player_t *player) { libvlc_media_player_set_pause(player, 0); });
}

void TVLCPlugin2::PlaylistNext(const QStringList &addresses, bool atOnce)
{
    if (m_preload.NextItems(addresses, atOnce))
        dropPreload();
    preloadDue();
}

void TVLCPlugin2::preloadDue()
{
    if (!m_spare)
        return;
    const QString address = m_preload.DueAddress();
    if (address.isEmpty())
        return;
    m_preload.Opened(address);
    libvlc_media_t *media = newMedia(address);
    if (!media) {
        m_preload.Failed();
        return;
    }
    if (m_spareMedia)
        libvlc_media_release(m_spareMedia);
    m_spareMedia = media;
    m_preloadPlay = ++m_numbers;
    m_preloadLength = 0;
    m_preloadVout = 0;
    ensureEmbedded();
    libvlc_media_retain(media);
    VlcPlayerSession *spare = m_spare.get();
    const quint64 play = m_preloadPlay;
    spare->Post([spare, media, play](libvlc_media_player_t *player) {
        libvlc_media_player_set_media(player, media);
        spare->PlayNumber = play;
        spare->HoldFor = play;
        libvlc_media_release(media);
        // Silent until it is the item shown.
        libvlc_audio_set_mute(player, 1);
        libvlc_media_player_play(player);
    });
}

// The item opened ahead is not shown: the second player ends it.
void TVLCPlugin2::dropPreload()
{
    if (!m_spareMedia)
        return;
    libvlc_media_release(m_spareMedia);
    m_spareMedia = nullptr;
    m_preloadPlay = 0;
    m_roll.stop();
    m_spare->Post(
        [](libvlc_media_player_t *player) { libvlc_media_player_set_media(player, nullptr); });
}

// The start of the item opened ahead: its window goes on top (at once when its picture is
// there) and it plays on; the player before becomes the spare.
bool TVLCPlugin2::startPreloaded(bool ready)
{
    if (!m_spare || !m_spareMedia)
        return false;
    m_spare->HoldFor = 0; // before it is told to play
    std::swap(m_session, m_spare);
    m_sessionNumber = m_session->Tag;
    m_screen = 1 - m_screen;
    if (m_media)
        libvlc_media_release(m_media);
    m_media = m_spareMedia;
    m_spareMedia = nullptr;
    m_playNumber = m_preloadPlay;
    m_preloadPlay = 0;
    ++m_preloadedStarts;
    // The calls still unanswered were the other player's.
    m_watchdog.Reset();
    if (ready)
        m_screens[m_screen]->raise();
    m_raisePending = !ready;
    const int volume = m_volume;
    call([volume](libvlc_media_player_t *player) {
        libvlc_media_player_set_pause(player, 0);
        libvlc_audio_set_mute(player, 0);
        libvlc_audio_set_volume(player, volume);
    });
    // The player before has ended its media (the stop before this start); it keeps its
    // outputs for the item it opens next, as one player does from item to item.
    // What the playlist learns of an item's start, told of it under its number now.
    const quint64 play = m_playNumber;
    const quint64 tag = m_sessionNumber;
    const qint64 length = m_preloadLength;
    const int vout = m_preloadVout;
    QMetaObject::invokeMethod(
        this,
        [this, tag, play, length, vout] {
            if (vout > 0)
                notified(tag, play, [this, vout, play] { emit MediaPlayerVout(vout, play); });
            if (length > 0)
                notified(tag, play,
                         [this, length, play] { emit MediaPlayerLengthChanged(length, play); });
        },
        Qt::QueuedConnection);
    if (length > 0)
        m_preload.LengthKnown(length);
    return true;
}

// The start of an item that failed when opened ahead: it fails as a broken item does, and
// the screen keeps the picture before (its outputs are not closed) until the next start.
void TVLCPlugin2::failAhead(const QString &address)
{
    m_outputsIdle = false;
    m_playing = address;
    const quint64 play = m_playNumber = ++m_numbers;
    m_failedAhead = play;
    const quint64 tag = m_sessionNumber;
    QMetaObject::invokeMethod(
        this,
        [this, tag, play] {
            notified(tag, play, [this, play] {
                itemEnded(play);
                emit MediaPlayerEncounteredError(play);
            });
        },
        Qt::QueuedConnection);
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
    for (int i = 0; i < 2; ++i) {
        VlcPlayerSession *session = i == m_screen ? m_session.get() : m_spare.get();
        if (!session)
            continue;
        const WId window = m_screens[i]->winId();
        if (window == m_attached[i] && session->Tag == m_attachedTag[i])
            continue;
        // Only sets where the player draws: it waits for nothing.
        platform::AttachVideoWindow(session->Player(), m_screens[i]);
        m_attached[i] = window;
        m_attachedTag[i] = session->Tag;
    }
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
    m_playNumber = ++m_numbers;
    setMedia(nullptr, m_playNumber);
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
    m_preload.Stopped();
    dropPreload();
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
    // Its first picture is in its window already: the window goes on top at once.
    const bool ready = m_preload.IsReady() && m_preload.OpenedAddress() == m_items[index];
    const TItemPreload::Start start = m_preload.Take(m_items[index]);
    if (start == TItemPreload::Start::Failed) {
        failAhead(m_items[index]);
        return;
    }
    if (start == TItemPreload::Start::Preloaded && startPreloaded(ready)) {
        m_outputsIdle = false;
        m_playing = m_items[index];
        m_watchdog.Start(isStillPicture(m_playing));
        return;
    }
    dropPreload(); // a pending raise stays: this player's window is not on top yet
    libvlc_media_t *media = newMedia(m_items[index]);
    if (!media)
        throw OrvixError(lastVlcError(QStringLiteral("Cannot open '%1'").arg(m_items[index])));
    ensureEmbedded();
    m_outputsIdle = false;
    if (m_media)
        libvlc_media_release(m_media);
    m_media = media;
    m_playing = m_items[index];
    const quint64 play = m_playNumber = ++m_numbers;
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
    preloadDue();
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
    const bool embedded = m_attached[m_screen] != 0;
    m_attached[m_screen] = 0;
    m_preload.Stopped();
    dropPreload();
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
