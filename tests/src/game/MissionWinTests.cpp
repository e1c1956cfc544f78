// Every shipped mission can be won by a plain player: towers of the four
// kinds in turn, each on the free place that sees the most road, paid from
// the level's money; upgrades once earned, repairs when cheap, and every
// prize box collected.

#include "Platform.h"
#include "LevelServices.h"

#include "game/cGame.h"
#include "game/supplies/cSuppliesControl.h"
#include "game/towers/cNode.h"
#include "game/units/cEnemyManager.h"
#include "game/world/cPath.h"
#include "game/world/cWorld.h"
#include "game/cTutorialManager.h"
#include "game/seasonal/cNewYearRescueView.h"
#include "game/seasonal/cPrizeBoxButton.h"
#include "system/widgets/guiManager.h"
#include "state/cProfileProperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::cVector2;

class MissionWin : public level_test::LevelScreen {
protected:
    void SetUp() override
    {
        // The mission loader seeds the random generator from the run's seed,
        // so every run plays the same fights.
        Platform::setRunSeed(true, 1);
        level_test::LevelScreen::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_tree = std::make_unique<cTowersHierarchy>(false);
        cApp::m_towersHierarchy = m_tree.get();
        cApp::m_suppliesControl = new cSuppliesControl();
        cGameState::setInt(profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), 1);
        cGameState::setInt(profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN), 0x1ff);
        cApp::m_gameState->tutorials()->loadState();
    }
    void TearDown() override
    {
        Platform::setRunSeed(false, 0);
        m_game.reset();
        delete cApp::m_suppliesControl;
        cApp::m_suppliesControl = nullptr;
        cApp::m_towersHierarchy = nullptr;
        m_tree.reset();
        level_test::LevelScreen::TearDown();
    }

    // Road samples within reach of the point.
    static int roadInReach(const cWorld& world, const cVector2& p, float reach)
    {
        int count = 0;
        for (const auto& path : world.getPaths())
            for (const cVector2& s : path->getSamples())
                count += std::hypot(s.x - p.x, s.y - p.y) <= reach;
        return count;
    }

    // Builds the next kind of the cycle on the best free place when the
    // money covers it; false when it does not or no place is left.
    bool build(cGame& game, const std::vector<cVector2>& places, int kind)
    {
        cWorld& world = *game.getWorld();
        cTowersManager& towers = *game.getTowersManager();
        const cNode* node = m_tree->getNode(static_cast<unsigned>(kind));
        cGameState& state = *cApp::m_gameState;
        const int32_t money = state.getMoney(false);
        if (!node || money < node->getPrice(0))
            return false;
        const cVector2* best = nullptr;
        int bestCount = 0;
        for (const cVector2& p : places) {
            if (!towers.isPlaceFree(p, nullptr))
                continue;
            const int count = roadInReach(world, p, node->getAttackRadius(0));
            if (count > bestCount) {
                best = &p;
                bestCount = count;
            }
        }
        if (!best)
            return false;
        towers.addTower(towers.createTower(kind, node, best));
        state.setMoney(money - node->getPrice(0), false);
        return true;
    }

    void spend(cGame& game, const std::vector<cVector2>& places, int& next)
    {
        static const int kCycle[] = {0, 1, 0, 3, 2, 1, 3, 0, 2, 1, 3, 2};
        cTowersManager& towers = *game.getTowersManager();
        cGameState& state = *cApp::m_gameState;
        if (game.m_prizeBoxes)
            for (guiObject* object : game.m_prizeBoxes->getObjects())
                if (auto* box = dynamic_cast<cPrizeBoxButton*>(object))
                    box->sendOff();
        // The rescue view after Santa's flight is closed as a player would.
        if (game.m_rescueView && game.m_rescueView->isShown())
            cGame::onRescueViewDone(&game);
        for (const auto& tower : towers.getTowers())
            if (tower->getHealthPercent() < 75 && state.getMoney(false) >= tower->getRepairCost())
                towers.repairSelected(tower.get());
        if (build(game, places, kCycle[next % 12])) {
            ++next;
            return;
        }
        int index = 0;
        for (const auto& tower : towers.getTowers()) {
            bool inStars = false;
            const bool left = index++ % 2 == 0;
            if (tower->canUpgrade() && tower->isReadyToUpgrade() &&
                state.getMoney(false) >= tower->getUpgradePrice(left ? 0 : 1, inStars) && !inStars) {
                towers.upgradeByPanel(tower.get(), left, true);
                return;
            }
        }
    }

    // Plays the mission to its end: the medal (2 bronze .. 4 gold), 0 when
    // lost, -1 without a level, -2 when it runs past 20 minutes.
    int play(int worldNumber, int mission)
    {
        cGameState& state = *cApp::m_gameState;
        state.m_lastWorld = cWorld::getWorldIndex(worldNumber);
        state.m_lastMission = mission;
        m_game = std::make_unique<cGame>();
        if (!m_game->loadLevel())
            return -1;
        m_game->m_sounds = m_sounds.get();
        cGame& game = *m_game;
        const std::vector<cVector2> places = level_test::towerPlaces(*game.getWorld(), 1136, 768);
        int next = 0;
        game.setPaused(false);
        game.startWave(0);
        const float dt = 1.0f / 30;
        for (int frame = 0; frame < 30 * 60 * 20; ++frame) {
            if (frame % 15 == 0)
                spend(game, places, next);
            game.update(dt);
            const int s = game.getState();
            if (s == cGame::STATE_COLLECT_AFTER_WIN || s == cGame::STATE_MISSION_WON)
                return game.m_shownMedal;
            if (s == cGame::STATE_COLLECT_AFTER_LOSS || s == cGame::STATE_MISSION_LOST || state.getLives() <= 0)
                return 0;
        }
        return -2;
    }

    std::unique_ptr<cTowersHierarchy> m_tree;
};

TEST_F(MissionWin, EveryMissionOfEveryWorldIsWonByAPlainBuild)
{
    for (const int world : {100, 200, 500, 700}) {
        cWorld probe;
        ASSERT_TRUE(probe.setWorld(cWorld::getWorldIndex(world), false)) << world;
        const int count = probe.getMissionCountUncapped();
        ASSERT_GT(count, 0) << world;
        for (int mission = 0; mission < count; ++mission) {
            const int medal = play(world, mission);
            EXPECT_GE(medal, 2) << "world " << world << " mission " << mission << ": "
                                << (medal == 0 ? "lost" : medal == -2 ? "still running after 20 minutes" : "no level");
        }
    }
}

} // namespace
