#pragma once
// The maker's connection on a thread of its own, so that a window never waits on the server:
// a task runs there with the connection (opened by the first task, and again after one that
// found it lost), and its result comes back to this object's thread. Tasks run one after
// another in the order they were given.
#include "core/db/ConnectionSettings.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

class MakerConnection;

class TMakerWorker : public QObject
{
    Q_OBJECT
public:
    explicit TMakerWorker(ConnectionSettings settings, QObject *parent = nullptr);
    // Waits for the running task (bounded by the connection's deadline) and closes the
    // connection on its own thread.
    ~TMakerWorker() override;

    // task runs on the worker's thread, done with its result here. When the task throws,
    // failed(failedText + ": " + the reason) is emitted instead.
    template <typename Result>
    void Run(const QString &failedText, std::function<Result(MakerConnection &)> task,
             std::function<void(const Result &)> done)
    {
        Post(failedText, [task, done](MakerConnection &maker) -> std::function<void()> {
            const Result result = task(maker);
            return [done, result] { done(result); };
        });
    }

    bool Busy() const { return m_pending > 0; }

signals:
    // After each task: it may have opened a connection (the first task, one after a lost
    // connection, the first that makes or changes logins), and the Firebird client puts its
    // own signal handlers in with a connection, so a start block takes them back here.
    void taskFinished();
    void failed(const QString &message);
    void busyChanged(bool busy);

private:
    using Job = std::function<std::function<void()>(MakerConnection &)>;
    void Post(const QString &failedText, Job job);
    void Finished(const std::function<void()> &finish, const QString &error);

    ConnectionSettings m_settings;
    QThread m_thread;
    std::unique_ptr<QObject> m_context;       // lives on m_thread: tasks are queued to it
    std::unique_ptr<MakerConnection> m_maker; // touched on m_thread only
    int m_pending = 0;
};
