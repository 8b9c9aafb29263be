#include "ErrorDisplay.h"

#include "OrvixError.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace ErrorDisplay {

namespace {

std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> s;
    return s;
}

} // namespace

void ShowMessage(const QString &text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    box.exec();
}

void Report(const QString &text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    QTimer::singleShot(0, qApp, [text] { ShowMessage(text); });
}

QString MessageOf(const std::exception &e)
{
    if (const auto *orvix = dynamic_cast<const OrvixError *>(&e))
        return orvix->message();
    return QString::fromLocal8Bit(e.what());
}

bool Guard(const std::function<void()> &f)
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        Report(MessageOf(e));
    }
    return false;
}

void SetSink(std::function<void(const QString &)> s)
{
    sink() = std::move(s);
}

} // namespace ErrorDisplay
