#include "chair/UfmClientMain.h"

#include "chair/ChairIcon.h"
#include "chair/ChairMessage.h"
#include "chair/UOrvixPlayer.h"
#include "core/GlobalVars.h"
#include "core/OrvixError.h"
#include "core/UDataModule.h"
#include "core/content/TPlayHistoryWriter.h"
#include "core/update/UpdateKey.h"
#include "core/update/UpdateLog.h"
#include "core/update/UpdateMessages.h"
#include "media/ErrorDisplay.h"
#include "media/IdleTime.h"
#include "media/OrvixApplication.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace chair {

namespace {
constexpr int kChairFileKind = 2;
}

TfmClientMain::TfmClientMain(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmClientMain"));
    setWindowTitle(QStringLiteral("Orvix Chair"));
    setWindowIcon(ChairIcon::Window());
    // A fixed dialog frame: system menu and minimise box, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(OrvixApplication::PixelFont(QStringLiteral("굴림"), 13));
    setFixedSize(261, 118);

    IdleSeconds = [] { return GetIdleSeconds(); };
    MultipleMonitors = [] { return QGuiApplication::screens().size() > 1; };
    Quit = [] { QCoreApplication::quit(); };

    createComponents();
    createTray();
}

TfmClientMain::~TfmClientMain()
{
    Timer1->stop();
}

void TfmClientMain::createComponents()
{
    GroupBox1 = new QGroupBox(QStringLiteral("Orvix Bench"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(3, 3, width() - 6, height() - 6);

    Label2 = new QLabel(QStringLiteral("시간설정(초):"), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(14, 28, 90, 21);

    edtTime = new QLineEdit(QStringLiteral("60"), GroupBox1);
    edtTime->setObjectName(QStringLiteral("edtTime"));
    edtTime->setGeometry(108, 26, 121, 23);
    edtTime->setAlignment(Qt::AlignCenter);
    edtTime->setFont(OrvixApplication::PixelFont(QStringLiteral("굴림"), 13, true));
    edtTime->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtTime));

    Label1 = new QLabel(GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(10, 62, 234, 21);
    Label1->setFixedWidth(234);
    Label1->setAlignment(Qt::AlignCenter);

    btnPlay = new QPushButton(QStringLiteral("영상재생"), GroupBox1);
    btnPlay->setObjectName(QStringLiteral("btnPlay"));
    btnPlay->setVisible(false);
    connect(btnPlay, &QPushButton::clicked, this, &TfmClientMain::btnPlayClick);
    btnStopPlay = new QPushButton(QStringLiteral("재생종료"), GroupBox1);
    btnStopPlay->setObjectName(QStringLiteral("btnStopPlay"));
    btnStopPlay->setVisible(false);
    connect(btnStopPlay, &QPushButton::clicked, this, &TfmClientMain::btnStopPlayClick);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfmClientMain::Timer1Timer);
    Timer1->start();
    edtTime->setFocus();
}

void TfmClientMain::createTray()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("종료"));
    N1->setObjectName(QStringLiteral("N1"));
    connect(N1, &QAction::triggered, this, &TfmClientMain::N1Click);

    TrayIcon1 = new QSystemTrayIcon(ChairIcon::Window(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(QStringLiteral("Orvix Chair"));
    TrayIcon1->setContextMenu(PopupMenu1);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    TrayIcon1DblClick();
            });
    TrayIcon1->show();
}

void TfmClientMain::Timer1Timer()
{
    if (!m_started)
        return;
    Label1->setText(TChairIdleRule::StatusText(IdleSeconds()));
    const TChairIdleRule::Decision decision = m_idleRule.Decide(IdleSeconds(), edtTime->text());
    if (!decision.report.isEmpty())
        ChairMessage::ShowLater(decision.report);
    if (decision.action == TChairIdleRule::Action::Play)
        btnPlayClick();
    else if (decision.action == TChairIdleRule::Action::Stop)
        btnStopPlayClick();
}

void TfmClientMain::btnPlayClick()
{
    if (!isMinimized()) {
        m_minimizingForPlay = true;
        showMinimized();
        m_minimizingForPlay = false;
    }
    if (!fmOrvixPlayer)
        return;
    fmOrvixPlayer->show();
    fmOrvixPlayer->raise();
    if (MultipleMonitors())
        fmOrvixPlayer->move(0, 0);
}

void TfmClientMain::btnStopPlayClick()
{
    // Hidden first, so that the screen is free at once; hiding stops the playback.
    if (fmOrvixPlayer && fmOrvixPlayer->isVisible())
        fmOrvixPlayer->hide();
    // Shown in the state it has: a minimised window stays on the taskbar.
    if (m_ending)
        return;
    show();
    raise();
}

void TfmClientMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmClientMain::FormShow()
{
    m_started = true;
    try {
        PlaceWindow();
        gsAppPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        CreatePlayer();
        if (CheckNewVersion()) {
            DownloadUpdate();
            return;
        }
        LogIn();
    } catch (const std::exception &e) {
        ErrorDisplay::LogOnly(MessageOf(e));
    }
}

void TfmClientMain::LogIn()
{
    // Without a resolved clinic (the data module has said why) nothing is recorded, nor once
    // the program was asked to end.
    if (DataModule1 && gMemberId != 0 && !m_ending)
        DataModule1->UpdateLoginInfo();
}

void TfmClientMain::PlaceWindow()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.x() + screen.width() - frameGeometry().width(), screen.y() + 2);
}

void TfmClientMain::CreatePlayer()
{
    // The replaced player is released with its listener, not left behind.
    if (fmOrvixPlayer) {
        fmOrvixPlayer->StopPlayback();
        fmOrvixPlayer->hide();
        fmOrvixPlayer->deleteLater();
        fmOrvixPlayer = nullptr;
    }
    if (!PlayHistory && DataModule1) {
        PlayHistory = new TPlayHistoryWriter(DataModule1->CONTENT_PLAY_HISTORY_INS,
                                             DataModule1->UniConnection1, this);
        PlayHistory->SetQueueFile(HistoryQueueFile());
        connect(PlayHistory, &TPlayHistoryWriter::errorOccurred, this, &ErrorDisplay::LogOnly);
    }
    fmOrvixPlayer = new TfmOrvixPlayer(PlayHistory, this);
}

QString TfmClientMain::HistoryQueueFile()
{
    // Not the TV display's file: a desk and a chair program may share a user.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/chair-play-history-queue.json");
}

bool TfmClientMain::CheckNewVersion()
{
    if (!DataModule1)
        return false;
    const TUpdateCheck check(kChairFileKind, UpdateKey::Load());
    m_updateOffer = check.Check(TUpdateCheck::LocalVersion(), DataModule1->GetServerVersion());
    // Every re-show checks again: the user is told once per run.
    if (m_updateOffer.repeated && !m_repeatTold) {
        m_repeatTold = true;
        ChairMessage::ShowLater(UpdateMessages::AlreadyInstalled(m_updateOffer.serverVersion,
                                                                 m_updateOffer.localVersion));
    }
    return m_updateOffer.due;
}

// The package is fetched on a worker of its own, so that the idle rule keeps ticking and the
// window never waits on a slow link; UpdateDownloaded goes on from there.
void TfmClientMain::DownloadUpdate()
{
    if (m_download)
        return; // a later start-up sequence finds the first download still running
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_download = std::make_unique<TUpdateDownload>(
        m_updateOffer, DataModule1->UniConnection1->settings(), gsAppPath);
    connect(m_download.get(), &TUpdateDownload::finished, this, &TfmClientMain::UpdateDownloaded);
    if (PrepareUpdate)
        PrepareUpdate(*m_download);
    m_download->Start(TUpdateDownload::Launch::No);
}

void TfmClientMain::UpdateDownloaded(bool ok, const QString &failure)
{
    QString message = failure;
    if (ok) {
        ShowUpdateNotice();
        const TUpdateDownload::Result started =
            m_download->LaunchPackage(m_download->LastResult().path);
        if (started.ok)
            return; // this program is being ended
        message = started.message;
    }
    // Not installed: this version carries on, logged in as at any start-up, and a later
    // start-up sequence tries again.
    QGuiApplication::restoreOverrideCursor();
    m_download.release()->deleteLater();
    ChairMessage::Show(message);
    try {
        LogIn();
    } catch (const std::exception &e) {
        ErrorDisplay::LogOnly(MessageOf(e));
    }
}

// Closes itself: a chair PC may have nobody at it, and the update must not wait for a click.
void TfmClientMain::ShowUpdateNotice()
{
    qCInfo(lcUpdate).noquote() << "update notice shown:" << UpdateMessages::ChairNotice();
    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(),
                    UpdateMessages::ChairNotice(), QMessageBox::Ok, this);
    QTimer::singleShot(UpdateNoticeMs, &box, &QMessageBox::accept);
    box.exec();
}

void TfmClientMain::closeEvent(QCloseEvent *event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    bool canClose = false;
    FormCloseQuery(canClose);
    event->setAccepted(canClose);
}

void TfmClientMain::FormCloseQuery(bool &CanClose)
{
    // The user's close only hides the window; the session's end goes through EndSession.
    CanClose = false;
    HideToTray();
}

void TfmClientMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || m_minimizingForPlay)
        return;
    // Only the step into the minimised state, by the user: not the start step's minimise,
    // nor a window shown again in the state it was hidden in.
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    if (change->oldState() & Qt::WindowMinimized || !isMinimized() || !isVisible())
        return;
    QTimer::singleShot(0, this, [this] {
        if (isMinimized() && isVisible())
            ApplicationEvents1Minimize();
    });
}

void TfmClientMain::ApplicationEvents1Minimize()
{
    HideToTray();
}

void TfmClientMain::HideToTray()
{
    hide();
    setWindowState(windowState() | Qt::WindowMinimized);
}

void TfmClientMain::TrayIcon1DblClick()
{
    show();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

void TfmClientMain::N1Click()
{
    try {
        RecordLogOut();
    } catch (const std::exception &e) {
        // Without the server the log-out cannot be stored; the program ends all the same.
        ErrorDisplay::LogOnly(MessageOf(e));
    }
    m_ending = true;
    Timer1->stop();
    Quit();
}

void TfmClientMain::EndSession()
{
    if (m_ending)
        return;
    m_ending = true;
    Timer1->stop();
    try {
        RecordLogOut();
    } catch (const std::exception &e) {
        qWarning().noquote() << "OrvixChair: log-out not recorded:" << MessageOf(e);
    }
    Quit();
}

void TfmClientMain::RecordLogOut()
{
    if (DataModule1 && gMemberId != 0)
        DataModule1->UpdateLogOutInfo();
}

} // namespace chair
