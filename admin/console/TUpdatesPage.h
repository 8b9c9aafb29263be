#pragma once
// The update packages: one signed and published for the desk client or the chair player
// (refused when the program in it carries another version), the list of what is published,
// and an earlier one published again to roll back.
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QStandardItemModel;
class QTableView;
class TMakerWorker;

namespace admin {

class TUpdatesPage : public QWidget
{
    Q_OBJECT
public:
    TUpdatesPage(TMakerWorker &worker, QWidget *parent);

    void Refresh();

signals:
    void message(const QString &text);

private:
    void Publish();
    void PublishAgain();
    // The program and version in the chosen package, put in the fields.
    void ReadPackage();
    QLineEdit *FileField(const QString &name, const QString &title, const QString &filter,
                         const std::function<void()> &picked = {});

    TMakerWorker &m_worker;
    QComboBox *m_kind = nullptr;
    QLineEdit *m_version = nullptr;
    QLineEdit *m_secretKey = nullptr;
    QLineEdit *m_package = nullptr;
    QStandardItemModel *m_published = nullptr;
    QTableView *m_view = nullptr;
};

} // namespace admin
