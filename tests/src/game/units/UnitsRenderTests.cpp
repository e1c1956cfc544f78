// Enemy units drawn headless from the bundle's own content over world 100
// mission 0: every type of both units files on path 0 for five seconds,
// ground units on the road, aircraft above their shadows, a destroyed troop
// carrier releasing its soldiers.

#include "src/game/LevelServices.h"
#include "src/StateFixture.h"

#include "game/cGame.h"
#include "system/effects/cDissolvingManager.h"
#include "game/units/cAircraft.h"
#include "game/units/cEnemyBase.h"
#include "game/units/cEnemyManager.h"
#include "game/units/cTroopCarrier.h"
#include "game/world/cPanZoom.h"
#include "game/world/cPath.h"
#include "system/particles/cExplodingManager.h"
#include "system/cGameSoundManager.h"
#include "system/drawing/gfxRenderer.h"

#include "graphics/cGraphics.h"
#include "system/widgets/guiManager.h"
#include "support/GLTestFixture.h"

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

using Engine::cVector2;

class UnitsRender : public level_test::LevelScreen {
protected:
    void render()
    {
        gfxRenderer* renderer = gfxRenderer::getInstance();
        ASSERT_TRUE(renderer->beginScene());
        renderer->clear(0, 0, 0, 1);
        // The whole map at the fit zoom, wherever the camera went.
        m_game->m_camera->reset();
        // The map alone: the outlined pause title would cover the samples.
        if (guiManager* hud = m_game->getHud())
            hud->setVisible(cGame::HUD_PAUSE_TITLE, false);
        m_game->draw();
        cApp::m_particles->draw();
        renderer->endScene();
    }

    // The units, wrecks and effects only: the mission's own waves stay out,
    // so that every unit on the road is one the test put there.
    void step(float dt)
    {
        m_game->getEnemyManager()->update(dt);
        m_game->getDissolvingManager()->update(dt);
        cApp::m_particles->update(dt);
    }
};

TEST_F(UnitsRender, EveryTypeOfBothWorldsMarchesAlongTheRoadForFiveSeconds)
{
    LogCapture log;
    m_game = std::make_unique<cGame>();
    ASSERT_TRUE(m_game->loadLevel());
    m_game->m_sounds = m_sounds.get();
    const cPath* path = m_game->getWorld()->getPath(0);
    ASSERT_NE(path, nullptr);
    const sRGBA background = [&] {
        render();
        return at(path->getSamples()[path->getPointCount() / 2]);
    }();

    for (int worldIndex : {0, 1}) {
        SCOPED_TRACE(worldIndex);
        cApp::m_gameState->m_lastWorld = worldIndex;
        m_game->startEnemies();
        cEnemyManager* enemies = m_game->getEnemyManager();
        ASSERT_NE(enemies, nullptr);
        ASSERT_TRUE(enemies->hasUnitsSection());
        const int types = worldIndex == 0 ? 9 : cEnemyBase::kTypeCount;
        // Spread along the path so that no two overlap.
        std::vector<cEnemyBase*> units;
        for (int type = 0; type < types; ++type) {
            cEnemyBase* unit = enemies->spawn(type, 0xFFFFFFFFu, 0, 100.0f * static_cast<float>(type));
            ASSERT_NE(unit, nullptr) << type;
            units.push_back(unit);
        }
        for (int type = types; type < cEnemyBase::kTypeCount; ++type)
            EXPECT_EQ(enemies->spawn(type, 0xFFFFFFFFu, 0, 0), nullptr) << "world 100 has no type " << type;

        // The troop carrier is destroyed at once and lets its soldiers out.
        cEnemyBase* carrier = units[5];
        carrier->explode(1e6f, 0, 0);
        EXPECT_FALSE(carrier->isAlive());
        for (int frame = 0; frame < 300; ++frame)
            step(1.0f / 60);
        size_t soldiers = 0;
        for (const auto& unit : enemies->getUnits())
            soldiers += unit->getType() == 0 ? 1u : 0u;
        EXPECT_EQ(soldiers, 4u) << "the soldier and the carrier's three";

        render();
        savePng(worldIndex == 0 ? "_world100" : "_world200");
        for (const auto& unit : enemies->getUnits()) {
            if (!unit->isAlive() || unit->getType() == 0)
                continue;
            SCOPED_TRACE(unit->getType());
            // Where the path puts the unit (with its sideways offset), its art.
            cVector2 onPath;
            ASSERT_TRUE(path->getPoint(unit->getPathPos(), onPath));
            EXPECT_NEAR(unit->getPosition().x, onPath.x + unit->getDeviation().x, 0.01f);
            const sRGBA drawn = at(unit->getPosition());
            EXPECT_FALSE(nearColor(drawn, background, 12)) << drawn;
            if (unit->getAircraft()->getState() == 1) {
                // The shadow is darker than the ground below it.
                cVector2 shadow = unit->getPosition();
                shadow.y += unit->getAircraft()->getAltitude();
                const sRGBA s = at(shadow);
                EXPECT_LT(s.r + s.g + s.b, background.r + background.g + background.b) << s;
            }
        }
        enemies->clear();
    }
    EXPECT_FALSE(log.contains("(EE) Incorrect enemy")) << log.text();
    EXPECT_FALSE(log.contains("(EE) Invalid")) << log.text();
    EXPECT_FALSE(log.contains("(EE) Units section")) << log.text();
}

} // namespace
