#include "UfmClientMain.h"

#include "GlobalVars.h"

#include <QLabel>

TfmClientMain::TfmClientMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmClientMain"));
    setWindowTitle(QStringLiteral("Orvix Client"));
}
