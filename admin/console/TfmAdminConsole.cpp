/*
 * Assembles the console window from tabs that share one worker, and ties their signals together.
 * What the tabs report and what the worker fails at end up in the same status bar label, failures
 * in red. A timer reads the PC lists again while the worker is idle. The worker must exist before
 * the pages, which are built on a reference to it, and must end before they are destroyed.
 */
#include "admin/console/TfmAdminConsole.h"

#include "admin/console/ContentPages.h"
#include "admin/console/TClinicsPage.h"
#include "admin/console/TListPage.h"
#include "admin/console/TOverviewPage.h"
#include "admin/console/TUpdatesPage.h"
#include "core/admin/TMakerWorker.h"

#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>

namespace admin {

namespace {

constexpr int kPresenceMs = 30000; // the programs' own link check

} // namespace

TfmAdminConsole::TfmAdminConsole(ConnectionSettings settings, QWidget *parent)
    : QMainWindow(parent), m_worker(std::make_unique<TMakerWorker>(std::move(settings)))
{
    setWindowTitle(QStringLiteral("Orvix 관리자 콘솔"));
    resize(1100, 720);
    m_tabs = new QTabWidget(this);
    m_clinics = new TClinicsPage(*m_worker, m_tabs);
    m_overview = new TOverviewPage(*m_worker, m_tabs);
    m_updates = new TUpdatesPage(*m_worker, m_tabs);
    m_tabs->addTab(m_clinics, QStringLiteral("병원과 PC"));
    m_tabs->addTab(m_overview, QStringLiteral("전체 병원 현황"));
    m_tabs->addTab(m_updates, QStringLiteral("업데이트"));
    // the content work: each tab tells what it did in the status bar
    const auto told = [this](const QString &text) { ShowMessage(text, false); };
    // The pages in this list are all created before the first is added as a tab, and the list
    // order is the tab order.
    for (const auto &[page, title] :
         {std::pair{NewContentPage(*m_worker, m_tabs), QStringLiteral("콘텐츠")},
          std::pair{NewPlaylistPage(*m_worker, m_tabs), QStringLiteral("재생 목록")},
          std::pair{NewSchedulePage(*m_worker, m_tabs), QStringLiteral("예약 재생")},
          std::pair{NewAdvertPage(*m_worker, m_tabs), QStringLiteral("광고")},
          std::pair{NewReportPage(*m_worker, m_tabs), QStringLiteral("보고서")}}) {
        m_tabs->addTab(page, title);
        connect(page, &TListPage::message, this, told);
    }
    setCentralWidget(m_tabs);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("consoleMessage"));
    m_message->setWordWrap(true);
    statusBar()->addWidget(m_message, 1);

    // Failures of any page's task arrive here, so the pages themselves handle just the successful
    // answers.
    connect(m_worker.get(), &TMakerWorker::failed, this,
            [this](const QString &text) { ShowMessage(text, true); });
    connect(m_clinics, &TClinicsPage::message, this, told);
    connect(m_updates, &TUpdatesPage::message, this, told);
    connect(m_clinics, &TClinicsPage::clinicsChanged, m_overview, &TOverviewPage::Refresh);
    connect(m_overview, &TOverviewPage::clinicChosen, this, [this](int memberId) {
        m_tabs->setCurrentWidget(m_clinics);
        m_clinics->ShowClinic(memberId);
    });
    auto *busy = new QLabel(this);
    busy->setObjectName(QStringLiteral("consoleBusy"));
    statusBar()->addPermanentWidget(busy);
    connect(m_worker.get(), &TMakerWorker::busyChanged, busy, [busy](bool working) {
        busy->setText(working ? QStringLiteral("서버에 묻는 중…") : QString());
    });
    m_presence.setInterval(kPresenceMs);
    connect(&m_presence, &QTimer::timeout, this, [this] {
        // Skipping a busy round keeps reads from piling up on a slow link. If the worker is busy
        // at 30 s, the next try comes at 60 s.
        if (m_worker->Busy())
            return; // the next round reads it
        m_clinics->RefreshPcs();
        m_overview->Refresh();
    });
    m_presence.start();
    Refresh();
}

TfmAdminConsole::~TfmAdminConsole()
{
    // The timer goes first because its handler uses m_worker. The worker is then ended while the
    // pages and the label its answers write to still exist; as child widgets they are deleted
    // later, by the base class.
    m_presence.stop();
    m_worker.reset();
}

void TfmAdminConsole::Refresh()
{
    // The content tabs are not read again here.
    m_clinics->Refresh();
    m_overview->Refresh();
    m_updates->Refresh();
}

void TfmAdminConsole::EndSession()
{
    close();
}

void TfmAdminConsole::ShowMessage(const QString &text, bool failure)
{
    // The empty style sheet removes the red left by an earlier failure.
    m_message->setStyleSheet(failure ? QStringLiteral("color: #b00020;") : QString());
    m_message->setText(text);
}

} // namespace admin
