#pragma once
// One channel of the UDP transport: its incoming commands kept in sequence
// order, its outgoing queues and the last sequence numbers each way.

#include "Internal/UdpCommand.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace Relay {
namespace Beam {
namespace Internal {

class UdpChannel {
public:
    // Incoming commands a channel holds at most (payload bytes) while they wait
    // for an earlier number; further ones are dropped unacknowledged.
    static constexpr std::size_t MAX_WAITING_BYTES = 4 * 1024 * 1024;

    explicit UdpChannel(unsigned char number) : mNumber(number) {}

    unsigned char getNumber() const { return mNumber; }
    bool holds(std::size_t bytes) const { return mIncomingBytes + bytes <= MAX_WAITING_BYTES; }
    void store(std::map<std::int32_t, UdpCommand>& queue, UdpCommand&& command)
    {
        mIncomingBytes += command.payload.size();
        const std::int32_t key = &queue == &incomingUnreliable ? command.unreliableSequence : command.reliableSequence;
        queue.emplace(key, std::move(command));
    }
    // Removes the entry and its bytes from the bound.
    void erase(std::map<std::int32_t, UdpCommand>& queue, std::map<std::int32_t, UdpCommand>::iterator at)
    {
        mIncomingBytes -= at->second.payload.size();
        queue.erase(at);
    }
    // Removes the entry and gives its payload.
    std::vector<unsigned char> take(std::map<std::int32_t, UdpCommand>& queue,
                                    std::map<std::int32_t, UdpCommand>::iterator at)
    {
        std::vector<unsigned char> payload = std::move(at->second.payload);
        mIncomingBytes -= payload.size();
        queue.erase(at);
        return payload;
    }
    void clear()
    {
        incomingReliable.clear();
        incomingUnreliable.clear();
        outgoingReliable.clear();
        outgoingUnreliable.clear();
        mIncomingBytes = 0;
    }

    std::map<std::int32_t, UdpCommand> incomingReliable;    // by reliable number
    std::map<std::int32_t, UdpCommand> incomingUnreliable;  // by unreliable number
    std::deque<UdpCommand> outgoingReliable;
    std::deque<UdpCommand> outgoingUnreliable;
    std::int32_t incomingReliableSequence = 0;
    std::int32_t incomingUnreliableSequence = 0;
    std::int32_t outgoingReliableSequence = 0;
    std::int32_t outgoingUnreliableSequence = 0;

private:
    unsigned char mNumber;
    std::size_t mIncomingBytes = 0;
};

} // namespace Internal
} // namespace Beam
} // namespace Relay
