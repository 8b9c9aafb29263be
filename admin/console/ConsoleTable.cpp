/*
 * Builds the console's lists and maps between their rows and record IDs. SetRows stores an ID in
 * the first cell of a row, and CurrentId and SelectId read it back from there, so callers work
 * with IDs and not with row numbers. An ID of 0 stands for no selection, so records need other
 * values.
 */
#include "admin/console/ConsoleTable.h"

#include <QDateTime>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

namespace admin {

QStandardItemModel *NewModel(const QStringList &titles, QObject *parent)
{
    auto *model = new QStandardItemModel(0, int(titles.size()), parent);
    model->setHorizontalHeaderLabels(titles);
    return model;
}

QTableView *NewTable(QAbstractItemModel *model, const QString &name, QWidget *parent)
{
    // The view belongs to parent, but setModel does not take ownership of the model.
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setAlternatingRowColors(true);
    return view;
}

void SetRows(QTableView *view, QStandardItemModel *model, const QList<TableRow> &rows)
{
    // Removing the rows keeps the column titles, which clear() would drop.
    model->removeRows(0, model->rowCount());
    for (const TableRow &row : rows) {
        QList<QStandardItem *> items;
        for (const QString &cell : row.cells)
            items << new QStandardItem(cell); // owned by the model
        // A row without cells has nowhere to keep its ID.
        if (!items.isEmpty())
            items.first()->setData(row.id, Qt::UserRole);
        model->appendRow(items);
    }
    view->resizeColumnsToContents();
    // the fit above sized the last column too; stretch it again (a second true is ignored)
    view->horizontalHeader()->setStretchLastSection(false);
    view->horizontalHeader()->setStretchLastSection(true);
}

int CurrentId(const QTableView *view)
{
    const QModelIndex current = view->currentIndex();
    // A current cell can remain after its row was deselected, so both are tested.
    if (!current.isValid() || !view->selectionModel()->isRowSelected(current.row(), {}))
        return 0;
    // The click may have been on another column, but the ID sits in column 0.
    return current.siblingAtColumn(0).data(Qt::UserRole).toInt();
}

bool SelectId(QTableView *view, int id)
{
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(Qt::UserRole).toInt() == id) {
            // CurrentId needs a selected row as well as a current one, so both are set. With
            // repeated IDs the first row wins.
            view->selectRow(row);
            view->setCurrentIndex(index);
            return true;
        }
    }
    return false;
}

QString When(const QDateTime &time)
{
    return time.isNull() ? QStringLiteral("-")
                         : time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace admin
