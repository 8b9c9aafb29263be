/*
 * Shows a new clinic's hospital key in large type, with buttons to copy it and to close the
 * window. The key's text lives in one label, which the copy button and KeyText both read, so they
 * match what is on screen. Closing deletes the dialog, and the label with it.
 */
#include "admin/console/TNewClinicDialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

TNewClinicDialog::TNewClinicDialog(int memberId, const QString &name, qint64 hospitalKey,
                                   QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("새 병원의 병원 키"));
    // The dialog deletes itself when closed, so it must be created with new and its pointer not
    // used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(
        QStringLiteral("병원 \"%1\" (회원 번호 %2) 을(를) 추가했습니다. 승인 후 PC를 등록할 때 "
                       "쓰는 병원 키입니다.\n이 창을 닫으면 다시 볼 수 없으니 병원에 전해 "
                       "주십시오.")
            .arg(name)
            .arg(memberId),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_key = new QLabel(QString::number(hospitalKey), this);
    m_key->setObjectName(QStringLiteral("hospitalKey"));
    m_key->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big = m_key->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    m_key->setFont(big);
    layout->addWidget(m_key);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // ActionRole leaves the window open after copying; only the Close button leads to rejected and
    // so to reject.
    QPushButton *copy = buttons->addButton(QStringLiteral("복사"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyKey"));
    connect(copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_key->text()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString TNewClinicDialog::KeyText() const
{
    return m_key->text();
}

} // namespace admin
