#pragma once
// A console tab of one kind: a form of fields with its buttons above a list. The tabs of
// the content, playlists, timed items and adverts are made of it (ContentPages).
#include "admin/console/ConsoleTable.h"

#include <QWidget>

class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace admin {

class TListPage : public QWidget
{
    Q_OBJECT
public:
    TListPage(const QString &formTitle, const QStringList &columns, const QString &listName,
              QWidget *parent);

    QLineEdit *AddLine(const QString &label, const QString &name, const QString &hint = {});
    QPushButton *AddButton(const QString &text, const QString &name);

    // A widget to the right of the list (a chart, a preview, a list to order).
    void AddBeside(QWidget *widget);

    void SetRows(const QList<TableRow> &rows);
    int CurrentId() const; // 0: none

signals:
    void message(const QString &text);
    void currentIdChanged(int id); // 0: none

private:
    QFormLayout *m_form = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QHBoxLayout *m_lists = nullptr;
    QStandardItemModel *m_model = nullptr;
    QTableView *m_view = nullptr;
};

} // namespace admin
