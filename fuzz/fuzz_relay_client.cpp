// Arbitrary frame bodies delivered to the LoadBalancing client as if its peer
// had received them: events (joins, leaves, property changes, room lists) and
// operation answers in whatever order and shape they come.

#include "Client.h"
#include "Internal/PeerBase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Relay;
using namespace Relay::LoadBalancing;

namespace {

// Callbacks do nothing except onPlayerJoined, which checks the list it is given.
class Quiet : public Listener {
public:
    void onDebugOutput(int, const Common::JString&) override {}
    void onConnectionError(int) override {}
    void onClientError(int) override {}
    void onWarning(int) override {}
    void onServerError(int) override {}
    void onPlayerJoined(int, const Common::JVector<int>& numbers, const Player*) override
    {
        // 32767 numbers, the largest signed 16-bit count, still pass; 32768 abort.
        if (numbers.getSize() > 0x7FFF)
            std::abort();
    }
    void onPlayerLeft(int) override {}
    void onCustomEvent(int, unsigned char, const Common::Object&) override {}
    void onConnectResult(int, const Common::JString&) override {}
    void onDisconnected() override {}
    void onCreateRoomResult(int, const Common::Hashtable&, const Common::Hashtable&, int,
                            const Common::JString&) override {}
    void onJoinRoomResult(int, const Common::Hashtable&, const Common::Hashtable&, int,
                          const Common::JString&) override {}
    void onJoinRandomRoomResult(int, const Common::Hashtable&, const Common::Hashtable&, int,
                                const Common::JString&) override {}
    void onLeaveRoomResult(int, const Common::JString&) override {}
    void onJoinLobbyResult() override {}
    void onLeaveLobbyResult() override {}
    void onFindFriendsResult() override {}
    void onRoomListUpdate() override {}
    void onRoomPropertiesChange(const Common::Hashtable&) override {}
    void onPlayerPropertiesChange(int, const Common::Hashtable&) override {}
    void onAppStatsUpdate() override {}
};

// Gives the harness a public way to the client's peer, so bodies can be dispatched without a
// connection.
class FuzzClient : public Client {
public:
    using Client::Client;
    Beam::Internal::PeerBase* transport() { return getTransport(); }
};

} // namespace

// Input: units of a 2-byte big-endian length and that many body bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared before the client that is constructed with it, so it is destroyed after the client.
    Quiet listener;
    FuzzClient client(listener, Common::JString(L"app"), Common::JString(L"1.0"), Common::JString(L"iOS"));
    const char* names[] = {"a", "b"};
    const Common::JString friends[] = {Common::JString(names[0]), Common::JString(names[1])};
    // Requested before the first body is dispatched, so that an answer in the input follows a
    // request.
    client.opFindFriends(friends, 2);
    std::size_t at = 0;
    // The subtraction cannot wrap, because take never lets at pass size. A single leftover byte is
    // ignored.
    while (size - at >= 2) {
        // The bytes 01 02 give 258.
        const std::size_t length = (std::size_t(data[at]) << 8) | data[at + 1];
        at += 2;
        // A length beyond the input is cut to what remains: 258 with 10 bytes left takes 10. A
        // length of zero dispatches an empty body, and the loop still moves on by the two length
        // bytes. At most 65535 bytes are taken, so the cast to int below keeps the value.
        const std::size_t take = length < size - at ? length : size - at;
        client.transport()->dispatchMessage(data + at, static_cast<int>(take));
        at += take;
    }
    // Whatever the bodies did to the room, its first listed player must also be found by number.
    // The size test comes first because an empty room has no element 0.
    const MutableRoom& room = client.getCurrentRoom();
    if (room.getPlayers().getSize() > 0 && !room.findPlayer(room.getPlayers()[0]->getNumber()))
        std::abort();
    return 0;
}
