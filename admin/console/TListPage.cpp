/*
 * Builds a page from a titled box of form rows and buttons, with a list below it that takes the
 * spare height. The constructor makes the empty frame, and callers then add fields, buttons and
 * side widgets. Rows go in through SetRows, and a change of selection comes out as
 * currentIdChanged with the id of the current row.
 */
#include "admin/console/TListPage.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace admin {

TListPage::TListPage(const QString &formTitle, const QStringList &columns, const QString &listName,
                     QWidget *parent)
    : QWidget(parent)
{
    auto *box = new QGroupBox(formTitle, this);
    auto *boxLayout = new QVBoxLayout(box);
    m_form = new QFormLayout;
    m_buttons = new QHBoxLayout;
    boxLayout->addLayout(m_form);
    boxLayout->addLayout(m_buttons);
    m_model = NewModel(columns, this);
    m_view = NewTable(m_model, listName, this);
    // This binds to the selection model the view has now. A later setModel would give the view a
    // new one, and currentIdChanged would fall silent.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit currentIdChanged(CurrentId()); });
    m_lists = new QHBoxLayout;
    m_lists->addWidget(m_view, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(m_lists, 1);
}

void TListPage::AddBeside(QWidget *widget)
{
    widget->setParent(this);
    m_lists->addWidget(widget);
}

QLineEdit *TListPage::AddLine(const QString &label, const QString &name, const QString &hint)
{
    auto *line = new QLineEdit(this);
    line->setObjectName(name);
    line->setPlaceholderText(hint);
    m_form->addRow(label, line);
    return line;
}

QPushButton *TListPage::AddButton(const QString &text, const QString &name)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(name);
    m_buttons->addWidget(button);
    return button;
}

void TListPage::SetRows(const QList<TableRow> &rows)
{
    // The admin:: is needed: inside the class the plain name finds this method, not the free
    // function.
    admin::SetRows(m_view, m_model, rows);
}

int TListPage::CurrentId() const
{
    return admin::CurrentId(m_view);
}

} // namespace admin
