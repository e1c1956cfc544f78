/*
 * Moves bytes between callers and two growable buffers, and judges a proxy's answer. The send
 * packet writes at a movable position and remembers the furthest end. The receive packet is filled
 * by feed, in pieces of any size, until the announced length is reached, and is then read through
 * serialize; reset must come before the next message.
 */
#include "net/SockPackets.h"

#include <algorithm>
#include <cstring>

namespace Engine {

// ---- send packet --------------------------------------------------------------

void cSockSendPacket::reserveFor(size_t end)
{
    // The extra room saves a resize on each small write: 10 bytes into an empty buffer make it
    // 266.
    if (end > m_buffer.size())
        m_buffer.resize(end + kGrowth);
}

size_t cSockSendPacket::serialize(void* bytes, size_t length)
{
    if (length == 0)
        return 0;
    reserveFor(m_position + length);
    std::memcpy(m_buffer.data() + m_position, bytes, length);
    m_position += length;
    // Going back to overwrite earlier bytes does not shorten the packet.
    m_length = std::max(m_length, m_position);
    return length;
}

void cSockSendPacket::setPosition(size_t position)
{
    reserveFor(position);
    m_position = position;
}

void cSockSendPacket::clear()
{
    m_buffer.clear();
    m_position = 0;
    m_length = 0;
}

// ---- receive packet -----------------------------------------------------------

void cSockRecvPacket::reset()
{
    m_buffer.assign(kInitialBuffer, 0);
    m_lengthField[0] = m_lengthField[1] = 0;
    m_lengthBytes = 0;
    m_expected = 0;
    m_received = 0;
    m_position = 0;
    m_state = S_NONE;
}

size_t cSockRecvPacket::bytesWanted() const
{
    if (m_lengthBytes < 2)
        return 2 - m_lengthBytes;
    return m_expected - m_received;
}

size_t cSockRecvPacket::feed(const uint8_t* bytes, size_t count)
{
    size_t taken = 0;
    while (taken < count && m_lengthBytes < 2) {
        m_lengthField[m_lengthBytes++] = bytes[taken++];
        if (m_lengthBytes == 2) {
            // High byte first: 0x01 and 0x2C announce 300 bytes. A length of zero completes the
            // message at once below.
            m_expected = (static_cast<size_t>(m_lengthField[0]) << 8) | m_lengthField[1];
            m_buffer.assign(m_expected, 0);
        }
    }
    if (m_lengthBytes == 2) {
        // With 290 of 300 received and 50 offered, 10 are taken; the caller keeps the other 40,
        // which belong to what follows.
        const size_t n = std::min(count - taken, m_expected - m_received);
        if (n > 0)
            std::memcpy(m_buffer.data() + m_received, bytes + taken, n);
        m_received += n;
        taken += n;
        if (m_received == m_expected)
            m_state = S_COMPLETE;
    }
    return taken;
}

size_t cSockRecvPacket::serialize(void* bytes, size_t length)
{
    // The comparison keeps the unsigned subtraction from wrapping.
    const size_t available = m_position < m_received ? m_received - m_position : 0;
    const size_t n = std::min(length, available);
    if (n > 0)
        std::memcpy(bytes, m_buffer.data() + m_position, n);
    if (n < length) {
        std::memset(static_cast<uint8_t*>(bytes) + n, 0, length - n);
        m_state = S_READ_TO_END;
    }
    m_position += n;
    return n;
}

void cSockRecvPacket::setPosition(size_t position)
{
    // An empty packet has no last byte, so the position becomes 0.
    const size_t last = m_received > 0 ? m_received - 1 : 0;
    m_position = std::min(position, last);
}

// ---- proxy reply --------------------------------------------------------------

eProxyReply parseProxyReply(const std::string& head)
{
    const size_t end = head.find("\r\n\r\n");
    // Without the empty line more input may still help, until the size limit is passed.
    if (end == std::string::npos)
        return head.size() > kMaxProxyReply ? PR_REFUSED : PR_INCOMPLETE;
    if (end + 4 > kMaxProxyReply)
        return PR_REFUSED;
    // "HTTP/1.x 2dd ..."
    if (head.compare(0, 7, "HTTP/1.") != 0 || end < 12)
        return PR_REFUSED;
    const char minor = head[7];
    if (minor < '0' || minor > '9' || head[8] != ' ' || head[9] != '2')
        return PR_REFUSED;
    if (head[10] < '0' || head[10] > '9' || head[11] < '0' || head[11] > '9')
        return PR_REFUSED;
    // The code must end after three digits, so "2000" is refused.
    if (head[12] != ' ' && head[12] != '\r')
        return PR_REFUSED;
    return PR_ESTABLISHED;
}

} // namespace Engine
