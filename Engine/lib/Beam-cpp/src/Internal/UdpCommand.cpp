/*
 * Turns a command into its wire bytes and back, with big-endian integers and a header whose length
 * depends on the type. Both directions rely on headerSizeOf and must keep the same field order.
 * Send times, resend counts and fragmentsRemaining stay local and are not written.
 */
#include "Internal/UdpCommand.h"

namespace Relay {
namespace Beam {
namespace Internal {

UdpCommand::UdpCommand(unsigned char commandType, unsigned char commandChannel, unsigned char commandFlags)
    : type(commandType)
    , channel(commandChannel)
    , flags(commandFlags)
{
}

int UdpCommand::headerSizeOf(unsigned char commandType)
{
    switch (commandType) {
    case SEND_UNRELIABLE:
        return UNRELIABLE_HEADER_SIZE;
    case SEND_FRAGMENT:
        return FRAGMENT_HEADER_SIZE;
    // Unknown types count as having the plain 12-byte header, so read can still step over them by
    // their declared length.
    default:
        return HEADER_SIZE;
    }
}

void UdpCommand::write(std::vector<unsigned char>& out) const
{
    out.push_back(type);
    out.push_back(channel);
    out.push_back(flags);
    out.push_back(reserved);
    // Header and payload together: a fragment with 100 payload bytes writes 132.
    putInt32(out, static_cast<std::uint32_t>(size()));
    putInt32(out, static_cast<std::uint32_t>(reliableSequence));
    if (type == SEND_UNRELIABLE) {
        putInt32(out, static_cast<std::uint32_t>(unreliableSequence));
    } else if (type == SEND_FRAGMENT) {
        putInt32(out, static_cast<std::uint32_t>(startSequence));
        putInt32(out, static_cast<std::uint32_t>(fragmentCount));
        putInt32(out, static_cast<std::uint32_t>(fragmentNumber));
        putInt32(out, static_cast<std::uint32_t>(totalLength));
        putInt32(out, static_cast<std::uint32_t>(fragmentOffset));
    }
    out.insert(out.end(), payload.begin(), payload.end());
}

bool UdpCommand::read(const unsigned char* data, std::size_t left, UdpCommand& out, std::size_t& length)
{
    if (left < static_cast<std::size_t>(HEADER_SIZE))
        return false;
    const std::uint32_t declared = getInt32(data + 4);
    const int header = headerSizeOf(data[0]);
    // A fragment declaring 12 bytes is refused because its header needs 32. This guards the reads
    // up to byte 31 below and keeps the payload range from running backwards or past the datagram.
    if (declared < static_cast<std::uint32_t>(header) || declared > left)
        return false;
    // Starting from a fresh command clears whatever out held before, including fields this type
    // does not carry.
    out = UdpCommand(data[0], data[1], data[2]);
    out.reserved = data[3];
    out.reliableSequence = static_cast<std::int32_t>(getInt32(data + 8));
    if (out.type == SEND_UNRELIABLE) {
        out.unreliableSequence = static_cast<std::int32_t>(getInt32(data + 12));
    } else if (out.type == SEND_FRAGMENT) {
        out.startSequence = static_cast<std::int32_t>(getInt32(data + 12));
        out.fragmentCount = static_cast<std::int32_t>(getInt32(data + 16));
        out.fragmentNumber = static_cast<std::int32_t>(getInt32(data + 20));
        out.totalLength = static_cast<std::int32_t>(getInt32(data + 24));
        out.fragmentOffset = static_cast<std::int32_t>(getInt32(data + 28));
    }
    out.payload.assign(data + header, data + declared);
    // Tells the caller how far to advance to the next command in the datagram.
    length = declared;
    return true;
}

} // namespace Internal
} // namespace Beam
} // namespace Relay
