#pragma once
// Every clinic at a glance: how many of its PCs are online and how many are not.
#include <QWidget>

class QStandardItemModel;
class QTableView;
class TMakerWorker;

namespace admin {

class TOverviewPage : public QWidget
{
    Q_OBJECT
public:
    TOverviewPage(TMakerWorker &worker, QWidget *parent);

    void Refresh();

signals:
    void clinicChosen(int memberId); // a double-click: its PCs

private:
    TMakerWorker &m_worker;
    QStandardItemModel *m_counts = nullptr;
    QTableView *m_view = nullptr;
};

} // namespace admin
