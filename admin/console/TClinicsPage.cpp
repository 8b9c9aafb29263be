/*
 * Lists the clinics behind a search filter and, below them, the PCs of the clinic selected there.
 * Database work goes to the worker as a pair of functions: the first uses the maker's connection
 * and returns plain data, the second puts that data into the widgets. Adding, approving and
 * suspending end in Changed, which reads the clinics again and so the PCs too. As the user can go
 * on clicking while a task runs, answers check the current selection or carry the member id they
 * were started with.
 */
#include "admin/console/TClinicsPage.h"

#include "admin/console/ConsoleTable.h"
#include "admin/console/TNewClinicDialog.h"
#include "core/admin/TClinicAccounts.h"
#include "core/admin/TMakerWorker.h"
#include "core/admin/TPcOverview.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace admin {

namespace {

QPushButton *Button(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

TClinicsPage::TClinicsPage(TMakerWorker &worker, QWidget *parent)
    : QWidget(parent), m_worker(worker), m_confirm([this](const QString &question) {
          // Closing the box without an answer counts as no, since it does not return Yes.
          return QMessageBox::question(this, QStringLiteral("확인"), question) == QMessageBox::Yes;
      })
{
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("clinicSearch"));
    m_search->setPlaceholderText(QStringLiteral("회원 번호나 병원 이름으로 찾기"));
    m_newName = new QLineEdit(this);
    m_newName->setObjectName(QStringLiteral("newClinicName"));
    m_newName->setPlaceholderText(QStringLiteral("새 병원 이름"));
    QPushButton *add = Button(QStringLiteral("병원 추가"), QStringLiteral("addClinic"), this);
    QPushButton *approve = Button(QStringLiteral("승인"), QStringLiteral("approveClinic"), this);
    QPushButton *suspend = Button(QStringLiteral("정지"), QStringLiteral("suspendClinic"), this);
    QPushButton *refresh = Button(QStringLiteral("새로 고침"), QStringLiteral("refresh"), this);

    m_clinics = NewModel({QStringLiteral("회원 번호"), QStringLiteral("병원 이름"),
                          QStringLiteral("상태"), QStringLiteral("로그인")},
                         this);
    m_filter = new QSortFilterProxyModel(this);
    // The view shows the filter, not m_clinics, so row numbers in the view are the filter's and
    // can differ from those of the source model.
    m_filter->setSourceModel(m_clinics);
    m_filter->setFilterKeyColumn(-1); // number and name alike
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_clinicView = NewTable(m_filter, QStringLiteral("clinics"), this);
    m_pcs = NewModel({QStringLiteral("PC 번호"), QStringLiteral("PC 이름"), QStringLiteral("역할"),
                      QStringLiteral("최근 로그인"), QStringLiteral("로그아웃"),
                      QStringLiteral("연결")},
                     this);
    m_pcView = NewTable(m_pcs, QStringLiteral("pcs"), this);

    auto *tools = new QHBoxLayout;
    tools->addWidget(m_search, 2);
    tools->addWidget(refresh);
    tools->addSpacing(24);
    tools->addWidget(m_newName, 2);
    tools->addWidget(add);
    tools->addWidget(approve);
    tools->addWidget(suspend);
    auto *pcBox = new QGroupBox(QStringLiteral("선택한 병원의 PC"), this);
    auto *pcLayout = new QVBoxLayout(pcBox);
    pcLayout->addWidget(m_pcView);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(m_clinicView, 3);
    layout->addWidget(pcBox, 2);

    // The typed text is matched literally, so a bracket or dot in a clinic's name needs no
    // escaping.
    connect(m_search, &QLineEdit::textChanged, m_filter,
            &QSortFilterProxyModel::setFilterFixedString);
    connect(m_newName, &QLineEdit::returnPressed, this, &TClinicsPage::Add);
    connect(add, &QPushButton::clicked, this, &TClinicsPage::Add);
    connect(approve, &QPushButton::clicked, this, &TClinicsPage::Approve);
    connect(suspend, &QPushButton::clicked, this, &TClinicsPage::Suspend);
    connect(refresh, &QPushButton::clicked, this, &TClinicsPage::Refresh);
    // The selection model comes with the view's model, so this connection has to follow NewTable;
    // giving the view another model later would leave it on the old selection. Moving between
    // columns of one row does not read the PCs again.
    connect(m_clinicView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_listing)
            RefreshPcs();
    });
}

// The function must be callable: Suspend calls it without a check, and an empty std::function
// throws.
void TClinicsPage::SetConfirm(std::function<bool(const QString &)> confirm)
{
    m_confirm = std::move(confirm);
}

int TClinicsPage::SelectedClinic() const
{
    return CurrentId(m_clinicView);
}

bool TClinicsPage::SelectClinic(int memberId)
{
    return SelectId(m_clinicView, memberId);
}

void TClinicsPage::ShowClinic(int memberId)
{
    if (!SelectClinic(memberId)) {
        // Clearing the text resets the filter at once through textChanged, so the second attempt
        // already searches the full list.
        m_search->clear();
        SelectClinic(memberId);
    }
}

void TClinicsPage::Refresh()
{
    ShowClinics(0);
}

// Reads the clinics and restores a selection by member id, because the rows are replaced and row
// positions mean nothing afterwards. A nonzero select wins over what the user has chosen in the
// meantime.
void TClinicsPage::ShowClinics(int select)
{
    m_worker.Run<QList<TClinicAccounts::Clinic>>(
        QStringLiteral("병원 목록을 읽지 못했습니다"),
        [](MakerConnection &maker) { return TClinicAccounts(maker).Clinics(); },
        [this, select](const QList<TClinicAccounts::Clinic> &clinics) {
            // Has to be read before SetRows replaces the rows that hold the current selection.
            const int keep = select != 0 ? select : SelectedClinic(); // as chosen meanwhile
            QList<TableRow> rows;
            for (const TClinicAccounts::Clinic &c : clinics)
                rows << TableRow{c.memberId,
                                 {QString::number(c.memberId), c.name,
                                  TClinicAccounts::StateText(c.state),
                                  c.login.isEmpty() ? QStringLiteral("-") : c.login}};
            // the PCs are read once below, whatever the selection goes through meanwhile
            m_listing = true;
            SetRows(m_clinicView, m_clinics, rows);
            // The wanted clinic can be missing because the search hides it, as with a clinic just
            // added under another name; the first visible row is then taken. With no visible rows
            // nothing is selected and RefreshPcs empties the PC list.
            if (!SelectClinic(keep) && m_filter->rowCount() > 0)
                m_clinicView->selectRow(0); // the PCs of one clinic are always in sight
            m_listing = false;
            // Called after m_listing is lowered and regardless of whether the selection moved, so
            // the PCs are also read again when the same clinic stays selected.
            RefreshPcs();
        });
}

void TClinicsPage::RefreshPcs()
{
    const int memberId = SelectedClinic();
    if (memberId == 0) {
        SetRows(m_pcView, m_pcs, {});
        return;
    }
    // The id is captured by value: the task uses the connection away from the widgets, and the
    // answer needs the same id to tell whether it still fits the selection.
    m_worker.Run<QList<TPcOverview::Pc>>(
        QStringLiteral("병원 %1 의 PC 목록을 읽지 못했습니다").arg(memberId),
        [memberId](MakerConnection &maker) { return TPcOverview(maker).Pcs(memberId); },
        [this, memberId](const QList<TPcOverview::Pc> &pcs) {
            if (SelectedClinic() != memberId)
                return; // another clinic was chosen meanwhile: its own list follows
            QList<TableRow> rows;
            for (const TPcOverview::Pc &pc : pcs)
                rows << TableRow{pc.id,
                                 {QString::number(pc.id), pc.name,
                                  TClinicAccounts::KindText(pc.kind), When(pc.lastLogin),
                                  When(pc.lastLogout), TPcPresence::StateText(pc.state)}};
            SetRows(m_pcView, m_pcs, rows);
        });
}

void TClinicsPage::Add()
{
    const QString name = m_newName->text();
    m_worker.Run<TClinicAccounts::NewClinic>(
        QStringLiteral("병원을 추가하지 못했습니다"),
        [name](MakerConnection &maker) { return TClinicAccounts(maker).Add(name); },
        [this, name](const TClinicAccounts::NewClinic &added) {
            // Cleared on success alone, so after a failure the typed name is still there for
            // another try.
            m_newName->clear();
            auto *dialog =
                new TNewClinicDialog(added.memberId, name.trimmed(), added.hospitalKey, this);
            // open() returns at once, so the message and the new list follow while the key is
            // still on display.
            dialog->open();
            Changed(QStringLiteral("병원 %1 을(를) 추가했습니다 (승인 대기).").arg(added.memberId),
                    added.memberId);
        });
}

void TClinicsPage::Approve()
{
    const int memberId = SelectedClinic();
    if (memberId == 0) {
        emit message(QStringLiteral("승인할 병원을 고르십시오."));
        return;
    }
    // The id taken at the click is used throughout, so selecting another clinic while the task
    // runs does not change which one is approved.
    m_worker.Run<QString>(
        QStringLiteral("병원 %1 을(를) 승인하지 못했습니다").arg(memberId),
        [memberId](MakerConnection &maker) { return TClinicAccounts(maker).Approve(memberId); },
        [this, memberId](const QString &login) {
            Changed(
                QStringLiteral("병원 %1 을(를) 승인했습니다 (로그인 %2).").arg(memberId).arg(login),
                memberId);
        });
}

void TClinicsPage::Suspend()
{
    const int memberId = SelectedClinic();
    if (memberId == 0) {
        emit message(QStringLiteral("정지할 병원을 고르십시오."));
        return;
    }
    // Asked before anything is handed to the worker; a no leaves the clinic as it is, without a
    // message.
    if (!m_confirm(QStringLiteral("병원 %1 을(를) 정지합니다. 그 병원의 PC는 곧바로 서버에서 "
                                  "끊깁니다. 계속할까요?")
                       .arg(memberId)))
        return;
    // Suspend has no result to pass on, so the task returns true merely to give Run a value.
    m_worker.Run<bool>(
        QStringLiteral("병원 %1 을(를) 정지하지 못했습니다").arg(memberId),
        [memberId](MakerConnection &maker) {
            TClinicAccounts(maker).Suspend(memberId);
            return true;
        },
        [this, memberId](bool) {
            Changed(QStringLiteral("병원 %1 을(를) 정지했습니다.").arg(memberId), memberId);
        });
}

// Common end of the three changes. Passing the member id on keeps the changed clinic selected
// after the new list arrives, so its new state is in view.
void TClinicsPage::Changed(const QString &text, int memberId)
{
    emit message(text);
    emit clinicsChanged();
    ShowClinics(memberId);
}

} // namespace admin
