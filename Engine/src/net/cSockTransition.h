#pragma once
// A request-and-answer transport over one non-blocking TCP connection.
// Requests queue up and go out one at a time, each as a length-prefixed
// message (2 bytes, network byte order, at most 65,535 bytes of body); the
// next length-prefixed message that arrives is its answer. A request is
// given up 15 seconds after it started sending or started waiting. Messages
// that arrive while nothing is asked go to the unsolicited-message callback.
// Optionally the connection goes through an HTTP proxy's CONNECT tunnel.
//
// The logic loop pumps the one instance once per frame (update). Callbacks
// run from update; they may queue requests or destroy the transport.

#include "cSingleton.h"
#include "cString.h"
#include "net/SockPackets.h"
#include "net/cSocket.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace Engine {

class cSockTransition : public cSingleton<cSockTransition> {
public:
    class cSendPacket : public cSockSendPacket {};
    class cRecvPacket : public cSockRecvPacket {};

    static constexpr size_t kMaxPacketBytes = 65535;
    static constexpr uint32_t kTimeoutMs = 15000;
    static constexpr size_t kMaxLatencySamples = 10;
    static constexpr size_t kMaxHostLength = 255;

    // The answer, the user word and the request id; no answer and -1 when
    // the request was given up.
    using AnswerCallback = std::function<void(const cRecvPacket* answer, void* user, int32_t requestId)>;
    using UnsolicitedCallback = std::function<void(const cRecvPacket& message)>;
    // retryable: the error was one of the network's passing failures.
    using LostCallback = std::function<void(bool retryable)>;
    // A timed-out request that asked to be handed over: its body, user word and id.
    using TimeoutCallback = std::function<void(const cSendPacket& request, void* user, int32_t requestId)>;

    struct sPacket {
        cSendPacket request;    // the body the caller wrote
        cSendPacket wire;       // length prefix and body
        cSendPacket tunnel;     // the CONNECT line
        cRecvPacket answer;
        AnswerCallback callback;
        void* user = nullptr;
        int32_t requestId = 0;
        bool connected = false;
        bool useTunnel = false;
        bool tunnelEstablished = false;
        bool handOverOnTimeout = false;
        bool sent = false;
        uint32_t sendStartMs = 0;
        uint32_t waitStartMs = 0;
        std::string proxyReply;
    };

    cSockTransition();
    ~cSockTransition() override;

    // The server: a dotted-decimal address for direct connections, any host
    // name when the tunnel is used. A text that is empty, too long or holds
    // blanks or control characters (CR, LF, spaces) is refused.
    bool setHost(const cString& host, uint16_t port);
    // The HTTP proxy (a dotted-decimal address) for requests that ask for the tunnel.
    bool setProxy(const cString& address, uint16_t port);

    // Queues a request; false (with a log line) for a body over 65,535 bytes,
    // without a host, or for the tunnel without a proxy.
    bool send(const cSendPacket& request, AnswerCallback callback, void* user, int32_t requestId,
              bool useTunnel = false, bool handOverOnTimeout = false);

    // The per-frame pump; dt is the scaled frame time in seconds.
    void update(float dt);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    void setUnsolicitedCallback(UnsolicitedCallback callback) { m_onUnsolicited = std::move(callback); }
    void setLostCallback(LostCallback callback) { m_onLost = std::move(callback); }
    void setTimeoutCallback(TimeoutCallback callback) { m_onTimeout = std::move(callback); }
    // Seconds between latency figures when fewer than 10 samples come in.
    void setLatencyPeriod(float seconds);

    // The average answer time in seconds (0 until the first figure).
    float getLatency() const { return m_latency; }
    size_t getQueueSize() const { return m_queue.size(); }
    bool isConnected() const { return m_socket.isOpen(); }
    // The last connection was lost (until the next one is made).
    bool hasLostConnection() const { return m_connectionLost; }
    // Closes the connection; queued requests stay and reconnect.
    void close();

    // Is the error one of the network's passing failures?
    static bool isRetryableError(int error);

private:
    enum eStep { STEP_DONE, STEP_WAIT, STEP_LOST };

    bool connectRequest(sPacket& packet);
    // One send step: 1 all sent, 0 the socket takes no more, -1 lost.
    int sendStep(cSockSendPacket& packet);
    // One receive step: 1 a message is complete, 0 not yet, -1 lost.
    int receiveStep(cSockRecvPacket& packet);
    eStep tunnelStep(sPacket& packet);
    void pumpRequest();
    void pumpUnsolicited();
    bool timedOut(const sPacket& packet, uint32_t now) const;
    void dropHead();
    void lostConnection(int error, bool retryable);
    void addLatencySample(float seconds);
    void computeLatency();

    std::deque<std::unique_ptr<sPacket>> m_queue;
    cSocket m_socket;
    bool m_connecting = false;
    bool m_tunnelled = false;    // the connection goes to the proxy
    bool m_tunnelOpen = false;   // and the proxy opened the tunnel
    int m_stepError = 0;         // what ended the last failed send or receive step
    cString m_host;
    uint16_t m_port = 0;
    cString m_proxyAddress;
    uint16_t m_proxyPort = 0;
    bool m_enabled = true;
    bool m_connectionLost = false;
    bool m_readingUnsolicited = false;
    cRecvPacket m_unsolicited;
    UnsolicitedCallback m_onUnsolicited;
    LostCallback m_onLost;
    TimeoutCallback m_onTimeout;
    std::vector<float> m_samples;
    float m_latency = 0;
    float m_period = 10.0f;
    float m_countdown = 10.0f;
    // Expires when the transport is destroyed (a callback may do that).
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

} // namespace Engine
