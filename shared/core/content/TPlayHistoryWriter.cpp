#include "core/content/TPlayHistoryWriter.h"

#include "core/OrvixError.h"
#include "core/db/TUniConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>
#include <QtDebug>

namespace {

// The window thread's share of one turn of its event loop for kept rows: after an outage of
// minutes the display has kept a row per item, and writing them all at once would hold the
// window for seconds.
constexpr int kWriteSliceMs = 100;

// The loss may not be noticed yet: a failing ping tells it from a refused row.
bool Unreachable(const QPointer<TUniConnection> &connection)
{
    if (!connection)
        return false;
    if (!connection->Connected())
        return true;
    try {
        connection->Ping();
    } catch (const OrvixError &) {
        return true;
    }
    return false;
}

} // namespace

TPlayHistoryWriter::TPlayHistoryWriter(TRowSource *procedure,
                                       std::function<bool()> serverUnreachable, QObject *parent)
    : QObject(parent), m_procedure(procedure), m_serverUnreachable(std::move(serverUnreachable))
{
}

TPlayHistoryWriter::TPlayHistoryWriter(TRowSource *procedure, TUniConnection *connection,
                                       QObject *parent)
    : TPlayHistoryWriter(
          procedure, [c = QPointer<TUniConnection>(connection)] { return Unreachable(c); }, parent)
{
    connect(connection, &TUniConnection::reconnected, this,
            &TPlayHistoryWriter::WritePendingReported);
}

void TPlayHistoryWriter::InsertPlayHistory(const QDateTime &playDate, int32_t contentId,
                                           int32_t memberId)
{
    m_pending.append({playDate, contentId, memberId});
    saveQueue();
    WritePending();
}

void TPlayHistoryWriter::SetQueueFile(const QString &path)
{
    m_queueFile = path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    loadQueue();
}

void TPlayHistoryWriter::loadQueue()
{
    QFile f(m_queueFile);
    if (!f.open(QIODevice::ReadOnly))
        return; // nothing kept
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    QList<Row> kept;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QDateTime playDate = QDateTime::fromString(
            o.value(QStringLiteral("playDate")).toString(), Qt::ISODateWithMs);
        if (!playDate.isValid())
            continue;
        kept.append({playDate, o.value(QStringLiteral("contentId")).toInt(),
                     o.value(QStringLiteral("memberId")).toInt()});
    }
    if (!doc.isArray())
        qWarning().noquote()
            << QStringLiteral("재생 기록 대기 파일을 읽을 수 없습니다: %1").arg(m_queueFile);
    m_pending = kept + m_pending;
    saveQueue();
}

void TPlayHistoryWriter::saveQueue()
{
    if (m_queueFile.isEmpty())
        return;
    if (m_pending.isEmpty()) {
        QFile::remove(m_queueFile);
        return;
    }
    QJsonArray rows;
    for (const Row &row : m_pending)
        rows.append(
            QJsonObject{{QStringLiteral("playDate"), row.playDate.toString(Qt::ISODateWithMs)},
                        {QStringLiteral("contentId"), row.contentId},
                        {QStringLiteral("memberId"), row.memberId}});
    QSaveFile f(m_queueFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(rows).toJson()) < 0 || !f.commit())
        qWarning().noquote() << QStringLiteral("재생 기록 대기 파일을 쓸 수 없습니다: %1 (%2)")
                                    .arg(m_queueFile, f.errorString());
}

void TPlayHistoryWriter::WritePending()
{
    QElapsedTimer slice;
    slice.start();
    while (!m_pending.isEmpty()) {
        if (slice.elapsed() >= kWriteSliceMs)
            return writeRestLater();
        try {
            write(m_pending.first());
        } catch (const OrvixError &) {
            if (m_serverUnreachable && m_serverUnreachable())
                return;              // kept for the reconnect
            m_pending.removeFirst(); // the server refuses it: trying again changes nothing
            saveQueue();
            throw;
        }
        m_pending.removeFirst();
        saveQueue();
    }
}

void TPlayHistoryWriter::writeRestLater()
{
    if (m_restScheduled)
        return;
    m_restScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_restScheduled = false;
        WritePendingReported();
    });
}

void TPlayHistoryWriter::write(const Row &row)
{
    if (!m_procedure)
        throw OrvixError(QStringLiteral("CONTENT_PLAY_HISTORY_INS is not available"));
    m_procedure->setParam(QStringLiteral("PLAY_DATE"), row.playDate);
    m_procedure->setParam(QStringLiteral("CONTENT_ID"), row.contentId);
    m_procedure->setParam(QStringLiteral("MEMBER_ID"), row.memberId);
    m_procedure->ExecProc();
}

void TPlayHistoryWriter::WritePendingReported()
{
    EmitFaults(this, [this] { WritePending(); });
}
