// Arbitrary datagrams into the UDP peer's packet reader and its channel
// queues, each followed by dispatching and a send pass. The input is a run of
// datagrams, each behind a two-byte big-endian length; the packet's
// challenge is set to the peer's unless the datagram's byte 2 has bit 0 set.

#include "BeamListener.h"
#include "Internal/UdpPeer.h"
#include "Logger.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Relay;
using namespace Relay::Beam;

namespace {

class Quiet : public BeamListener {
public:
    void onDebugOutput(int, const Common::JString&) override {}
    void onOperationResponse(const ResponseMessage&) override {}
    void onStatusChanged(int) override {}
    void onEvent(const EventMessage&) override {}
};

class FuzzPeer : public Internal::UdpPeer {
public:
    static constexpr std::int32_t CHALLENGE = 0x01020304;

    using UdpPeer::UdpPeer;
    void start(bool connected)
    {
        resetChannels();
        mState = connected ? CONNECTED : CONNECTING;
        mChallenge = CHALLENGE;
    }
    void receive(const std::vector<unsigned char>& datagram)
    {
        onReceived(datagram.data(), static_cast<int>(datagram.size()), 0);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Quiet listener;
    Common::Logger logger;
    FuzzPeer peer(listener, logger);
    peer.start((data[0] & 1) != 0);
    ++data;
    --size;
    for (std::size_t at = 0; at + 2 <= size;) {
        const std::size_t length = std::min<std::size_t>((std::size_t(data[at]) << 8) | data[at + 1], size - at - 2);
        std::vector<unsigned char> datagram(data + at + 2, data + at + 2 + length);
        at += 2 + length;
        if (datagram.size() > Internal::UdpConnect::MAX_DATAGRAM)
            datagram.resize(Internal::UdpConnect::MAX_DATAGRAM);
        if (datagram.size() >= 12 && !(datagram[2] & 1))
            for (int i = 0; i < 4; ++i)
                datagram[8 + i] = static_cast<unsigned char>(FuzzPeer::CHALLENGE >> (24 - 8 * i));
        peer.receive(datagram);
        for (int i = 0; i < 64 && peer.dispatchIncomingCommands(); ++i) {
        }
        peer.sendOutgoingCommands();
        if (peer.getQueuedIncomingCommands() < 0 || peer.getQueuedOutgoingCommands() < 0)
            std::abort();
    }
    return 0;
}
