// The LoadBalancing operations as the room server receives them (echo mode).

#include "Peer.h"
#include "StatusCode.h"
#include "support/RoomServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace Relay;
using namespace Relay::LoadBalancing;
using Common::Hashtable;
using Common::JString;
using Common::JVector;
using Bytes = std::vector<std::uint8_t>;

namespace {

class Quiet : public Beam::BeamListener {
public:
    void onDebugOutput(int, const JString&) override {}
    void onOperationResponse(const Beam::ResponseMessage&) override {}
    // The flag is sticky: once CONNECT has been seen, later status codes do not clear it. SetUp
    // relies on it to know when operations may be sent.
    void onStatusChanged(int code) override { connected = connected || code == Beam::StatusCode::CONNECT; }
    void onEvent(const Beam::EventMessage&) override {}
    bool connected = false;
};

class RelayOperations : public ::testing::Test {
protected:
    // connect merely starts the attempt; the peer makes progress when it is serviced. A failed
    // ASSERT in SetUp keeps the test body from running against a peer that is not connected.
    void SetUp() override
    {
        ASSERT_TRUE(peer.connect(JString(server.masterAddress().c_str())));
        ASSERT_TRUE(serviceUntil([&] { return listener.connected; }));
    }
    bool serviceUntil(const std::function<bool()>& done, int ms = 3000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < end) {
            peer.service(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // The request message (after the envelope's two bytes) as the server received it.
    Bytes sent(const std::function<bool()>& operation)
    {
        // The count is taken before the operation runs, so earlier messages are not mistaken for
        // its result. An empty return stands for a refusal or a timeout; it cannot match an
        // expected row, since each of those starts with an operation code.
        const std::size_t before = server.messageCount();
        if (!operation())
            return {};
        if (!serviceUntil([&] { return server.messageCount() > before; }))
            return {};
        return server.messages().back().plain;
    }

    // Members are destroyed in reverse order: the peer goes first, while the listener it refers to
    // and the server it talks to still exist.
    RoomServer server{RoomServer::recording()};
    Quiet listener;
    Peer peer{listener};
};

} // namespace

TEST_F(RelayOperations, RequestsCarryOnlyTheParametersTheyNeed)
{
    Hashtable custom;
    custom.put(L"m", 1);
    // Join and create drop this entry, but opSetPropertiesOfRoom passes it on: the room properties
    // row below expects a table of two entries, with key 5 and value 9 after the string key.
    custom.put(5, 9);   // an int key is never sent
    const int targets[] = {2};
    // Each expected message is an operation code, a two-byte parameter count, then key, type byte
    // and value for each parameter. Defaults are left out: visible and open add nothing when true,
    // while false adds 0xFD and 0xFE to the create table. In the raise event rows the extra
    // arguments 4, targets and 2 each add a parameter, so the count goes from 2 to 5.
    const struct {
        const char* what;
        std::function<bool()> operation;
        Bytes expected;
    } cases[] = {
        {"join random, nothing expected", [&] { return peer.opJoinRandomRoom(Hashtable(), 0); }, {0xE1, 0x00, 0x00}},
        {"join random, int key dropped",
         [&] { return peer.opJoinRandomRoom(custom, 0); },
         {0xE1, 0x00, 0x01, 0xF8, 0x68, 0x00, 0x01, 0x73, 0x00, 0x01, 'm', 0x69, 0, 0, 0, 1}},
        {"create without a name",
         [&] { return peer.opCreateRoom(JString(), true, true, 0, custom, Hashtable(), JVector<JString>()); },
         {0xE3, 0x00, 0x03, 0xF8, 0x68, 0x00, 0x02, 0x73, 0x00, 0x01, 'm', 0x69, 0, 0, 0, 1, 0x62, 0xFA, 0x79, 0x00,
          0x00, 0x73, 0xFA, 0x6F, 0x01, 0xF1, 0x6F, 0x01}},
        {"create hidden and closed",
         [&] { return peer.opCreateRoom(JString(), false, false, 0, Hashtable(), Hashtable(), JVector<JString>()); },
         {0xE3, 0x00, 0x03, 0xF8, 0x68, 0x00, 0x03, 0x62, 0xFD, 0x6F, 0x00, 0x62, 0xFE, 0x6F, 0x00, 0x62, 0xFA, 0x79,
          0x00, 0x00, 0x73, 0xFA, 0x6F, 0x01, 0xF1, 0x6F, 0x01}},
        {"raise event, plain",
         [&] { return peer.opRaiseEvent(true, Hashtable(), 7); },
         {0xFD, 0x00, 0x02, 0xF5, 0x68, 0x00, 0x00, 0xF4, 0x62, 0x07}},
        {"raise event, all options",
         [&] { return peer.opRaiseEvent(true, Hashtable(), 7, 0, 4, targets, 1, 2); },
         {0xFD, 0x00, 0x05, 0xF5, 0x68, 0x00, 0x00, 0xF4, 0x62, 0x07, 0xF7, 0x62, 0x04, 0xFC, 0x79, 0x00, 0x01, 0x69,
          0, 0, 0, 2, 0xF6, 0x62, 0x02}},
        {"room properties",
         [&] { return peer.opSetPropertiesOfRoom(custom); },
         {0xFC, 0x00, 0x02, 0xFB, 0x68, 0x00, 0x02, 0x73, 0x00, 0x01, 'm', 0x69, 0, 0, 0, 1, 0x69, 0, 0, 0, 5, 0x69,
          0, 0, 0, 9, 0xFA, 0x6F, 0x01}},
        {"leave", [&] { return peer.opLeaveRoom(); }, {0xFE, 0x00, 0x00}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sent(c.operation), c.expected) << c.what;
}

TEST_F(RelayOperations, RefusedRequestsSendNothing)
{
    const JString names[] = {JString(L"a")};
    const std::size_t before = server.messageCount();
    EXPECT_FALSE(peer.opFindFriends(names, 0));
    EXPECT_FALSE(peer.opFindFriends(nullptr, 1));
    EXPECT_FALSE(peer.opJoinRoom(JString(), Hashtable()));
    // The condition is never true, so this services the peer for the whole 100 ms and gives a
    // request queued by mistake time to reach the server and be counted.
    serviceUntil([] { return false; }, 100);
    EXPECT_EQ(server.messageCount(), before);
    // The same array with a count of 1 is accepted, so the refusals above came from the count of 0
    // and the null pointer, not from the state of the connection.
    EXPECT_EQ(sent([&] { return peer.opFindFriends(names, 1); }),
              (Bytes{0xDE, 0x00, 0x01, 0x01, 0x79, 0x00, 0x01, 0x73, 0x00, 0x01, 'a'}));
}
