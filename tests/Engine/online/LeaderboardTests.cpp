// The leaderboards hub and the Game Center controller's scores over the stand-in.

#include "GameCenterFixture.h"

#include <vector>

using namespace Engine;

namespace {

// Writes each call as one line of text into a vector owned by the test. Several boards share that
// vector, so it shows the order across delegates as well as the calls, and it must outlive them.
class cRecordingBoard : public cLeaderboardsSystemDelegate {
public:
    cRecordingBoard(std::string name, std::vector<std::string>& out)
        : m_name(std::move(name))
        , m_out(out)
    {
    }
    void reportScore(const cString& id, uint32_t value) override
    {
        m_out.push_back(m_name + ":" + id + "=" + std::to_string(value));
    }
    void showLeaderboards(int arg) override { m_out.push_back(m_name + ":show " + std::to_string(arg)); }

private:
    std::string m_name;
    std::vector<std::string>& m_out;
};

using LeaderboardTest = GameCenterTest;

TEST_F(LeaderboardTest, ScoresReachTheLeaderboardsAndTheBestIsKept)
{
    signIn();
    g_leaderboards_system->reportScore("World_1", 1234);
    g_leaderboards_system->reportScore("World_1", 1000);
    // 0xFFFFFFFF is 4294967295; sign-extending the 32-bit value into the 64-bit score would store
    // -1 instead.
    g_leaderboards_system->reportScore("World_2", 0xFFFFFFFFu);   // zero-extended
    g_leaderboards_system->reportScore("World_9", 5);             // no mapping
    drain();
    EXPECT_EQ(scores().at("gc.world1"), 1234);
    EXPECT_EQ(scores().at("gc.world2"), 4294967295ll);
    // Two entries for three board names: the unmapped World_9 left nothing behind.
    EXPECT_EQ(scores().size(), 2u);
    EXPECT_FALSE(controller->reportScore("World_9", 5));
    EXPECT_TRUE(controller->reportScore("World_1", 2000));
    EXPECT_EQ(scores().at("gc.world1"), 2000);
    EXPECT_FALSE(log.contains("Catch error in reportScoreWithCompletionHandler")) << log.text();

    // Kept in the documents folder for the next start.
    controller.reset();
    // Nothing is drained here, so these scores come from the saved file and not from a sign-in
    // answer.
    createController();
    EXPECT_EQ(scores().at("gc.world1"), 2000);
    EXPECT_EQ(scores().at("gc.world2"), 4294967295ll);
}

TEST_F(LeaderboardTest, NothingIsReportedBeforeTheAuthenticationArrives)
{
    createController();
    // The sign-in answer is still queued. Both early reports are dropped, not held back: the
    // scores stay empty after drain, and the same report succeeds once repeated.
    EXPECT_FALSE(controller->reportScore("World_1", 10));
    g_leaderboards_system->reportScore("World_1", 10);
    drain();
    EXPECT_TRUE(scores().empty());
    EXPECT_TRUE(controller->reportScore("World_1", 10));
    EXPECT_EQ(scores().at("gc.world1"), 10);
}

TEST_F(LeaderboardTest, WithoutAConfigurationEveryReportAnswersFalse)
{
    // Replaces what SetUp wrote, before signIn creates the controller that uses the mapping.
    folders.writeBundlePlist("config", "");
    signIn();
    EXPECT_FALSE(controller->reportScore("World_1", 10));
    EXPECT_FALSE(controller->reportAchievement("veteran", 10));
    EXPECT_TRUE(scores().empty());
}

TEST_F(LeaderboardTest, DelegatesAreCalledInNameOrderReplacedAndRemovedWithoutDeleting)
{
    std::vector<std::string> calls;
    cRecordingBoard first("first", calls);
    cRecordingBoard second("second", calls);
    cRecordingBoard early("early", calls);
    // "zz" is added before "A", yet early is called first, so the order follows the names. The
    // second "zz" takes the place of first, which therefore appears in no recorded call.
    g_leaderboards_system->addDelegate("zz", &first);
    g_leaderboards_system->addDelegate("A", &early);
    g_leaderboards_system->addDelegate("zz", &second);
    EXPECT_TRUE(calls.empty());   // registering does not report anything
    g_leaderboards_system->reportScore("World_1", 3);
    g_leaderboards_system->showLeaderboards(4);
    EXPECT_EQ(calls, std::vector<std::string>({"early:World_1=3", "second:World_1=3", "early:show 4", "second:show 4"}));
    // Removal hands the pointer back. The boards live on the stack, so the hub must not delete
    // them, neither here nor when one replaces another.
    EXPECT_EQ(g_leaderboards_system->removeDelegate("zz"), &second);
    EXPECT_EQ(g_leaderboards_system->removeDelegate("zz"), nullptr);

    // The controller joins as "GameCenter"; its view shows the best scores.
    signIn();
    EXPECT_TRUE(controller->reportScore("World_1", 77));
    g_leaderboards_system->showLeaderboards(0);
    EXPECT_TRUE(log.contains("(II)   gc.world1 77"));
    EXPECT_TRUE(log.contains("leaderboard view closed"));
    controller.reset();
    // Null shows that the controller took itself out of the hub on destruction; otherwise the next
    // report would reach a dead object.
    EXPECT_EQ(g_leaderboards_system->removeDelegate("GameCenter"), nullptr);
    g_leaderboards_system->reportScore("World_1", 5);
    EXPECT_EQ(g_leaderboards_system->removeDelegate("A"), &early);
}

} // namespace
