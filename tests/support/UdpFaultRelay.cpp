/*
 * Passes datagrams between clients and a server while losing, doubling and reordering some of
 * them. One thread runs the whole relay: it polls the two front sockets and one upstream socket
 * per client, and hands each datagram to forward(), which rolls the faults and sends it or parks
 * it in m_held. Flows, held datagrams and the generator belong to that thread and need no lock;
 * the counts and the log are shared with the test and are guarded by m_mutex. The destructor stops
 * and joins the thread before it closes any socket.
 */
#include "UdpFaultRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace {

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Port 0 lets the system pick a free port, and getsockname then tells which one it was. The socket
// does not block, which the loops in run() rely on to end once it is drained.
int udpSocket(std::uint16_t port, std::uint16_t* bound)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw std::runtime_error("UdpFaultRelay: socket failed");
    sockaddr_in address = loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        throw std::runtime_error("UdpFaultRelay: bind failed");
    }
    if (bound) {
        socklen_t length = sizeof(address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        *bound = ntohs(address.sin_port);
    }
    return fd;
}

} // namespace

// One client address on one front port. A client that talks to both the master and the game port
// has two flows. The flow owns its upstream socket and closes it.
struct UdpFaultRelay::Flow {
    bool game = false;
    sockaddr_in client{};
    int upstream = -1;
    int id = 0;

    ~Flow()
    {
        if (upstream >= 0)
            ::close(upstream);
    }
};

// A datagram waiting to be overtaken. It points at its flow, which stays put when m_flows grows
// because the flows are held by pointer.
struct UdpFaultRelay::Held {
    Flow* flow = nullptr;
    bool toClient = false;
    std::vector<std::uint8_t> bytes;
    int copies = 1;
    std::int64_t since = 0;
};

UdpFaultRelay::UdpFaultRelay(Options options)
    : m_options(options)
    , m_random(options.seed * 0x9E3779B97F4A7C15ull + 1)
{
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("UdpFaultRelay: pipe failed");
    m_master = udpSocket(0, &m_masterPort);
    m_game = udpSocket(0, &m_gamePort);
    m_thread = std::thread([this] { run(); });
}

UdpFaultRelay::~UdpFaultRelay()
{
    // The flag is set before the byte is written, so the thread that wakes from poll already sees
    // it; otherwise it could go back to sleep until the timeout.
    m_stop = true;
    const char byte = 1;
    (void)!::write(m_wake[1], &byte, 1);
    m_thread.join();
    // Closes the upstream sockets, which must wait until the thread using them has been joined.
    m_flows.clear();
    for (int fd : {m_master, m_game, m_wake[0], m_wake[1]})
        ::close(fd);
}

UdpFaultRelay::Counts UdpFaultRelay::counts(bool toClient) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts[toClient ? 1 : 0];
}

std::vector<std::string> UdpFaultRelay::log() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

void UdpFaultRelay::note(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.push_back(line);
}

// splitmix64: the same decisions for the same seed on every platform.
bool UdpFaultRelay::roll(double rate)
{
    std::uint64_t z = (m_random += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits give a value from 0 up to but not including 1, so a rate of 0 never hits and
    // a rate of 1 always does.
    return static_cast<double>(z >> 11) / static_cast<double>(1ull << 53) < rate;
}

void UdpFaultRelay::send(Flow& flow, bool toClient, const std::vector<std::uint8_t>& datagram)
{
    // Answers leave through the front socket the client wrote to, so they come from the address it
    // expects. Upstream sockets are connected and need no address.
    if (toClient)
        ::sendto(flow.game ? m_game : m_master, datagram.data(), datagram.size(), 0,
                 reinterpret_cast<const sockaddr*>(&flow.client), sizeof(flow.client));
    else
        ::send(flow.upstream, datagram.data(), datagram.size(), 0);
}

void UdpFaultRelay::forward(Flow& flow, bool toClient, const std::vector<std::uint8_t>& datagram)
{
    const Faults& faults = toClient ? m_options.toClient : m_options.toServer;
    const std::string what = std::string(toClient ? "to client #" : "to server from #") + std::to_string(flow.id)
        + " (" + std::to_string(datagram.size()) + " bytes)";
    const int way = toClient ? 1 : 0;
    if (roll(faults.drop)) {
        // note() takes m_mutex itself and the mutex is not recursive, so it has to be called
        // before the lock below.
        note("dropped " + what);
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counts[way].dropped;
        return;
    }
    const int copies = roll(faults.duplicate) ? 2 : 1;
    if (copies == 2) {
        note("duplicated " + what);
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counts[way].duplicated;
    }
    const auto held = std::find_if(m_held.begin(), m_held.end(),
                                   [&](const Held& h) { return h.flow == &flow && h.toClient == toClient; });
    // The roll comes first so that the generator moves on even when a datagram is already held. At
    // most one is held per flow and direction; the next one is sent and pulls it out.
    if (roll(faults.reorder) && held == m_held.end()) {
        note("held back " + what);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_counts[way].reordered;
        }
        m_held.push_back({&flow, toClient, datagram, copies, steadyMs()});
        return;
    }
    for (int i = 0; i < copies; ++i)
        send(flow, toClient, datagram);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copies count one by one: a duplicated datagram adds 2 here and 1 to duplicated.
        m_counts[way].forwarded += copies;
    }
    if (held != m_held.end()) {
        // The one held back goes behind this one.
        for (int i = 0; i < held->copies; ++i)
            send(*held->flow, held->toClient, held->bytes);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_counts[way].forwarded += held->copies;
        m_held.erase(held);
    }
}

void UdpFaultRelay::releaseHeld(bool all)
{
    const std::int64_t now = steadyMs();
    for (auto it = m_held.begin(); it != m_held.end();) {
        // With holdMs 5, a datagram held since 100 still waits at 104 and goes at 105. This frees
        // the last datagram of a burst, which has no successor to follow.
        if (!all && now - it->since < m_options.holdMs) {
            ++it;
            continue;
        }
        for (int i = 0; i < it->copies; ++i)
            send(*it->flow, it->toClient, it->bytes);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_counts[it->toClient ? 1 : 0].forwarded += it->copies;
        }
        it = m_held.erase(it);
    }
}

void UdpFaultRelay::run()
{
    // Larger than the biggest UDP payload, so no datagram is cut short.
    std::uint8_t buffer[65536];
    while (!m_stop) {
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_master, POLLIN, 0}, {m_game, POLLIN, 0}};
        for (const auto& flow : m_flows)
            fds.push_back({flow->upstream, POLLIN, 0});
        // The short timeout while something is held lets releaseHeld() meet holdMs closely. An
        // interrupted poll leaves the zeroed revents as they are, so the loops below find nothing
        // to read.
        if (::poll(fds.data(), fds.size(), m_held.empty() ? 50 : 1) < 0 && errno != EINTR)
            return;
        for (int front = 1; front <= 2; ++front) {
            if (!(fds[static_cast<std::size_t>(front)].revents & POLLIN))
                continue;
            const bool game = front == 2;
            for (;;) {
                sockaddr_in from{};
                socklen_t length = sizeof(from);
                const ssize_t got = ::recvfrom(game ? m_game : m_master, buffer, sizeof(buffer), 0,
                                               reinterpret_cast<sockaddr*>(&from), &length);
                // Only a negative result ends the loop: 0 is a valid empty datagram and is passed
                // on.
                if (got < 0)
                    break;
                auto found = std::find_if(m_flows.begin(), m_flows.end(), [&](const std::unique_ptr<Flow>& f) {
                    return f->game == game && f->client.sin_port == from.sin_port
                        && f->client.sin_addr.s_addr == from.sin_addr.s_addr;
                });
                Flow* flow = found != m_flows.end() ? found->get() : nullptr;
                if (!flow) {
                    auto made = std::make_unique<Flow>();
                    made->game = game;
                    made->client = from;
                    made->id = static_cast<int>(m_flows.size()) + 1;
                    made->upstream = udpSocket(0, nullptr);
                    const sockaddr_in target = loopback(game ? m_options.gameTarget : m_options.masterTarget);
                    ::connect(made->upstream, reinterpret_cast<const sockaddr*>(&target), sizeof(target));
                    note(std::string("new ") + (game ? "game" : "master") + " client #" + std::to_string(made->id));
                    flow = made.get();
                    m_flows.push_back(std::move(made));
                }
                forward(*flow, false, std::vector<std::uint8_t>(buffer, buffer + got));
            }
        }
        // Flows added in the loop above have no poll entry yet, so only those present at the poll
        // are looked at. Flow i sits at entry i + 3, behind the wake pipe and the two front
        // sockets.
        const std::size_t polled = fds.size() - 3;
        for (std::size_t i = 0; i < polled && i < m_flows.size(); ++i) {
            // An error such as a refused port is reported as POLLERR; the recv below collects and
            // clears it, or poll would keep returning at once.
            if (!(fds[i + 3].revents & (POLLIN | POLLERR)))
                continue;
            Flow& flow = *m_flows[i];
            for (;;) {
                const ssize_t got = ::recv(flow.upstream, buffer, sizeof(buffer), 0);
                if (got < 0)
                    break;
                forward(flow, true, std::vector<std::uint8_t>(buffer, buffer + got));
            }
        }
        releaseHeld(false);
    }
    releaseHeld(true);
}
