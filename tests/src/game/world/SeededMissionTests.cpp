// A seeded run replays a mission's fight whatever ran before it: a dead
// unit stays in the list while its explosion plays out, and the particle
// kit's generator draws how long that is.

#include "src/game/LevelServices.h"

#include "Platform.h"
#include "external/Spark/Particles/CRandom.h"
#include "game/units/cEnemyManager.h"
#include "game/world/cPath.h"
#include "system/particles/cExplodingManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using Engine::cVector2;

class SeededMission : public level_test::PlayedLevel {
protected:
    void SetUp() override
    {
        Platform::setRunSeed(true, 5);
        level_test::PlayedLevel::SetUp();
    }
    void TearDown() override
    {
        Platform::setRunSeed(false, 0);
        level_test::PlayedLevel::TearDown();
    }

    // Loads the mission afresh over a new particle manager (one that played
    // effects before plays them another way), builds four machine guns
    // nearest the road and plays 40 seconds; per frame the lives, the money
    // and each unit's health and place on its path.
    std::vector<std::vector<float>> fight()
    {
        m_game.reset();
        delete cApp::m_particles;
        cApp::m_particles = new cExplodingManager();
        cGame& game = start();
        const cWorld& world = *game.getWorld();
        const cPath* path = world.getPath(0);
        EXPECT_NE(path, nullptr);
        if (!path)
            return {};
        const std::vector<cVector2> places = level_test::placesByTheRoad(world, *path, 1024, 768);
        EXPECT_GE(places.size(), 4u);
        cTowersManager& towers = *game.getTowersManager();
        for (size_t i = 0; i < 4 && i < places.size(); ++i)
            towers.addTower(towers.createTower(0, m_tree->getNode(0), &places[i]));
        game.setPaused(false);

        std::vector<std::vector<float>> frames;
        for (int frame = 0; frame < 30 * 40; ++frame) {
            game.update(1.0f / 30);
            std::vector<float> row{static_cast<float>(cApp::m_gameState->getLives()),
                                   static_cast<float>(cApp::m_gameState->getMoney(false))};
            for (const auto& unit : game.getEnemyManager()->getUnits()) {
                row.push_back(unit->getHealth());
                row.push_back(unit->getPathPos());
                m_deadSeen = m_deadSeen || unit->getHealth() <= 0.0f;
            }
            frames.push_back(std::move(row));
        }
        return frames;
    }

    // The first frame where the runs differ; their length when none does.
    static size_t firstDifference(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
    {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i])
                return i;
        return n;
    }

    bool m_deadSeen = false;
};

TEST_F(SeededMission, TheFightIsTheSameWhateverTheParticleGeneratorHeldBefore)
{
    Engine::GetRandom().Seed(1);
    const std::vector<std::vector<float>> reference = fight();
    ASSERT_EQ(reference.size(), 30u * 40u);
    EXPECT_TRUE(m_deadSeen) << "no explosion kept a dead unit in the list";

    struct sCase {
        const char* name;
        std::function<void()> before;
    };
    const sCase cases[] = {
        {"another seed", [] { Engine::GetRandom().Seed(2); }},
        {"effects played before",
         [] {
             Engine::GetRandom().Seed(1);
             for (int i = 0; i < 5000; ++i)
                 Engine::GetRandom().Random();
         }},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        const std::vector<std::vector<float>> run = fight();
        EXPECT_EQ(firstDifference(reference, run), reference.size());
        EXPECT_EQ(run.size(), reference.size());
    }
}

TEST_F(SeededMission, AnUnseededRunLeavesTheParticleGeneratorItsOwnSequence)
{
    Platform::setRunSeed(false, 0);
    Engine::GetRandom().Seed(9);
    std::vector<uint32_t> expected;
    for (int i = 0; i < 4; ++i)
        expected.push_back(Engine::GetRandom().Random());
    Engine::GetRandom().Seed(9);
    start();
    std::vector<uint32_t> drawn;
    for (int i = 0; i < 4; ++i)
        drawn.push_back(Engine::GetRandom().Random());
    EXPECT_EQ(drawn, expected);
}

} // namespace
