// The co-op link against the loopback room server: the link (this
// process's one co-op side, over the game's singletons) and a raw
// LoadBalancing client as its partner.

#include "src/StateFixture.h"
#include "src/game/cooperation/RecordingLink.h"

#include "game/cooperation/NetworkLogic.h"
#include "game/cooperation/cBeamCloudMessaging.h"
#include "game/cooperation/cSessionState.h"
#include "game/cooperation/cTowerCommands.h"
#include "shell/cApp.h"
#include "support/RoomServer.h"
#include "support/SilentReportSystem.h"

#include "Client.h"
#include "UTF8String.h"
#include "ValueObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Relay::Common::Hashtable;
using Relay::Common::JString;
using Relay::Common::JVector;
using Relay::Common::ValueObject;

namespace {

// The server, the bundle's configuration and the partner all get this same id, so both clients
// belong to one application.
const char kAppId[] = "5c7e2b90-41d8-4f6a-9b3e-0d2a7c5e8f14";

// The partner's ears. Results become flags that frames() can wait for, and received commands are
// kept in order of arrival; the other callbacks are left empty because no test here asks about
// them.
class Partner : public Relay::LoadBalancing::Listener {
public:
    void onDebugOutput(int, const JString&) override {}
    void onConnectionError(int) override {}
    void onClientError(int) override {}
    void onWarning(int) override {}
    void onServerError(int) override {}
    void onPlayerJoined(int, const JVector<int>&, const Relay::LoadBalancing::Player*) override {}
    void onPlayerLeft(int) override {}
    void onCustomEvent(int, unsigned char code, const Relay::Common::Object& content) override
    {
        // Commands travel under event code 0, and other codes are not kept. The table is copied
        // out, since the content is only lent for the length of the callback.
        if (code == 0)
            events.push_back(ValueObject<Hashtable>(content).getDataCopy());
    }
    void onConnectResult(int code, const JString&) override { connected = code == 0; }
    void onDisconnected() override {}
    void onCreateRoomResult(int, const Hashtable&, const Hashtable&, int code, const JString&) override
    {
        created = code == 0;
    }
    void onJoinRoomResult(int, const Hashtable&, const Hashtable&, int, const JString&) override {}
    void onJoinRandomRoomResult(int, const Hashtable&, const Hashtable&, int code, const JString&) override
    {
        joined = code == 0;
    }
    void onLeaveRoomResult(int, const JString&) override {}
    void onJoinLobbyResult() override {}
    void onLeaveLobbyResult() override {}
    void onFindFriendsResult() override {}
    void onRoomListUpdate() override {}
    void onRoomPropertiesChange(const Hashtable&) override {}
    void onPlayerPropertiesChange(int, const Hashtable&) override {}
    void onAppStatsUpdate() override {}

    std::vector<std::string> names() const { return sentNames(events); }

    bool connected = false;
    bool joined = false;
    bool created = false;
    std::vector<Hashtable> events;
};

// One process can hold only one co-op side, because the game's state is in singletons. The link
// therefore plays that side, a plain client plays the partner, and both talk to a server in this
// process. The tests move everything forward through frames().
class CoopLink : public state_test::StateFixture {
protected:
    CoopLink() : server(options())
    {
        // The address is known only once the server member exists, so the configuration is written
        // here in the body. The link reads it later, when it connects.
        folders.writeBundlePlist("config", "<key>Type</key><integer>-1</integer><key>IsLite</key><false/>"
                                           "<key>RealtimeMasterServer</key><string>" +
                                               server.masterAddress() + "</string><key>RealtimeAppId</key><string>" +
                                               kAppId + "</string>");
        Platform::reloadBundlePropertyLists();
    }

    RoomServer::Options options()
    {
        RoomServer::Options o;
        o.appId = kAppId;
        o.rooms = true;
        o.record = true;
        // The server may call this from a thread of its own while the test is reading the lines,
        // so both sides take the mutex.
        o.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(serverMutex);
            serverLines.push_back(line);
        };
        return o;
    }

    void SetUp() override
    {
        StateFixture::SetUp();
        makeState();
        g_report_system = new SilentReportSystem();
        auto made = std::make_unique<cBeamCloudMessaging>();
        // The holder owns the link. This bare pointer gives the tests access to it and is good
        // until TearDown() resets the holder.
        link = made.get();
        cApp::m_cloudMessaging = std::make_unique<CloudMessagingHolder>(std::move(made));
        // A search belongs to the selection screen. In level mode a proposal of sides is dropped
        // and a lost partner is handled differently, as tests below show.
        cApp::m_mode = cApp::MODE_SELECTION;
    }

    void TearDown() override
    {
        // A session may be left over from the test or may have ended already; deleting a null
        // pointer does nothing. It goes before the link it was using.
        delete Cooperation::cSessionState::get();
        partner.reset();
        cApp::m_cloudMessaging.reset();
        g_report_system = nullptr;
        cApp::m_mode = cApp::MODE_SPLASH;
        cApp::m_state = 0;
        StateFixture::TearDown();
    }

    // Frames of the link (and the partner's service) until done, at most 8 s.
    bool frames(const std::function<bool()>& done)
    {
        // The condition is asked before the first frame, so one that already holds returns true
        // without updating the link at all. The steady clock keeps the limit right even if the
        // system time is changed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            float dt = 1.0f / 60.0f;
            link->update(&dt);
            // The partner works only when it is served, so it has to move along in the same loop,
            // or an exchange between the two sides would stall.
            if (partner)
                partner->service(true);
            // The short sleep leaves the server time to answer and keeps the loop from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool serverSaw(const std::string& fragment)
    {
        // A fragment may stand anywhere in a line, so a caller should choose one that no other
        // message contains.
        std::lock_guard<std::mutex> lock(serverMutex);
        return std::any_of(serverLines.begin(), serverLines.end(),
                           [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
    }

    // A search as the selection screen starts one; the link ends in its own room.
    Cooperation::cSessionState& searchIntoOwnRoom()
    {
        // Nobody keeps this pointer; the session is found again through get(), and is freed by the
        // link's end of the session or by TearDown().
        auto* session = new Cooperation::cSessionState();
        session->connect();
        // An ASSERT cannot be used in a function that returns a value, so a timeout is noted here
        // and the test goes on.
        EXPECT_TRUE(frames([&] { return link->getState() == NetworkLogic::STATE_JOINED; }));
        return *session;
    }

    // The partner joins the link's room at random, with the world's properties.
    void partnerJoins()
    {
        partner = std::make_unique<Relay::LoadBalancing::Client>(partnerEvents, JString(kAppId), JString(L"1.0"),
                                                                 JString(L"iOS"));
        ASSERT_TRUE(partner->connect(JString(server.masterAddress().c_str())));
        ASSERT_TRUE(frames([&] { return partnerEvents.connected; }));
        // These values must agree with the properties of the link's room, or the random join would
        // not find it.
        Hashtable expected;
        expected.put(L"map", 100);
        expected.put(L"type_game", 100);
        ASSERT_TRUE(partner->opJoinRandomRoom(expected, 2));
        // An assertion here leaves only this helper, which is why the tests call it inside
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(frames([&] { return partnerEvents.joined; }));
    }

    // The partner waits in a room of world 100 of its own.
    void partnerCreates()
    {
        // This has to run before the session connects. The link's random join then finds a room,
        // and the link becomes the joining side instead of the creator.
        partner = std::make_unique<Relay::LoadBalancing::Client>(partnerEvents, JString(kAppId), JString(L"1.0"),
                                                                 JString(L"iOS"));
        ASSERT_TRUE(partner->connect(JString(server.masterAddress().c_str())));
        ASSERT_TRUE(frames([&] { return partnerEvents.connected; }));
        // The properties are the ones the link asks for. Both names are also listed, as they are
        // in the link's own create command.
        Hashtable properties;
        properties.put(L"map", 100);
        properties.put(L"type_game", 100);
        JVector<JString> listed;
        listed.addElement(JString(L"map"));
        listed.addElement(JString(L"type_game"));
        ASSERT_TRUE(partner->opCreateRoom(L"1234", true, true, 2, properties, listed));
        // Waiting for the result makes sure that the room exists before the test goes on to start
        // its search.
        ASSERT_TRUE(frames([&] { return partnerEvents.created; }));
    }

    // The code defaults to the one that carries commands; a test passes another to show that such
    // an event is ignored.
    void partnerSends(const Hashtable& table, unsigned char code = 0)
    {
        ASSERT_TRUE(partner->opRaiseEvent(false, table, code));
    }

    std::mutex serverMutex;
    std::vector<std::string> serverLines;
    RoomServer server;
    cBeamCloudMessaging* link = nullptr;
    Partner partnerEvents;
    std::unique_ptr<Relay::LoadBalancing::Client> partner;
};

TEST_F(CoopLink, ARandomJoinFirstThenItsOwnRoom)
{
    EXPECT_EQ(link->getState(), 8) << "no connection before connect";
    searchIntoOwnRoom();
    EXPECT_TRUE(log.contains("(II) [coop] connecting"));
    EXPECT_TRUE(log.contains("(II) [coop] joining random game"));
    // With no other room on the server the random join is bound to fail, and that failure leads
    // the link to create its own.
    EXPECT_TRUE(log.contains("(II) [coop] opJoinRandomRoom() failed"));
    EXPECT_TRUE(log.contains("has been created"));
    EXPECT_FALSE(link->isJoining());
    // The joining side proposes the sides; the creator waits.
    EXPECT_EQ(cApp::m_gameState->m_coopSide, 2);
    const std::string lines = log.text();
    // The comparison is of positions in the log. If the first text were missing, its position
    // would be npos, the largest value, and the check would fail.
    EXPECT_LT(lines.find("joining random game"), lines.find("creating game")) << lines;
}

TEST_F(CoopLink, AnInputGivenWhileConnectingIsLost)
{
    auto* session = new Cooperation::cSessionState();
    session->connect();
    float dt = 0.0f;
    // The logic is there after the first update following connect(). One update is enough to reach
    // the connecting state, and no time needs to pass for it.
    link->update(&dt);
    NetworkLogic* logic = link->getLogic();
    ASSERT_NE(logic, nullptr);
    ASSERT_EQ(logic->getState(), NetworkLogic::STATE_CONNECTING);
    logic->setInput(NetworkLogic::INPUT_CREATE_GAME);
    // One run takes the input and clears it even though the state cannot act on it, so an input is
    // not kept until the connection is ready.
    logic->run();
    EXPECT_EQ(logic->getInput(), NetworkLogic::INPUT_NONE);
    // The link asks again once connected: a random join first.
    ASSERT_TRUE(frames([&] { return logic->getState() == NetworkLogic::STATE_JOINED; }));
    // Had the early input survived, a room would have been created without a random join before
    // it.
    const std::string lines = log.text();
    EXPECT_LT(lines.find("joining random game"), lines.find("creating game"));
}

TEST_F(CoopLink, ACancelInTheFirstFrameSendsNoRoomRequest)
{
    auto* session = new Cooperation::cSessionState();
    session->connect();
    // The cancel comes before any update, so the link has only the order to connect and the order
    // to leave when its first frame runs.
    session->disconnect(0);
    delete session;
    // Something that must not happen cannot be waited for, so the link gets 30 frames over at
    // least 60 ms in which a request could show up at the server.
    for (int i = 0; i < 30; ++i) {
        float dt = 1.0f / 60.0f;
        link->update(&dt);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(serverSaw("request 225"));
    EXPECT_FALSE(serverSaw("request 227"));
    // The states are compared by order: leaving may still be under way or be finished by now, and
    // both are accepted.
    EXPECT_GE(link->getState(), NetworkLogic::STATE_DISCONNECTING);
    EXPECT_EQ(cApp::m_gameState->m_gameMode, 0);
}

TEST_F(CoopLink, TheJoinersProposalChoosesTheSidesAndTheCreatorAnswers)
{
    Cooperation::cSessionState& session = searchIntoOwnRoom();
    // The name is set before the partner can propose, because the answer carries it.
    session.m_ownName = "Bob";
    ASSERT_NO_FATAL_FAILURE(partnerJoins());
    // A proposal on another event code, or a side that is no side, is dropped.
    Hashtable proposal;
    proposal.put(0, JString(L"side_selected"));
    proposal.put(1, 1);
    proposal.put(2, 7);
    proposal.put(3, JString(L"http://pictures/ann.png"));
    proposal.put(4, JString(L"Ann"));
    // Three events go out in a row: one with a wrong code, one with side 5, and the good one. Only
    // the last may be answered, so the single answer checked below shows that the first two had no
    // effect.
    partnerSends(proposal, 3);
    Hashtable bad = proposal;
    bad.put(1, 5);
    partnerSends(bad);
    partnerSends(proposal);
    ASSERT_TRUE(frames([&] { return !partnerEvents.events.empty(); }));
    // The side in a proposal is the one meant for its receiver: 1 was sent, and the link's player
    // gets side 1.
    EXPECT_EQ(cApp::m_gameState->m_coopSide, 1);
    EXPECT_TRUE(log.contains("side_selected dropped: side 5"));
    EXPECT_TRUE(log.contains("(II) [coop] received side_selected"));
    // A fresh profile has mission 0 of the world open: 7 becomes 0.
    EXPECT_EQ(cApp::m_gameState->m_lastMission, 0);
    EXPECT_EQ(session.m_partnerName, "Ann");
    EXPECT_EQ(session.m_partnerPicture, "http://pictures/ann.png");
    EXPECT_EQ(cApp::m_mode, cApp::MODE_LEVEL);
    ASSERT_EQ(partnerEvents.names(), std::vector<std::string>{"side_selected_response"});
    const Hashtable& answer = partnerEvents.events[0];
    // The answer has no side, so its values sit one key lower than in the proposal: the mission
    // under 1 and the name under 3.
    EXPECT_EQ(ValueObject<int>(answer.getValue(1)).getDataCopy(), 0);
    EXPECT_EQ(std::string(Relay::Common::UTF8String(ValueObject<JString>(answer.getValue(3)).getDataCopy()).bytes()),
              "Bob");
    // Now in the level: a second proposal changes nothing.
    proposal.put(1, 0);
    // The second proposal offers side 0, so the side staying at 1 shows that it was dropped and
    // not just repeated.
    partnerSends(proposal);
    ASSERT_TRUE(frames([&] { return log.contains("side_selected dropped: no search"); }));
    EXPECT_EQ(cApp::m_gameState->m_coopSide, 1);
}

TEST_F(CoopLink, TheJoinerProposesOnceAndTakesTheAnswersMissionWithinItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(partnerCreates());
    auto* session = new Cooperation::cSessionState();
    session->connect();
    // The mission is set before the first frame, so it is in place by the time the link has joined
    // and sends its proposal.
    session->m_mission = 0;
    ASSERT_TRUE(frames([&] { return !partnerEvents.events.empty(); }));
    for (int i = 0; i < 20; ++i)
        frames([] { return true; }), partner->service(true);
    ASSERT_EQ(partnerEvents.names(), std::vector<std::string>{"side_selected"}) << "once per room";
    EXPECT_TRUE(link->isJoining());
    const int own = cApp::m_gameState->m_coopSide;
    const int given = ValueObject<int>(partnerEvents.events[0].getValue(1)).getDataCopy();
    EXPECT_TRUE(own == 0 || own == 1);
    // The sender keeps one side and offers the other: with 0 for itself it sends 1, and with 1 it
    // sends 0. The choice itself may differ from run to run, so only this relation is checked.
    EXPECT_EQ(given, 1 - own);
    EXPECT_TRUE(session->m_awaitingSides);
    // Mission 9 is beyond what the fresh profile has opened, so the joiner limits it to 0, just as
    // the creator does with a proposal.
    Hashtable answer = Cooperation::cSelectionSideByRoomOwnerResponse(9, "pic", "Cleo").getData();
    partnerSends(answer);
    ASSERT_TRUE(frames([&] { return cApp::m_mode == cApp::MODE_LEVEL; }));
    EXPECT_EQ(cApp::m_gameState->m_lastMission, 0) << "clamped to the last opened mission";
    EXPECT_EQ(session->m_partnerName, "Cleo");
    EXPECT_FALSE(session->m_awaitingSides);
    // Not awaited any more: a second answer is dropped.
    partnerSends(answer);
    ASSERT_TRUE(frames([&] { return log.contains("side_selected_response dropped"); }));
}

TEST_F(CoopLink, CommandsTravelBothWaysAndFightIsAnsweredOnlyWhileWaiting)
{
    Cooperation::cSessionState& session = searchIntoOwnRoom();
    ASSERT_NO_FATAL_FAILURE(partnerJoins());
    // The command goes out from the room's creator; the partner's copy is then checked value by
    // value, each with its exact type.
    EXPECT_TRUE(Cooperation::send(Cooperation::cTowerAdded(2, Engine::cVector2(96.0f, 160.5f))));
    EXPECT_TRUE(log.contains("(II) [coop] sent tower_added"));
    ASSERT_TRUE(frames([&] { return !partnerEvents.events.empty(); }));
    const Hashtable& added = partnerEvents.events[0];
    EXPECT_EQ(Cooperation::commandName(added), "tower_added");
    EXPECT_EQ(ValueObject<int>(added.getValue(1)).getDataCopy(), 2);
    EXPECT_FLOAT_EQ(ValueObject<float>(added.getValue(2)).getDataCopy(), 96.0f);
    EXPECT_FLOAT_EQ(ValueObject<float>(added.getValue(3)).getDataCopy(), 160.5f);
    // On the wire: a table of four int keys in the event's content (F5).
    const std::vector<std::uint8_t> table = {
        0xF5, 0x68, 0x00, 0x04, 0x69, 0, 0, 0, 0, 0x73, 0x00, 0x0B, 't', 'o', 'w', 'e', 'r', '_', 'a', 'd', 'd',
        'e', 'd', 0x69, 0, 0, 0, 1, 0x69, 0, 0, 0, 2, 0x69, 0, 0, 0, 2, 0x66, 0x42, 0xC0, 0x00, 0x00, 0x69, 0, 0,
        0, 3, 0x66, 0x43, 0x20, 0x80, 0x00};
    bool onTheWire = false;
    // The table is searched for at any offset in every message received, because other data
    // surrounds it in the message. This fixes the byte layout itself, which reading the table back
    // with the same library could not show.
    for (const RoomServer::Received& message : server.messages())
        onTheWire = onTheWire || std::search(message.plain.begin(), message.plain.end(), table.begin(),
                                             table.end()) != message.plain.end();
    EXPECT_TRUE(onTheWire);

    // Not waiting: a "fight" is not answered.
    partnerSends(Cooperation::cFight().getData());
    ASSERT_TRUE(frames([&] { return log.contains("(II) [coop] received fight"); }));
    for (int i = 0; i < 20; ++i)
        frames([] { return true; }), partner->service(true);
    EXPECT_EQ(partnerEvents.events.size(), 1u);
    // Waiting: answered once, then the wave's answer is given.
    session.m_fightWaiting = true;
    partnerSends(Cooperation::cFight().getData());
    // The first of the two events is still the "tower_added" from above, so the count goes from
    // one to two with a single answer.
    ASSERT_TRUE(frames([&] { return partnerEvents.events.size() == 2; }));
    EXPECT_EQ(partnerEvents.names().back(), "fight");
    EXPECT_FALSE(session.m_fightWaiting);
    EXPECT_TRUE(session.m_fightAnswered);
    // The player is waiting again, but m_fightAnswered is still set from the round before. The
    // wait therefore ends without a second answer; in a level the end of a wave clears that mark.
    session.m_fightWaiting = true;
    // The earlier "fight" has left the same line in the log. Without clearing it the wait below
    // would end at once, before the new event had arrived.
    log.clear();
    partnerSends(Cooperation::cFight().getData());
    ASSERT_TRUE(frames([&] { return log.contains("(II) [coop] received fight"); }));
    EXPECT_FALSE(session.m_fightWaiting);
    for (int i = 0; i < 20; ++i)
        frames([] { return true; }), partner->service(true);
    EXPECT_EQ(partnerEvents.events.size(), 2u) << "one answer per wave";
}

TEST_F(CoopLink, ThePartnerLeavingEndsTheSessionOnTheMap)
{
    searchIntoOwnRoom();
    ASSERT_NO_FATAL_FAILURE(partnerJoins());
    partner->disconnect();
    ASSERT_TRUE(frames([&] { return link->getState() == NetworkLogic::STATE_DISCONNECTED; }));
    frames([] { return true; });
    // frames() stops as soon as the state shows disconnected, so one more update is made to let
    // the link act on it.
    float dt = 0.0f;
    link->update(&dt);
    // On the selection screen a game without a partner has no use, so the session ends and both
    // the mode and the side go back to their starting values.
    EXPECT_EQ(Cooperation::cSessionState::get(), nullptr);
    EXPECT_EQ(cApp::m_gameState->m_gameMode, 0);
    EXPECT_EQ(cApp::m_gameState->m_coopSide, 2);
}

TEST_F(CoopLink, InALevelTheLostLinkLeavesTheSessionToTheBot)
{
    searchIntoOwnRoom();
    ASSERT_NO_FATAL_FAILURE(partnerJoins());
    // This is the one difference from the test before: the same loss of the partner now happens
    // inside a level.
    cApp::m_mode = cApp::MODE_LEVEL;
    partner->disconnect();
    ASSERT_TRUE(frames([&] { return link->getState() == NetworkLogic::STATE_DISCONNECTED; }));
    float dt = 0.0f;
    link->update(&dt);
    // The session must survive here, since the level goes on with it, and the game mode stays at
    // 2.
    EXPECT_NE(Cooperation::cSessionState::get(), nullptr);
    EXPECT_EQ(cApp::m_gameState->m_gameMode, 2);
}

} // namespace
