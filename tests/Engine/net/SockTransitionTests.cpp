// The socket transport against peers of the test's own on 127.0.0.1.

#include "net/cSockTransition.h"

#include "NetFixture.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Engine::cSockTransition;

namespace {

// A TCP peer on 127.0.0.1 that runs a script on each connection it accepts.
class TcpPeer {
public:
    using Script = std::function<void(int fd, TcpPeer& peer)>;

    // Binds to port 0, left so by the zeroed address, so the system picks a free port and tests
    // running side by side cannot collide.
    explicit TcpPeer(Script script) : m_script(std::move(script))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(m_listen, 4) != 0)
            ADD_FAILURE() << "listen failed";
        // Asks the socket which port it was given.
        socklen_t length = sizeof(address);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, because the thread uses the listening socket at once.
        m_thread = std::thread([this] { run(); });
    }

    ~TcpPeer()
    {
        // The flag comes first, then the join, then the close. Closed earlier, the descriptor
        // would still be polled by the thread. The join also waits for a running script, so a
        // script must return soon after the flag is set.
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }

    uint16_t port() const { return m_port; }
    bool stopping() const { return m_stop; }

    // Reads exactly n bytes; false when the connection ends first or after 5 s.
    bool readExact(int fd, size_t n, std::string& out)
    {
        out.clear();
        char buffer[4096];
        // Adds up idle time alone, in steps of 20 ms, so a slow but steady sender is not cut off.
        for (int waited = 0; out.size() < n && waited < 5000 && !m_stop;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) == 0) {
                waited += 20;
                continue;
            }
            // Asks for no more than is still missing, so the bytes of a following message stay in
            // the socket for the next read.
            const ssize_t got = ::recv(fd, buffer, std::min(sizeof(buffer), n - out.size()), 0);
            if (got <= 0)
                return false;
            out.append(buffer, static_cast<size_t>(got));
        }
        // A short read that ran out of time is recorded too. One cut off by the end of the
        // connection has returned above and is not.
        record(out);
        return out.size() == n;
    }

    // Reads one length-prefixed message; false when the connection ends first.
    bool readMessage(int fd, std::string& body)
    {
        std::string prefix;
        if (!readExact(fd, 2, prefix))
            return false;
        // High byte first: 0x01 0x2C gives 300. The casts keep a byte above 0x7F from turning
        // negative where char is signed.
        const size_t length = (static_cast<uint8_t>(prefix[0]) << 8) | static_cast<uint8_t>(prefix[1]);
        return readExact(fd, length, body);
    }

    static void writeAll(int fd, const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
            // connection into an error return instead of a SIGPIPE that would end the test
            // program.
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

    // Waits (real time) until the connection is closed by the other side or the peer stops.
    void holdUntilClosed(int fd)
    {
        char c;
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            // Bytes that still arrive are read and dropped. A result of 0 or less means that the
            // connection has ended.
            if (::poll(&p, 1, 20) > 0 && ::recv(fd, &c, 1, 0) <= 0)
                return;
        }
    }

    std::string received() const
    {
        // The peer's thread appends while the test reads, so the copy is made under the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    int connections() const { return m_connections; }
    std::atomic<int> released{0};   // answers the script may give

private:
    void record(const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received += bytes;
    }

    // Serves one connection at a time on the peer's own thread. A further one waits in the backlog
    // until the script has returned.
    void run()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            // Wakes every 20 ms, so that the stop flag is seen even if nobody connects.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            ++m_connections;
            // The script borrows the descriptor and must not close it. Returning from the script
            // is what ends the connection, and some tests use that as the peer hanging up.
            m_script(fd, *this);
            ::close(fd);
        }
    }

    Script m_script;
    int m_listen = -1;
    uint16_t m_port = 0;
    // Set by the test's thread and read by the peer's.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::string m_received;
};

// Puts the two-byte length in front, high byte first: 300 bytes give 0x01 0x2C. It is meant for
// bodies up to 65535 bytes, as higher bits of the size are cut off.
std::string framed(const std::string& body)
{
    std::string out;
    out += static_cast<char>((body.size() >> 8) & 0xff);
    out += static_cast<char>(body.size() & 0xff);
    return out + body;
}

cSockTransition::cSendPacket packetOf(const std::string& body)
{
    cSockTransition::cSendPacket packet;
    packet.write(body);
    return packet;
}

std::string bodyOf(const Engine::cSockRecvPacket& packet)
{
    // Built from pointer and count, so zero bytes in a message are kept.
    return std::string(reinterpret_cast<const char*>(packet.data()), packet.received());
}

// Keeps each call of the answer callback in order. The callback writes through this, so the object
// has to outlive the requests it was given to.
struct Answers {
    struct Entry {
        bool answered;
        std::string body;
        void* user;
        int32_t id;
    };
    std::vector<Entry> entries;

    cSockTransition::AnswerCallback callback()
    {
        return [this](const cSockTransition::cRecvPacket* answer, void* user, int32_t id) {
            // A null answer means that none came. It is stored as a flag, because an empty body
            // alone would look the same as an empty answer.
            entries.push_back({answer != nullptr, answer ? bodyOf(*answer) : std::string(), user, id});
        };
    }
};

class SockTransition : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        transport = std::make_unique<cSockTransition>();
        transport->setLostCallback([this](bool retryable) { lost.push_back(retryable); });
    }

    // Pumps the transport (as the logic loop does) until done; false after 5 s of real time.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        return runUntil([&] {
            // Asked on each pass, since a callback run by update may have destroyed the transport.
            if (transport)
                transport->update(0.016f);
            return done();
        }, timeoutMs);
    }

    std::unique_ptr<cSockTransition> transport;
    // One entry for each lost connection: whether a retry makes sense.
    std::vector<bool> lost;
    Answers answers;
    LogCapture log;
    int user = 0;
};

} // namespace

TEST_F(SockTransition, RoundTripsPacketsWithNetworkOrderLengths)
{
    const std::string first(300, 'q');   // length 0x012C
    TcpPeer peer([](int fd, TcpPeer& p) {
        for (int i = 0; i < 2; ++i) {
            std::string body;
            if (!p.readMessage(fd, body))
                return;
            // For "hello" the answer is "re:hello", 8 bytes, 10 with its length. It goes out as 1,
            // 3 and 6 bytes, so the first cut falls inside the length and the second inside the
            // body.
            const std::string answer = framed("re:" + body.substr(0, 5));
            // The answer arrives in pieces: one byte of the length first.
            TcpPeer::writeAll(fd, answer.substr(0, 1));
            // Gives the transport time to read each piece by itself.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            TcpPeer::writeAll(fd, answer.substr(1, 3));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            TcpPeer::writeAll(fd, answer.substr(4));
        }
        // Keeps the connection open, because a hang-up here could count as a loss and the test
        // expects none.
        p.holdUntilClosed(fd);
    });
    ASSERT_TRUE(transport->setHost("127.0.0.1", peer.port()));
    ASSERT_TRUE(transport->send(packetOf(first), answers.callback(), &user, 11));
    // Queued while the first request is still unanswered. Answers carry no number on the wire, so
    // they are matched to requests by order.
    ASSERT_TRUE(transport->send(packetOf("hello"), answers.callback(), nullptr, 12));
    ASSERT_TRUE(pumpUntil([&] { return answers.entries.size() == 2; })) << log.text();

    EXPECT_EQ(answers.entries[0].body, "re:qqqqq");
    EXPECT_EQ(answers.entries[0].user, &user);
    EXPECT_EQ(answers.entries[0].id, 11);
    EXPECT_EQ(answers.entries[1].body, "re:hello");
    EXPECT_EQ(answers.entries[1].id, 12);
    const std::string wire = peer.received();
    ASSERT_GE(wire.size(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(wire[0]), 0x01);
    EXPECT_EQ(static_cast<uint8_t>(wire[1]), 0x2C);
    EXPECT_EQ(wire, framed(first) + framed("hello"));
    EXPECT_EQ(peer.connections(), 1) << "one connection carries both requests";
    EXPECT_EQ(transport->getQueueSize(), 0u);
    EXPECT_TRUE(lost.empty());
}

TEST_F(SockTransition, GivesUpOnASilentServerAfter15Seconds)
{
    ManualClock clock;
    TcpPeer peer([](int fd, TcpPeer& p) {
        std::string body;
        p.readMessage(fd, body);
        p.holdUntilClosed(fd);
    });
    std::vector<std::pair<std::string, int32_t>> handedOver;
    transport->setTimeoutCallback([&](const cSockTransition::cSendPacket& request, void*, int32_t id) {
        handedOver.emplace_back(std::string(reinterpret_cast<const char*>(request.data()), request.getSize()), id);
    });
    ASSERT_TRUE(transport->setHost("127.0.0.1", peer.port()));
    ASSERT_TRUE(transport->send(packetOf("ping"), answers.callback(), &user, 5, false, true));
    // Two bytes of length and four of "ping": the request is out completely before the clock
    // moves.
    ASSERT_TRUE(pumpUntil([&] { return peer.received().size() == 6; }));

    clock.advance(14999);
    // The updates add up to a fraction of a second, so the limit has to follow the clock and not
    // the dt passed in.
    for (int i = 0; i < 5; ++i)
        transport->update(0.016f);
    EXPECT_TRUE(answers.entries.empty());
    clock.advance(1);
    transport->update(0.016f);

    ASSERT_EQ(answers.entries.size(), 1u);
    EXPECT_FALSE(answers.entries[0].answered);
    EXPECT_EQ(answers.entries[0].user, &user);
    // The answer callback gets -1 in place of the number, while the timeout callback gets the real
    // 5 and the request itself, ready to be sent again.
    EXPECT_EQ(answers.entries[0].id, -1);
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver[0].first, "ping");
    EXPECT_EQ(handedOver[0].second, 5);
    // The connection is closed as well. A late answer on it would otherwise be taken for the
    // answer to the next request.
    EXPECT_FALSE(transport->isConnected());
    EXPECT_EQ(transport->getQueueSize(), 0u);
    EXPECT_TRUE(log.contains("request 5 given up after 15 s without an answer")) << log.text();
}

TEST_F(SockTransition, APeerClosingBeforeTheAnnouncedLengthIsALostConnection)
{
    TcpPeer peer([](int fd, TcpPeer& p) {
        std::string body;
        // Announces 0x0064, which is 100 bytes, sends ten and hangs up by returning. The explicit
        // length of 2 is needed because the prefix starts with a zero byte.
        if (p.readMessage(fd, body))
            TcpPeer::writeAll(fd, std::string("\x00\x64", 2) + "only ten b");
    });
    ASSERT_TRUE(transport->setHost("127.0.0.1", peer.port()));
    ASSERT_TRUE(transport->send(packetOf("a"), answers.callback(), nullptr, 1));
    ASSERT_TRUE(transport->send(packetOf("b"), answers.callback(), nullptr, 2));
    ASSERT_TRUE(pumpUntil([&] { return !lost.empty(); })) << log.text();
    EXPECT_TRUE(answers.entries.empty()) << "a cut answer is not an answer";
    // Retryable, since the connection had been made before it broke. A refused connection reports
    // false.
    EXPECT_EQ(lost, std::vector<bool>{true});
    // Both requests are dropped without a call to their answer callbacks, so the lost callback is
    // the one notice the owner gets.
    EXPECT_EQ(transport->getQueueSize(), 0u) << "the queue is emptied";
    EXPECT_TRUE(transport->hasLostConnection());
    EXPECT_FALSE(transport->isConnected());
    EXPECT_TRUE(log.contains("connection lost: ECONNRESET")) << log.text();
}

TEST_F(SockTransition, ARefusedConnectionIsLostAndNotRetryable)
{
    ASSERT_TRUE(transport->setHost("127.0.0.1", LocalHttpServer::closedPort()));
    // Succeeds although nobody listens: the request is merely queued, and the failure is reported
    // during a later update.
    ASSERT_TRUE(transport->send(packetOf("x"), answers.callback(), nullptr, 1));
    ASSERT_TRUE(pumpUntil([&] { return !lost.empty(); }));
    EXPECT_EQ(lost, std::vector<bool>{false});
    EXPECT_TRUE(answers.entries.empty());
    EXPECT_TRUE(log.contains("connection lost: ECONNREFUSED")) << log.text();
}

TEST_F(SockTransition, RefusesOversizedPacketsAndBadHosts)
{
    EXPECT_FALSE(transport->send(packetOf("x"), nullptr, nullptr, 1)) << "no host yet";
    // The host is written into the CONNECT line of a tunnel, where a blank or a line break would
    // change the request.
    for (const char* host : {"", "127.0.0.1\r\n", "127.0.0.1 ", "host\nname", "a b", "\t10.0.0.1"}) {
        SCOPED_TRACE(host);
        EXPECT_FALSE(transport->setHost(host, 80));
    }
    ASSERT_TRUE(transport->setHost("127.0.0.1", 9));
    // The largest size that fits the two-byte length. One byte more is 0x10000, whose lower two
    // bytes are zero, and would be announced as an empty message.
    EXPECT_TRUE(transport->send(packetOf(std::string(65535, 'a')), nullptr, nullptr, 1));
    EXPECT_FALSE(transport->send(packetOf(std::string(65536, 'a')), nullptr, nullptr, 2));
    EXPECT_TRUE(log.contains("request of 65536 bytes refused"));
    // Nothing pumps the transport in this test, so the one accepted request stays in the queue.
    EXPECT_EQ(transport->getQueueSize(), 1u);

    ASSERT_TRUE(transport->setHost("rooms.example", 9));
    EXPECT_FALSE(transport->send(packetOf("x"), nullptr, nullptr, 3)) << "a name needs the tunnel";
    EXPECT_FALSE(transport->send(packetOf("x"), nullptr, nullptr, 4, true)) << "the tunnel needs a proxy";
    // The proxy must be given as a numeric address, because a name is refused here too.
    EXPECT_FALSE(transport->setProxy("proxy.example", 8080));
}

TEST(NetAddrIn, AcceptsOnlyDottedDecimalAddresses)
{
    for (const char* bad : {"", "localhost", "1.2.3", "1.2.3.x", "999.1.1.1", "1.2.3.4 ", "::1", "1.2.3.4.5"}) {
        SCOPED_TRACE(bad);
        try {
            // The constructor reports a bad address by throwing a string literal, so the handler
            // catches a char pointer and no exception class.
            Engine::cNetAddrIn address(bad, 80);
            ADD_FAILURE() << "accepted";
        } catch (const char* message) {
            EXPECT_STREQ(message, "0 == EDefaultAddress for cNetAddrIn");
        }
    }
    // The two bytes of the port differ, so a port left in host order would show on a little-endian
    // machine.
    const Engine::cNetAddrIn address("127.0.0.1", 0x1234);
    EXPECT_EQ(address.address().sin_family, AF_INET);
    EXPECT_EQ(address.address().sin_port, htons(0x1234));
    EXPECT_EQ(address.address().sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(address.getLength(), 16u);
}

TEST_F(SockTransition, TunnelsThroughAnHttpProxy)
{
    struct Case {
        std::string reply;
        bool opens;
    };
    for (const Case& c : {Case{"HTTP/1.1 200 Connection established\r\nVia: p\r\n\r\n", true},
                          Case{"HTTP/1.0 403 Forbidden\r\n\r\n", false}}) {
        SCOPED_TRACE(c.reply);
        // Both cases use the same transport, so the records of the first are cleared before the
        // second.
        lost.clear();
        answers.entries.clear();
        TcpPeer proxy([&c](int fd, TcpPeer& p) {
            std::string line;
            // Read to its exact length, up to the blank line, so that the message sent after it is
            // left for readMessage.
            const std::string expected = "CONNECT rooms.example:4567 HTTP/1.0\r\n\r\n";
            if (!p.readExact(fd, expected.size(), line))
                return;
            // The accepting reply has an extra header. The transport has to read on to the blank
            // line before it looks for a length prefix.
            TcpPeer::writeAll(fd, c.reply);
            std::string body;
            if (c.opens && p.readMessage(fd, body))
                TcpPeer::writeAll(fd, framed("tunnelled " + body));
            p.holdUntilClosed(fd);
        });
        // The name is passed on to the proxy as text, so it does not have to exist for this test.
        ASSERT_TRUE(transport->setHost("rooms.example", 4567));
        ASSERT_TRUE(transport->setProxy("127.0.0.1", proxy.port()));
        // The last argument asks for the tunnel.
        ASSERT_TRUE(transport->send(packetOf("join"), answers.callback(), nullptr, 8, true));
        ASSERT_TRUE(pumpUntil([&] { return !answers.entries.empty() || !lost.empty(); })) << log.text();
        if (c.opens) {
            ASSERT_EQ(answers.entries.size(), 1u);
            EXPECT_EQ(answers.entries[0].body, "tunnelled join");
            EXPECT_EQ(proxy.received(), "CONNECT rooms.example:4567 HTTP/1.0\r\n\r\n" + framed("join"));
        } else {
            EXPECT_TRUE(answers.entries.empty());
            // A refusal by the proxy is final, like a refused connection.
            EXPECT_EQ(lost, std::vector<bool>{false});
            EXPECT_TRUE(log.contains("the proxy refused the tunnel"));
        }
        // Closes before the proxy of this pass is destroyed and the next pass sets a new one.
        transport->close();
    }
}

TEST_F(SockTransition, UnsolicitedMessagesAndAZeroLengthMessageThatCloses)
{
    TcpPeer peer([](int fd, TcpPeer& p) {
        std::string body;
        if (!p.readMessage(fd, body))
            return;
        // Both messages go out in one write. The first answers the waiting request, and the second
        // finds none waiting and goes to the unsolicited callback.
        TcpPeer::writeAll(fd, framed("answer") + framed("news 1"));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // The length and "ne", so this message is cut inside its body.
        TcpPeer::writeAll(fd, framed("news 2").substr(0, 4));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        TcpPeer::writeAll(fd, framed("news 2").substr(4) + framed(""));
        // The peer stays connected, so the end of the connection must come from the transport
        // after the zero-length message.
        p.holdUntilClosed(fd);
    });
    std::vector<std::string> news;
    transport->setUnsolicitedCallback([&](const cSockTransition::cRecvPacket& m) { news.push_back(bodyOf(m)); });
    ASSERT_TRUE(transport->setHost("127.0.0.1", peer.port()));
    ASSERT_TRUE(transport->send(packetOf("hi"), answers.callback(), nullptr, 1));
    ASSERT_TRUE(pumpUntil([&] { return news.size() == 2 && !transport->isConnected(); })) << log.text();
    ASSERT_EQ(answers.entries.size(), 1u);
    EXPECT_EQ(answers.entries[0].body, "answer");
    EXPECT_EQ(news, (std::vector<std::string>{"news 1", "news 2"}));
    // A close asked for by the server is not reported as a loss.
    EXPECT_TRUE(lost.empty());
}

TEST_F(SockTransition, LatencyIsTheAverageOfWholeSecondAnswerTimes)
{
    ManualClock clock;
    TcpPeer peer([](int fd, TcpPeer& p) {
        std::string body;
        for (int n = 1; p.readMessage(fd, body); ++n) {
            // Holds back answer n until the test has moved the clock and released it. Asking for
            // stopping as well keeps the peer's destructor from waiting forever if the test fails
            // early.
            while (p.released < n && !p.stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            TcpPeer::writeAll(fd, framed(body));
        }
    });
    transport->setLatencyPeriod(100);
    ASSERT_TRUE(transport->setHost("127.0.0.1", peer.port()));
    const uint32_t waits[] = {2000, 4500};   // whole seconds: 2 and 4
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(transport->send(packetOf("m"), answers.callback(), nullptr, i));
        transport->update(0);   // the request starts on this clock reading
        // Moved before the answer is released, so the measured time is exactly this wait.
        clock.advance(waits[i]);
        ++peer.released;
        ASSERT_TRUE(pumpUntil([&] { return answers.entries.size() == static_cast<size_t>(i + 1); }));
    }
    transport->update(99);
    EXPECT_EQ(transport->getLatency(), 0.0f) << "no figure before the period ends";
    transport->update(1);
    // (2 + 4) / 2 is 3. With the half second kept it would be 3.25.
    EXPECT_FLOAT_EQ(transport->getLatency(), 3.0f);
}

TEST_F(SockTransition, ACallbackMayDestroyTheTransport)
{
    ManualClock clock;
    TcpPeer peer([](int fd, TcpPeer& p) {
        std::string body;
        p.readMessage(fd, body);
        p.holdUntilClosed(fd);
    });
    // On a timeout the answer callback runs first. Here it destroys the transport, so the timeout
    // callback, which would normally follow, must not be called.
    transport->setTimeoutCallback([&](const cSockTransition::cSendPacket&, void*, int32_t) {
        ADD_FAILURE() << "the transport is gone";
    });
    ASSERT_TRUE(transport->setHost("127.0.0.1", peer.port()));
    ASSERT_TRUE(transport->send(packetOf("x"),
                                [&](const cSockTransition::cRecvPacket*, void*, int32_t) { transport.reset(); },
                                nullptr, 1, false, true));
    // Two bytes of length and one of body.
    ASSERT_TRUE(pumpUntil([&] { return peer.received().size() == 3; }));
    clock.advance(15000);
    // pumpUntil stops calling update once the pointer is null. Its result is not used, because the
    // next line checks the pointer itself.
    pumpUntil([&] { return transport == nullptr; });
    EXPECT_EQ(transport, nullptr);
}
