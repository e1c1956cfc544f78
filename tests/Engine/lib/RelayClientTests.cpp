// The LoadBalancing client against the loopback room server: two clients meet
// in a room on the game port, and the failures along the way.

#include "Client.h"
#include "Peer.h"
#include "StatusCode.h"
#include "ValueObject.h"
#include "support/RoomServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace Relay;
using namespace Relay::LoadBalancing;
using Common::Hashtable;
using Common::JString;
using Common::JVector;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The length shows up again in the authentication check below, where the id is preceded by 0x00
// 0x24, which is 36.
const char kAppId[] = "0123456789abcdef0123456789abcdef0123";   // 36 characters

// Cuts each wide character down to one char, which is enough for the plain ASCII names and
// messages used here.
std::string narrow(const JString& text)
{
    std::string out;
    for (unsigned int i = 0; i < text.length(); ++i)
        out += static_cast<char>(text.chars()[i]);
    return out;
}

// Creating, joining and joining at random report the same five values, so one type serves all
// three lists. Code 0 means success; after a failure on the game server the number is 0.
struct RoomResult {
    int number;
    Hashtable room;
    Hashtable players;
    int code;
    std::string text;
};

// Stores what the client reports so that a test can wait for a list to fill and then look at it.
// Tables and texts are copied, because the arguments are only references into the client's call.
class Recorder : public Listener {
public:
    void onDebugOutput(int, const JString&) override {}
    void onConnectionError(int code) override { connectionErrors.push_back(code); }
    void onClientError(int) override {}
    void onWarning(int) override {}
    void onServerError(int) override {}
    void onPlayerJoined(int number, const JVector<int>& numbers, const Player* player) override
    {
        std::vector<int> all;
        for (unsigned int i = 0; i < numbers.getSize(); ++i)
            all.push_back(numbers[i]);
        joined.push_back({number, all});
        // Notes only whether a player came with the call, not the pointer. It is pushed together
        // with joined, so the same index in both lists belongs to the same join.
        joinedFound.push_back(player != nullptr);
    }
    void onPlayerLeft(int number) override { left.push_back(number); }
    void onCustomEvent(int sender, unsigned char code, const Common::Object& content) override
    {
        events.push_back({sender, code, Common::ValueObject<Hashtable>(content).getDataCopy()});
    }
    void onConnectResult(int code, const JString& text) override { connects.push_back({code, narrow(text)}); }
    void onDisconnected() override { ++disconnects; }
    void onCreateRoomResult(int n, const Hashtable& r, const Hashtable& p, int code, const JString& text) override
    {
        creates.push_back({n, r, p, code, narrow(text)});
    }
    void onJoinRoomResult(int n, const Hashtable& r, const Hashtable& p, int code, const JString& text) override
    {
        joins.push_back({n, r, p, code, narrow(text)});
    }
    void onJoinRandomRoomResult(int n, const Hashtable& r, const Hashtable& p, int code, const JString& text) override
    {
        randoms.push_back({n, r, p, code, narrow(text)});
    }
    void onLeaveRoomResult(int code, const JString& text) override { leaves.push_back({code, narrow(text)}); }
    void onJoinLobbyResult() override {}
    void onLeaveLobbyResult() override {}
    void onFindFriendsResult() override { ++friendResults; }
    void onRoomListUpdate() override { ++roomListUpdates; }
    void onRoomPropertiesChange(const Hashtable& changes) override { roomChanges.push_back(changes); }
    void onPlayerPropertiesChange(int number, const Hashtable& changes) override
    {
        playerChanges.push_back({number, changes});
    }
    void onAppStatsUpdate() override {}

    struct Event {
        int sender;
        unsigned char code;
        Hashtable content;
    };
    std::vector<int> connectionErrors;
    std::vector<std::pair<int, std::vector<int>>> joined;
    std::vector<bool> joinedFound;
    std::vector<int> left;
    std::vector<Event> events;
    std::vector<std::pair<int, std::string>> connects;
    std::vector<std::pair<int, std::string>> leaves;
    std::vector<RoomResult> creates, joins, randoms;
    std::vector<Hashtable> roomChanges;
    std::vector<std::pair<int, Hashtable>> playerChanges;
    int disconnects = 0;
    int friendResults = 0;
    int roomListUpdates = 0;
};

Bytes typedString(const std::string& text)
{
    return RoomServer::Parameters::typedString(text);
}

// A room-list table: name to {255: max, 251: removed (when set)}.
Bytes roomList(const std::vector<std::tuple<std::string, int, bool>>& rooms)
{
    // A table starts with 'h' and a two-byte count. The high byte is fixed at 0 here, so a list
    // can hold at most 255 rooms.
    Bytes out{'h', 0x00, static_cast<std::uint8_t>(rooms.size())};
    for (const auto& room : rooms) {
        const Bytes name = typedString(std::get<0>(room));
        out.insert(out.end(), name.begin(), name.end());
        const bool removed = std::get<2>(room);
        // A removed room carries only key 251 set to true, and its maximum is ignored. So {"r2",
        // 0, true} becomes r2 with {251: true}, and {"r3", 6, false} becomes r3 with {255: 6}.
        const Bytes props = removed ? Bytes{'h', 0x00, 0x01, 'b', 251, 'o', 1}
                                    : Bytes{'h', 0x00, 0x01, 'b', 255, 'b', static_cast<std::uint8_t>(std::get<1>(room))};
        out.insert(out.end(), props.begin(), props.end());
    }
    return out;
}

Bytes ascii(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Lets an expected message be written as a mix of raw bytes and ascii() text, in the order they go
// over the wire.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Used both to create a room and to look for one at random, so the two sides match. In the byte
// checks the values appear as 10 and as 0x64, which is 100.
Hashtable worldProperties()
{
    Hashtable table;
    table.put(L"map", 10);
    table.put(L"type_game", 100);
    return table;
}

// Names the two world properties for the lobby. They travel as a string array under key 0xFA of
// the room's properties.
JVector<JString> lobbyNames()
{
    JVector<JString> names;
    names.addElement(JString(L"map"));
    names.addElement(JString(L"type_game"));
    return names;
}

class RelayClient : public ::testing::Test {
protected:
    RelayClient()
        : server(options())
    {
    }

    // Runs while the server member is being constructed. The lambda keeps this and uses logMutex
    // and log, which works because both are declared before the server.
    RoomServer::Options options()
    {
        RoomServer::Options o;
        o.appId = kAppId;
        o.rooms = true;
        o.record = true;
        o.log = [this](const std::string& line) {
            // The lock is shared with logged(), so a line can be added while a test is searching
            // the list.
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(line);
        };
        return o;
    }

    std::unique_ptr<Client> makeClient(Recorder& recorder, const char* appId = kAppId)
    {
        return std::make_unique<Client>(recorder, JString(appId), JString(L"1.0"), JString(L"iOS"));
    }

    // Services all existing clients, not just the one being waited for, because what one client
    // sees often depends on another having handled its own messages. The condition is tested
    // before the deadline, so one that already holds succeeds without servicing anything.
    bool serviceUntil(const std::function<bool()>& done, int ms = 8000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            for (Client* client : {a.get(), b.get(), c.get()})
                if (client)
                    client->service(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // A failed ASSERT ends this helper and marks the test as failed, but the calling test goes on
    // with its next line.
    void connect(Client& client, Recorder& recorder)
    {
        ASSERT_TRUE(client.connect(JString(server.masterAddress().c_str())));
        ASSERT_TRUE(serviceUntil([&] { return !recorder.connects.empty(); })) << "state " << client.getState();
        ASSERT_EQ(recorder.connects.back().first, 0) << recorder.connects.back().second;
        // By the time the connect result arrives the client has also joined the lobby by itself. A
        // test that turns that off cannot use this helper.
        ASSERT_EQ(client.getState(), PeerStates::JoinedLobby);
    }

    // A creates "duel" for two players with the world's properties.
    void createDuel()
    {
        a = makeClient(ra);
        connect(*a, ra);
        ASSERT_TRUE(a->opCreateRoom(L"duel", true, true, 2, worldProperties(), lobbyNames()));
        ASSERT_TRUE(serviceUntil([&] { return !ra.creates.empty(); }));
        ASSERT_EQ(ra.creates[0].code, 0) << ra.creates[0].text;
        ASSERT_EQ(a->getState(), PeerStates::Joined);
    }

    // B joins at random and both see each other.
    void joinDuel()
    {
        b = makeClient(rb);
        connect(*b, rb);
        // The same properties and the same maximum of 2 as in createDuel, so the search finds that
        // room.
        ASSERT_TRUE(b->opJoinRandomRoom(worldProperties(), 2));
        ASSERT_TRUE(serviceUntil([&] { return !rb.randoms.empty(); }));
        ASSERT_EQ(rb.randoms[0].code, 0) << rb.randoms[0].text;
        ASSERT_EQ(b->getState(), PeerStates::Joined);
    }

    // The requests of one operation code as the server received them (envelope, plain payload).
    std::vector<RoomServer::Received> requests(std::uint8_t operation, bool game)
    {
        // The size checks come first because the filter reads byte 8 of the frame and byte 0 of
        // the payload. The mask ignores the top bit of the type byte, so a request counts whether
        // or not that bit is set.
        std::vector<RoomServer::Received> out;
        for (const auto& r : server.messages())
            if (r.game == game && r.plain.size() > 1 && r.frame.size() > 8 && (r.frame[8] & 0x7F) == 2
                && r.plain[0] == operation)
                out.push_back(r);
        return out;
    }
    static Bytes message(const RoomServer::Received& r)
    {
        // The stored payload starts at the operation code. Putting 0xF3 0x02 back in front lets a
        // test compare the full message.
        return cat({{0xF3, 0x02}, r.plain});
    }
    bool logged(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(logMutex);
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    // Members are destroyed in reverse order: first the clients, then the recorders they report
    // to, then the server, and last the log and the mutex that the server's log function uses.
    // Keep this order when adding members.
    std::mutex logMutex;
    std::vector<std::string> log;
    RoomServer server;
    Recorder ra, rb, rc;
    std::unique_ptr<Client> a, b, c;
};

} // namespace

TEST_F(RelayClient, TwoClientsMeetRaiseAnEventAndPart)
{
    a = makeClient(ra);
    connect(*a, ra);
    ASSERT_TRUE(a->opJoinRandomRoom(worldProperties(), 2));
    ASSERT_TRUE(serviceUntil([&] { return !ra.randoms.empty(); }));
    // No room exists yet, so the search fails with code 1. The client stays in the lobby and can
    // create a room straight away.
    EXPECT_EQ(ra.randoms[0].code, 1);
    EXPECT_EQ(ra.randoms[0].text, "no matching room");
    EXPECT_EQ(a->getState(), PeerStates::JoinedLobby);

    ASSERT_TRUE(a->opCreateRoom(L"duel", true, true, 2, worldProperties(), lobbyNames()));
    ASSERT_TRUE(serviceUntil([&] { return !ra.creates.empty(); }));
    EXPECT_EQ(ra.creates[0].code, 0);
    EXPECT_EQ(ra.creates[0].number, 1);
    EXPECT_EQ(a->getLocalPlayer().getNumber(), 1);
    EXPECT_EQ(ra.creates[0].room, worldProperties());
    EXPECT_EQ(narrow(a->getCurrentRoom().getName()), "duel");

    joinDuel();
    EXPECT_EQ(rb.randoms[0].number, 2);
    EXPECT_EQ(b->getCurrentRoom().getPlayers().getSize(), 2u);
    EXPECT_EQ(b->getCurrentRoom().getMasterClientNumber(), 1);
    // The list also holds A's own join, so a list that is merely not empty would not show that B
    // has arrived.
    ASSERT_TRUE(serviceUntil([&] {
        return std::any_of(ra.joined.begin(), ra.joined.end(), [](const auto& j) { return j.first == 2; });
    }));
    const auto joined = std::find_if(ra.joined.begin(), ra.joined.end(), [](const auto& j) { return j.first == 2; });
    EXPECT_EQ(joined->second, (std::vector<int>{1, 2}));
    // The distance from the start of joined is used as the index into joinedFound.
    EXPECT_TRUE(ra.joinedFound[static_cast<std::size_t>(joined - ra.joined.begin())]);
    ASSERT_NE(a->getCurrentRoom().findPlayer(2), nullptr);
    // The player's name is the last text given to the client's constructor, which is "iOS" in
    // makeClient.
    EXPECT_EQ(narrow(a->getCurrentRoom().findPlayer(2)->getName()), "iOS");

    Hashtable fight;
    fight.put(0, L"fight");
    ASSERT_TRUE(b->opRaiseEvent(true, fight, 0));
    ASSERT_TRUE(serviceUntil([&] { return !ra.events.empty(); }));
    EXPECT_EQ(ra.events[0].sender, 2);
    EXPECT_EQ(ra.events[0].code, 0);
    EXPECT_EQ(ra.events[0].content, fight);
    EXPECT_TRUE(rb.events.empty()) << "not sent back to the sender";

    ASSERT_TRUE(b->opLeaveRoom());
    EXPECT_EQ(b->getState(), PeerStates::Leaving);
    // Waits for both sides, as A's notice and B's own result arrive on different connections in no
    // fixed order.
    ASSERT_TRUE(serviceUntil([&] { return !ra.left.empty() && !rb.leaves.empty(); }));
    EXPECT_EQ(ra.left, (std::vector<int>{2}));
    EXPECT_EQ(rb.leaves[0], (std::pair<int, std::string>{0, ""}));
    // Leaving takes B off the game server and back to the master, so it ends in the lobby and not
    // disconnected.
    EXPECT_EQ(b->getState(), PeerStates::JoinedLobby);
    EXPECT_EQ(a->getCurrentRoom().getPlayers().getSize(), 1u);
    EXPECT_TRUE(logged("actor 2 joined room \"duel\" (2 in the room)"));

    // The requests as the server received them.
    const Bytes name = {0x00, 0x04, 'd', 'u', 'e', 'l'};
    // Parameter 0xF9 holds a table with one entry: the byte key 0xFF and the three-letter string
    // "iOS".
    const Bytes iosPlayer = cat({{0xF9, 0x68, 0x00, 0x01, 0x62, 0xFF, 0x73, 0x00, 0x03}, ascii("iOS")});
    // Parameter 0xF8 holds three entries: map as the integer 10, type_game as 0x64, which is 100,
    // and the byte key 0xFF with the maximum of 2 players.
    const Bytes expected = cat({{0xF8, 0x68, 0x00, 0x03, 0x73, 0x00, 0x03}, ascii("map"), {0x69, 0, 0, 0, 10, 0x73, 0x00, 0x09},
                                ascii("type_game"), {0x69, 0x00, 0x00, 0x00, 0x64, 0x62, 0xFF, 0x62, 0x02}});
    const auto masterCreates = requests(227, false);
    ASSERT_EQ(masterCreates.size(), 1u);
    // Creating a room sends operation 227 twice. The master gets only the maximum and an empty
    // list of lobby names; the world's properties are not in this message.
    EXPECT_EQ(message(masterCreates[0]),
              cat({{0xF3, 0x02, 0xE3, 0x00, 0x05, 0xFF, 0x73}, name,
                   {0xF8, 0x68, 0x00, 0x02, 0x62, 0xFF, 0x62, 0x02, 0x62, 0xFA, 0x79, 0x00, 0x00, 0x73}, iosPlayer,
                   {0xFA, 0x6F, 0x01, 0xF1, 0x6F, 0x01}}));
    const auto gameCreates = requests(227, true);
    ASSERT_EQ(gameCreates.size(), 1u);
    // The game server gets the full table of four entries: map, type_game, the maximum under 0xFF
    // and the two lobby names under 0xFA.
    EXPECT_EQ(message(gameCreates[0]),
              cat({{0xF3, 0x02, 0xE3, 0x00, 0x05, 0xFF, 0x73}, name, {0xF8, 0x68, 0x00, 0x04, 0x73, 0x00, 0x03},
                   ascii("map"), {0x69, 0, 0, 0, 10, 0x73, 0x00, 0x09}, ascii("type_game"),
                   {0x69, 0x00, 0x00, 0x00, 0x64, 0x62, 0xFF, 0x62, 0x02, 0x62, 0xFA, 0x79, 0x00, 0x02, 0x73, 0x00,
                    0x03},
                   ascii("map"), {0x00, 0x09}, ascii("type_game"), iosPlayer, {0xFA, 0x6F, 0x01, 0xF1, 0x6F, 0x01}}));
    const auto randoms = requests(225, false);
    ASSERT_EQ(randoms.size(), 2u);
    // The first random join was A's failed attempt, so B's request is the second one.
    EXPECT_EQ(message(randoms[1]), cat({{0xF3, 0x02, 0xE1, 0x00, 0x01}, expected}));
    const auto gameJoins = requests(226, true);
    ASSERT_EQ(gameJoins.size(), 1u);
    // Joining on the game server names the room the master chose and adds the player's own
    // properties, although B never gave a room name.
    EXPECT_EQ(message(gameJoins[0]),
              cat({{0xF3, 0x02, 0xE2, 0x00, 0x03, 0xFF, 0x73}, name, iosPlayer, {0xFA, 0x6F, 0x01}}));
    const auto events = requests(253, true);
    ASSERT_EQ(events.size(), 1u);
    // Two parameters: 0xF5 with the table {0: "fight"} and 0xF4 with the event code as a byte.
    EXPECT_EQ(message(events[0]), cat({{0xF3, 0x02, 0xFD, 0x00, 0x02, 0xF5, 0x68, 0x00, 0x01, 0x69, 0, 0, 0, 0, 0x73,
                                        0x00, 0x05},
                                       ascii("fight"), {0xF4, 0x62, 0x00}}));
    // Leaving has no parameters, so the count after the operation code is 0.
    EXPECT_EQ(message(requests(254, true).at(0)), (Bytes{0xF3, 0x02, 0xFE, 0x00, 0x00}));

    // Every connection (A: master, game; B: master, game, master) authenticated encrypted.
    const auto authentications = requests(230, false);
    const auto gameAuthentications = requests(230, true);
    EXPECT_EQ(authentications.size(), 3u);
    EXPECT_EQ(gameAuthentications.size(), 2u);
    for (const auto* list : {&authentications, &gameAuthentications})
        for (const auto& r : *list) {
            EXPECT_TRUE(r.encrypted);
            // Three strings: the application id under 0xE0, the version under 0xDC and the user
            // name under 0xE1.
            EXPECT_EQ(r.plain, cat({{0xE6, 0x00, 0x03, 0xE0, 0x73, 0x00, 0x24}, ascii(kAppId), {0xDC, 0x73, 0x00, 0x03},
                                    ascii("1.0"), {0xE1, 0x73, 0x00, 0x03}, ascii("iOS")}));
        }
}

TEST_F(RelayClient, WrongApplicationIdEndsDisconnected)
{
    a = makeClient(ra, "not-this-application");
    // The call itself succeeds, because the id is judged by the server. The refusal comes later as
    // a connect result with code 3.
    ASSERT_TRUE(a->connect(JString(server.masterAddress().c_str())));
    ASSERT_TRUE(serviceUntil([&] { return !ra.connects.empty(); }));
    EXPECT_EQ(ra.connects[0], (std::pair<int, std::string>{3, "unknown application"}));
    // The client ends the connection by itself after the refusal; the test never calls disconnect.
    ASSERT_TRUE(serviceUntil([&] { return a->getState() == PeerStates::Disconnected; }));
    EXPECT_EQ(ra.disconnects, 1);
}

TEST_F(RelayClient, GameServerFailuresAreReportedBackOnTheMaster)
{
    // Both failures are arranged for the game server only. The master still accepts the client, so
    // the trouble starts after the room request was answered there.
    const struct {
        const char* what;
        std::function<void(RoomServer&)> arrange;
        int code;
        const char* text;
    } cases[] = {
        {"key exchange", [](RoomServer& s) { s.setKeyExchange(RoomServer::KeyExchange::ReturnCode, true); }, 1049,
         "Encryption failed to establish"},
        {"authentication", [](RoomServer& s) { s.setAuthenticateFailure(true, 32755); }, 32755,
         "authentication refused"},
    };
    for (const auto& c : cases) {
        // A server of its own for each row, so that one arranged failure cannot reach the next. It
        // is arranged before the client connects.
        RoomServer local(options());
        c.arrange(local);
        Recorder recorder;
        Client client(recorder, JString(kAppId), JString(L"1.0"), JString(L"iOS"));
        ASSERT_TRUE(client.connect(JString(local.masterAddress().c_str())));
        // serviceUntil only services a, b and c, so the local client needs its own loop. After the
        // deadline the condition is asked once more to give the result.
        const auto until = [&](const std::function<bool()>& done) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
            while (!done() && std::chrono::steady_clock::now() < end) {
                client.service(true);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return done();
        };
        ASSERT_TRUE(until([&] { return !recorder.connects.empty(); })) << c.what;
        ASSERT_TRUE(client.opCreateRoom(L"duel", true, true, 2, worldProperties(), lobbyNames()));
        ASSERT_TRUE(until([&] { return !recorder.creates.empty(); })) << c.what << " state " << client.getState();
        // The failure comes out as the result of the create call with room number 0, not as a
        // connection error the caller would have to match up. The client is back in the lobby, and
        // the way back is not reported as leaving a room.
        EXPECT_EQ(recorder.creates[0].code, c.code) << c.what;
        EXPECT_EQ(recorder.creates[0].text, c.text) << c.what;
        EXPECT_EQ(recorder.creates[0].number, 0) << c.what;
        EXPECT_EQ(client.getState(), PeerStates::JoinedLobby) << c.what;
        EXPECT_TRUE(recorder.leaves.empty()) << c.what;
    }
}

TEST_F(RelayClient, AFullRoomRefusesAThirdPlayer)
{
    createDuel();
    joinDuel();
    c = makeClient(rc);
    connect(*c, rc);
    ASSERT_TRUE(c->opJoinRoom(L"duel"));
    ASSERT_TRUE(serviceUntil([&] { return !rc.joins.empty(); }));
    // Joining by name tells why it failed: the room exists but already has its 2 players.
    EXPECT_EQ(rc.joins[0].code, 2);
    EXPECT_EQ(rc.joins[0].text, "room full");
    EXPECT_EQ(c->getState(), PeerStates::JoinedLobby);
    // And at random nothing matches either.
    ASSERT_TRUE(c->opJoinRandomRoom(worldProperties(), 2));
    ASSERT_TRUE(serviceUntil([&] { return !rc.randoms.empty(); }));
    // A random search passes over the full room, so the code is 1, no match, and not 2.
    EXPECT_EQ(rc.randoms[0].code, 1);
}

TEST_F(RelayClient, AUsedNameIsReplacedByTheMastersName)
{
    createDuel();
    b = makeClient(rb);
    connect(*b, rb);
    ASSERT_TRUE(b->opCreateRoom(L"duel", true, true, 2, worldProperties(), lobbyNames()));
    ASSERT_TRUE(serviceUntil([&] { return !rb.creates.empty(); }));
    // A name in use is not an error. The master picks another one, and the client has to create
    // the room on the game server under that name.
    EXPECT_EQ(rb.creates[0].code, 0) << rb.creates[0].text;
    EXPECT_EQ(rb.creates[0].number, 1);
    EXPECT_EQ(narrow(b->getCurrentRoom().getName()), "duel-2");
    const auto gameCreates = requests(227, true);
    ASSERT_EQ(gameCreates.size(), 2u);
    // The payload is compared without the 0xF3 0x02 header. The bytes say operation 227, five
    // parameters, and 0xFF with a string of 6 characters. Only this beginning is checked.
    const Bytes renamed = cat({{0xE3, 0x00, 0x05, 0xFF, 0x73, 0x00, 0x06}, ascii("duel-2")});
    EXPECT_TRUE(std::equal(renamed.begin(), renamed.end(), gameCreates[1].plain.begin()));
}

TEST_F(RelayClient, CreateIsRefusedInARoomAndAcceptedWhileLeaving)
{
    createDuel();
    // Inside a room all three calls return false at once, so no result has to be waited for.
    EXPECT_FALSE(a->opCreateRoom(L"other"));
    EXPECT_FALSE(a->opJoinRoom(L"other"));
    EXPECT_FALSE(a->opJoinRandomRoom());
    ASSERT_TRUE(a->opLeaveRoom());
    EXPECT_EQ(a->getState(), PeerStates::Leaving);
    // In the Leaving state the call is accepted again. The test checks only that and does not wait
    // for the room.
    EXPECT_TRUE(a->opCreateRoom(L"other"));
}

TEST_F(RelayClient, ADroppedJoinEventLeavesTheRoomUsable)
{
    createDuel();
    // Must be set before B joins. A is then never told about player 2, while B itself joins as
    // usual.
    server.dropJoinEvents(1);
    joinDuel();
    Hashtable fight;
    fight.put(0, L"fight");
    ASSERT_TRUE(b->opRaiseEvent(true, fight, 3));
    ASSERT_TRUE(serviceUntil([&] { return !ra.events.empty(); }));
    // The event still arrives with sender 2, although A has no such player in its room.
    EXPECT_EQ(ra.events[0].sender, 2);
    EXPECT_EQ(ra.events[0].code, 3);
    EXPECT_TRUE(std::none_of(ra.joined.begin(), ra.joined.end(), [](const auto& j) { return j.first == 2; }));
    EXPECT_EQ(a->getCurrentRoom().findPlayer(2), nullptr);
    ASSERT_TRUE(b->opLeaveRoom());
    ASSERT_TRUE(serviceUntil([&] { return !ra.left.empty(); }));
    // The leave of a number A does not know is still reported, and the room keeps its one player.
    EXPECT_EQ(ra.left, (std::vector<int>{2}));
    EXPECT_EQ(a->getCurrentRoom().getPlayers().getSize(), 1u);
}

TEST_F(RelayClient, ARepeatedJoinEventUpdatesThePlayer)
{
    createDuel();
    joinDuel();
    // Waits for the real join first. A's list then holds two entries, its own and B's, so the two
    // repeated events bring it to 4.
    ASSERT_TRUE(serviceUntil([&] { return a->getCurrentRoom().getPlayers().getSize() == 2; }));
    // The server reports player 2 again, and the local number once more.
    for (int number : {2, 1}) {
        RoomServer::Parameters again;
        // A table with one entry: the string key "side" with the integer 5.
        std::vector<std::uint8_t> props{'h', 0x00, 0x01, 's', 0x00, 0x04, 's', 'i', 'd', 'e', 'i', 0, 0, 0, 5};
        // An integer array with the two player numbers 1 and 2.
        std::vector<std::uint8_t> actors{'y', 0x00, 0x02, 'i', 0, 0, 0, 1, 0, 0, 0, 2};
        again.add(254, RoomServer::Parameters::typedInt(number)).add(249, props).add(252, actors);
        server.sendEvent(255, again);
    }
    ASSERT_TRUE(serviceUntil([&] { return ra.joined.size() >= 4; }));
    // A repeated number updates the player who is there and adds no second one; the new property
    // shows on player 2 below.
    EXPECT_EQ(a->getCurrentRoom().getPlayers().getSize(), 2u);
    ASSERT_NE(a->getCurrentRoom().findPlayer(2), nullptr);
    EXPECT_TRUE(a->getCurrentRoom().findPlayer(2)->getCustomProperties().contains(L"side"));
    EXPECT_EQ(b->getCurrentRoom().getPlayers().getSize(), 2u);
}

TEST_F(RelayClient, ANameChangeReachesThePartnerAsAnEmptyRoomChange)
{
    createDuel();
    joinDuel();
    const std::size_t before = requests(252, true).size();
    // Sets the name the player already has, so nothing is sent. Only the change to "Ann" makes a
    // request, hence exactly one more.
    a->getLocalPlayer().setName(L"iOS");
    a->getLocalPlayer().setName(L"Ann");
    ASSERT_TRUE(serviceUntil([&] { return !rb.roomChanges.empty(); }));
    const auto sets = requests(252, true);
    ASSERT_EQ(sets.size(), before + 1) << "the same name sends nothing";
    // The name is not a custom property, so the table handed to the listener is empty. The
    // partner's player object has the new name all the same.
    EXPECT_EQ(rb.roomChanges[0].getSize(), 0u);
    EXPECT_TRUE(rb.playerChanges.empty());
    ASSERT_NE(b->getCurrentRoom().findPlayer(1), nullptr);
    EXPECT_EQ(narrow(b->getCurrentRoom().findPlayer(1)->getName()), "Ann");
}

TEST_F(RelayClient, AReplayWithoutARoomNameIsReportedNotStuck)
{
    RoomServer::Answer answer;
    // The answer has the game server's address under 230 but no room name under 255, so the client
    // has nothing to join there.
    answer.parameters.add(230, RoomServer::Parameters::typedString(server.gameAddress()));
    server.scriptAnswer(225, answer);
    a = makeClient(ra);
    connect(*a, ra);
    ASSERT_TRUE(a->opJoinRandomRoom(worldProperties(), 2));
    ASSERT_TRUE(serviceUntil([&] { return !ra.randoms.empty(); })) << "state " << a->getState();
    // The attempt ends with an error result and the client returns to the lobby, where it can try
    // again.
    EXPECT_EQ(ra.randoms[0].code, ErrorCode::ROOM_REQUEST_REFUSED);
    EXPECT_EQ(ra.randoms[0].text, "room request refused");
    EXPECT_EQ(a->getState(), PeerStates::JoinedLobby);
}

TEST_F(RelayClient, AConnectArrivingWhileDisconnectingDisconnects)
{
    a = makeClient(ra);
    ASSERT_TRUE(a->connect(JString(server.masterAddress().c_str())));
    // Called before the client was serviced once, so the connection is still being set up.
    a->disconnect();
    EXPECT_EQ(a->getState(), PeerStates::Disconnecting);
    // Hands the client the status directly, to make a connection that completes just after
    // disconnect was called.
    a->onStatusChanged(Beam::StatusCode::CONNECT);
    EXPECT_EQ(a->getState(), PeerStates::Disconnecting);
    ASSERT_TRUE(serviceUntil([&] { return a->getState() == PeerStates::Disconnected; }));
    EXPECT_EQ(ra.disconnects, 1);
    EXPECT_TRUE(ra.connects.empty());
    // No authentication went out, so the late connect did not restart the login.
    EXPECT_TRUE(requests(230, false).empty());
}

TEST_F(RelayClient, RoomListAndItsUpdates)
{
    a = makeClient(ra);
    connect(*a, ra);
    const auto listed = [&] {
        std::string out;
        for (unsigned int i = 0; i < a->getRoomList().getSize(); ++i)
            out += narrow(a->getRoomList()[i]->getName()) + ":" + std::to_string(a->getRoomList()[i]->getMaxPlayers())
                + " ";
        return out;
    };
    // Code 230 replaces the whole list and 229 changes it. In the second step r2 is removed, r3
    // goes from 4 to 6 in its place and r4 is added at the end. Removing an unknown room changes
    // nothing but still counts as an update.
    const struct {
        std::uint8_t code;
        std::vector<std::tuple<std::string, int, bool>> rooms;
        const char* expected;
    } steps[] = {
        {230, {{"r1", 2, false}, {"r2", 3, false}, {"r3", 4, false}}, "r1:2 r2:3 r3:4 "},
        {229, {{"r2", 0, true}, {"r3", 6, false}, {"r4", 2, false}}, "r1:2 r3:6 r4:2 "},
        {229, {{"gone", 0, true}}, "r1:2 r3:6 r4:2 "},
        {230, {{"r9", 2, false}}, "r9:2 "},
    };
    int updates = 0;
    for (const auto& step : steps) {
        RoomServer::Parameters parameters;
        parameters.add(222, roomList(step.rooms));
        server.sendEvent(step.code, parameters);
        ++updates;
        ASSERT_TRUE(serviceUntil([&] { return ra.roomListUpdates == updates; }));
        EXPECT_EQ(listed(), step.expected);
        EXPECT_EQ(a->getRoomNameList().getSize(), a->getRoomList().getSize());
    }
}

TEST_F(RelayClient, FriendListFromTheAnswerArrays)
{
    RoomServer::Answer answer;
    // Parameter 1 is an array of two flags, on and off. Parameter 2 is an array with one room
    // name, "r". Position in the array ties a value to the friend asked for, so bob has no room
    // entry.
    answer.parameters.add(1, {'y', 0x00, 0x02, 'o', 1, 0}).add(2, cat({{'y', 0x00, 0x01, 's'}, {0x00, 0x01, 'r'}}));
    server.scriptAnswer(222, answer);
    RoomServer::Answer withoutArrays;
    // A second script for the same operation; it answers the second search.
    server.scriptAnswer(222, withoutArrays);
    a = makeClient(ra);
    connect(*a, ra);
    const JString names[] = {JString(L"ann"), JString(L"bob")};
    ASSERT_TRUE(a->opFindFriends(names, 2));
    // Refused while the first answer is outstanding, because there is one friend list that the
    // answer will fill.
    EXPECT_FALSE(a->opFindFriends(names, 2)) << "one search at a time";
    ASSERT_TRUE(serviceUntil([&] { return ra.friendResults == 1; }));
    ASSERT_EQ(a->getFriendList().size(), 2u);
    EXPECT_EQ(narrow(a->getFriendList()[0].toString()), "{ann on, in room r}");
    EXPECT_EQ(narrow(a->getFriendList()[1].toString()), "{bob off}");
    EXPECT_NE(a->getFriendListAge(), 0);

    // An answer without the arrays reports nothing and keeps the entries as reset.
    ASSERT_TRUE(a->opFindFriends(names, 1));
    ASSERT_TRUE(serviceUntil([&] { return requests(222, false).size() == 2; }));
    // The condition is never true, so this simply services the client for 200 ms. The second
    // answer gets time to arrive before the test checks that nothing was reported.
    serviceUntil([] { return false; }, 200);
    EXPECT_EQ(ra.friendResults, 1);
    ASSERT_EQ(a->getFriendList().size(), 1u);
    // The search itself resets the entries before the answer comes, so ann is off although the
    // first answer had her on.
    EXPECT_EQ(narrow(a->getFriendList()[0].toString()), "{ann off}");
    EXPECT_TRUE(a->opFindFriends(names, 1)) << "the answer ended the search";
}

TEST_F(RelayClient, AnswersNothingWaitsForChangeNothing)
{
    createDuel();
    joinDuel();
    // Waits until A knows about B, so that the count of 2 checked at the end is settled before the
    // stray answers come.
    ASSERT_TRUE(serviceUntil([&] { return a->getCurrentRoom().getPlayers().getSize() == 2; }));
    const struct {
        unsigned char operation;
        short code;
    } stray[] = {{227, 0}, {226, 0}, {225, 0}, {227, 5}, {225, 1}};
    // The answers carry a number, a room name and a real address. A client that acted on one would
    // change its number or room, or move to another connection.
    for (const auto& s : stray) {
        Beam::ResponseMessage response(s.operation, s.code);
        response.addParameter(254, Common::ValueObject<int>(7));
        response.addParameter(255, Common::ValueObject<JString>(JString(L"elsewhere")));
        response.addParameter(230, Common::ValueObject<JString>(JString(server.gameAddress().c_str())));
        a->onOperationResponse(response);
        EXPECT_EQ(a->getState(), PeerStates::Joined) << int(s.operation);
    }
    EXPECT_EQ(a->getLocalPlayer().getNumber(), 1);
    EXPECT_EQ(a->getCurrentRoom().getPlayers().getSize(), 2u);
    ASSERT_NE(a->getCurrentRoom().findPlayer(1), nullptr);
    // The one create result is from createDuel; the failed codes 5 and 1 were not reported either.
    EXPECT_TRUE(ra.creates.size() == 1 && ra.joins.empty() && ra.randoms.empty());
    // Still in the room with the partner.
    Hashtable ping;
    ping.put(0, L"ping");
    ASSERT_TRUE(a->opRaiseEvent(true, ping, 1));
    ASSERT_TRUE(serviceUntil([&] { return !rb.events.empty(); }));
    EXPECT_EQ(rb.events[0].sender, 1);
}

TEST_F(RelayClient, AMasterAnswerWithoutAGameServerEndsTheAttempt)
{
    // Each of the three room operations is tried with the address missing and with it empty; both
    // must end the same way.
    const struct {
        std::uint8_t operation;
        bool emptyAddress;
    } cases[] = {{225, false}, {225, true}, {226, false}, {226, true}, {227, false}, {227, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.operation) + (c.emptyAddress ? " empty" : " missing"));
        RoomServer::Answer answer;
        // The room name is given, so the address is the only thing the answer lacks.
        answer.parameters.add(255, typedString("duel"));
        if (c.emptyAddress)
            answer.parameters.add(230, typedString(""));
        server.scriptAnswer(c.operation, answer);
        Recorder recorder;
        a = makeClient(recorder);
        connect(*a, recorder);
        const bool queued = c.operation == 225 ? a->opJoinRandomRoom(worldProperties(), 2)
            : c.operation == 226           ? a->opJoinRoom(L"duel")
                                           : a->opCreateRoom(L"duel", true, true, 2, worldProperties(), lobbyNames());
        ASSERT_TRUE(queued);
        // The first connect result is the successful login. The failure arrives as a second
        // connect result and not as a result of the room operation.
        ASSERT_TRUE(serviceUntil([&] { return recorder.connects.size() == 2; })) << "state " << a->getState();
        EXPECT_EQ(recorder.connects[1], (std::pair<int, std::string>{ErrorCode::NO_GAME_SERVER, "no game server address"}));
        ASSERT_TRUE(serviceUntil([&] { return a->getState() == PeerStates::Disconnected; }));
        EXPECT_EQ(recorder.disconnects, 1);
        EXPECT_TRUE(recorder.creates.empty() && recorder.joins.empty() && recorder.randoms.empty());
        // The client reports to this row's recorder, so it has to go before the recorder does at
        // the end of the row.
        a.reset();
    }
}

TEST_F(RelayClient, AnOwnersLobbyJoinIsReportedBeforeTheLobbyState)
{
    // The listener sees the state the join came from and may join again.
    class Joiner : public Recorder {
    public:
        void onJoinLobbyResult() override
        {
            states.push_back(client->getState());
            // Joins again only on the first call. Without this test each result would ask for
            // another join and the exchange would not end.
            if (states.size() == 1)
                joinedAgain = client->opJoinLobby();
        }
        Client* client = nullptr;
        std::vector<int> states;
        bool joinedAgain = false;
    } joiner;
    a = makeClient(joiner);
    // The client needs its listener when it is built, so the way back can only be set afterwards.
    joiner.client = a.get();
    // Set before connecting, so the client stops at Authenticated and the lobby join is left to
    // the test.
    a->setAutoJoinLobby(false);
    ASSERT_TRUE(a->connect(JString(server.masterAddress().c_str())));
    ASSERT_TRUE(serviceUntil([&] { return !joiner.connects.empty(); }));
    ASSERT_EQ(joiner.connects[0].first, 0) << joiner.connects[0].second;
    ASSERT_EQ(a->getState(), PeerStates::Authenticated);
    ASSERT_TRUE(a->opJoinLobby());
    ASSERT_TRUE(serviceUntil([&] { return joiner.states.size() == 2; }));
    // The first report comes while the client is still in the state it joined from; the lobby
    // state follows afterwards.
    EXPECT_EQ(joiner.states[0], PeerStates::Authenticated);
    EXPECT_TRUE(joiner.joinedAgain);
    EXPECT_EQ(a->getState(), PeerStates::JoinedLobby);
    EXPECT_EQ(requests(229, false).size(), 2u);
}

TEST_F(RelayClient, FindFriendsIsAnsweredFromTheServersUsersAndRooms)
{
    // Built directly because makeClient gives every client the same user name, and here the server
    // has to tell ann and bob apart.
    a = std::make_unique<Client>(ra, JString(kAppId), JString(L"1.0"), JString(L"ann"));
    connect(*a, ra);
    ASSERT_TRUE(a->opCreateRoom(L"duel", true, true, 2, worldProperties(), lobbyNames()));
    ASSERT_TRUE(serviceUntil([&] { return !ra.creates.empty(); }));
    ASSERT_EQ(ra.creates[0].code, 0) << ra.creates[0].text;
    b = std::make_unique<Client>(rb, JString(kAppId), JString(L"1.0"), JString(L"bob"));
    connect(*b, rb);
    // The answers must come back in the order asked: cid, who never connected, then ann, then bob
    // asking about himself.
    const JString names[] = {JString(L"cid"), JString(L"ann"), JString(L"bob")};
    ASSERT_TRUE(b->opFindFriends(names, 3));
    ASSERT_TRUE(serviceUntil([&] { return rb.friendResults == 1; }));
    ASSERT_EQ(b->getFriendList().size(), 3u);
    EXPECT_EQ(narrow(b->getFriendList()[0].toString()), "{cid off}");
    EXPECT_EQ(narrow(b->getFriendList()[1].toString()), "{ann on, in room duel}");
    // Bob is connected but sits in the lobby, so he is on without a room.
    EXPECT_EQ(narrow(b->getFriendList()[2].toString()), "{bob on, not in a room}");
}
