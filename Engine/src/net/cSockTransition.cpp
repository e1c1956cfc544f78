/*
 * Sends queued requests one at a time over a single non-blocking TCP connection, directly or
 * through a proxy's CONNECT tunnel, and passes each answer to its callback. update() has to be
 * called regularly: it takes the head of the queue as far as it can through connecting, tunnel,
 * sending and receiving, and resumes there next time. With the queue empty it reads what the peer
 * sends unasked. A connection error empties the whole queue, while a timeout removes only the
 * head. Callbacks may destroy the object, so they run last or are followed by a check of m_alive.
 */
#include "net/cSockTransition.h"

#include "FileHelpers.h"
#include "Platform.h"

#include <netinet/tcp.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

namespace Engine {

namespace {

const char* const kLogTag = "[cSockTransition]";

// These errors mean "not now": the step functions report a wait and the next update tries again,
// until timedOut() ends it.
bool isTransientError(int error)
{
    return error == EINTR || error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS || error == ENOMEM;
}

bool isHostText(const cString& host)
{
    if (host.empty() || host.size() > cSockTransition::kMaxHostLength)
        return false;
    for (unsigned char c : host)
        if (c <= 0x20 || c == 0x7f)
            return false;
    return true;
}

// The cNetAddrIn constructor does the checking: it throws a const char* for text it does not
// accept, and the probe itself is thrown away.
bool isDottedAddress(const cString& text)
{
    try {
        cNetAddrIn probe(text, 0);
        return true;
    } catch (const char*) {
        return false;
    }
}

// A start slightly ahead of now counts as 0 instead of wrapping to a huge span.
uint32_t elapsedMs(uint32_t now, uint32_t start)
{
    const int32_t elapsed = static_cast<int32_t>(now - start);
    return elapsed > 0 ? static_cast<uint32_t>(elapsed) : 0;
}

} // namespace

cSockTransition::cSockTransition() = default;

cSockTransition::~cSockTransition() = default;

// The result is passed to the lost-connection callback as its retryable flag; nothing is retried
// here.
bool cSockTransition::isRetryableError(int error)
{
    // EPIPE is how Linux reports a send on a connection the peer shut down.
    return error == ENETDOWN || error == ENETRESET || error == ECONNABORTED || error == ECONNRESET ||
           error == ESHUTDOWN || error == EPIPE;
}

bool cSockTransition::setHost(const cString& host, uint16_t port)
{
    if (!isHostText(host)) {
        Platform::log("(EE) %s host refused: empty, too long, or holding blanks or control characters", kLogTag);
        return false;
    }
    // An open connection leads to the old host, so a change closes it. Setting the same pair again
    // keeps it open.
    if (host != m_host || port != m_port)
        close();
    m_host = host;
    m_port = port;
    return true;
}

bool cSockTransition::setProxy(const cString& address, uint16_t port)
{
    if (!isHostText(address) || !isDottedAddress(address)) {
        Platform::log("(EE) %s proxy refused: not a dotted-decimal address", kLogTag);
        return false;
    }
    m_proxyAddress = address;
    m_proxyPort = port;
    return true;
}

// Zero, or a negative value turned into zero, makes update() recompute the latency on each call.
void cSockTransition::setLatencyPeriod(float seconds)
{
    m_period = seconds > 0 ? seconds : 0;
    m_countdown = m_period;
}

// A false return means nothing was queued and the callback will not run. The tunnel accepts a host
// name, because the proxy gets it as text; a direct connection needs an address, as no lookup is
// done here.
bool cSockTransition::send(const cSendPacket& request, AnswerCallback callback, void* user, int32_t requestId,
                           bool useTunnel, bool handOverOnTimeout)
{
    const size_t size = request.getSize();
    if (size > kMaxPacketBytes) {
        Platform::log("(EE) %s request of %zu bytes refused: at most %zu", kLogTag, size, kMaxPacketBytes);
        return false;
    }
    if (m_host.empty()) {
        Platform::log("(EE) %s request refused: no host", kLogTag);
        return false;
    }
    if (useTunnel && m_proxyAddress.empty()) {
        Platform::log("(EE) %s request refused: the tunnel needs a proxy", kLogTag);
        return false;
    }
    if (!useTunnel && !isDottedAddress(m_host)) {
        Platform::log("(EE) %s request refused: a direct connection needs a dotted-decimal host", kLogTag);
        return false;
    }
    auto packet = std::make_unique<sPacket>();
    packet->request = request;
    // The length goes first, high byte first: 300 bytes give 0x01 0x2C. Two bytes hold at most
    // 65535, so kMaxPacketBytes must not exceed that.
    const uint8_t prefix[2] = {static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size & 0xff)};
    packet->wire.write(prefix, 2);
    packet->wire.write(request.data(), size);
    // sendStep() continues from the packet's position, so it has to start at the first byte.
    packet->wire.setPosition(0);
    packet->callback = std::move(callback);
    packet->user = user;
    packet->requestId = requestId;
    packet->useTunnel = useTunnel;
    packet->handOverOnTimeout = handOverOnTimeout;
    m_queue.push_back(std::move(packet));
    return true;
}

// Forgets all that belongs to this one connection and leaves the queue alone. A half-read
// unsolicited message must go too, or the next connection's bytes would be added to it.
void cSockTransition::close()
{
    m_socket.close();
    m_connecting = false;
    m_tunnelled = false;
    m_tunnelOpen = false;
    m_readingUnsolicited = false;
    m_unsolicited.reset();
}

// On false, lostConnection() has cleared the queue, so the packet reference is dead and the caller
// must return at once.
bool cSockTransition::connectRequest(sPacket& packet)
{
    const cString& address = packet.useTunnel ? m_proxyAddress : m_host;
    const uint16_t port = packet.useTunnel ? m_proxyPort : m_port;
    std::unique_ptr<cNetAddrIn> target;
    try {
        target = std::make_unique<cNetAddrIn>(address, port);
    } catch (const char* message) {
        Platform::log("(EE) %s %s", kLogTag, message);
        lostConnection(EDESTADDRREQ, false);
        return false;
    }
    int on = 1;
    // Non-blocking mode is set before connect(), so that connecting cannot stall the update. The
    // chain stops at the first failing call, whose error is then read.
    if (!m_socket.create(AF_INET, SOCK_STREAM, IPPROTO_TCP) || !m_socket.ioctl(FIONBIO, &on) ||
        !m_socket.setOption(IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) || !m_socket.connect(*target)) {
        const int error = m_socket.getLastError();
        lostConnection(error, isRetryableError(error));
        return false;
    }
    m_connecting = m_socket.getLastError() == EINPROGRESS;
    m_connectionLost = false;
    m_tunnelled = packet.useTunnel;
    m_tunnelOpen = false;
    if (packet.useTunnel) {
        packet.tunnel.clear();
        packet.tunnel.write("CONNECT " + m_host + ":" + std::to_string(m_port) + " HTTP/1.0\r\n\r\n");
        packet.tunnel.setPosition(0);
        packet.proxyReply.clear();
    }
    return true;
}

// Returns 1 when the packet is out, 0 to try again later, and -1 with the reason in m_stepError.
// The position survives between calls: if 600 of 1000 bytes went out, the next attempt offers the
// remaining 400.
int cSockTransition::sendStep(cSockSendPacket& packet)
{
    while (!packet.isComplete()) {
        const size_t position = packet.getPosition();
        const ssize_t n = m_socket.send(packet.data() + position, packet.getSize() - position);
        if (n > 0) {
            packet.setPosition(position + static_cast<size_t>(n));
            continue;
        }
        const int error = m_socket.getLastError();
        if (n == 0 || isTransientError(error))
            return 0;
        m_stepError = error;
        return -1;
    }
    return 1;
}

// Uses the same results as sendStep(). It never asks for more than the packet still wants, so
// bytes of a following message stay in the socket for the next reader.
int cSockTransition::receiveStep(cSockRecvPacket& packet)
{
    uint8_t buffer[4096];
    for (;;) {
        const size_t wanted = packet.bytesWanted();
        if (wanted == 0)
            return 1;
        const ssize_t n = m_socket.receive(buffer, std::min(wanted, sizeof(buffer)));
        if (n > 0) {
            packet.feed(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) {
            // The peer closed before the announced length: no answer.
            m_stepError = ECONNRESET;
            return -1;
        }
        const int error = m_socket.getLastError();
        if (isTransientError(error))
            return 0;
        m_stepError = error;
        return -1;
    }
}

cSockTransition::eStep cSockTransition::tunnelStep(sPacket& packet)
{
    // The tunnel belongs to the connection, so later packets on it skip the CONNECT exchange.
    if (m_tunnelOpen) {
        packet.tunnelEstablished = true;
        return STEP_DONE;
    }
    // Once the CONNECT text is out this returns 1 immediately, so later updates go straight on to
    // reading the reply.
    const int sent = sendStep(packet.tunnel);
    if (sent < 0) {
        lostConnection(m_stepError, isRetryableError(m_stepError));
        return STEP_LOST;
    }
    if (sent == 0)
        return STEP_WAIT;
    // The proxy's head is read a byte at a time, so nothing of the tunnel's
    // own traffic is taken with it.
    for (;;) {
        char c = 0;
        const ssize_t n = m_socket.receive(&c, 1);
        if (n < 0 && isTransientError(m_socket.getLastError()))
            return STEP_WAIT;
        if (n <= 0) {
            const int error = n == 0 ? ECONNRESET : m_socket.getLastError();
            lostConnection(error, isRetryableError(error));
            return STEP_LOST;
        }
        packet.proxyReply += c;
        switch (parseProxyReply(packet.proxyReply)) {
        // Continues the surrounding loop with the next byte; the parser sees the whole reply so
        // far each time.
        case PR_INCOMPLETE: continue;
        case PR_ESTABLISHED:
            m_tunnelOpen = true;
            packet.tunnelEstablished = true;
            return STEP_DONE;
        case PR_REFUSED:
            Platform::log("(EE) %s the proxy refused the tunnel", kLogTag);
            lostConnection(ECONNREFUSED, false);
            return STEP_LOST;
        }
    }
}

// Two spans are measured one after the other: connecting, tunnel and sending share the first, and
// waiting for the answer gets a full kTimeoutMs of its own.
bool cSockTransition::timedOut(const sPacket& packet, uint32_t now) const
{
    const uint32_t start = packet.sent ? packet.waitStartMs : packet.sendStartMs;
    return elapsedMs(now, start) >= kTimeoutMs;
}

void cSockTransition::dropHead()
{
    std::unique_ptr<sPacket> dropped = std::move(m_queue.front());
    m_queue.pop_front();
    // The connection cannot be kept, because a late answer to this request would be read as the
    // answer to the next one.
    close();
    Platform::log("(WW) %s request %d given up after %u s without %s", kLogTag, static_cast<int>(dropped->requestId),
                  static_cast<unsigned>(kTimeoutMs / 1000), dropped->sent ? "an answer" : "being sent");
    // The callback may destroy this object. The local weak pointer then expires, and no member may
    // be touched any more.
    const std::weak_ptr<char> alive = m_alive;
    if (dropped->callback)
        dropped->callback(nullptr, dropped->user, -1);
    if (alive.expired())
        return;
    if (dropped->handOverOnTimeout && m_onTimeout) {
        const TimeoutCallback onTimeout = m_onTimeout;
        onTimeout(dropped->request, dropped->user, dropped->requestId);
    }
}

// Drops the queued packets without running their callbacks; m_onLost is the only notice. It runs
// last and from a copy, so it may queue new requests or replace itself. Callers must return
// without using their packet again.
void cSockTransition::lostConnection(int error, bool retryable)
{
    close();
    m_connectionLost = true;
    m_queue.clear();
    Platform::log("(WW) %s connection lost: %s", kLogTag, errnoName(error).c_str());
    if (m_onLost) {
        const LostCallback onLost = m_onLost;
        onLost(retryable);
    }
}

void cSockTransition::pumpRequest()
{
    sPacket& packet = *m_queue.front();
    const uint32_t now = Platform::getClockMilliseconds();

    // A connection is either direct or tunnelled, so a packet of the other sort needs a new one.
    if (m_socket.isOpen() && packet.useTunnel != m_tunnelled)
        close();
    if (!m_socket.isOpen() && !connectRequest(packet))
        return;
    // The clock starts when the packet first has a socket, not when it was queued, so time spent
    // behind other packets does not count.
    if (!packet.connected) {
        packet.connected = true;
        packet.sendStartMs = now;
    }
    if (m_connecting) {
        if (!m_socket.isWritable(0, 0)) {
            if (timedOut(packet, now))
                dropHead();
            return;
        }
        // A non-blocking connect turns the socket writable on failure as well as on success; only
        // the pending error tells which it was.
        if (const int error = m_socket.takePendingError()) {
            lostConnection(error, isRetryableError(error));
            return;
        }
        m_connecting = false;
    }
    if (packet.useTunnel && !packet.tunnelEstablished) {
        const eStep step = tunnelStep(packet);
        if (step == STEP_LOST)
            return;
        if (step == STEP_WAIT) {
            if (timedOut(packet, now))
                dropHead();
            return;
        }
    }
    if (!packet.sent) {
        const int sent = sendStep(packet.wire);
        if (sent < 0) {
            lostConnection(m_stepError, isRetryableError(m_stepError));
            return;
        }
        if (sent == 0) {
            if (timedOut(packet, now))
                dropHead();
            return;
        }
        packet.sent = true;
        packet.waitStartMs = now;
    }
    const int received = receiveStep(packet.answer);
    if (received < 0) {
        lostConnection(m_stepError, isRetryableError(m_stepError));
        return;
    }
    if (received == 0) {
        if (timedOut(packet, now))
            dropHead();
        return;
    }
    // The packet leaves the queue before its callback runs, so the callback may call send() or
    // destroy this object.
    std::unique_ptr<sPacket> done = std::move(m_queue.front());
    m_queue.pop_front();
    addLatencySample(static_cast<float>(elapsedMs(now, done->sendStartMs) / 1000));
    if (done->callback)
        done->callback(&done->answer, done->user, done->requestId);
}

// Also runs with requests waiting when a message is half read, because its remaining bytes would
// otherwise be taken for the start of an answer.
void cSockTransition::pumpUnsolicited()
{
    if (!m_socket.isOpen() || m_connecting)
        return;
    const int received = receiveStep(m_unsolicited);
    if (received < 0) {
        lostConnection(m_stepError, isRetryableError(m_stepError));
        return;
    }
    if (received == 0) {
        m_readingUnsolicited = m_unsolicited.isPartial();
        return;
    }
    m_readingUnsolicited = false;
    // Copied and reset before the callback, so the next message starts clean whatever the callback
    // does.
    cRecvPacket message = m_unsolicited;
    m_unsolicited.reset();
    // An empty message makes this side close the connection, without the lost-connection callback.
    if (message.getSize() == 0) {
        close();
        return;
    }
    if (m_onUnsolicited) {
        const UnsolicitedCallback onUnsolicited = m_onUnsolicited;
        onUnsolicited(message);
    }
}

void cSockTransition::addLatencySample(float seconds)
{
    m_samples.push_back(seconds);
    if (m_samples.size() >= kMaxLatencySamples)
        computeLatency();
}

void cSockTransition::computeLatency()
{
    std::vector<float> samples;
    // The swap leaves m_samples empty for the next round.
    samples.swap(m_samples);
    // The request under way counts with its time so far, so a stalled one raises the figure before
    // it ends. With no samples at all the old latency stays.
    if (!m_queue.empty() && m_queue.front()->connected) {
        const sPacket& head = *m_queue.front();
        samples.push_back(static_cast<float>(elapsedMs(Platform::getClockMilliseconds(), head.sendStartMs) / 1000));
    }
    if (!samples.empty()) {
        float sum = 0;
        for (float s : samples)
            sum += s;
        m_latency = sum / static_cast<float>(samples.size());
    }
    m_countdown = m_period;
}

void cSockTransition::update(float dt)
{
    if (!m_enabled)
        return;
    m_countdown -= dt;
    if (m_countdown <= 0)
        computeLatency();
    // A half-read unsolicited message is finished before the next request step.
    if (m_queue.empty() || m_readingUnsolicited)
        pumpUnsolicited();
    else
        pumpRequest();
}

} // namespace Engine
