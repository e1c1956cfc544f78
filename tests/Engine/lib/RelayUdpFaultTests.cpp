// The realtime peer and the LoadBalancing client over UDP through a relay
// that drops 5 %, duplicates 5 % and holds back 10 % of the datagrams each
// way (a fixed seed), in front of the room server's UDP side.

#include "BeamPeer.h"
#include "Client.h"
#include "RequestMessage.h"
#include "StatusCode.h"
#include "ValueObject.h"
#include "support/RoomServer.h"
#include "support/UdpFaultRelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Relay;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The server options and both LoadBalancing clients take the application id from here, so the two
// sides agree.
const char kAppId[] = "udp-through-the-relay";

// Keeps what the peer reports in the order of arrival, since the tests judge order and repetition
// from these vectors.
class PeerRecorder : public Beam::BeamListener {
public:
    void onDebugOutput(int, const Common::JString&) override {}
    void onOperationResponse(const Beam::ResponseMessage& response) override { responses.push_back(response); }
    void onStatusChanged(int code) override { codes.push_back(code); }
    void onEvent(const Beam::EventMessage& event) override
    {
        events.push_back(Common::ValueObject<int>(event.getParameters().getValue(static_cast<std::uint8_t>(1)))
                             .getDataCopy());
    }
    bool saw(int code) const { return std::count(codes.begin(), codes.end(), code) > 0; }

    std::vector<int> codes;
    std::vector<Beam::ResponseMessage> responses;
    std::vector<int> events;   // their parameter 1
};

// Records the callbacks that the two-client test waits for or checks; the others do nothing.
class ClientRecorder : public LoadBalancing::Listener {
public:
    void onDebugOutput(int, const Common::JString&) override {}
    void onConnectionError(int code) override { errors.push_back(code); }
    void onClientError(int) override {}
    void onWarning(int) override {}
    void onServerError(int) override {}
    void onPlayerJoined(int number, const Common::JVector<int>&, const LoadBalancing::Player*) override
    {
        joined.push_back(number);
    }
    void onPlayerLeft(int) override {}
    void onCustomEvent(int sender, unsigned char code, const Common::Object& content) override
    {
        // The content is read as a Hashtable, so a test that uses this recorder has to raise its
        // events with a table.
        events.push_back({sender, code, Common::ValueObject<Common::Hashtable>(content).getDataCopy()});
    }
    void onConnectResult(int code, const Common::JString&) override { connects.push_back(code); }
    void onDisconnected() override {}
    void onCreateRoomResult(int, const Common::Hashtable&, const Common::Hashtable&, int code,
                            const Common::JString&) override
    {
        creates.push_back(code);
    }
    void onJoinRoomResult(int, const Common::Hashtable&, const Common::Hashtable&, int, const Common::JString&) override
    {
    }
    void onJoinRandomRoomResult(int number, const Common::Hashtable&, const Common::Hashtable&, int code,
                                const Common::JString&) override
    {
        randoms.push_back({number, code});
    }
    void onLeaveRoomResult(int, const Common::JString&) override {}
    void onJoinLobbyResult() override {}
    void onLeaveLobbyResult() override {}
    void onFindFriendsResult() override {}
    void onRoomListUpdate() override {}
    void onRoomPropertiesChange(const Common::Hashtable&) override {}
    void onPlayerPropertiesChange(int, const Common::Hashtable&) override {}
    void onAppStatsUpdate() override {}

    struct Event {
        int sender;
        unsigned char code;
        Common::Hashtable content;
    };
    std::vector<int> errors, joined, connects, creates;
    std::vector<std::pair<int, int>> randoms;
    std::vector<Event> events;
};

// The number travels in parameter 1. The server echoes the request, so numberOf can tell from an
// answer which request it belongs to.
Beam::RequestMessage numbered(unsigned char operation, int number)
{
    Beam::RequestMessage::Parameters parameters;
    parameters.put(1, Common::ValueObject<int>(number));
    return Beam::RequestMessage(operation, parameters);
}

// The content depends on the message and on the position, so swapped fragments or pieces of
// another message show. The term i >> 8 keeps the bytes from repeating after 256 positions: with
// seed 1, byte 0 is 31 and byte 256 is 32, where it would be 31 again without the term.
Bytes pattern(int seed, std::size_t size)
{
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(seed * 31 + i * 7 + (i >> 8));
    return out;
}

int numberOf(const Beam::ResponseMessage& response)
{
    return Common::ValueObject<int>(response.getParameterForCode(1)).getDataCopy();
}

// Puts the server behind the relay and drives the clients from the test's own loop. The server has
// to exist before the relay, whose options are built from the server's ports.
class RelayUdpFaults : public ::testing::Test {
protected:
    RelayUdpFaults()
        : server(serverOptions())
        , relay(relayOptions(server))
    {
        // The master tells clients where the game server is. Without this the game traffic could
        // go straight to the server's own port, past the relay and its faults.
        server.advertiseUdpGameAddress(relay.gameAddress());
    }

    // Runs while the fixture is still being constructed. The log callback captures this and uses
    // logMutex and log, which is why both are declared ahead of the server.
    RoomServer::Options serverOptions()
    {
        RoomServer::Options o;
        o.appId = kAppId;
        o.rooms = true;
        // The peer's own requests come back as sent.
        o.echoUnknown = true;
        o.record = true;
        // The callback and logged() take the same lock, so lines can be added from another thread
        // while a test searches them.
        o.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(line);
        };
        return o;
    }
    static UdpFaultRelay::Options relayOptions(const RoomServer& server)
    {
        UdpFaultRelay::Options o;
        o.masterTarget = server.udpMasterPort();
        o.gameTarget = server.udpGamePort();
        // With a fixed seed the relay's random choices repeat from run to run, though which
        // datagram meets which choice still depends on timing.
        o.seed = 38;
        o.toServer = {0.05, 0.05, 0.10};
        o.toClient = {0.05, 0.05, 0.10};
        return o;
    }

    // Clients make progress only while they are serviced, so waiting means looping here. The
    // condition is tested first, so one that already holds returns at once, and false means the
    // time ran out. A condition that is never true turns the call into a plain period of
    // servicing, which the tests use to let late datagrams arrive.
    bool serviceUntil(const std::function<bool()>& done, int ms = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            peer.service();
            // Both pointers are null in the tests that use the peer alone.
            for (auto* client : {a.get(), b.get()})
                if (client)
                    client->service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void connectPeer()
    {
        ASSERT_TRUE(peer.connect(Common::JString(relay.masterAddress().c_str())));
        ASSERT_TRUE(serviceUntil([&] { return recorder.saw(Beam::StatusCode::CONNECT); })) << "no 1024";
    }
    // Faults of every kind happened each way.
    void expectFaults()
    {
        // Without this check a test could pass on a run in which the relay happened to disturb
        // nothing.
        for (bool toClient : {false, true}) {
            const auto counts = relay.counts(toClient);
            EXPECT_GT(counts.dropped, 0) << toClient;
            EXPECT_GT(counts.duplicated, 0) << toClient;
            EXPECT_GT(counts.reordered, 0) << toClient;
        }
        EXPECT_FALSE(recorder.saw(Beam::StatusCode::TIMEOUT_DISCONNECT));
    }
    bool logged(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(logMutex);
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    // Members are destroyed in reverse order: first the clients and the peer, then the recorder,
    // the relay and the server, and last the log and its mutex, which the server's callback uses.
    // Recorders likewise stand before the clients that refer to them.
    std::mutex logMutex;
    std::vector<std::string> log;
    RoomServer server;
    UdpFaultRelay relay;
    PeerRecorder recorder;
    Beam::BeamPeer peer{recorder, Beam::ConnectionProtocol::UDP};
    ClientRecorder ra, rb;
    std::unique_ptr<LoadBalancing::Client> a, b;
};

} // namespace

TEST_F(RelayUdpFaults, ReliableRequestsAreAnsweredInOrderExactlyOnce)
{
    connectPeer();
    constexpr int kRequests = 500;
    // One request a datagram, so that the relay sees enough of them to
    // fault some each way however the machine schedules the test.
    for (int i = 0; i < kRequests; ++i) {
        ASSERT_TRUE(peer.opCustom(numbered(100, i), true));
        peer.service();
    }
    ASSERT_TRUE(serviceUntil([&] { return recorder.responses.size() >= kRequests; }))
        << recorder.responses.size() << " answers";
    // A repeated answer could arrive after the 500th, so servicing goes on for another 100 ms
    // before the count is taken as final.
    serviceUntil([] { return false; }, 100);
    ASSERT_EQ(recorder.responses.size(), static_cast<std::size_t>(kRequests));
    // With exactly 500 answers, finding number i at place i rules out loss, repetition and
    // reordering together.
    for (int i = 0; i < kRequests; ++i)
        ASSERT_EQ(numberOf(recorder.responses[static_cast<std::size_t>(i)]), i);
    expectFaults();
}

TEST_F(RelayUdpFaults, FragmentedMessagesArriveIntact)
{
    connectPeer();
    constexpr int kMessages = 50;
    for (int i = 0; i < kMessages; ++i) {
        Beam::RequestMessage::Parameters parameters;
        // 3000 bytes exceed the usual 1500-byte Ethernet frame, so each request and each echo has
        // to travel in several pieces, any of which the relay may drop, repeat or delay.
        const Bytes content = pattern(i, 3000);
        parameters.put(1, Common::ValueObject<int>(i));
        parameters.put(2, Common::Object(content.data(), static_cast<int>(content.size())));
        ASSERT_TRUE(peer.opCustom(Beam::RequestMessage(101, parameters), true));
    }
    ASSERT_TRUE(serviceUntil([&] { return recorder.responses.size() >= kMessages; }));
    serviceUntil([] { return false; }, 100);
    ASSERT_EQ(recorder.responses.size(), static_cast<std::size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) {
        const auto& response = recorder.responses[static_cast<std::size_t>(i)];
        EXPECT_EQ(numberOf(response), i);
        const Common::Object content = response.getParameterForCode(2);
        const auto* data = static_cast<const std::uint8_t*>(content.getData());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(Bytes(data, data + content.getSizes()[0]), pattern(i, 3000)) << i;
    }
    // The server got each whole as well.
    std::size_t whole = 0;
    // With the int and the framing around it, a message carrying the 3000 bytes is longer than
    // 3000. A count of exactly 50 shows that the server received none twice, which the answers
    // alone would not prove.
    for (const auto& message : server.messages())
        whole += message.plain.size() > 3000 && message.wellFormed;
    EXPECT_EQ(whole, static_cast<std::size_t>(kMessages));
    expectFaults();
}

TEST_F(RelayUdpFaults, UnreliableMessagesAreLostAtMostNeverRepeatedOrReordered)
{
    connectPeer();
    constexpr int kMessages = 300;
    for (int i = 0; i < kMessages; ++i) {
        RoomServer::Parameters parameters;
        parameters.add(1, RoomServer::Parameters::typedInt(i));
        server.sendUnreliableEvent(50, parameters, 1);
        ASSERT_TRUE(peer.opCustom(numbered(102, i), false, 2));
        // A datagram of its own each.
        peer.service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Losses are allowed here, so there is no number of messages to wait for; a fixed time lets
    // the last ones arrive.
    serviceUntil([] { return false; }, 300);
    // Looks for a neighbour that is not larger than the one before it. Gaps pass, as in 1, 3, 4,
    // while 1, 3, 3 and 1, 4, 3 fail, so one test covers both repetition and reordering. An empty
    // list passes too, hence the lower bounds on the counts.
    const auto increasing = [](const std::vector<int>& numbers) {
        return std::adjacent_find(numbers.begin(), numbers.end(), [](int x, int y) { return y <= x; }) == numbers.end();
    };
    // Server to client.
    EXPECT_TRUE(increasing(recorder.events));
    EXPECT_LE(recorder.events.size(), static_cast<std::size_t>(kMessages));
    EXPECT_GE(recorder.events.size(), static_cast<std::size_t>(kMessages / 2)) << "most arrive";
    // Client to server: each one that arrived is answered, in the order sent.
    std::vector<int> answered;
    for (const auto& response : recorder.responses)
        answered.push_back(numberOf(response));
    EXPECT_TRUE(increasing(answered));
    EXPECT_GE(answered.size(), static_cast<std::size_t>(kMessages / 2));
    expectFaults();
}

TEST_F(RelayUdpFaults, TwoClientsMeetInARoomThroughTheRelay)
{
    const auto makeClient = [](ClientRecorder& recorder) {
        return std::make_unique<LoadBalancing::Client>(recorder, Common::JString(kAppId), Common::JString(L"1.0"),
                                                       Common::JString(L"udp"), Beam::ConnectionProtocol::UDP);
    };
    // The steps that follow need a client that is in the lobby, so this waits for the connect
    // result and then checks both its code and the state.
    const auto connect = [&](LoadBalancing::Client& client, ClientRecorder& r) {
        ASSERT_TRUE(client.connect(Common::JString(relay.masterAddress().c_str())));
        ASSERT_TRUE(serviceUntil([&] { return !r.connects.empty(); })) << "state " << client.getState();
        ASSERT_EQ(r.connects.back(), 0);
        ASSERT_EQ(client.getState(), LoadBalancing::PeerStates::JoinedLobby);
    };
    a = makeClient(ra);
    connect(*a, ra);
    ASSERT_TRUE(a->opCreateRoom(L"duel", true, true, 2));
    ASSERT_TRUE(serviceUntil([&] { return !ra.creates.empty(); }));
    ASSERT_EQ(ra.creates[0], 0);
    ASSERT_EQ(a->getState(), LoadBalancing::PeerStates::Joined);

    // The second client starts after the first has joined its room, so that the random join has a
    // room to find.
    b = makeClient(rb);
    connect(*b, rb);
    ASSERT_TRUE(b->opJoinRandomRoom());
    ASSERT_TRUE(serviceUntil([&] { return !rb.randoms.empty(); }));
    // The pair is the player number and the result code: the second player in the room, without an
    // error.
    ASSERT_EQ(rb.randoms[0], (std::pair<int, int>{2, 0}));
    // Waits until the first client knows of player 2 before the event is raised. Counting the
    // number 2 instead of looking at the last entry leaves room for other joins in the list.
    ASSERT_TRUE(serviceUntil([&] { return std::count(ra.joined.begin(), ra.joined.end(), 2) > 0; }));

    Common::Hashtable fight;
    fight.put(0, L"fight");
    ASSERT_TRUE(b->opRaiseEvent(true, fight, 0));
    ASSERT_TRUE(serviceUntil([&] { return !ra.events.empty(); }));
    EXPECT_EQ(ra.events[0].sender, 2);
    EXPECT_EQ(ra.events[0].content, fight);
    EXPECT_TRUE(ra.errors.empty());
    EXPECT_TRUE(rb.errors.empty());

    // The results above would look the same over a direct connection. The server's log lines and
    // the relay's own log show that the game traffic really used UDP and passed through the relay.
    EXPECT_TRUE(logged("game udp #")) << "the game server reached over UDP";
    EXPECT_TRUE(logged("joined room \"duel\" (2 in the room)"));
    EXPECT_TRUE(logged("on " + relay.gameAddress())) << "the master hands out the relay's game port";
    const auto relayLog = relay.log();
    EXPECT_TRUE(std::any_of(relayLog.begin(), relayLog.end(),
                            [](const std::string& l) { return l.find("new game client") != std::string::npos; }));
}
