#pragma once
// The thread that owns a connection's session: its round trips run here, one at a time and
// in the order they were asked for, so that the window thread asks and goes on while the
// server (or a silent link) takes its time.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TDatabaseThread
{
public:
    TDatabaseThread();
    ~TDatabaseThread(); // runs what was asked for, then ends
    TDatabaseThread(const TDatabaseThread &) = delete;
    TDatabaseThread &operator=(const TDatabaseThread &) = delete;

    // Runs job after every job posted before it.
    void post(std::function<void()> job);
    // Returns once every job posted before has run (at once on this thread itself).
    void waitIdle();
    // Runs job after the others and waits for it; on this thread itself, at once.
    void runAndWait(const std::function<void()> &job);
    bool onThisThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
