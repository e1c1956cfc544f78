// One tower of each kind from the build's own content beside the road of
// world 100 mission 0, against a wave spawned through the enemy manager with
// a fixed seed: heads turned at the units, bullets, the flame, the fireball
// row, rank badges and bars in a PNG; kills and experience repeat.

#include "src/game/LevelServices.h"
#include "src/StateFixture.h"

#include "game/cGame.h"
#include "game/hud/cHealthBar.h"
#include "game/towers/cBulletsManager.h"
#include "game/towers/cNode.h"
#include "game/towers/cPerks.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/towers/cTowersManager.h"
#include "game/units/cEnemyBase.h"
#include "game/units/cEnemyManager.h"
#include "game/world/cPanZoom.h"
#include "game/world/cPath.h"
#include "game/world/cWorld.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/cGameSoundManager.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxAnimation2.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"

#include "cRect.h"
#include "graphics/cGraphics.h"
#include "support/GLTestFixture.h"

#include "Platform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Engine::cVector2;

struct sOutcome {
    unsigned kills = 0;
    std::vector<float> experience;
    std::vector<int> health;
    bool operator==(const sOutcome& o) const
    {
        return kills == o.kills && experience == o.experience && health == o.health;
    }
};

class TowersRender : public level_test::LevelScreen {
protected:
    void SetUp() override
    {
        level_test::LevelScreen::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_tree = std::make_unique<cTowersHierarchy>(false);
        cApp::m_towersHierarchy = m_tree.get();
        m_perks = std::make_unique<cPerks>();
        m_look = std::make_unique<cXmlHolder>(Engine::cString(cTowerBase::kLookFile));
        cApp::m_perks = m_perks.get();
        m_healthBar = std::make_unique<cHealthBar>();
    }

    void TearDown() override
    {
        Platform::setRunSeed(false, 0);
        m_game.reset();
        m_healthBar.reset();
        m_look.reset();
        cApp::m_perks = nullptr;
        m_perks.reset();
        cApp::m_towersHierarchy = nullptr;
        m_tree.reset();
        level_test::LevelScreen::TearDown();
    }

    // A fresh level, a tower of each kind (rank 0 to 2 over the kinds) on
    // the places by the road, a wave of soldiers, cars, tanks and aircraft,
    // and seconds of play.
    sOutcome fight(float seconds, bool untilAllAim)
    {
        // The mission seeds the random numbers (aim jitter, waves) from the
        // run's seed when there is one, else from the clock.
        Platform::setRunSeed(true, 20251227);
        m_game = std::make_unique<cGame>();
        EXPECT_TRUE(m_game->loadLevel());
        m_game->setPaused(false);   // every mission starts paused
        m_game->m_sounds = m_sounds.get();
        const cPath* path = m_game->getWorld()->getPath(0);
        EXPECT_NE(path, nullptr);
        if (!path)
            return {};
        // The map's first four tower places from the left, where the road starts.
        const cWorld& world = *m_game->getWorld();
        std::vector<cVector2> places = level_test::towerPlaces(world, 2048, 1536);
        std::sort(places.begin(), places.end(), [](const cVector2& a, const cVector2& b) { return a.x < b.x; });
        EXPECT_GE(places.size(), 4u);
        if (places.size() < 4)
            return {};
        m_towers.clear();
        const unsigned order[] = {3, 0, 1, 2};
        for (unsigned kind = 0; kind < 4; ++kind) {
            const cNode* node = m_tree->getNode(kind);
            auto tower = std::make_unique<cTowerBase>(m_look->get(), static_cast<int>(kind), node);
            tower->setPosition(places[order[kind]]);
            tower->setLevel(static_cast<int>(kind % 3));
            m_towers.push_back(m_game->getTowersManager()->addTower(std::move(tower)));
        }
        cEnemyManager* enemies = m_game->getEnemyManager();
        const int wave[] = {0, 0, 2, 3, 0, 1, 4, 0, 6, 0, 2, 3, 7, 0, 4, 8};
        const unsigned before = cApp::m_gameState->m_enemiesDestroyed;
        const float dt = 1.0f / 30;
        size_t spawned = 0;
        int frame = 0;
        for (float t = 0; t < seconds; t += dt, ++frame) {
            // One unit of the wave every 0.8 seconds at the start of the road.
            if (frame % 24 == 0 && spawned < sizeof wave / sizeof wave[0]) {
                EXPECT_NE(enemies->spawn(wave[spawned], 0xFFFFFFFFu, 0, 0), nullptr) << wave[spawned];
                ++spawned;
            }
            // The level's frame runs the towers too.
            m_game->update(dt);
            cApp::m_particles->update(dt);
            if (untilAllAim && allAim())
                break;
        }
        sOutcome outcome;
        outcome.kills = cApp::m_gameState->m_enemiesDestroyed - before;
        for (cTowerBase* tower : m_towers) {
            outcome.experience.push_back(tower->getExperience());
            outcome.health.push_back(tower->getHealthPercent());
        }
        return outcome;
    }

    // Every gun has a target and a fireball row is in flight.
    bool allAim() const
    {
        for (const cTowerBase* tower : m_towers)
            for (const auto& gun : tower->getGuns())
                if (!gun->getTarget())
                    return false;
        for (const auto& bullet : m_game->getBulletsManager()->getBullets())
            if (dynamic_cast<const cBulletFireball*>(bullet.get()))
                return true;
        return false;
    }

    // The map, units, towers and bullets, then over each tower its rank
    // badge and its health and experience bars.
    void render()
    {
        gfxRenderer* renderer = gfxRenderer::getInstance();
        ASSERT_TRUE(renderer->beginScene());
        renderer->clear(0, 0, 0, 1);
        m_game->m_camera->reset();
        m_game->draw();
        cApp::m_particles->draw();
        m_game->m_camera->apply();
        for (const cTowerBase* tower : m_towers)
            m_healthBar->drawTower(tower, true, true);
        renderer->flush();
        renderer->setCameraZoom(1.0f);
        renderer->setCameraPosition(0, 0);
        renderer->applyCamera();
        renderer->endScene();
    }

    std::unique_ptr<cTowersHierarchy> m_tree;
    std::unique_ptr<cPerks> m_perks;
    std::unique_ptr<cXmlHolder> m_look;
    std::vector<cTowerBase*> m_towers;
    std::unique_ptr<cHealthBar> m_healthBar;
};

TEST_F(TowersRender, EveryKindFightsAWaveBesideTheRoad)
{
    LogCapture log;
    // The picture: the first moment every gun has a unit and a fireball row flies.
    fight(30.0f, true);
    ASSERT_TRUE(allAim());
    // A few frames with the units held, so that guns that just took a new
    // unit finish turning.
    for (int frame = 0; frame < 3; ++frame)
        for (cTowerBase* tower : m_towers)
            tower->update(1.0f / 60, true);
    render();
    savePng();
    for (const cTowerBase* tower : m_towers) {
        SCOPED_TRACE(tower->getKind());
        const cGun& gun = *tower->getGuns().front();
        // The gun is turned at where it leads its unit, within the aim tolerance.
        ASSERT_NE(gun.getTarget(), nullptr);
        EXPECT_LT(std::fabs(std::remainder(gun.getAngle() - gun.getTargetAngle(), 6.2831853f)), cGun::kAimTolerance);
        if (gun.getForestalling() == 0.0f) {
            const cVector2 to = gun.getTarget()->getPosition();
            const float wanted = std::atan2(to.y - gun.getGunPoint().y, to.x - gun.getGunPoint().x);
            EXPECT_LT(std::fabs(std::remainder(gun.getAngle() - wanted, 6.2831853f)), cGun::kAimTolerance);
        }
        // The platform is drawn where the tower stands.
        const sRGBA drawn = at(cVector2(tower->getPosition().x, tower->getPosition().y + 20));
        EXPECT_FALSE(nearColor(drawn, sRGBA{0, 0, 0, 255}, 8)) << drawn;
    }

    const sOutcome first = fight(20.0f, false);
    EXPECT_GT(first.kills, 0u);
    for (size_t kind = 0; kind < 4; ++kind)
        EXPECT_GT(first.experience[kind], 0.0f) << "kind " << kind << " hit something";
    EXPECT_FALSE(log.contains("(EE)")) << log.text();

    const sOutcome again = fight(20.0f, false);
    EXPECT_TRUE(again == first) << "kills " << first.kills << " then " << again.kills;
}

} // namespace
