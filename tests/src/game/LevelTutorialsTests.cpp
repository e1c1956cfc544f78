// The first tutorials in a running level of world 100 mission 0: the
// deployment waits while the level already has towers (a resumed level),
// runs in a fresh one until the first tower is built, and a touch during
// the demonstration hides it until its count-down restarts it; the unpause
// hint blinks the pause button until the level is unpaused.

#include "LevelServices.h"
#include "src/system/TouchScript.h"

#include "state/cProfileProperties.h"
#include "game/supplies/cSuppliesControl.h"
#include "game/cGame.h"
#include "game/cTutorialManager.h"
#include "game/hud/cHeroSlots.h"
#include "game/hud/cTowerInfo.h"
#include "game/hud/cTowersBar.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/towers/cTowersManager.h"
#include "game/world/cWorld.h"
#include "system/drawing/cGlow.h"
#include "system/buttons/cGlowCheckBox.h"
#include "system/widgets/guiManager.h"

#include <memory>

namespace {

using Engine::cVector2;

// Fixture for tutorials in a loaded level. SetUp installs the towers tree and takes the manager
// from the game state; each test then loads a level, changes something and steps frames before it
// looks at the manager again.
class LevelTutorials : public level_test::LevelScreen {
protected:
    void SetUp() override
    {
        level_test::LevelScreen::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function, so the failure
        // has to be checked again here before going on.
        ASSERT_FALSE(HasFatalFailure());
        m_tree = std::make_unique<cTowersHierarchy>(false);
        cApp::m_towersHierarchy = m_tree.get();
        manager = cApp::m_gameState->tutorials();
        manager->loadState();
        touch = std::make_unique<TouchScript>(m_width, m_height);
    }
    void TearDown() override
    {
        // The game goes before the towers tree, and the static pointer is cleared before the tree
        // it points to is freed.
        touch.reset();
        m_game.reset();
        cApp::m_towersHierarchy = nullptr;
        m_tree.reset();
        level_test::LevelScreen::TearDown();
    }
    void load()
    {
        // The new game is constructed before the assignment destroys a previous one, so the check
        // below also makes sure that cApp::m_game ends up on the new game.
        m_game = std::make_unique<cGame>();
        ASSERT_TRUE(m_game->loadLevel());
        ASSERT_EQ(cApp::m_game, m_game.get());
    }
    void build(int n) { level_test::addTowerOnFreePlace(*m_game, m_tree->getNode(0), n); }
    // Each step hands the manager 1/30 s, so 30 frames are one second of tutorial time.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            touch->frame();
            manager->update(1.0f / 30);
        }
    }
    // Null when the manager has no such tutorial, since dynamic_cast passes null through; the
    // tests read that as ended or never started.
    cTutorialTowerDeployment* deployment() const
    {
        return dynamic_cast<cTutorialTowerDeployment*>(manager->find(cTutorialManager::TOWER_DEPLOYMENT));
    }
    std::unique_ptr<cTowersHierarchy> m_tree;
    std::unique_ptr<TouchScript> touch;
    // Borrowed from the game state, so TearDown does not free it.
    cTutorialManager* manager = nullptr;
};

TEST_F(LevelTutorials, AResumedLevelKeepsTheDeploymentWaiting)
{
    load();
    build(0);
    frames(10);
    ASSERT_NE(deployment(), nullptr);
    EXPECT_EQ(deployment()->getState(), cTutorial::kWaiting);
    // Releasing the level takes the waiting tutorial away without marking it done.
    m_game->releaseLevel();
    EXPECT_EQ(manager->find(cTutorialManager::TOWER_DEPLOYMENT), nullptr);
    EXPECT_FALSE(manager->isDone(cTutorialManager::TOWER_DEPLOYMENT));
    load();
    EXPECT_EQ(manager->find(cTutorialManager::TOWER_DEPLOYMENT), nullptr) << "not again before the next load";
}

TEST_F(LevelTutorials, TheFirstBuiltTowerEndsTheDeployment)
{
    load();
    frames(2);
    cTutorialTowerDeployment* d = deployment();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getState(), cTutorial::kRunning);
    ASSERT_NE(d->getGhostTower(), nullptr);
    // Copied by value, so the later frames cannot move the starting point it is compared with.
    const cVector2 start = d->getGhostPosition();
    frames(20);
    EXPECT_NE(d->getGhostPosition().x, start.x) << "the ghost moves toward the pad";
    build(0);
    frames(1);
    // Looked up again instead of through d, because the manager has dropped the tutorial by now
    // and d may no longer be valid.
    EXPECT_EQ(deployment(), nullptr);
    EXPECT_TRUE(manager->isDone(cTutorialManager::TOWER_DEPLOYMENT));
}

TEST_F(LevelTutorials, ATouchHidesTheDemonstrationUntilItsCountDownRestartsIt)
{
    load();
    frames(5);
    cTutorialTowerDeployment* d = deployment();
    ASSERT_NE(d, nullptr);
    touch->press({500, 300});
    // One frame delivers the press and lets the tutorial react to it.
    frames(1);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->getStep(), 3);
    touch->release();
    // The bundle's timeout is 1.5 s.
    frames(60);
    EXPECT_TRUE(d->isVisible());
    // 60 frames are 2 s, 0.5 s past the count-down, so the restarted demonstration may already
    // have moved on from step 0 to step 1.
    EXPECT_LE(d->getStep(), 1);
}

TEST_F(LevelTutorials, ThePauseButtonBlinksUntilTheLevelIsUnpaused)
{
    load();
    // The level is paused before the tower is built, so the next frame finds both a tower and a
    // paused level.
    m_game->setPaused(true);
    build(0);
    frames(1);
    EXPECT_TRUE(m_game->m_pauseHighlighted);
    auto* pause = dynamic_cast<cGlowCheckBox*>(m_game->getHud()->getObject(cGame::HUD_PAUSE));
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(pause->getSecondGlow()->isEnabled()) << "the pause button blinks";
    m_game->setPaused(false);
    frames(1);
    EXPECT_FALSE(m_game->m_pauseHighlighted);
    EXPECT_FALSE(pause->getSecondGlow()->isEnabled());
    EXPECT_TRUE(manager->isDone(cTutorialManager::UNPAUSE_GAME));
}

TEST_F(LevelTutorials, TheUpgradeHintWaitsForItsTowerAndSurvivesAClosedPanel)
{
    // The mode is static and outlasts this test, so the old value is kept and put back at the end.
    const int savedMode = cApp::m_mode;
    cApp::m_mode = 3;
    load();
    build(0);
    cTowerBase* tower = m_game->getTowersManager()->getTowers().front().get();
    cTowerInfo* panel = m_game->getTowersManager()->getInfo();
    ASSERT_NE(panel, nullptr);
    auto* upgrade = dynamic_cast<cTutorialTowerUpgrade*>(manager->start(cTutorialManager::TOWER_UPGRADE));
    ASSERT_NE(upgrade, nullptr);
    upgrade->setTower(tower, panel);
    // The hint is updated directly instead of through frames(), so each state change can be pinned
    // to one call.
    upgrade->update(0.1f);
    EXPECT_EQ(upgrade->getState(), cTutorial::kWaiting);
    panel->setTower(tower);
    upgrade->update(0.1f);
    EXPECT_EQ(upgrade->getState(), cTutorial::kRunning);
    // Closing the panel does not send a running hint back to waiting; only losing its tower does,
    // as the forgetTower step shows.
    panel->setTower(nullptr);
    upgrade->update(0.1f);
    EXPECT_EQ(upgrade->getState(), cTutorial::kRunning);
    // A destroyed tower lets go of the hint, which then waits for none.
    manager->forgetTower(upgrade->getTower());
    upgrade->update(0.1f);
    EXPECT_EQ(upgrade->getState(), cTutorial::kWaiting);
    EXPECT_EQ(upgrade->getTower(), nullptr);
    // The tower now has the level the hint asks for, so once it is attached again the hint runs
    // through to finished.
    tower->setLevel(1);
    panel->setTower(tower);
    upgrade->setTower(tower, panel);
    // The state changes only inside update, and the hint starts from waiting here, so it gets two
    // updates to reach its end.
    upgrade->update(0.1f);
    upgrade->update(0.1f);
    EXPECT_TRUE(upgrade->isFinished());
    cApp::m_mode = savedMode;
}

// The towers-management hint starts once the collection after a win is idle
// and ends with the collection: finished by a tower stored in a hero slot it
// is done (and saved with the profile); unfinished it is only taken away, so
// no ghost stays over the next mission.
TEST_F(LevelTutorials, TheTowersManagementHintRunsInTheCollectionAndEndsWithIt)
{
    const struct {
        const char* name;
        bool placed;
    } cases[] = {{"unfinished", false}, {"a tower stored in a slot", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the stored bits and reloads them, so neither case inherits what the other
        // finished.
        cGameState::setInt(profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN), 0);
        manager->loadState();
        load();
        build(0);
        m_game->setPaused(false);
        m_game->enterCollection(cGame::STATE_MISSION_WON);
        ASSERT_EQ(m_game->getState(), cGame::STATE_COLLECT_AFTER_WIN);
        // The game itself is updated here, because the collection has to become idle first; the
        // limit of 600 frames, 20 s, keeps a hint that never starts from hanging the test.
        for (int i = 0; i < 600 && !manager->find(cTutorialManager::TOWERS_MANAGEMENT); ++i) {
            touch->frame();
            m_game->update(1.0f / 30);
        }
        ASSERT_NE(manager->find(cTutorialManager::TOWERS_MANAGEMENT), nullptr) << "started when the panel is idle";
        frames(2);
        ASSERT_NE(manager->find(cTutorialManager::TOWERS_MANAGEMENT), nullptr);
        if (c.placed) {
            // Sets the slots' placed flag directly in place of dragging a tower there.
            m_game->getTowersBar()->getHeroSlots()->setPlaced(true);
            frames(1);
            EXPECT_TRUE(manager->isDone(cTutorialManager::TOWERS_MANAGEMENT));
        }
        // With the collection marked as changed and hero placement off, a single game update
        // leaves the collection for the won state.
        m_game->getTowersManager()->m_collectionChanged = true;
        m_game->setHeroPlacement(false);
        m_game->update(1.0f / 30);
        EXPECT_EQ(m_game->getState(), cGame::STATE_MISSION_WON);
        EXPECT_EQ(manager->find(cTutorialManager::TOWERS_MANAGEMENT), nullptr) << "the collection's end takes it away";
        EXPECT_EQ(manager->isDone(cTutorialManager::TOWERS_MANAGEMENT), c.placed);
        // Read as unsigned to be masked with the tutorial's bit; the saved profile must agree with
        // the manager in both cases.
        const uint32_t stored =
            static_cast<uint32_t>(cGameState::getInt(profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN), 0));
        EXPECT_EQ((stored & cTutorialManager::bit(cTutorialManager::TOWERS_MANAGEMENT)) != 0, c.placed);
        m_game.reset();
    }
}

TEST_F(LevelTutorials, TournamentsAndCoopStartNoTutorials)
{
    const struct {
        int mode;
    } cases[] = {{1}, {2}};
    for (const auto& c : cases) {
        manager->loadState();
        // Set before load(), since tutorials would start during the load.
        cApp::m_gameState->m_gameMode = c.mode;
        load();
        EXPECT_TRUE(manager->getRunning().empty()) << c.mode;
        m_game.reset();
    }
}

} // namespace

#include "shop/cShop.h"

namespace {

// Leaving the shop back into the running level (its resume flag set)
// starts the new-packs notice once the new packs were shown, unless done.
TEST_F(LevelTutorials, BackFromTheShopIntoTheLevelStartsTheNewPacksNotice)
{
    const struct {
        int newPacks;
        bool done;
        bool started;
    } cases[] = {{0, false, false}, {1, false, true}, {1, true, false}};
    for (const auto& c : cases) {
        // Gives each case its own trace number: 0, 10 and 11.
        SCOPED_TRACE(c.newPacks * 10 + c.done);
        cGameState::setInt(profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), 0);
        // The done bit must be stored before loadState(), which reads it into the manager.
        cGameState::setInt(profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN),
                           static_cast<int32_t>(c.done ? cTutorialManager::bit(cTutorialManager::NEW_PACKS) : 0u));
        manager->loadState();
        load();
        ASSERT_EQ(manager->find(cTutorialManager::NEW_PACKS), nullptr) << "not at the load";
        // Raised only after the load, so the return from the shop is what can start the notice.
        cGameState::setInt(profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), c.newPacks);
        auto shop = std::make_unique<cShop>();
        shop->m_returnMode = cApp::MODE_LEVEL;
        shop->m_resumeLevel = true;
        // cApp gets a plain pointer while the unique_ptr keeps ownership, so it is cleared again
        // before the shop is destroyed at the end of the pass.
        cApp::m_shop = shop.get();
        cApp::m_mode = cApp::MODE_SHOP;
        cApp::m_state = cApp::STATE_RUNNING;
        cApp::m_backRequest = true;
        // One update handles the back request and switches from the shop to the level.
        cApp::onUpdate(1.0f / 30);
        cApp::m_shop = nullptr;
        cApp::m_state = cApp::STATE_NOT_STARTED;
        EXPECT_EQ(cApp::m_mode, cApp::MODE_LEVEL);
        EXPECT_EQ(manager->find(cTutorialManager::NEW_PACKS) != nullptr, c.started);
        // The statics outlive the pass, so mode and back request are reset for the next case.
        cApp::m_mode = -1;
        cApp::m_backRequest = false;
        m_game.reset();
    }
}

} // namespace
