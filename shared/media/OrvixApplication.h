#pragma once
// The GUI application of each program: Korean typefaces, and the default error display
// for any error that a handler leaves uncaught (a box, or where the program says so, the
// log alone).
#include <QApplication>

class OrvixApplication : public QApplication
{
    Q_OBJECT
public:
    OrvixApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Where an error that a handler leaves uncaught goes; ErrorDisplay::Report unless set.
    void SetUncaughtFaults(void (*report)(const QString &text)) { m_uncaught = report; }

    // "굴림" is the programs' typeface; NanumGothic stands in where it is not installed.
    static void InstallFontSubstitutes();

    // A font of the given family with a character height in pixels.
    static QFont PixelFont(const QString &family, int pixels, bool bold = false);

private:
    void (*m_uncaught)(const QString &text);
};
