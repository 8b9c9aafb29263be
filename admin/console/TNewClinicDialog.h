#pragma once
// Shown once after a clinic was added: its hospital key, to hand over to the clinic (its
// setup program asks for it). The key is not shown again anywhere in the console.
#include <QDialog>

class QLabel;

namespace admin {

class TNewClinicDialog : public QDialog
{
    Q_OBJECT
public:
    TNewClinicDialog(int memberId, const QString &name, qint64 hospitalKey, QWidget *parent);

    QString KeyText() const;

private:
    QLabel *m_key = nullptr;
};

} // namespace admin
