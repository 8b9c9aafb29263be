#pragma once
// Server events on Firebird's client library, on the attachment Qt's driver opened. All the
// names a connection listens to travel in one request, so listening to any number of them
// costs one round trip (Qt's driver asks once per name).
//
// The server answers a request once, on the client library's event thread, with every
// name's count; the answer is brought to this object's thread, where Posted is emitted for
// each name whose count grew, and Queue asks again with the counts seen. A name's first
// answer only sets its count. Counts are kept by name, so no post is lost between two
// requests: a request that carries an older count than the server's is answered at once.
// An answer's callback returns only once its handlers have run, so that their reads go
// before the client library's own round trip that follows each answer.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSqlError>
#include <QStringList>

#include <functional>

class FirebirdEvents : public QObject
{
    Q_OBJECT
public:
    explicit FirebirdEvents(unsigned attachment, QObject *parent = nullptr);
    ~FirebirdEvents() override; // answers still on their way are dropped

    // The names to listen to, from the next Queue on.
    void SetNames(const QStringList &names);
    const QStringList &Names() const { return m_names; }

    // True while the server holds a request for exactly the names set, or none when none
    // are set: nothing to ask.
    bool Settled() const;
    // The same, or such a request is on its way to the server: nothing to ask again.
    bool Asked() const;
    // True once every name set has had its first answer: posts from then on are heard.
    bool Primed() const;

    // One round trip: cancels the request under way, if any, and asks for the names set
    // (none: nothing is asked). False with the server's error.
    bool Queue(QSqlError *error);

    // Queue in three steps, for a round trip on another thread: Prepare here (the request
    // counts as under way from now on), Send on any thread, Sent back here with its outcome.
    struct Request
    {
        unsigned attachment = 0;
        long cancelId = 0; // the request to cancel first; 0: none
        QByteArray buffer; // empty: nothing to ask
        quintptr ticket = 0;
        long id = 0; // the client library's id of the new request, once sent
    };
    Request Prepare();
    static bool Send(Request &request, QSqlError *error);
    void Sent(const Request &request, bool ok);

    // Where an answer's held callback is let go once its handlers have run: handlers that
    // hand their reads to another thread let it go there, after those reads.
    void SetReleaseVia(std::function<void(std::function<void()>)> via)
    {
        m_releaseVia = std::move(via);
    }
    // One round trip when a request is under way: the server forgets it.
    void Cancel();

signals:
    void Posted(const QString &name);
    // A request was answered (after its Posted signals); Queue to hear further posts.
    void Answered();

private:
    static void onAnswer(void *ticket, unsigned short length, const unsigned char *buffer);
    void answered(quintptr ticket, const QByteArray &buffer);
    QByteArray requestBuffer() const;
    void forgetTicket();

    unsigned m_attachment;
    QStringList m_names;
    QStringList m_queuedNames;           // the names of the request under way
    QHash<QByteArray, quint32> m_counts; // the server's count of each name, once answered
    quintptr m_ticket = 0;               // the request under way; 0: none
    quintptr m_handling = 0;             // the answer whose handlers run; its callback is held
    long m_requestId = 0;                // the client library's id of that request
    bool m_sent = false;                 // that request has reached the server
    std::function<void(std::function<void()>)> m_releaseVia;
};
