// The level's side of the wave handshake: a co-op mission waits for the
// partner's "fight", a bot game runs at once, and every wave's end pauses
// and calls the partner again.

#include "src/game/LevelServices.h"
#include "src/game/cooperation/RecordingLink.h"

#include "game/cooperation/cSessionState.h"
#include "game/cooperation/cTowerCommands.h"
#include "support/LogCapture.h"
#include "support/SilentReportSystem.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace {

// The timed events begun and ended, with the ends' parameters
// ("begin NAME", "end NAME key=value ...").
class cTimedEvents : public SilentReportSystem {
public:
    // The number passed along is ignored; the tests look only at names and their order.
    void logTimedEvent(const char* name, int) override { lines.push_back(std::string("begin ") + name); }
    // The pairs arrive as variable arguments after the name and are turned into text at once,
    // since they cannot be read after the call has returned.
    void endTimedEventWithParameters(const char* name, ...) override
    {
        std::string line = std::string("end ") + name;
        va_list args;
        va_start(args, name);
        line += reportPairsText(args);
        va_end(args);
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

// A level screen with the co-op services around it. The real link is put aside for a recording
// one, so whatever the level sends to its partner ends up in m_sent and no network is needed.
class CoopLevel : public level_test::LevelScreen {
protected:
    void SetUp() override
    {
        LevelScreen::SetUp();
        // A failed assertion in the base SetUp() returns only from that function, so the failure
        // has to be asked for before going on.
        ASSERT_FALSE(HasFatalFailure());
        m_tree = std::make_unique<cTowersHierarchy>(false);
        cApp::m_towersHierarchy = m_tree.get();
        cApp::m_suppliesControl = new cSuppliesControl();
        // Packs and tutorials are marked as already shown. The tutorials load their state after
        // the write, so that they take up the stored value.
        cGameState::setInt(profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), 1);
        cGameState::setInt(profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN), 0x1ff);
        cApp::m_gameState->tutorials()->loadState();
        m_savedLink = std::move(cApp::m_cloudMessaging);
        // The recording link writes into m_sent, which belongs to the fixture. TearDown() puts the
        // saved link back before that vector goes away.
        cApp::m_cloudMessaging = std::make_unique<CloudMessagingHolder>(std::make_unique<RecordingLink>(m_sent, true));
    }
    void TearDown() override
    {
        // The level goes first, while the session, the link and the towers it was started with
        // still exist.
        m_game.reset();
        // The session was made with new and is reachable through get(). An exit of the level may
        // have ended it already; get() is then null and the delete does nothing.
        delete Cooperation::cSessionState::get();
        cApp::m_cloudMessaging = std::move(m_savedLink);
        delete cApp::m_suppliesControl;
        cApp::m_suppliesControl = nullptr;
        // The static is a bare pointer into m_tree, so it is cleared before the tree is freed.
        cApp::m_towersHierarchy = nullptr;
        m_tree.reset();
        LevelScreen::TearDown();
    }
    // A co-op level of side 0 with a human partner or a bot.
    Cooperation::cSessionState& startCoop(int botMode)
    {
        // The session, its bot mode and the game mode must all be set before start(), because the
        // level decides on its first frame's pause and call from them. The caller must not use the
        // reference after an exit has ended the session.
        auto* session = new Cooperation::cSessionState();
        session->setBotMode(botMode);
        cApp::m_gameState->m_gameMode = 2;
        cApp::m_gameState->m_coopSide = 0;
        start();
        return *session;
    }

    LogCapture log;
    std::unique_ptr<cTowersHierarchy> m_tree;
    std::vector<Relay::Common::Hashtable> m_sent;
    std::unique_ptr<CloudMessagingHolder> m_savedLink;
};

TEST_F(CoopLevel, AMissionWaitsForThePartnersFightAndAnswersItOnce)
{
    Cooperation::cSessionState& session = startCoop(0);
    EXPECT_TRUE(session.m_fightWaiting);
    // Starting the level sends the first "fight" by itself; the level then stays paused until the
    // partner's arrives.
    EXPECT_EQ(sentNames(m_sent), std::vector<std::string>{"fight"});
    EXPECT_TRUE(m_game->isPaused());

    Cooperation::cFight received;
    // The table of a second command stands for the one received, so execute() runs as it does for
    // a command from the link.
    received.setData(Cooperation::cFight().getData());
    received.execute();
    EXPECT_TRUE(log.contains("(II) [coop] fight: resumed"));
    EXPECT_FALSE(m_game->isPaused());
    EXPECT_TRUE(cApp::m_gameState->isSpeedUp());
    EXPECT_FALSE(session.m_fightWaiting);
    EXPECT_TRUE(session.m_fightAnswered);
    // The second entry is the answer to the partner. The call sent at the start does not count as
    // one, which is why m_fightAnswered was still to be set.
    EXPECT_EQ(sentNames(m_sent), (std::vector<std::string>{"fight", "fight"}));
    // Not waiting any more: nothing happens, nothing is answered.
    log.clear();
    received.execute();
    EXPECT_FALSE(log.contains("fight: resumed"));
    EXPECT_EQ(m_sent.size(), 2u);

    // A wave's end pauses and calls the partner again, the answer cleared.
    m_game->finishWave(0.0f);
    EXPECT_TRUE(m_game->isPaused());
    EXPECT_TRUE(session.m_fightWaiting);
    EXPECT_FALSE(session.m_fightAnswered);
    // Of the three entries the first is the opening call, the second the answer and the third the
    // call for the next wave. Clearing m_fightAnswered allows one new answer in that wave.
    EXPECT_EQ(sentNames(m_sent), (std::vector<std::string>{"fight", "fight", "fight"}));
}

TEST_F(CoopLevel, ABotGameRunsAtOnceAtSpeed)
{
    Cooperation::cSessionState& session = startCoop(1);
    // The wait is marked for a bot as well, but it neither pauses the level nor sends anything.
    EXPECT_TRUE(session.m_fightWaiting);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_FALSE(m_game->isPaused());
    EXPECT_TRUE(cApp::m_gameState->isSpeedUp());
    m_game->finishWave(0.0f);
    EXPECT_FALSE(m_game->isPaused()) << "the bot needs no call";
    EXPECT_TRUE(m_sent.empty());
}

// Each exit of a co-op level ends the session's mission event with its
// reason and leaves the session; the mission's own event is left to its
// own exits.
TEST_F(CoopLevel, EveryExitEndsTheCoopMissionEventWithItsReasonAndLeavesTheSession)
{
    // The next mission and the mission list share a reason, so the report cannot tell these two
    // exits apart.
    const struct {
        const char* exit;
        std::function<void(cGame&)> take;
        const char* reason;
    } exits[] = {
        {"main menu", [](cGame& game) { game.onMissionWonMainMenu(); }, "go_mainmenu"},
        {"missions", [](cGame& game) { game.onMissionWonMissions(); }, "go_mission_list"},
        {"next mission", [](cGame& game) { game.nextMission(); }, "go_mission_list"},
        {"restart", [](cGame& game) { game.restartMission(); }, "restart"},
    };
    for (const auto& exit : exits) {
        SCOPED_TRACE(exit.exit);
        auto* reports = new cTimedEvents();
        g_report_system = reports;
        startCoop(1);
        // The start must have begun the event, or the end counted below would belong to nothing.
        // The lines are then cleared so that only those of the exit remain.
        ASSERT_NE(std::find(reports->lines.begin(), reports->lines.end(), "begin cooperation_end_mission"),
                  reports->lines.end());
        reports->lines.clear();
        exit.take(*m_game);
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test. It counts ends with any reason, while the check after it asks for
        // the exact line.
        const auto ends = std::count_if(reports->lines.begin(), reports->lines.end(), [](const std::string& line) {
            return line.rfind("end cooperation_end_mission", 0) == 0;
        });
        EXPECT_EQ(ends, 1);
        EXPECT_NE(std::find(reports->lines.begin(), reports->lines.end(),
                            std::string("end cooperation_end_mission reason=") + exit.reason),
                  reports->lines.end());
        EXPECT_EQ(Cooperation::cSessionState::get(), nullptr);
        EXPECT_EQ(cApp::m_gameState->m_gameMode, 0);
        // Without a session an exit ends nothing more.
        reports->lines.clear();
        // The same exit is taken a second time on the same level, now with no session and the game
        // mode at 0.
        exit.take(*m_game);
        for (const std::string& line : reports->lines)
            EXPECT_EQ(line.find("cooperation_end_mission"), std::string::npos) << line;
        g_report_system = nullptr;
        // The level is dropped before the next round, where startCoop() makes a new session and a
        // new level.
        m_game.reset();
    }
}

TEST_F(CoopLevel, TwinFieldsIsSplitDownTheMiddle)
{
    // The world is found by its number, since its index depends on the configuration. It must be
    // chosen before startCoop(), which builds the level for it.
    cApp::m_gameState->m_lastWorld = cWorld::getWorldIndex(10);
    ASSERT_GE(cApp::m_gameState->m_lastWorld, 0);
    startCoop(1);
    cWorld* world = m_game->getWorld();
    ASSERT_NE(world->getSeparator(), nullptr);
    EXPECT_TRUE(world->isTowerPlace(Engine::cVector2(160, 96)));
    EXPECT_TRUE(world->isTowerPlace(Engine::cVector2(864, 96)));
    // Both points take towers and differ only in x, at equal distances from 512. The player of
    // side 0 owns the right one, at 864, and not the left one, at 160.
    EXPECT_FALSE(world->isOwnSide(Engine::cVector2(160, 96)));
    EXPECT_TRUE(world->isOwnSide(Engine::cVector2(864, 96)));
}

// Twin Fields comes last in every edition of the shipped configuration, so
// the worlds before it keep their indices.
TEST(CoopContent, EveryEditionEndsWithTwinFields)
{
    // This reads the configuration in the source tree, not the test's own folders, so it checks
    // the content that is shipped.
    std::ifstream in(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/game/game_configs.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string configs = text.str();
    // The back reference ties the closing tag to the opening one. The lazy [\s\S] also crosses
    // line ends, which a dot would not, and stops at the first closing tag, so each edition is
    // matched on its own.
    const std::regex edition("<(Full|Lite)>([\\s\\S]*?)</\\1>");
    int editions = 0;
    for (auto it = std::sregex_iterator(configs.begin(), configs.end(), edition); it != std::sregex_iterator(); ++it) {
        ++editions;
        const std::string worlds = (*it)[2];
        const size_t last = worlds.rfind("<world ");
        ASSERT_NE(last, std::string::npos);
        const std::string twin = "<world world_number=\"10\" ";
        // The comparison starts at the last world element and covers the whole expected beginning.
        // The closing quote matters: without it a world numbered 100 would pass as 10.
        EXPECT_EQ(worlds.compare(last, twin.size(), twin), 0) << worlds;
    }
    // Without a lower bound the test would also pass if the pattern matched no edition at all.
    EXPECT_GE(editions, 4);
}

} // namespace
