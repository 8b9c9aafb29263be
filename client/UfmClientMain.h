#pragma once
// The desk client's main window.
#include <QMainWindow>

class TfmClientMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfmClientMain(QWidget *parent = nullptr);
};
