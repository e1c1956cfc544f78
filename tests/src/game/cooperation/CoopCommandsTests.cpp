// The co-op command tables, their factory and the session's own rules.

#include "src/StateFixture.h"

#include "game/cooperation/cSessionState.h"
#include "game/cooperation/cSuppliesControl.h"
#include "game/cooperation/cTowerCommands.h"
#include "social/cTournament.h"
#include "FacebookDelegate.h"

#include "ValueObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Relay::Common::Hashtable;
using Relay::Common::JString;
using Relay::Common::ValueObject;

namespace {

// A command travels as a table with its name under the int key 0, and its arguments follow from
// key 1.
Hashtable named(const wchar_t* name)
{
    Hashtable table;
    table.put(0, JString(name));
    return table;
}

TEST(CoopCommands, TheFactoryKnowsTheThirteenNamesExactly)
{
    const char* const known[] = {"connect", "create_room", "join_room", "tower_added", "tower_sold", "tower_cured",
                                 "tower_killed", "tower_resurrected", "tower_upgraded", "side_selected",
                                 "side_selected_response", "fight", "supply"};
    // Each name goes the whole way round: into a table, through the factory, and back out of the
    // table that the new command holds.
    for (const char* name : known) {
        SCOPED_TRACE(name);
        Hashtable table;
        table.put(0, JString(name));
        std::unique_ptr<iRequestCommand> command = Cooperation::createCommand(table);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(Cooperation::commandName(command->getData()), name);
    }
    // The whole name must match, case included. A trailing space, an empty name or a near miss
    // gives a null command rather than a default one.
    for (const wchar_t* other : {L"Fight", L"TOWER_ADDED", L"tower_added ", L"", L"supplies"})
        EXPECT_EQ(Cooperation::createCommand(named(other)), nullptr);
    // A name of another type is no name.
    Hashtable number;
    number.put(0, 7);
    EXPECT_EQ(Cooperation::createCommand(number), nullptr);
    EXPECT_EQ(Cooperation::createCommand(Hashtable()), nullptr);
}

TEST(CoopCommands, AReceivedTableIsCopiedAndMistypedValuesReadAsZero)
{
    const Cooperation::cTowerUpgraded sent(Engine::cVector2(12.25f, -3.5f), true);
    // The factory gets only the table, as it would from the network, so equal tables show that the
    // position and the flag both came across.
    std::unique_ptr<iRequestCommand> received = Cooperation::createCommand(sent.getData());
    ASSERT_NE(received, nullptr);
    EXPECT_TRUE(received->getData() == sent.getData());

    Hashtable mistyped = named(L"tower_added");
    mistyped.put(1, JString(L"2"));
    mistyped.put(2, 4.0);   // a double, not a float
    mistyped.put(3, 5.0f);
    // The typed readers belong to cBeamRequestCommand while the factory returns the interface. The
    // pointer is therefore released, cast down and given an owner again once the cast is known to
    // have worked.
    auto* added = dynamic_cast<Cooperation::cBeamRequestCommand*>(Cooperation::createCommand(mistyped).release());
    ASSERT_NE(added, nullptr);
    std::unique_ptr<Cooperation::cBeamRequestCommand> owned(added);
    // Nothing is converted: the text "2" does not become 2 and the double 4.0 does not become
    // 4.0f. A missing key, like key 4 here, reads as empty text.
    EXPECT_EQ(owned->readInt(1), 0);
    EXPECT_FLOAT_EQ(owned->readFloat(2), 0.0f);
    EXPECT_FLOAT_EQ(owned->readFloat(3), 5.0f);
    EXPECT_EQ(owned->readText(4), "");
    EXPECT_FALSE(owned->readBool(1));
}

TEST(CoopCommands, TheRequestCommandsDescribeATwoPlayerRoomOfTheWorld)
{
    const Cooperation::cCreateRoom create;
    const Cooperation::cJoinRoom join;
    // Both commands carry the room size of two, but under different keys: 2 when creating and 1
    // when joining.
    EXPECT_EQ(create.readShort(2), 2);
    EXPECT_EQ(join.readShort(1), 2);
    const std::string name = create.readText(1);
    ASSERT_FALSE(name.empty());
    // Parsing and printing again must give the same text, so a form such as "007", which would
    // come back as "7", fails. The wider type lets a number beyond 32 bits be parsed and then
    // caught by the range checks below.
    EXPECT_EQ(std::to_string(std::stoll(name)), name) << "signed decimal";
    EXPECT_GE(std::stoll(name), INT32_MIN);
    EXPECT_LE(std::stoll(name), INT32_MAX);
    // Key 4 holds the names of the room's listed properties, in order, and key 3 holds their
    // values.
    const Hashtable listed = create.readTable(4);
    EXPECT_EQ(ValueObject<JString>(listed.getValue(0)).getDataCopy(), JString(L"map"));
    EXPECT_EQ(ValueObject<JString>(listed.getValue(1)).getDataCopy(), JString(L"type_game"));
    // The properties a room is created with must equal the ones a random join asks for, or two
    // players of the same world would not meet.
    EXPECT_TRUE(create.readTable(3) == join.readTable(2));
}

TEST(CoopCommands, SupplyNames)
{
    const char* const names[] = {"supplies_auto_repair", "supplies_resurrection", "supplies_security_strike",
                                 "supplies_god_hand"};
    // The type is used as an index from 0 to 3. Just outside that range, at -1 and 4, the name is
    // empty.
    for (int type = 0; type < 4; ++type)
        EXPECT_EQ(Cooperation::supplyTypeToString(type), names[type]);
    for (int type : {-1, 4, 5})
        EXPECT_EQ(Cooperation::supplyTypeToString(type), "");
}

// Only one session can exist at a time, so the tests on this fixture keep each session in its own
// block and let it end before the next one is made.
class CoopSession : public state_test::StateFixture {
protected:
    void TearDown() override
    {
        m_session.reset();
        StateFixture::TearDown();
    }
    void start()
    {
        makeState();
        m_session = std::make_unique<Cooperation::cSessionState>();
    }
    std::unique_ptr<Cooperation::cSessionState> m_session;
};

TEST_F(CoopSession, OneAtATimeWithItsSpeedUpOfAtLeastOne)
{
    // A factor of 3 is taken as it stands, 0 is raised to 1, and a missing attribute or file also
    // gives 1. The null case must come last: it removes the file that the earlier cases wrote and
    // expects the removal to succeed.
    const struct {
        const char* file;
        int factor;
    } cases[] = {{"<cooperation speedup=\"3\"/>", 3}, {"<cooperation speedup=\"0\"/>", 1}, {"<cooperation/>", 1},
                 {nullptr, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        if (c.file)
            folders.writeDocumentsFile("game/cooperation.xml", c.file);
        else
            ASSERT_EQ(std::remove((folders.documents() + "/game/cooperation.xml").c_str()), 0);
        // The state is made anew after the file has changed, and the game mode is set afterwards
        // because it belongs to the new state.
        restart();
        cApp::m_gameState->m_gameMode = 2;
        Cooperation::cSessionState session;
        EXPECT_EQ(static_cast<int>(session.getSpeedUpFactor()), c.factor);
        EXPECT_EQ(cApp::m_gameState->getSpeedUpFactor(), c.factor);
        // The constructor refuses by throwing a plain text pointer, so it is caught as const char*
        // and compared by content. The refused object must leave the first session registered, as
        // the get() below checks.
        bool refused = false;
        try {
            Cooperation::cSessionState second;
        } catch (const char* text) {
            refused = std::string(text) == "Object already exist.";
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(Cooperation::cSessionState::get(), &session);
    }
    EXPECT_EQ(Cooperation::cSessionState::get(), nullptr);
    // With the game mode back at 0 the state uses its own speed-up factor again instead of the
    // session's.
    cApp::m_gameState->m_gameMode = 0;
    EXPECT_EQ(cApp::m_gameState->getSpeedUpFactor(), cApp::m_gameState->m_speedUpFactor);
}

// The own name and picture: the tournament manager's record of the player
// first, the Facebook component's player where that record is empty.
TEST_F(CoopSession, TheOwnNameAndPictureComeFromTheTournamentOrElseFromFacebook)
{
    folders.writeBundlePlist(
        "config", "<key>SocialStandIn</key><dict><key>Session</key><string>cached</string>"
                  "<key>Me</key><dict><key>Id</key><integer>11</integer><key>Name</key><string>Robin Hood</string>"
                  "<key>Picture</key><string>http://localhost/robin.png</string></dict></dict>");
    // The property lists have to be read again after the write, before anything asks for the new
    // keys.
    Platform::reloadBundlePropertyLists();
    makeState();
    {
        // The name and picture are taken when a session is constructed, so every stage of this
        // test makes a new one.
        Cooperation::cSessionState session;
        EXPECT_EQ(session.m_ownName, "") << "nobody knows the player yet";
        EXPECT_EQ(session.m_ownPicture, "");
    }
    // Tasks left over from earlier work are thrown away first, so the loop below runs only what
    // the Facebook component queues.
    Platform::clearMainThreadTasks();
    initFacebook(new cFacebookDelegate());
    // A task may queue another one, so passes go on until one of them finds nothing to run. The
    // limit of 20 keeps a chain that never ends from hanging the test.
    for (int i = 0; i < 20 && Platform::runMainThreadTasks() > 0; ++i) {
    }
    {
        Cooperation::cSessionState session;
        EXPECT_EQ(session.m_ownName, "Robin Hood");
        EXPECT_EQ(session.m_ownPicture, "http://localhost/robin.png");
    }
    {
        // Facebook still knows the player as "Robin Hood" here, so the other name can only come
        // from the tournament's record. The manager is declared before the session and therefore
        // outlives it.
        cTournamentEventManager tournament;
        sFacebookUser user;
        user.id = "11";
        user.name = "Robin of Locksley";
        user.picture = "http://localhost/locksley.png";
        tournament.onFacebookUserInfo(user, 0);
        Cooperation::cSessionState session;
        EXPECT_EQ(session.m_ownName, "Robin of Locksley");
        EXPECT_EQ(session.m_ownPicture, "http://localhost/locksley.png");
    }
    releaseFacebook();
    // Anything the release has left in the queue is dropped, so that it does not run during a
    // later test.
    Platform::clearMainThreadTasks();
}

} // namespace
