#include "core/db/FirebirdEvents.h"

#include "core/db/FirebirdClient.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QWaitCondition>

#include <ibase.h>

#include <algorithm>
#include <utility>

namespace {

constexpr char kEventBlockVersion = 1;
constexpr int kCountSize = 4; // each name's count, least significant byte first

// Requests under way, by ticket: the client library answers on its own thread, possibly
// after the listener is gone or has asked again.
QMutex gTicketsMutex;
QHash<quintptr, FirebirdEvents *> gTickets;
quintptr gLastTicket = 0;

// Answers whose callback is held until their handlers have run. As the callback returns,
// the client library tells the server to forget the answered request: a round trip that
// holds the connection, so a handler's read would wait for it. Held, it goes after them.
// The limit only guards against a hold never released.
QSet<quintptr> gHeld;
QWaitCondition gReleased;
constexpr int kHoldLimitMs = 5000;

void release(quintptr ticket)
{
    QMutexLocker lock(&gTicketsMutex);
    if (gHeld.remove(ticket))
        gReleased.wakeAll();
}

// An answer for the ticket is dropped from now on (one already held stays held).
void unregister(quintptr ticket)
{
    QMutexLocker lock(&gTicketsMutex);
    gTickets.remove(ticket);
}

quint32 countAt(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

// Each name of a request or answer buffer with its count.
template <typename F> void forEachCount(const QByteArray &buffer, F &&f)
{
    int at = 1; // after the version
    while (at < buffer.size()) {
        const int length = static_cast<unsigned char>(buffer[at]);
        if (at + 1 + length + kCountSize > buffer.size())
            return;
        f(buffer.mid(at + 1, length), countAt(buffer.constData() + at + 1 + length));
        at += 1 + length + kCountSize;
    }
}

} // namespace

FirebirdEvents::FirebirdEvents(unsigned attachment, QObject *parent)
    : QObject(parent), m_attachment(attachment)
{
}

FirebirdEvents::~FirebirdEvents()
{
    forgetTicket(); // before the attachment goes: its end waits for the event thread
    release(m_handling);
}

void FirebirdEvents::SetNames(const QStringList &names)
{
    m_names = names;
    m_names.sort();
    m_names.removeDuplicates();
    // A name heard again later starts from the server's count then.
    for (auto it = m_counts.begin(); it != m_counts.end();)
        it = m_names.contains(QString::fromUtf8(it.key())) ? std::next(it) : m_counts.erase(it);
}

bool FirebirdEvents::Settled() const
{
    return Asked() && (m_names.isEmpty() || m_sent);
}

bool FirebirdEvents::Asked() const
{
    return m_names.isEmpty() ? m_ticket == 0 : m_ticket != 0 && m_queuedNames == m_names;
}

bool FirebirdEvents::Primed() const
{
    return std::all_of(m_names.cbegin(), m_names.cend(),
                       [this](const QString &name) { return m_counts.contains(name.toUtf8()); });
}

QByteArray FirebirdEvents::requestBuffer() const
{
    QByteArray buffer(1, kEventBlockVersion);
    for (const QString &name : m_names) {
        const QByteArray bytes = name.toUtf8();
        const quint32 count = m_counts.value(bytes, 0); // 0: answered at once, with the count
        buffer += char(bytes.size());
        buffer += bytes;
        for (int i = 0; i < kCountSize; ++i)
            buffer += char((count >> (8 * i)) & 0xff);
    }
    return buffer;
}

void FirebirdEvents::forgetTicket()
{
    if (!m_ticket)
        return;
    unregister(m_ticket);
    // Released before any cancel: the library's cancel of an answered request waits for
    // its callback to return.
    release(std::exchange(m_ticket, 0));
}

void FirebirdEvents::Cancel()
{
    if (!m_ticket)
        return;
    forgetTicket();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = m_attachment;
    ISC_LONG id = m_requestId;
    isc_cancel_events(status, &db, &id); // a request already answered is gone anyway
    m_queuedNames.clear();
}

bool FirebirdEvents::Queue(QSqlError *error)
{
    Request request = Prepare();
    const bool ok = Send(request, error);
    Sent(request, ok);
    return ok;
}

FirebirdEvents::Request FirebirdEvents::Prepare()
{
    Request request;
    request.attachment = m_attachment;
    if (m_ticket) {
        request.cancelId = m_requestId;
        forgetTicket();
        m_queuedNames.clear();
    }
    if (m_names.isEmpty())
        return request;
    request.buffer = requestBuffer();
    {
        QMutexLocker lock(&gTicketsMutex);
        request.ticket = ++gLastTicket;
        gTickets.insert(request.ticket, this);
    }
    m_ticket = request.ticket;
    m_requestId = 0;
    m_sent = false;
    m_queuedNames = m_names;
    return request;
}

bool FirebirdEvents::Send(Request &request, QSqlError *error)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = request.attachment;
    if (request.cancelId) {
        ISC_LONG id = request.cancelId;
        isc_cancel_events(status, &db, &id); // a request already answered is gone anyway
    }
    if (request.buffer.isEmpty())
        return true;
    ISC_LONG id = 0;
    status[0] = status[1] = 0;
    isc_que_events(status, &db, &id, short(request.buffer.size()),
                   reinterpret_cast<const ISC_UCHAR *>(request.buffer.constData()), &onAnswer,
                   reinterpret_cast<void *>(request.ticket));
    if (status[0] == 1 && status[1]) {
        *error = FirebirdClient::StatusError(status);
        return false;
    }
    request.id = id;
    return true;
}

void FirebirdEvents::Sent(const Request &request, bool ok)
{
    if (!request.ticket)
        return;
    if (ok) {
        if (m_ticket == request.ticket) {
            m_requestId = request.id;
            m_sent = true;
        }
        return;
    }
    unregister(request.ticket);
    if (m_ticket == request.ticket) {
        m_ticket = 0;
        m_queuedNames.clear();
    }
}

// On the client library's event thread. No buffer: the attachment is going away.
void FirebirdEvents::onAnswer(void *ticket, unsigned short length, const unsigned char *buffer)
{
    if (!buffer || !length)
        return;
    const QByteArray answer(reinterpret_cast<const char *>(buffer), length);
    const auto key = reinterpret_cast<quintptr>(ticket);
    QMutexLocker lock(&gTicketsMutex);
    FirebirdEvents *events = gTickets.value(key);
    if (!events)
        return;
    QMetaObject::invokeMethod(
        events, [events, key, answer] { events->answered(key, answer); }, Qt::QueuedConnection);
    gHeld.insert(key);
    const QDeadlineTimer limit(kHoldLimitMs);
    while (gHeld.contains(key))
        if (!gReleased.wait(&gTicketsMutex, limit)) {
            gHeld.remove(key);
            break;
        }
}

void FirebirdEvents::answered(quintptr ticket, const QByteArray &buffer)
{
    if (ticket != m_ticket) {
        release(ticket);
        return; // cancelled meanwhile; the request that followed carries the counts seen
    }
    unregister(ticket);
    m_handling = std::exchange(m_ticket, 0);
    m_queuedNames.clear();
    QStringList posted;
    forEachCount(buffer, [&](const QByteArray &name, quint32 count) {
        auto it = m_counts.find(name);
        if (it == m_counts.end()) {
            if (m_names.contains(QString::fromUtf8(name)))
                m_counts.insert(name, count);
            return;
        }
        if (count > it.value())
            posted << QString::fromUtf8(name);
        it.value() = std::max(count, it.value());
    });
    for (const QString &name : std::as_const(posted))
        emit Posted(name);
    const quintptr handled = std::exchange(m_handling, 0);
    if (m_releaseVia)
        m_releaseVia([handled] { release(handled); });
    else
        release(handled);
    emit Answered(); // after the handlers' reads: a post meanwhile is answered at once
}
