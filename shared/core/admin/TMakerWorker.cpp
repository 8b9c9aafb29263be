/*
 * Runs jobs against one MakerConnection on a private thread and brings their outcome back to this
 * object's thread. Post queues a job to m_context, whose thread runs it; the job returns a
 * closure, and Finished calls that closure here or reports the error. The connection is opened
 * inside a job, so it belongs to the worker thread and is also closed there.
 */
#include "core/admin/TMakerWorker.h"

#include "core/OrvixError.h"
#include "core/admin/MakerConnection.h"

TMakerWorker::TMakerWorker(ConnectionSettings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_context(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("maker connection"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

TMakerWorker::~TMakerWorker()
{
    // Queued after every task given: they end first.
    QMetaObject::invokeMethod(
        m_context.get(), [this] { m_maker.reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void TMakerWorker::Post(const QString &failedText, Job job)
{
    if (m_pending++ == 0)
        emit busyChanged(true);
    // A job that throws leaves finish empty, which is how Finished tells failure from success.
    QMetaObject::invokeMethod(m_context.get(), [this, failedText, job] {
        std::function<void()> finish;
        QString error;
        try {
            if (!m_maker)
                m_maker = std::make_unique<MakerConnection>(m_settings);
            finish = job(*m_maker);
        } catch (const std::exception &e) {
            error = failedText + QStringLiteral(": ") + MessageOf(e);
            if (m_maker && !m_maker->data().Connected())
                m_maker.reset(); // the next task opens it again
        }
        // Queued to this object: dropped when it is gone.
        QMetaObject::invokeMethod(this, [this, finish, error] { Finished(finish, error); });
    });
}

void TMakerWorker::Finished(const std::function<void()> &finish, const QString &error)
{
    emit taskFinished();
    if (finish)
        finish();
    else
        emit failed(error);
    // Counted down only after the callback: a callback that posts another task keeps the count
    // above 0, and no busyChanged(false) comes in between.
    if (--m_pending == 0)
        emit busyChanged(false);
}
