#pragma once
// One libVLC media player with the thread that makes its calls. Ending a media waits for
// libVLC's threads and may, with a broken decoder or output, never return: on a thread of
// its own such a call holds up this player alone, which its owner can then leave behind and
// replace, while the window thread goes on.
#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct libvlc_instance_t;
struct libvlc_media_player_t;

class VlcPlayerSession : public std::enable_shared_from_this<VlcPlayerSession>
{
public:
    using Call = std::function<void(libvlc_media_player_t *)>;

    // A new player of instance, owned by owner (a QObject on the window thread). Throws
    // OrvixError when libVLC cannot make one.
    static std::shared_ptr<VlcPlayerSession> Create(libvlc_instance_t *instance, QObject *owner);
    ~VlcPlayerSession();

    VlcPlayerSession(const VlcPlayerSession &) = delete;
    VlcPlayerSession &operator=(const VlcPlayerSession &) = delete;

    // For calls that only set a value (window, events) and for watching in benchmarks.
    libvlc_media_player_t *Player() const { return m_player; }
    QObject *Owner() const { return m_ownerObject; }

    // Runs call on the session's thread after every call posted before it; returns at once.
    void Post(Call call);
    // Runs onOwnerThread on the owner's thread, unless the owner has left this session.
    void Deliver(std::function<void()> onOwnerThread);
    // Run on the session's thread before each call (tests: a player that stops answering).
    void SetCallHook(std::function<void()> hook);

    // The number of the media the player holds, as the notifications carry it.
    std::atomic<quint64> PlayNumber{0};
    // The owner's name for this player (set before any notification can come).
    quint64 Tag = 0;

    // The owner leaves the session: nothing more is delivered, calls not yet begun are
    // dropped (a player left behind must not start anything), last runs once the call in
    // progress has returned, then the player is stopped and released. Waits for that at most
    // waitMs, then leaves the thread to end by itself.
    static void Close(std::shared_ptr<VlcPlayerSession> session, int waitMs, Call last);

    // Made by Create only.
    struct Made
    {
    };
    VlcPlayerSession(Made, libvlc_media_player_t *player, QObject *owner);

private:
    void run();

    libvlc_media_player_t *m_player;
    QObject *m_ownerObject;
    std::mutex m_ownerMutex;
    bool m_ownerAttached = true;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_ended;
    std::deque<Call> m_calls;
    std::function<void()> m_hook;
    bool m_closing = false;
    bool m_done = false;
    std::thread m_thread;
};
