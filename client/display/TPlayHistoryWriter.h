#pragma once
// Writes the play-history rows of the TV display (CONTENT_PLAY_HISTORY_INS). A row that
// cannot be written because the server is out of reach is kept, and the kept rows are
// written in their order, with the times they were made, once the connection is back:
// playback goes on meanwhile and no play is lost.
#include "db/TStoredProc.h"
#include "db/TUniConnection.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <cstdint>

class TPlayHistoryWriter : public QObject
{
    Q_OBJECT
public:
    TPlayHistoryWriter(TStoredProc *procedure, TUniConnection *connection,
                       QObject *parent = nullptr);

    // Writes the row after any kept ones. Throws OrvixError for a failure other than an
    // unreachable server; that row is then dropped.
    void InsertPlayHistory(const QDateTime &playDate, int32_t contentId, int32_t memberId);

    // Writes the kept rows; stops at the first one the server cannot take yet.
    void WritePending();
    int PendingCount() const { return int(m_pending.size()); }

private:
    struct Row
    {
        QDateTime playDate;
        int32_t contentId;
        int32_t memberId;
    };
    void write(const Row &row);
    bool serverUnreachable() const;
    void writePendingReported();

    QPointer<TStoredProc> m_procedure;
    QPointer<TUniConnection> m_connection;
    QList<Row> m_pending;
};
