// Play-history rows while the server is out of reach: playback goes on, the rows are kept
// in order and written with their own times once the connection is back. The outage is
// made by a proxy of the test's own between the program and the server, so that the
// server itself keeps serving everyone else.
#include "content/TContentPlaylist.h"
#include "content/TPlayHistoryWriter.h"
#include "tst_content_fixture.h"

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ContentFixture;

namespace {

// Forwards connections on a local port to the server's; cut() drops them all and stops
// listening, restore() listens on the same port again.
class TcpProxy
{
public:
    explicit TcpProxy(int targetPort) : m_target(targetPort) { listen(); }
    ~TcpProxy() { cut(); }

    int port() const { return m_port; }

    void cut()
    {
        m_stop = true;
        if (m_acceptor.joinable())
            m_acceptor.join();
        ::close(m_listener);
        m_listener = -1;
        {
            std::lock_guard lock(m_mutex);
            for (int fd : m_sockets)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread &pump : m_pumps)
            pump.join();
        m_pumps.clear();
        std::lock_guard lock(m_mutex);
        for (int fd : m_sockets)
            ::close(fd);
        m_sockets.clear();
    }

    void restore() { listen(); }

private:
    void listen()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(m_port));
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            qFatal("proxy: bind failed");
        ::listen(m_listener, 16);
        socklen_t len = sizeof addr;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_stop = false;
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    void acceptLoop()
    {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(uint16_t(m_target));
            if (::connect(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            std::lock_guard lock(m_mutex);
            m_sockets.push_back(client);
            m_sockets.push_back(server);
            m_pumps.emplace_back([client, server] { pump(client, server); });
        }
    }

    static void pump(int a, int b)
    {
        char buffer[16384];
        for (;;) {
            pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (::poll(p, 2, -1) < 0)
                return;
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
                if (n <= 0 || ::write(p[1 - i].fd, buffer, size_t(n)) != n) {
                    ::shutdown(a, SHUT_RDWR);
                    ::shutdown(b, SHUT_RDWR);
                    return;
                }
            }
        }
    }

    int m_target;
    int m_port = 0;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_pumps;
};

} // namespace

class TestContentHistory : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QStringList m_messages;

private slots:
    void initTestCase()
    {
        REQUIRE_TEST_DATABASE();
        ErrorDisplay::SetSink([this](const QString &text) { m_messages << text; });
        CreateClinics(m_config.path());
        AddItem(1, "media/1.mp4");
        AddItem(2, "media/2.mp4");
        Assign({1, 2});
    }

    void cleanupTestCase()
    {
        if (TestDatabase::configured())
            DropClinics();
    }

    void rowsWaitForTheServer()
    {
        ConnectionSettings settings = ConnectionSettings::load();
        TcpProxy proxy(settings.port);
        settings.port = proxy.port();
        gMemberId = 0;
        TDataModule1 module(ProgramKind::DeskClient, settings);
        QCOMPARE(gMemberId, kClinic);
        TUniConnection *connection = module.UniConnection1;
        connection->setCheckIntervals(200, 200);

        FakePlayer player;
        TPlayHistoryWriter history(module.CONTENT_PLAY_HISTORY_INS, connection);
        TContentPlaylist playlist(module.CONTENTS_ASSIGNED_SEL, module.SELECT_CONTENTS_BY_GROUP,
                                  &history, &player);
        playlist.SetMemberId(gMemberId);
        QDateTime now(QDate(2024, 3, 4), QTime(9, 0, 0));
        playlist.SetClock([&now] { return now; });
        auto next = [&] {
            now = now.addSecs(30);
            playlist.VLCPlugin21MediaPlayerLengthChanged(30000);
            playlist.VLCPlugin21MediaPlayerVout(1);
            playlist.VLCPlugin21MediaPlayerEndReached();
        };

        playlist.LoadPlaylist();
        playlist.PlayCurrentMedia(); // 09:00:00, written at once
        QCOMPARE(HistoryContentIds(), QList<int>({ContentId(1)}));

        proxy.cut();
        next(); // 09:00:30, the loss not noticed yet
        QCOMPARE(history.PendingCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!connection->Connected(), 5000);
        next(); // 09:01:00, while the connection is down
        next(); // 09:01:30
        QCOMPARE(history.PendingCount(), 3);
        QCOMPARE(player.added, QStringList({"media/1.mp4", "media/2.mp4", "media/1.mp4",
                                            "media/2.mp4"})); // playback went on
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(HistoryContentIds().size(), 1);

        proxy.restore();
        QTRY_COMPARE_WITH_TIMEOUT(history.PendingCount(), 0, 10000);
        const auto rows = TestDatabase::rows("SELECT CONTENT_ID, PLAY_DATE FROM "
                                             "CONTENT_PLAY_HISTORY WHERE MEMBER_ID = ? ORDER BY ID",
                                             {kClinic});
        QList<QPair<int, QTime>> written;
        for (const QVariantList &row : rows)
            written << qMakePair(row[0].toInt() - kClinic * 100, row[1].toDateTime().time());
        const QList<QPair<int, QTime>> expected = {
            {1, QTime(9, 0, 0)}, {2, QTime(9, 0, 30)}, {1, QTime(9, 1, 0)}, {2, QTime(9, 1, 30)}};
        QCOMPARE(written, expected);
        QCOMPARE(m_messages, QStringList());

        next(); // and on as usual
        QCOMPARE(HistoryContentIds().size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestContentHistory)
#include "tst_content_history.moc"
