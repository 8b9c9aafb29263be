#pragma once
// The console's lists: a read-only table over a model of text rows, each row carrying its
// record's ID.
#include <QStringList>
#include <QVariant>

class QAbstractItemModel;
class QStandardItemModel;
class QTableView;
class QWidget;

namespace admin {

struct TableRow
{
    int id = 0;
    QStringList cells;
};

// A model with these column titles, and a view named name over model (one row selected at a
// time).
QStandardItemModel *NewModel(const QStringList &titles, QObject *parent);
QTableView *NewTable(QAbstractItemModel *model, const QString &name, QWidget *parent);

// Replaces the rows of view's model; the ID goes with the first cell (Qt::UserRole).
void SetRows(QTableView *view, QStandardItemModel *model, const QList<TableRow> &rows);

// The ID of the view's current row, 0 without one; SelectId makes id's row current.
int CurrentId(const QTableView *view);
bool SelectId(QTableView *view, int id);

QString When(const QDateTime &time); // "-" for none

} // namespace admin
