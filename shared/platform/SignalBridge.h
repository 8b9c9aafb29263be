#pragma once
// Brings the operating system's requests to end the program (SIGTERM, SIGINT and SIGHUP on
// Linux; the console's close, log-off and shut-down events on Windows) to the main thread
// as a signal, so that the program can record what it must and quit normally.
#include <QObject>

namespace platform {

class SignalBridge : public QObject
{
    Q_OBJECT
public:
    // One bridge per process; a second one throws OrvixError.
    explicit SignalBridge(QObject *parent = nullptr);
    ~SignalBridge() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void deliver(int signalNumber);

    struct Private;
    Private *d = nullptr;
};

} // namespace platform
