#pragma once
// The clinics and their PCs: the clinics searched by number or name, added (the new hospital
// key shown once), approved and suspended; the selected clinic's PCs with their role, newest
// log-in and log-out and whether they are online.
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class TMakerWorker;

namespace admin {

class TClinicsPage : public QWidget
{
    Q_OBJECT
public:
    TClinicsPage(TMakerWorker &worker, QWidget *parent);

    // Reads the clinics again, then the selected one's PCs.
    void Refresh();
    void RefreshPcs();

    int SelectedClinic() const; // 0: none
    bool SelectClinic(int memberId);
    // The clinic shown with its PCs, the search cleared when it hides it.
    void ShowClinic(int memberId);

    // Asked before a suspension (yes: go on); a message box unless a test replaces it.
    void SetConfirm(std::function<bool(const QString &question)> confirm);

signals:
    void message(const QString &text);
    void clinicsChanged(); // one was added, approved or suspended

private:
    void Add();
    void Approve();
    void Suspend();
    void ShowClinics(int select); // 0: the one selected when the list comes
    void Changed(const QString &text, int memberId);

    TMakerWorker &m_worker;
    QLineEdit *m_search = nullptr;
    QLineEdit *m_newName = nullptr;
    QStandardItemModel *m_clinics = nullptr;
    QSortFilterProxyModel *m_filter = nullptr;
    QTableView *m_clinicView = nullptr;
    QStandardItemModel *m_pcs = nullptr;
    QTableView *m_pcView = nullptr;
    std::function<bool(const QString &)> m_confirm;
    bool m_listing = false; // the clinics' rows are being replaced
};

} // namespace admin
