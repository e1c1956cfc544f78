// The tutorial manager's masks over a real profile: done kinds never start,
// a kind starts once per run, finish and loadState let it start again, the
// new-packs hint goes before the deployment, nothing runs in co-op, and a
// screen-size change drops the running ones so they may start again.

#include "src/StateFixture.h"

#include "state/cProfileProperties.h"
#include "game/cTutorialManager.h"
#include "system/drawing/gfxRenderer.h"

namespace {

using namespace state_test;

// World 100 has two entries, and the deployment test expects the first, 240,420, to win over 1,1.
// World 600 has none, so it falls back to default_target.
constexpr const char* kTutorials =
    "<tutorial><tower_deployment speed=\"10\" default_target=\"300,240\"><targets>"
    "<target number_of_world=\"100\" target=\"240,420\"/><target number_of_world=\"100\" target=\"1,1\"/>"
    "<target number_of_world=\"200\" target=\"300,300\"/></targets></tower_deployment>"
    "<towers_management speed=\"12\"/></tutorial>";

class Tutorials : public StateFixture {
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        // The document is written before makeState, so it is already in place when the state and
        // its manager come up.
        folders.writeDocumentsFile("help/tutorial.xml", kTutorials);
        state = &makeState();
        manager = state->tutorials();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        // Lowered before the base teardown, so a raised flag does not outlive the test that set
        // it.
        screenChanged = false;
        StateFixture::TearDown();
    }
    // Keeps the order of the running list, which the new-packs test compares as well as the
    // contents.
    std::vector<int> runningTypes() const
    {
        std::vector<int> types;
        for (const auto& t : manager->getRunning())
            types.push_back(t->getType());
        return types;
    }
    cGameState* state = nullptr;
    cTutorialManager* manager = nullptr;
};

TEST_F(Tutorials, DoneAndStartedKindsDoNotStartAgain)
{
    // The profile value is a bit mask indexed by kind: 0b10 sets bit 1, so kind 1 is done and kind
    // 0 is still open.
    cGameState::setInt(profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN), 0b10);
    manager->loadState();
    // The steps share one manager and depend on their order: kind 0 starts once, then is refused.
    // Kinds 9 and -1 are out of range and yield null, while 8 is still accepted.
    const struct {
        int type;
        bool starts;
    } steps[] = {{1, false}, {0, true}, {0, false}, {9, false}, {-1, false}, {8, true}};
    for (const auto& s : steps)
        EXPECT_EQ(manager->start(s.type) != nullptr, s.starts) << s.type;
    // Finishing by hand is not completion: it frees the kind to start again but leaves its done
    // bit unset.
    manager->finish(0);
    EXPECT_FALSE(manager->isDone(0)) << "finished unfinished";
    EXPECT_NE(manager->start(0), nullptr) << "finish lets it start again";
    manager->clear();
    EXPECT_EQ(manager->start(0), nullptr) << "clear keeps the started bit";
    manager->loadState();
    EXPECT_NE(manager->start(0), nullptr) << "a new load of the profile forgets it";
}

TEST_F(Tutorials, FinishedKindsBecomeDoneAndReachTheProfileOnSave)
{
    manager->loadState();
    ASSERT_NE(manager->start(cTutorialManager::SHOP_BUY_UPGRADE), nullptr);
    ASSERT_NE(manager->start(cTutorialManager::SHOP_BUTTON), nullptr);
    // One update completes kind 4 while kind 3 still runs, so the second update is needed before
    // both are done.
    manager->update(0.1f);
    EXPECT_TRUE(manager->isDone(4));
    EXPECT_FALSE(manager->isDone(3));
    manager->update(0.1f);
    EXPECT_TRUE(manager->isDone(3));
    EXPECT_TRUE(manager->getRunning().empty());
    // Completion changes only the manager's own mask. The profile keeps 0 until saveState writes
    // bits 3 and 4, 0b11000.
    EXPECT_EQ(cGameState::getInt(profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN), 0), 0);
    manager->saveState();
    EXPECT_EQ(cGameState::getInt(profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN), 0), 0b11000);
}

TEST_F(Tutorials, TheNewPacksHintGoesBeforeTheDeployment)
{
    manager->loadState();
    manager->start(cTutorialManager::UNPAUSE_GAME);
    manager->start(cTutorialManager::TOWER_DEPLOYMENT);
    manager->start(cTutorialManager::NEW_PACKS);
    // Started as 1, 0, 7 but listed as 1, 7, 0: the hint is inserted just ahead of the deployment,
    // not at the front of the list.
    EXPECT_EQ(runningTypes(), (std::vector<int>{1, 7, 0}));
}

TEST_F(Tutorials, NothingStartsOrRunsInCoop)
{
    manager->loadState();
    manager->start(cTutorialManager::SHOP_BUY_UPGRADE);
    // Mode 2 blocks new starts and holds the running tutorial without dropping it, so it completes
    // on the first update after the mode returns to 0.
    state->m_gameMode = 2;
    EXPECT_EQ(manager->start(cTutorialManager::TOWER_DEPLOYMENT), nullptr);
    manager->update(0.1f);
    EXPECT_FALSE(manager->isDone(4));
    state->m_gameMode = 0;
    manager->update(0.1f);
    EXPECT_TRUE(manager->isDone(4));
}

TEST_F(Tutorials, AScreenSizeChangeDropsTheRunningOnesSoTheyMayStartAgain)
{
    manager->loadState();
    manager->start(cTutorialManager::UNPAUSE_GAME);
    manager->start(cTutorialManager::SPEEDUP_GAME);
    screenChanged = true;
    // The change is noticed in draw, not in update. Dropping is not completion, so kind 1 stays
    // undone and may start again.
    manager->draw();
    screenChanged = false;
    EXPECT_TRUE(manager->getRunning().empty());
    EXPECT_FALSE(manager->isDone(1));
    EXPECT_NE(manager->start(cTutorialManager::UNPAUSE_GAME), nullptr);
}

TEST_F(Tutorials, TheDeploymentTargetIsTheWorldsFirstEntryElseTheDefault)
{
    manager->loadState();
    auto* deployment = dynamic_cast<cTutorialTowerDeployment*>(manager->start(cTutorialManager::TOWER_DEPLOYMENT));
    ASSERT_NE(deployment, nullptr);
    const struct {
        uint32_t world;
        float x, y;
    } cases[] = {{100, 240, 420}, {200, 300, 300}, {600, 300, 240}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(deployment->targetFor(c.world).x, c.x) << c.world;
        EXPECT_FLOAT_EQ(deployment->targetFor(c.world).y, c.y) << c.world;
    }
}

} // namespace
