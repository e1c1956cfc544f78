#pragma once
// A datagram relay on 127.0.0.1 in front of a room server's UDP master and
// game ports. Each client address gets its own upstream socket; each way,
// datagrams are dropped, duplicated and held back behind the next one (or a
// few milliseconds) at set rates, all decided by one seeded generator, and
// every decision is logged.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <thread>
#include <vector>

class UdpFaultRelay {
public:
    struct Faults {
        double drop = 0;
        double duplicate = 0;
        double reorder = 0;
    };
    struct Options {
        std::uint16_t masterTarget = 0;   // the server's UDP ports on 127.0.0.1
        std::uint16_t gameTarget = 0;
        std::uint32_t seed = 1;
        Faults toServer;
        Faults toClient;
        int holdMs = 5;                    // the longest a held datagram waits
    };
    struct Counts {
        int forwarded = 0;
        int dropped = 0;
        int duplicated = 0;
        int reordered = 0;
    };

    explicit UdpFaultRelay(Options options);
    ~UdpFaultRelay();
    UdpFaultRelay(const UdpFaultRelay&) = delete;
    UdpFaultRelay& operator=(const UdpFaultRelay&) = delete;

    std::string masterAddress() const { return "127.0.0.1:" + std::to_string(m_masterPort); }
    std::string gameAddress() const { return "127.0.0.1:" + std::to_string(m_gamePort); }

    // Towards the server (index 0) and towards the clients (index 1).
    Counts counts(bool toClient) const;
    std::vector<std::string> log() const;

private:
    struct Flow;
    struct Held;

    void run();
    void forward(Flow& flow, bool toClient, const std::vector<std::uint8_t>& datagram);
    void send(Flow& flow, bool toClient, const std::vector<std::uint8_t>& datagram);
    void releaseHeld(bool all);
    bool roll(double rate);
    void note(const std::string& line);

    Options m_options;
    int m_master = -1;
    int m_game = -1;
    int m_wake[2] = {-1, -1};
    std::uint16_t m_masterPort = 0;
    std::uint16_t m_gamePort = 0;
    std::uint64_t m_random;
    std::vector<std::unique_ptr<Flow>> m_flows;
    std::vector<Held> m_held;

    mutable std::mutex m_mutex;
    Counts m_counts[2];
    std::vector<std::string> m_log;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
