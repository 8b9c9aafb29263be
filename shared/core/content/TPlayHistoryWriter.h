#pragma once
// Writes the play-history rows of the TV display (CONTENT_PLAY_HISTORY_INS). A row that
// cannot be written because the server is out of reach is kept, and the kept rows are
// written in their order, with the times they were made, once the connection is back:
// playback goes on meanwhile and no play is lost. With a queue file the kept rows also
// survive a restart: a row is in the file before it counts as kept, and leaves it once the
// server has it. A commit whose answer is lost on the way back is written again: the rare
// duplicate row that the server cannot tell from a new one.
//
// Rows go out without waiting (the source's ExecAsync), one at a time and in order: the
// window thread never waits for the server. A refusal the source tells at once (rows in
// memory) is thrown to the caller; one that comes later is emitted as errorOccurred.
#include "core/db/TRowSource.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>

class TUniConnection;

class TPlayHistoryWriter : public QObject
{
    Q_OBJECT
public:
    // serverUnreachable tells a lost server (keep the row) from a refused row (drop it).
    TPlayHistoryWriter(TRowSource *procedure, std::function<bool()> serverUnreachable,
                       QObject *parent = nullptr);
    // Over the server's connection: kept rows are written again when it reconnects.
    TPlayHistoryWriter(TRowSource *procedure, TUniConnection *connection,
                       QObject *parent = nullptr);

    // Keeps the queue in this file; rows the file holds from an earlier run come first.
    void SetQueueFile(const QString &path);

    // Writes the row after any kept ones. A failure other than an unreachable server drops
    // that row: thrown when the source tells it at once, emitted when it comes later.
    void InsertPlayHistory(const QDateTime &playDate, int32_t contentId, int32_t memberId);

    // Writes the kept rows; stops at the first one the server cannot take yet. A long queue
    // is written over several turns of the event loop, in order; a row already on its way
    // goes on with the rest when its answer comes.
    void WritePending();
    int PendingCount() const { return int(m_pending.size()); }
    // WritePending with any failure emitted (errorOccurred): for a reconnect.
    void WritePendingReported();

signals:
    // A fault this object caught in a handler of its own; the program tells a person of it
    // (a box at the desk, the log on an unattended screen).
    void errorOccurred(const QString &text);

private:
    struct Row
    {
        QDateTime playDate;
        int32_t contentId;
        int32_t memberId;
    };
    void write(const Row &row);
    void written();
    void notWritten(const DbFault &fault);
    void writeRestLater();
    void saveQueue();
    void loadQueue();

    QPointer<TRowSource> m_procedure;
    std::function<bool()> m_serverUnreachable;
    QList<Row> m_pending;
    QString m_queueFile;
    bool m_restScheduled = false;
    bool m_writing = false; // a row is on its way
    bool m_inWrite = false; // inside the source's call: an answer now came at once
    bool m_answeredAtOnce = false;
    QString m_refusedAtOnce;
};
