#pragma once
// One command of a UDP packet: its header fields, the fragment fields, the
// payload, and the send bookkeeping of a reliable command awaiting its
// acknowledgement.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Relay {
namespace Beam {
namespace Internal {

class UdpCommand {
public:
    enum Type {
        ACK = 1, CONNECT = 2, VERIFY_CONNECT = 3, DISCONNECT = 4, PING = 5, SEND_RELIABLE = 6,
        SEND_UNRELIABLE = 7, SEND_FRAGMENT = 8, TIME_REQUEST = 12
    };
    enum Flags { UNRELIABLE = 0, RELIABLE = 1, UNSEQUENCED = 2 };
    static constexpr unsigned char SYSTEM_CHANNEL = 255;
    static constexpr int HEADER_SIZE = 12;
    static constexpr int UNRELIABLE_HEADER_SIZE = 16;
    static constexpr int FRAGMENT_HEADER_SIZE = 32;
    static constexpr int ACK_SIZE = 20;
    static constexpr int CONNECT_PAYLOAD_SIZE = 32;

    UdpCommand() = default;
    UdpCommand(unsigned char type, unsigned char channel, unsigned char flags);

    // The header size of this command's type.
    int headerSize() const { return headerSizeOf(type); }
    static int headerSizeOf(unsigned char type);
    int size() const { return headerSize() + static_cast<int>(payload.size()); }
    bool reliable() const { return (flags & RELIABLE) != 0; }
    // Appends the command as it goes on the wire.
    void write(std::vector<unsigned char>& out) const;

    // Reads one command at data (left bytes remain in the datagram). False when
    // it is shorter than its type's header or runs past the datagram; length
    // is then unset and nothing behind it can be read.
    static bool read(const unsigned char* data, std::size_t left, UdpCommand& out, std::size_t& length);

    unsigned char type = 0;
    unsigned char channel = 0;
    unsigned char flags = 0;
    unsigned char reserved = 4;           // header byte 3
    std::int32_t reliableSequence = 0;
    std::int32_t unreliableSequence = 0;
    std::int32_t startSequence = 0;
    std::int32_t fragmentCount = 0;
    std::int32_t fragmentNumber = 0;
    std::int32_t totalLength = 0;
    std::int32_t fragmentOffset = 0;
    int fragmentsRemaining = 0;
    std::vector<unsigned char> payload;
    std::uint32_t packetSentTime = 0;     // sender time of the packet it came in

    // A sent reliable command.
    std::uint32_t lastSendTime = 0;
    std::uint32_t firstSendTime = 0;
    int resendTimeout = 0;
    int sendCount = 0;
};

// Big-endian helpers shared by the packet writer and reader.
inline void putInt32(std::vector<unsigned char>& out, std::uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

inline std::uint32_t getInt32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

} // namespace Internal
} // namespace Beam
} // namespace Relay
