// The objects the shell drives before their own screens exist: the money
// group, the tournament's notice and clock, the co-op link,
// the bots, the stories gate, the banner rule, the texts and the
// achievement masks.

#include "src/StateFixture.h"

#include "cAchievementsSystem.h"
#include "menus/cMainMenu.h"
#include "notifications/cNotification.h"
#include "logic/cSettings.h"
#include "game/world/cWorld.h"
#include "game/cooperation/cBotsDelegate.h"
#include "game/cooperation/cBotsList.h"
#include "game/cooperation/cBeamCloudMessaging.h"
#include "game/cooperation/cTowerCommands.h"
#include "game/cooperation/iCloudMessaging.h"
#include "social/cServerScore.h"
#include "social/cTournamentNotification.h"
#include "store/cStoreOverlays.h"
#include "support/ManualClock.h"
#include "support/PresetDevice.h"
#include "shell/AppGlue.h"

#include "DateTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <map>

namespace {

using namespace state_test;

// Each test starts with a preset device on top of the state fixture. Only the reminder request and
// the local notifications are reset here, so a test that sets another global puts it back itself
// before it ends.
class ShellServicesTest : public StateFixture {
protected:
    void SetUp() override
    {
        // The base goes up first and comes down last. A device that is not found is a fatal
        // failure, and gtest then skips the test body but still calls TearDown.
        StateFixture::SetUp();
        ASSERT_TRUE(m_device.found());
        setReminderRequest(-1);
    }
    void TearDown() override
    {
        Platform::cancelAllLocalNotifications();
        StateFixture::TearDown();
    }
    PresetDevice m_device;
};

TEST_F(ShellServicesTest, TheMoneyGroupFollowsPurchaseCountAndTotal)
{
    // Either condition alone lifts a player to group 2: more than one purchase, even with a total
    // of 0, or a total above 5, even with a count of 0. One purchase of exactly 5.00 stays in
    // group 1, and 5.01 leaves it.
    makeState();
    struct sCase {
        int count;
        float total;
        unsigned group;
    };
    // The total is a float: 0.99 counts, and one purchase of 5.00 is a payer's.
    for (const sCase& c : {sCase{0, 0, 0}, sCase{1, 0.99f, 1}, sCase{1, 4.99f, 1}, sCase{1, 5.0f, 1},
                           sCase{1, 5.01f, 2}, sCase{2, 0, 2}, sCase{1, 6, 2}, sCase{0, 6, 2}}) {
        cGameState::setInt("purchase_count", c.count);
        cGameState::setFloat("total_money_purchases", c.total);
        EXPECT_EQ(Engine::updateMoneyGroup(), c.group) << c.count << " " << c.total;
        // The default of -1 matches no group, so a key that was never stored cannot pass for group
        // 0.
        EXPECT_EQ(cGameState::getInt("money_group", -1), static_cast<int>(c.group));
    }
}

TEST_F(ShellServicesTest, TheTournamentQueuesItsNetworkNoticeAndGivesAnUnansweredIdRequestUpAfterItsTimeOut)
{
    folders.writeDocumentsFile("common/messages.xml",
                               "<m><networkisnotawailable string=\"No network here\"/></m>");
    folders.writeDocumentsFile("game/tournamenteventmanager.xml",
                               "<t><tournament_world_number value=\"100\"/></t>");
    makeState();
    cTournamentNotification queue;
    // The global points at a local here, so it is set back to null once the notice is checked and
    // before the queue goes out of scope.
    cApp::m_tournamentNotification = &queue;
    cServerScore score;
    cTournamentEventManager tournament;
    EXPECT_EQ(tournament.tournamentWorldNumber(), 100);
    tournament.showNetworkUnavailable();
    // Fatal on purpose: back() on an empty queue would be undefined.
    ASSERT_EQ(queue.queued(), 1u);
    EXPECT_EQ(queue.entries().back().first, cTournamentNotification::NO_NETWORK);
    EXPECT_EQ(queue.entries().back().second.message, L"No network here");
    cApp::m_tournamentNotification = nullptr;

    // No answer comes (the tasks are not run): one request until 180 s passed.
    tournament.update(0.1f);
    // The very first update already sends a request, without waiting for a period to pass.
    EXPECT_EQ(score.pendingCount(), 1u);
    // 1790 steps of 0.1 s make about 179 s, just short of the limit. The 1.5 s step then goes past
    // 180 s, with enough margin on both sides for the rounding of summed floats.
    for (int i = 0; i < 1790; ++i)
        tournament.update(0.1f);
    EXPECT_EQ(score.pendingCount(), 1u);
    tournament.update(1.5f);
    // The request given up still counts as pending because its task never ran, so the new one
    // makes two.
    EXPECT_EQ(score.pendingCount(), 2u);
    Platform::clearMainThreadTasks();

    EXPECT_EQ(tournament.getRewardMultiplier(), 3);
    // The multiplier of 3 holds until the day is marked as played, then falls to 1.
    tournament.markPlayedToday();
    EXPECT_EQ(tournament.getRewardMultiplier(), 1);
    tournament.submitScore(50);
    // The lower score must not replace the higher one waiting to be sent: 50, then 20, leaves 50.
    tournament.submitScore(20);
    EXPECT_EQ(cGameState::getInt("tournament_score_for_send", 0), 50);
}

TEST_F(ShellServicesTest, WithoutARoomTheCoopLinkDropsWhatItIsGivenAndTheBotsComeFromTheirFile)
{
    cBeamCloudMessaging link;
    EXPECT_FALSE(link.send(Cooperation::cFight()));
    EXPECT_EQ(link.getState(), iCloudMessaging::kNoLogic);

    folders.writeDocumentsFile("common/bots.xml", "<bots><bot name=\"Sergeant Mortar\"/><bot/><bot name=\"Cobble\"/></bots>");
    startStores();
    cBotsList bots(std::make_unique<cBotsDelegate>());
    std::vector<std::string> names;
    for (const cBot& bot : bots.getBots())
        names.push_back(bot.m_name);
    // Every child is a bot, a nameless one too.
    EXPECT_EQ(names, (std::vector<std::string>{"Sergeant Mortar", "", "Cobble"}));
    EXPECT_NE(bots.getDelegate(), nullptr);
}

TEST_F(ShellServicesTest, TheBannerIsShownUnlessThePlayerBoughtStars)
{
    cApp::showBanner();
    EXPECT_EQ(cApp::m_bannerState, 1) << "no game state";
    makeState();
    cGameState::setInt("buy_stars_count", 1);
    // The banner is already up from the first call, so showBanner must also take it down for a
    // buyer. It decides afresh on each call, as the return to a count of 0 shows.
    cApp::showBanner();
    EXPECT_EQ(cApp::m_bannerState, 0);
    cGameState::setInt("buy_stars_count", 0);
    cApp::showBanner();
    EXPECT_EQ(cApp::m_bannerState, 1);
    cApp::hideBanner();
    EXPECT_EQ(cApp::m_bannerState, 0);
    EXPECT_TRUE(log.contains("[cApp::showBanner]"));
    EXPECT_TRUE(log.contains("[cApp::hideBanner]"));
}

TEST_F(ShellServicesTest, TextsComeFromTheirFileAndAMissingOneIsLoggedEmpty)
{
    folders.writeDocumentsFile("common/messages.xml", "<m><hello string=\"Hello there\"/></m>");
    startStores();
    Engine::cWString text;
    cApp::getText(text, "hello", "common/messages.xml");
    EXPECT_EQ(text, L"Hello there");
    // The same string is passed again while it still holds "Hello there", so a failed lookup has
    // to empty it and not just leave it alone.
    cApp::getText(text, "absent", "common/messages.xml");
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(log.contains("can't find text message common/messages.xml / absent "));
    cApp::getText(text, "hello", "common/none.xml");
    EXPECT_TRUE(text.empty());
}

TEST_F(ShellServicesTest, TheAchievementMaskTakesOnlyKindsBelowThirtyTwo)
{
    makeState();
    g_achievements_system = new Engine::cAchievementsSystem();
    Engine::cAchievementsSystem& achievements = *g_achievements_system;
    // The map goes from kind to achievement id. Kind 32 has no bit in a 32-bit mask, while 256 + 5
    // = 261 is expected on bit 5.
    cApp::m_achievementNames = {{0, "a"}, {3, "b"}, {31, "c"}, {32, "d"}, {256 + 5, "e"}, {7, "f"}};
    for (const char* id : {"a", "b", "c", "d", "e", "f"})
        achievements.addAchievementId(id);
    for (const char* id : {"a", "c", "d", "e"})
        achievements.setProgress(id, 100);
    achievements.setProgress("b", 99);
    // Bits 0, 31 and 5 come from a, c and e. b stops at 99, d is kind 32 and f has no progress.
    // The cast makes the comparison unsigned, as bit 31 is the sign bit of a 32-bit int.
    EXPECT_EQ(static_cast<uint32_t>(cApp::getCompletedAchievementsMask()), (1u << 0) | (1u << 31) | (1u << 5));
    const int kind3 = 3, kind0 = 0, kind9 = 9;
    EXPECT_FALSE(cApp::isAchievementCompleted(&kind3)) << "99 is not above 99";
    EXPECT_TRUE(cApp::isAchievementCompleted(&kind0));
    EXPECT_FALSE(cApp::isAchievementCompleted(&kind9)) << "no achievement of that kind";
    // All bits are set but 24 and 25.
    EXPECT_EQ(static_cast<uint32_t>(cApp::getAllNotificationsMask()), 0xfcffffffu);
    g_achievements_system = nullptr;
    // The names are global and would otherwise carry over into later tests.
    cApp::m_achievementNames.clear();
}

TEST_F(ShellServicesTest, TheBackupNameSumsTheMissionScoresOfTheConfiguredWorlds)
{
    EXPECT_EQ(cApp::getProfileBackupName(), "") << "no game state";
    folders.writeDocumentsFile("game/w100.xml", "<missions><mission/><mission/><mission/></missions>");
    folders.writeDocumentsFile("game/w200.xml", "<missions><mission/><mission/></missions>");
    folders.writeDocumentsFile("game/w300.xml", "<missions><mission/></missions>");
    makeState();
    // The mission files must be written by now, since their mission counts limit which scores are
    // summed.
    cWorld::loadWorldsInfo(cApp::m_gameState);
    cGameState::setInt("finish_missions_count", 4);
    cGameState::setInt("world_100_mission_0_score", 1000);
    cGameState::setInt("world_100_mission_2_score", 2500);
    cGameState::setInt("world_200_mission_1_score", 300);
    cGameState::setInt("world_200_mission_5_score", 99999);   // beyond the file's missions
    cGameState::setInt("world_300_mission_0_score", 77777);   // a world this edition does not have
    // 1000 + 2500 + 300 = 3800, and a mission without a score adds nothing. The 4 is the stored
    // finish count, not the number of scores found.
    EXPECT_EQ(cApp::getProfileBackupName(), "Missions: 4, Score: 3800");
    EXPECT_TRUE(log.contains("Backup Missions: 4, Score: 3800"));

    // The first call runs because the name is new, the second is skipped for the same name, and
    // the third runs because it is forced.
    cApp::runProfileBackup(nullptr);
    cApp::runProfileBackup(nullptr);
    const bool force = true;
    cApp::runProfileBackup(&force);
    size_t runs = 0;
    for (const std::string& line : log.lines())
        runs += line.find("runBackup Missions: 4") != std::string::npos ? 1 : 0;
    EXPECT_EQ(runs, 2u) << "the same name again runs only when forced";
}

TEST_F(ShellServicesTest, TheMenuTimesFramesFifteenToNineteenOnceAndStoresTheClass)
{
    struct sCase {
        uint32_t frameMs;
        int performance;
    };
    for (const sCase& c : {sCase{80, 0}, sCase{45, 1}, sCase{30, 2}}) {
        SCOPED_TRACE(c.frameMs);
        // A class stored by the previous case would keep the menu from measuring, so the settings
        // file is deleted and the stores are rebuilt for each case.
        std::remove((folders.documents() + "/sys/settings.xml").c_str());
        files.reset();
        resources.reset();
        startStores();
        Engine::cSettings settings("sys/settings.xml");
        ManualClock clock(1000);
        // Starting from 1, the 80 ms and 30 ms cases must change the class. For 45 ms the result
        // equals the start, so there the stored value is the real proof.
        g_performanceClass = 1;
        cMainMenu menu;
        EXPECT_EQ(menu.frameCounter(), 0) << "no class stored: the menu measures";
        // Time moves only through the manual clock, so each frame lasts exactly frameMs. Forty
        // frames run well past the nineteenth, which shows that measuring stops by itself.
        for (int frame = 0; frame < 40; ++frame) {
            menu.draw();
            clock.advance(c.frameMs);
        }
        EXPECT_EQ(g_performanceClass, c.performance);
        int stored = -1;
        EXPECT_TRUE(settings.getInt("device", "performance", stored));
        EXPECT_EQ(stored, c.performance);
        EXPECT_LT(menu.frameCounter(), 0) << "measured once";

        // The next start reads the class and does not measure.
        cMainMenu again;
        EXPECT_EQ(again.frameCounter(), -1);
    }
    EXPECT_TRUE(log.contains("PERFOMANCE_LOW"));
    EXPECT_TRUE(log.contains("PERFOMANCE_MAX"));
    // Puts the global class back to 1, as the last case leaves it at 2.
    g_performanceClass = 1;
}

} // namespace
