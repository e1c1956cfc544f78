// The least level drawn headless from the bundle's own content: world 100
// mission 0 on a 1024 x 768 screen, its road and pads where the map puts
// them at the fit zoom, after a double tap, a drag and a pinch.

#include "src/game/LevelServices.h"
#include "src/StateFixture.h"
#include "src/system/TouchScript.h"

#include "game/cGame.h"
#include "game/world/cPanZoom.h"
#include "game/world/cPath.h"
#include "system/drawing/gfxRenderer.h"

#include "graphics/cGraphics.h"
#include "system/widgets/guiManager.h"
#include "iFile.h"
#include "support/GLTestFixture.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using Engine::cVector2;

// The palette of the first world's maps (tools/mapart).
const sRGBA kRoad{196, 164, 112, 255};
const sRGBA kRoadDark{178, 146, 98, 255};
const sRGBA kPad{150, 146, 138, 255};

class LevelRender : public level_test::LevelScreen {
protected:
    void SetUp() override
    {
        level_test::LevelScreen::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_touch = std::make_unique<TouchScript>();
    }

    void TearDown() override
    {
        m_touch.reset();
        level_test::LevelScreen::TearDown();
    }

    void render()
    {
        gfxRenderer* renderer = gfxRenderer::getInstance();
        ASSERT_TRUE(renderer->beginScene());
        renderer->clear(0, 0, 0, 1);
        // The map alone: the outlined pause title would cover the samples.
        if (guiManager* hud = m_game->getHud())
            hud->setVisible(cGame::HUD_PAUSE_TITLE, false);
        m_game->draw();
        renderer->endScene();
    }

    void step(float dt = 1.0f / 60)
    {
        TouchScript::frame();
        m_game->update(dt);
    }

    void expectMap(const char* when)
    {
        SCOPED_TRACE(when);
        render();
        savePng(std::string("_") + when);
        const sRGBA road = at(m_road);
        EXPECT_TRUE(nearColor(road, kRoad, 16) || nearColor(road, kRoadDark, 16)) << road;
        EXPECT_TRUE(nearColor(at(m_pad), kPad, 12)) << at(m_pad);
    }

    // The pad cell and the road sample nearest the screen's centre.
    void findPoints()
    {
        cWorld* world = m_game->getWorld();
        std::unique_ptr<Engine::iFile> mask(files->open("game/maps/world_100_0.mask"));
        ASSERT_TRUE(mask);
        std::vector<uint8_t> bytes(mask->getSize());
        ASSERT_EQ(bytes.size(), 192u);
        mask->read(bytes.data(), bytes.size());
        float best = 1e9f;
        for (int i = 0; i < 192; ++i) {
            if (!bytes[static_cast<size_t>(i)])
                continue;
            const cVector2 corner = world->getCellPosition(i % 16, i / 16);
            const cVector2 centre(corner.x + 32, corner.y + 32);
            const float d = std::fabs(centre.x - 512) + std::fabs(centre.y - 384);
            if (d < best) {
                best = d;
                m_pad = centre;
            }
        }
        ASSERT_LT(best, 1e9f);
        best = 1e9f;
        for (const cVector2& s : world->getPath(0)->getSamples()) {
            const float d = std::fabs(s.x - 512) + std::fabs(s.y - 384);
            if (d < best) {
                best = d;
                m_road = s;
            }
        }
    }

    std::unique_ptr<TouchScript> m_touch;
    cVector2 m_pad;
    cVector2 m_road;
};

TEST_F(LevelRender, TheMapFollowsTheCameraThroughATapZoomADragAndAPinch)
{
    m_game = std::make_unique<cGame>();
    ASSERT_TRUE(m_game->loadLevel());
    EXPECT_EQ(cGame::get(), m_game.get());
    ASSERT_NE(m_game->m_camera, nullptr);
    cPanZoom& camera = *m_game->m_camera;
    EXPECT_FLOAT_EQ(camera.getZoom(), 1.0f);
    EXPECT_FLOAT_EQ(camera.getMaxZoom(), 2.0f);
    findPoints();
    expectMap("fit");

    // A double tap zooms in to the maximum.
    for (int i = 0; i < 2; ++i) {
        m_touch->press({500, 400});
        step();
        m_touch->release();
        step();
    }
    EXPECT_EQ(camera.getZoomAnimation(), cPanZoom::ZoomingIn);
    for (int i = 0; i < 60; ++i)
        step();
    EXPECT_FLOAT_EQ(camera.getZoom(), 2.0f);
    expectMap("double_tap");

    // A drag moves the map under the finger.
    cVector2 before = m_pad;
    camera.mapToScreen(before);
    m_touch->press({600, 500});
    step();
    m_touch->move({540, 460});
    step();
    m_touch->release();
    step();
    cVector2 after = m_pad;
    camera.mapToScreen(after);
    EXPECT_FLOAT_EQ(after.x, before.x - 60);
    EXPECT_FLOAT_EQ(after.y, before.y - 40);
    expectMap("drag");

    // Two fingers pinched together zoom out again.
    for (int i = 0; i < 20; ++i)
        step(0.05f);   // no double tap with the last release
    m_touch->press({312, 384});
    m_touch->press({712, 384}, 1);
    step();
    m_touch->move({362, 384});
    m_touch->move({662, 384}, 1);
    step();
    EXPECT_FLOAT_EQ(camera.getZoom(), 1.75f);
    expectMap("pinch");
    m_touch->release(0);
    m_touch->release(1);

    m_game->releaseLevel();
    EXPECT_EQ(cGame::get(), nullptr);
}

// As the shell's level screen (the one cApp::m_game names), the last load
// step loads the level and release drops it; the screen itself stays.
TEST_F(LevelRender, TheScreensLoadStepLoadsTheLevelAndReleaseDropsIt)
{
    m_game = std::make_unique<cGame>();
    m_game->m_levelLoaded = false;
    cApp::m_game = m_game.get();
    EXPECT_EQ(cGame::get(), nullptr) << "no level before the screen has loaded";
    EXPECT_EQ(m_game->loadStep(), 1);
    ASSERT_TRUE(m_game->isLoaded());
    EXPECT_EQ(cGame::get(), m_game.get());
    EXPECT_EQ(m_game->loadStep(), 1) << "a second step keeps the level";
    render();
    EXPECT_EQ(cGame::get(), m_game.get());

    m_game->release();
    EXPECT_FALSE(m_game->isLoaded());
    EXPECT_EQ(cGame::get(), nullptr);
    EXPECT_EQ(cApp::m_game, m_game.get()) << "the screen stays the shell's";
    cApp::m_game = nullptr;
}

} // namespace
