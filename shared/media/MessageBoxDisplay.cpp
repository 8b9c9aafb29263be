#include "media/MessageBoxDisplay.h"

#include "ErrorDisplay.h"

#include <QApplication>
#include <QMessageBox>

namespace MessageBoxDisplay {

void Install()
{
    ErrorDisplay::SetPresenter([](const QString &text) {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                        QMessageBox::Ok);
        box.exec();
    });
}

} // namespace MessageBoxDisplay
