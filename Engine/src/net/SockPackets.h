#pragma once
// Byte archives of the socket transport: the send packet a request is
// written into and the receive packet an answer is framed into. On the wire
// every message is a 2-byte length in network byte order followed by that
// many bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

class iArch {
public:
    virtual ~iArch() = default;
    // Writes the bytes into a send packet, reads them out of a receive packet;
    // answers how many bytes were moved.
    virtual size_t serialize(void* bytes, size_t length) = 0;
    virtual size_t getPosition() const = 0;
    virtual size_t getSize() const = 0;
    // The position is valid and has reached the size.
    virtual bool isComplete() const = 0;
    virtual void setPosition(size_t position) = 0;
    virtual bool isReading() const = 0;
};

class cSockSendPacket : public iArch {
public:
    static constexpr size_t kGrowth = 256;

    size_t serialize(void* bytes, size_t length) override;
    size_t getPosition() const override { return m_position; }
    // The greatest length written.
    size_t getSize() const override { return m_length; }
    bool isComplete() const override { return m_position >= m_length; }
    // Seeking past the buffer grows it.
    void setPosition(size_t position) override;
    bool isReading() const override { return false; }

    const uint8_t* data() const { return m_buffer.data(); }
    // Appends at the position (for building packets in code).
    void write(const void* bytes, size_t length) { serialize(const_cast<void*>(bytes), length); }
    void write(const std::string& text) { write(text.data(), text.size()); }
    void clear();

private:
    void reserveFor(size_t end);

    std::vector<uint8_t> m_buffer;
    size_t m_position = 0;
    size_t m_length = 0;
};

class cSockRecvPacket : public iArch {
public:
    static constexpr size_t kInitialBuffer = 1024;
    enum eState { S_NONE = 0, S_COMPLETE = 1, S_READ_TO_END = 2 };

    cSockRecvPacket() { reset(); }

    // Reading copies from the read position; a read past the end copies what
    // is left, zero-fills the rest and marks the packet read to the end.
    size_t serialize(void* bytes, size_t length) override;
    size_t getPosition() const override { return m_position; }
    // The announced length of the message.
    size_t getSize() const override { return m_expected; }
    bool isComplete() const override { return m_position <= m_received && m_position >= m_expected; }
    // Clamps to the last byte.
    void setPosition(size_t position) override;
    bool isReading() const override { return true; }

    void reset();
    // Framing: how many more bytes the message needs (the length field
    // first, then the body); 0 once it is complete.
    size_t bytesWanted() const;
    // Takes from the stream what the message still needs (the rest of the
    // length field, then of the body), never more; answers how many it took.
    size_t feed(const uint8_t* bytes, size_t count);
    // The length field and the whole body have arrived.
    bool hasMessage() const { return m_lengthBytes == 2 && m_received == m_expected; }
    // Some bytes of a message arrived, but not all of them.
    bool isPartial() const { return (m_lengthBytes > 0 || m_received > 0) && !hasMessage(); }
    int getState() const { return m_state; }

    const uint8_t* data() const { return m_buffer.data(); }
    // The bytes of the body received so far.
    size_t received() const { return m_received; }

private:
    std::vector<uint8_t> m_buffer;
    uint8_t m_lengthField[2] = {0, 0};
    size_t m_lengthBytes = 0;
    size_t m_expected = 0;
    size_t m_received = 0;
    size_t m_position = 0;
    int m_state = S_NONE;
};

// What an HTTP proxy answered to CONNECT so far.
enum eProxyReply { PR_INCOMPLETE, PR_ESTABLISHED, PR_REFUSED };
// The head ends with an empty line; a 2xx status line opens the tunnel. A
// head longer than kMaxProxyReply is refused.
constexpr size_t kMaxProxyReply = 8192;
eProxyReply parseProxyReply(const std::string& head);

} // namespace Engine
