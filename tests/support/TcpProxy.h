#pragma once
// A relay of the test's own between a program and the server, so that a test can take the
// server away from that program while it keeps serving everyone else.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace TestNet {

// Forwards connections on a local port to the server's; cut() drops them all and stops
// listening, restore() listens on the same port again.
class TcpProxy
{
public:
    explicit TcpProxy(int targetPort);
    ~TcpProxy();

    int port() const { return m_port; }
    void cut();
    void restore();

private:
    void listen();
    void acceptLoop();
    static void pump(int a, int b);

    int m_target;
    int m_port = 0;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_pumps;
};

} // namespace TestNet
