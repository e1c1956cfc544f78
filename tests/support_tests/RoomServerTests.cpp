// The loopback room server itself, spoken to over raw sockets on 127.0.0.1:
// its hooks, its record, its reading of values and its answers.

#include "support/RoomServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The header takes seven bytes: 0xFB, a four-byte big-endian length, then 0x00 and 0x01. A body of
// three bytes gives FB 00 00 00 0A 00 01 before the body.
Bytes frameOf(const Bytes& body)
{
    // The length counts the header as well as the body, which is why RawClient::frame compares it
    // with the whole buffered size.
    const std::uint32_t total = static_cast<std::uint32_t>(body.size() + 7);
    Bytes frame{0xFB, std::uint8_t(total >> 24), std::uint8_t(total >> 16), std::uint8_t(total >> 8),
                std::uint8_t(total), 0x00, 0x01};
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

// An operation request without encryption: F3 02, code, then the parameters.
Bytes requestFrame(std::uint8_t operation, const Bytes& parameters = {0x00, 0x00})
{
    // The default parameters 00 00 are a two-byte count of zero, so a request without any still
    // carries its count.
    Bytes body{0xF3, 0x02, operation};
    body.insert(body.end(), parameters.begin(), parameters.end());
    return frameOf(body);
}

// A TCP client of the server, blocking with time-outs.
class RawClient {
public:
    // A non-blocking client counts as connected while its connect is still under way. Whoever
    // passes false must poll for POLLOUT and read SO_ERROR to learn the outcome, as the backlog
    // test does.
    explicit RawClient(std::uint16_t port, bool blocking = true)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
            || (!blocking && errno == EINPROGRESS);
    }
    ~RawClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The destructor closes the descriptor, so a copy would close it twice.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return m_connected; }
    int fd() const { return m_fd; }
    // MSG_NOSIGNAL turns a write to a closed connection into a false result; without it SIGPIPE
    // would end the whole test program. A partly taken buffer also counts as a failure.
    bool send(const Bytes& bytes) const
    {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // The next frame body (header removed); empty when none came in time.
    Bytes frame(int timeoutMs = 5000)
    {
        // One deadline covers the whole call, so bytes that trickle in do not extend the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // The buffer is tried before the socket: one recv may have brought several frames, and
            // polling first could wait for bytes that are already here.
            if (m_in.size() >= 7) {
                const std::uint32_t length = (std::uint32_t(m_in[1]) << 24) | (std::uint32_t(m_in[2]) << 16)
                    | (std::uint32_t(m_in[3]) << 8) | m_in[4];
                // A length of 15 means a body of 8 bytes. If the buffer starts with anything but
                // 0xFB it never matches, and the call ends empty at the deadline or when the
                // connection ends.
                if (m_in[0] == 0xFB && length >= 7 && m_in.size() >= length) {
                    Bytes body(m_in.begin() + 7, m_in.begin() + length);
                    // Only this frame is removed; the start of the next one stays for the next
                    // call.
                    m_in.erase(m_in.begin(), m_in.begin() + length);
                    return body;
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            pollfd entry{m_fd, POLLIN, 0};
            if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) <= 0)
                return {};
            std::uint8_t chunk[4096];
            const ssize_t got = ::recv(m_fd, chunk, sizeof(chunk), 0);
            // A closed connection and a socket error look the same to the caller as a time-out: an
            // empty body.
            if (got <= 0)
                return {};
            m_in.insert(m_in.end(), chunk, chunk + got);
        }
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    Bytes m_in;
};

// Holds the server thread inside its log callback from the first line that
// contains a text until released.
class LogGate {
public:
    explicit LogGate(std::string text) : m_text(std::move(text)) {}

    // Runs on the server thread, while the test thread calls waitHeld, release and logged; the
    // mutex guards the lines and flags they share.
    void onLine(const std::string& line)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
        // The line is recorded before this check, so logged() also finds lines that pass straight
        // through. m_used lets the gate hold just once: later matching lines are recorded and go
        // on.
        if (m_used || line.find(m_text) == std::string::npos)
            return;
        m_used = true;
        m_held = true;
        m_changed.notify_all();
        if (m_whileHeld) {
            // The action runs without the lock, since the mutex is not recursive and the action
            // may cause calls that need it.
            lock.unlock();
            m_whileHeld();
            lock.lock();
        }
        // m_released is never reset, so a release given in advance lets the thread through at
        // once, after the action has run.
        m_changed.wait(lock, [&] { return m_released; });
        m_held = false;
    }
    // Run on the server thread while it is held (before waiting).
    void whileHeld(std::function<void()> action) { m_whileHeld = std::move(action); }
    bool waitHeld(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Ask before calling release: once released, the thread clears m_held again and the wait
        // could miss it.
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    bool logged(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

private:
    std::string m_text;
    std::function<void()> m_whileHeld;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    bool m_used = false;
    bool m_held = false;
    bool m_released = false;
};

// The log callback keeps a reference to the gate, so the gate must outlive the server. The tests
// declare it first, which destroys it last.
RoomServer::Options gated(LogGate& gate, bool rooms = false)
{
    RoomServer::Options options = RoomServer::recording();
    options.rooms = rooms;
    options.log = [&gate](const std::string& line) { gate.onLine(line); };
    return options;
}

// Counts recorded messages by the first byte of their plain form, the operation code; the size
// check skips empty ones.
std::size_t requestsOf(const RoomServer& server, std::uint8_t operation)
{
    const auto messages = server.messages();
    return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), [&](const RoomServer::Received& r) {
        return r.plain.size() > 0 && r.plain[0] == operation;
    }));
}

} // namespace

TEST(RoomServer, NotReadingTakesEffectInsideARead)
{
    // The server thread turns reading off while it handles request 77; request
    // 78 is already in its socket by then and must stay there.
    LogGate gate("request 77");
    RoomServer server(gated(gate));
    RawClient client(server.masterPort());
    ASSERT_TRUE(client.connected());
    // The order matters: 78 is sent first, so it is waiting in the socket when reading goes off.
    // The action runs inside the server's own handling of 77.
    gate.whileHeld([&] {
        client.send(requestFrame(78));
        server.setReading(false);
    });
    // Released before 77 is even sent, so the gate serves only to run the action at the right
    // moment and does not hold the thread.
    gate.release();
    ASSERT_TRUE(client.send(requestFrame(77)));
    // An answer is F3 03, the operation, a two-byte result, '*' where an error would carry its
    // text, then the request's parameters echoed.
    ASSERT_EQ(client.frame(), (Bytes{0xF3, 0x03, 77, 0x00, 0x00, '*', 0x00, 0x00}));
    // A pass of the server thread later, 78 is still unread.
    server.setReading(false);
    EXPECT_EQ(requestsOf(server, 78), 0u);
    EXPECT_FALSE(gate.logged("request 78"));
    // Getting 78 answered now shows it was left waiting and not lost.
    server.setReading(true);
    EXPECT_EQ(client.frame(), (Bytes{0xF3, 0x03, 78, 0x00, 0x00, '*', 0x00, 0x00}));
    EXPECT_EQ(requestsOf(server, 78), 1u);
}

TEST(RoomServer, TheRecordIsKeptOnlyWhenAskedForAndBounded)
{
    // One parameter with key 1: 'x' is followed by the four-byte length 00 00 04 00, which is
    // 1024, and then that many filler bytes.
    const Bytes big = [] {
        Bytes parameters{0x00, 0x01, 0x01, 'x', 0x00, 0x00, 0x04, 0x00};
        parameters.resize(parameters.size() + 1024, 0x5A);
        return parameters;
    }();
    const struct {
        const char* what;
        bool record;
        std::size_t limit;
        // The limit counts the frame and its plain form together. The frame is 7 + 3 + 8 + 1024 =
        // 1042 bytes and the plain form, from the operation code on, 1033, so 2075 per request:
        // three make 6225, a fourth would make 8300, over 8192.
        std::size_t kept;   // requests of 1 KiB kept out of 20
    } cases[] = {
        {"off", false, std::size_t(64) << 20, 0},
        {"on", true, std::size_t(64) << 20, 20},
        {"bounded", true, 8 * 1024, 3},
    };
    for (const auto& c : cases) {
        RoomServer::Options options;
        options.record = c.record;
        options.recordLimit = c.limit;
        RoomServer server(options);
        RawClient client(server.masterPort());
        ASSERT_TRUE(client.connected());
        // The operation codes run from 100 to 119, so the code tells which request a kept entry
        // came from; 119 is the last one sent.
        for (std::uint8_t i = 0; i < 20; ++i) {
            ASSERT_TRUE(client.send(requestFrame(static_cast<std::uint8_t>(100 + i), big)));
            ASSERT_FALSE(client.frame().empty()) << c.what << " answer " << int(i);
        }
        const auto received = server.received();
        EXPECT_EQ(received.size(), c.kept) << c.what;
        std::size_t bytes = 0;
        for (const auto& r : received)
            bytes += r.frame.size() + r.plain.size();
        EXPECT_LE(bytes, c.limit) << c.what;
        if (!received.empty()) {
            EXPECT_EQ(received.back().plain.at(0), 119) << c.what << ": the newest stay";
        }
    }
}

TEST(RoomServer, ABurstOfClientsWaitsInTheBacklogWhileTheServerIsBusy)
{
    // The server thread is held as it logs the first client; the others must
    // still get their connections (the backlog holds them) and all be
    // answered once it goes on.
    LogGate gate("master #1: connected");
    RoomServer server(gated(gate));
    RawClient first(server.masterPort());
    ASSERT_TRUE(first.connected());
    // The burst may start only once the server thread is really stuck, or it could accept some
    // clients itself.
    ASSERT_TRUE(gate.waitHeld(5000));
    constexpr int kBurst = 200;
    std::vector<std::unique_ptr<RawClient>> burst;
    for (int i = 0; i < kBurst; ++i) {
        // Non-blocking, so that a full backlog shows up as a missing connection and does not stall
        // the test inside connect.
        burst.push_back(std::make_unique<RawClient>(server.masterPort(), false));
        ASSERT_TRUE(burst.back()->connected()) << i;
    }
    // All 200 clients share these five seconds; a separate wait for each could add up to many
    // minutes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int established = 0;
    for (auto& client : burst) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        pollfd entry{client->fd(), POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof(error);
        // A failed connect also wakes poll, so SO_ERROR has to be zero as well. The time left is
        // kept from going negative because poll would then wait without end; zero still looks
        // once.
        if (::poll(&entry, 1, static_cast<int>(std::max<long long>(left, 0))) == 1
            && ::getsockopt(client->fd(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            ++established;
    }
    gate.release();
    EXPECT_EQ(established, kBurst) << "connections the backlog did not hold";
    // Setting the flags to 0 clears O_NONBLOCK, so the sends wait like those of an ordinary
    // client.
    for (auto& client : burst) {
        ::fcntl(client->fd(), F_SETFL, 0);
        ASSERT_TRUE(client->send(requestFrame(229)));
    }
    for (auto& client : burst)
        EXPECT_EQ(client->frame(), (Bytes{0xF3, 0x03, 229, 0x00, 0x00, '*', 0x00, 0x00}));
    // The 200 of the burst and the first client make 201.
    EXPECT_EQ(server.acceptedCount(), kBurst + 1);
}

// Read in order: one parameter, key 7, type D b D b i, one entry with key 1, then the inner header
// b i, one entry, key 2, value 5. A reader that skipped the inner header would take 'b' 'i' as an
// entry count of 25193.
TEST(RoomServer, AnUntypedDictionaryValueIsReadWithItsOwnHeader)
{
    // Dictionary<byte, Dictionary<byte, int>> {1: {2: 5}}: the outer header
    // names both levels, the inner value repeats its own.
    const Bytes parameters{0x00, 0x01, 0x07, 'D', 'b', 'D', 'b', 'i', 0x00, 0x01,
                           0x01, 'b', 'i', 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x05};
    RoomServer server(RoomServer::recording());
    RawClient client(server.masterPort());
    ASSERT_TRUE(client.send(requestFrame(50, parameters)));
    // The parameters must come back byte for byte, so the inner header has to survive the echo.
    Bytes echoed{0xF3, 0x03, 50, 0x00, 0x00, '*'};
    echoed.insert(echoed.end(), parameters.begin(), parameters.end());
    EXPECT_EQ(client.frame(), echoed);
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].wellFormed);
}

TEST(RoomServer, WithRoomsAnUnknownOperationIsAnsweredWithAnError)
{
    RoomServer::Options options;
    options.rooms = true;
    RoomServer server(options);
    // Operation 229 is unknown on the game port here, though servers without rooms answer it
    // plainly.
    const struct {
        std::uint16_t port;
        std::uint8_t operation;
    } cases[] = {{server.masterPort(), 99}, {server.masterPort(), 253}, {server.gamePort(), 229}};
    for (const auto& c : cases) {
        RawClient client(c.port);
        ASSERT_TRUE(client.send(requestFrame(c.operation)));
        const std::string text = "unknown operation " + std::to_string(c.operation);
        // FF FE is -2 as a signed 16-bit number, and 's' starts a string with a two-byte length.
        // "unknown operation 99" has 20 characters, so its length is 00 14.
        Bytes expected{0xF3, 0x03, c.operation, 0xFF, 0xFE, 's', 0x00, static_cast<std::uint8_t>(text.size())};
        expected.insert(expected.end(), text.begin(), text.end());
        expected.insert(expected.end(), {0x00, 0x00});
        EXPECT_EQ(client.frame(), expected) << int(c.operation);
    }
}

TEST(RoomServer, AFloodingClientDoesNotHoldUpTheOthers)
{
    // One client writes small frames without pause; another's request is
    // answered while the flood goes on.
    RoomServer server;
    RawClient flooder(server.masterPort());
    RawClient other(server.masterPort());
    ASSERT_TRUE(flooder.connected() && other.connected());
    Bytes chunk;
    // Each frame is 10 bytes, so the loop stops at 6554 frames or 65540 bytes. The chunk ends on a
    // frame boundary, which keeps the stream well framed when it is sent again and again.
    while (chunk.size() < 64 * 1024) {
        const Bytes frame = frameOf({0x00, 0x01, 0x02});   // not a message: read and dropped
        chunk.insert(chunk.end(), frame.begin(), frame.end());
    }
    // These are shared with the writer thread: answered tells it to stop, flooding tells the test
    // whether it still runs, and sent counts the bytes taken.
    std::atomic<bool> answered{false};
    std::atomic<bool> flooding{true};
    std::atomic<std::size_t> sent{0};
    std::thread writer([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The ten-second limit ends the flood even if the other client is never answered.
        while (!answered && std::chrono::steady_clock::now() < end && flooder.send(chunk))
            sent += chunk.size();
        flooding = false;
    });
    // The server has taken megabytes of the flood (its socket holds far less).
    while (sent < std::size_t(4) << 20 && flooding)
        std::this_thread::yield();
    ASSERT_TRUE(other.send(requestFrame(229)));
    const Bytes answer = other.frame(10000);
    // Read before answered is set: the writer clears flooding as soon as it sees that, and the
    // check below would then fail by chance.
    const bool duringTheFlood = flooding;
    answered = true;
    // The thread must be joined before it goes out of scope, or its destructor ends the program.
    writer.join();
    EXPECT_EQ(answer, (Bytes{0xF3, 0x03, 229, 0x00, 0x00, '*', 0x00, 0x00}));
    EXPECT_TRUE(duringTheFlood) << "answered only once the flood had stopped";
}
