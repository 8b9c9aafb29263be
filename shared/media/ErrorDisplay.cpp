#include "media/ErrorDisplay.h"

#include "core/OrvixError.h"
#include "core/log/Log.h"

#include <QCoreApplication>
#include <QList>
#include <QTimer>
#include <QtDebug>

namespace ErrorDisplay {

namespace {

std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> s;
    return s;
}

std::function<void(const QString &)> &logSink()
{
    static std::function<void(const QString &)> s;
    return s;
}

Presenter &presenter()
{
    static Presenter p;
    return p;
}

struct Message
{
    QString text;
    int count = 1;
};

// The box on screen and the messages that wait for it to close. An unattended screen
// may collect errors for hours: the waiting ones are few distinct texts, counted.
struct Boxes
{
    bool open = false;
    Message shown;
    QList<Message> waiting;
};

Boxes &boxes()
{
    static Boxes b;
    return b;
}

constexpr int kMaxWaiting = 20;

bool guarded(const std::function<void()> &f, void (*report)(const QString &))
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        report(MessageOf(e));
    }
    return false;
}

// A box is open: count the text there or among the waiting ones, else queue it.
void addToOpenBox(const QString &text)
{
    Boxes &b = boxes();
    if (text == b.shown.text) {
        ++b.shown.count;
        if (presenter().update)
            presenter().update(CountedText(b.shown.text, b.shown.count));
        return;
    }
    for (Message &waiting : b.waiting) {
        if (waiting.text == text) {
            ++waiting.count;
            return;
        }
    }
    if (b.waiting.size() < kMaxWaiting)
        b.waiting << Message{text};
    else
        qWarning().noquote() << text;
}

} // namespace

QString CountedText(const QString &text, int count)
{
    if (count <= 1)
        return text;
    return text + QStringLiteral("\n\n(같은 오류 %1회)").arg(count);
}

void ShowMessage(const QString &text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    if (!presenter().show) {
        qWarning().noquote() << text;
        return;
    }
    Log::Record(QtCriticalMsg, text); // the box goes away; the log keeps it
    Boxes &b = boxes();
    if (b.open) {
        addToOpenBox(text);
        return;
    }
    b.open = true;
    b.shown = Message{text};
    struct Closed
    {
        ~Closed() { boxes() = Boxes(); }
    } closed;
    for (;;) {
        presenter().show(CountedText(b.shown.text, b.shown.count));
        if (b.waiting.isEmpty())
            break;
        b.shown = b.waiting.takeFirst();
    }
}

void SetPresenter(Presenter p)
{
    presenter() = std::move(p);
}

void SetPresenter(std::function<void(const QString &)> show)
{
    presenter() = Presenter{std::move(show), {}};
}

void Report(const QString &text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(), [text] { ShowMessage(text); });
}

bool Guard(const std::function<void()> &f)
{
    return guarded(f, Report);
}

void LogOnly(const QString &text)
{
    if (logSink())
        logSink()(text);
    qCritical().noquote() << text; // an error, as a box's text is logged
}

bool GuardLogOnly(const std::function<void()> &f)
{
    return guarded(f, LogOnly);
}

void SetSink(std::function<void(const QString &)> s)
{
    sink() = std::move(s);
}

void SetLogSink(std::function<void(const QString &)> s)
{
    logSink() = std::move(s);
}

} // namespace ErrorDisplay
