#include "chair/UOrvixPlayer.h"

#include "core/GlobalVars.h"
#include "core/OrvixError.h"
#include "core/UDataModule.h"
#include "core/chair/TChairPlaylist.h"
#include "core/db/TUniAlerter.h"
#include "media/ErrorDisplay.h"
#include "media/OrvixApplication.h"
#include "media/TVLCPlugin2.h"
#include "media/TVlcContentPlayer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <functional>

namespace chair {

TfmOrvixPlayer::TfmOrvixPlayer(TPlayHistoryWriter *history, QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      PlayHistory(history)
{
    if (!DataModule1 || !history)
        throw OrvixError(QStringLiteral("The chair player needs the data module"));
    setObjectName(QStringLiteral("fmOrvixPlayer"));
    setWindowTitle(QStringLiteral("Orvix Player"));
    setFont(OrvixApplication::PixelFont(QStringLiteral("굴림"), 13));
    setWindowState(Qt::WindowMaximized);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry()); // also where no window manager maximises
    createComponents();
    createPlaylist();
    FormCreate();
}

TfmOrvixPlayer::~TfmOrvixPlayer()
{
    // The playlist must not call into the player control while it goes.
    Playlist->CancelPendingStart();
}

void TfmOrvixPlayer::createComponents()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    VLCPlugin21 = new TVLCPlugin2(Panel1);
    VLCPlugin21->AutoPlay = true;
    VLCPlugin21->AutoLoop = false;
    VLCPlugin21->SetAudioVolume(100);
    VLCPlugin21->StartTime = 0;

    auto *inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(VLCPlugin21);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1);

    UniAlerter1 = new TUniAlerter(DataModule1->UniConnection1,
                                  {QStringLiteral("BENCH_CONTENTS_ASSIGN_AIUD0")}, this);
    UniAlerter1->setObjectName(QStringLiteral("UniAlerter1"));
    UniAlerter1->SetMemberId(gMemberId); // only this clinic's changes wake it
    connect(UniAlerter1, &TUniAlerter::Event, this, [this] {
        try {
            UniAlerter1Event();
        } catch (const std::exception &e) {
            ErrorDisplay::LogOnly(MessageOf(e));
        }
    });
}

void TfmOrvixPlayer::createPlaylist()
{
    m_contentPlayer = std::make_unique<TVlcContentPlayer>(VLCPlugin21);
    Playlist = new TChairPlaylist(
        DataModule1->PLAYLIST_DATA, DataModule1->BENCH_CONTENTS_ASSIGNED_SEL,
        DataModule1->SELECT_CONTENTS_BY_GROUP, PlayHistory, m_contentPlayer.get(), gMemberId, this);
    Playlist->setObjectName(QStringLiteral("Playlist"));

    connect(Playlist, &TChairPlaylist::CaptionChanged, this, &QWidget::setWindowTitle);
    // Nobody may be watching the chair's screen: its faults go to the log alone.
    connect(Playlist, &TChairPlaylist::errorOccurred, this, &ErrorDisplay::LogOnly);
    // The player's notifications, with the number of the media they came from: the playlist
    // drops those of a media that is no longer current, and reports its own failures. An end
    // that was on its way when the window was hidden starts nothing.
    auto guarded = [this](std::function<void()> f) {
        if (!isVisible())
            return;
        try {
            f();
        } catch (const std::exception &e) {
            ErrorDisplay::LogOnly(MessageOf(e));
        }
    };
    connect(VLCPlugin21, &TVLCPlugin2::MediaPlayerEndReached, this, [this, guarded](quint64 play) {
        guarded([&] { Playlist->VLCPlugin21MediaPlayerEndReached(play); });
    });
    connect(VLCPlugin21, &TVLCPlugin2::MediaPlayerEncounteredError, this,
            [this, guarded](quint64 play) {
                guarded([&] { Playlist->VLCPlugin21MediaPlayerEncounteredError(play); });
            });
    connect(VLCPlugin21, &TVLCPlugin2::MediaPlayerLengthChanged, Playlist,
            [this](qint64 length, quint64 play) {
                Playlist->VLCPlugin21MediaPlayerLengthChanged(length, play);
            });
    connect(VLCPlugin21, &TVLCPlugin2::MediaPlayerVout, Playlist,
            [this](int count, quint64 play) { Playlist->VLCPlugin21MediaPlayerVout(count, play); });
}

void TfmOrvixPlayer::FormCreate()
{
    VLCPlugin21->Toolbar = false;
    VLCPlugin21->Branding = false;
    VLCPlugin21->SetBackColor(QColor(0, 0, 0));
}

void TfmOrvixPlayer::FormShow()
{
    // A playlist that cannot be read keeps the one it had; the log says why.
    try {
        LoadPlaylist();
    } catch (const std::exception &e) {
        ErrorDisplay::LogOnly(MessageOf(e));
    }
    try {
        PlayCurrentMedia();
        UniAlerter1->Start(); // an active one stays as it is
    } catch (const std::exception &e) {
        ErrorDisplay::LogOnly(MessageOf(e));
    }
}

void TfmOrvixPlayer::LoadPlaylist()
{
    Playlist->LoadPlaylist();
}

void TfmOrvixPlayer::PlayCurrentMedia()
{
    Playlist->PlayCurrentMedia();
}

void TfmOrvixPlayer::UniAlerter1Event()
{
    // A playlist that waits for content starts; a playing one takes the change up at the
    // next show.
    if (isVisible())
        Playlist->AssignmentChanged();
}

void TfmOrvixPlayer::StopPlayback()
{
    Playlist->CancelPendingStart();
    VLCPlugin21->PlaylistStop();
}

void TfmOrvixPlayer::FormCloseQuery(bool &canClose)
{
    StopPlayback();
    canClose = true;
}

void TfmOrvixPlayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) // not when the system merely restores the window
        FormShow();
}

void TfmOrvixPlayer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        StopPlayback();
}

void TfmOrvixPlayer::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    event->setAccepted(canClose);
}

} // namespace chair
