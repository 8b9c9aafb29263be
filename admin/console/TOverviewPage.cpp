/*
 * Shows one table row per clinic with its connected and disconnected PCs. The constructor only
 * builds the empty table, so it stays blank until Refresh is first called. Refresh hands the
 * worker a query and a lambda that puts the answer in the table. A double-click passes the current
 * row's clinic number on through clinicChosen.
 */
#include "admin/console/TOverviewPage.h"

#include "admin/console/ConsoleTable.h"
#include "core/admin/TClinicAccounts.h"
#include "core/admin/TMakerWorker.h"
#include "core/admin/TPcOverview.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace admin {

TOverviewPage::TOverviewPage(TMakerWorker &worker, QWidget *parent)
    : QWidget(parent), m_worker(worker)
{
    m_counts =
        NewModel({QStringLiteral("회원 번호"), QStringLiteral("병원 이름"), QStringLiteral("상태"),
                  QStringLiteral("연결된 PC"), QStringLiteral("끊긴 PC")},
                 this);
    m_view = NewTable(m_counts, QStringLiteral("clinicCounts"), this);
    auto *refresh = new QPushButton(QStringLiteral("새로 고침"), this);
    refresh->setObjectName(QStringLiteral("refreshCounts"));
    auto *tools = new QHBoxLayout;
    tools->addStretch();
    tools->addWidget(refresh);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(m_view);
    connect(refresh, &QPushButton::clicked, this, &TOverviewPage::Refresh);
    connect(m_view, &QTableView::doubleClicked, this,
            [this] { emit clinicChosen(CurrentId(m_view)); });
}

void TOverviewPage::Refresh()
{
    // The first lambda captures nothing and touches no widget, because it runs on the worker's
    // thread. The second one fills the table from the result.
    m_worker.Run<QList<TPcOverview::ClinicCount>>(
        QStringLiteral("병원별 PC 현황을 읽지 못했습니다"),
        [](MakerConnection &maker) { return TPcOverview(maker).Clinics(); },
        [this](const QList<TPcOverview::ClinicCount> &counts) {
            QList<TableRow> rows;
            // The leading memberId is the row's id, which CurrentId returns on a double-click; the
            // texts follow in column order.
            for (const TPcOverview::ClinicCount &c : counts)
                rows << TableRow{c.memberId,
                                 {QString::number(c.memberId), c.name,
                                  TClinicAccounts::StateText(c.clinicState),
                                  QString::number(c.online), QString::number(c.offline)}};
            SetRows(m_view, m_counts, rows);
        });
}

} // namespace admin
