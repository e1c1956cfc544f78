#pragma once
// Ends what a level test built over the bundle: the game state, the profile
// (unsaved), the edition, the renderer, the engine services and the world
// tables, so that the next test starts from nothing.

#include "src/StateFixture.h"

#include "shell/cApp.h"
#include "state/cGameConfig.h"
#include "state/cGameState.h"
#include "cProfile.h"
#include "file/cFileManager.h"
#include "game/world/cWorld.h"
#include "game/world/cPath.h"
#include "graphics/cGraphics.h"
#include "logic/cConstants.h"
#include "resource/cResourceManager.h"
#include "game/cGame.h"
#include "game/world/cPanZoom.h"
#include "game/cTutorialManager.h"
#include "game/supplies/cSuppliesControl.h"
#include "state/cProfileProperties.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/towers/cTowersManager.h"
#include "system/particles/cExplodingManager.h"
#include "system/cGameSoundManager.h"
#include "system/drawing/gfxRenderer.h"

#include "Platform.h"

#include "sound/cSoundResource.h"
#include "support/GLTestFixture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace level_test {

// Over a bundle of the build's own data.pack: the file manager, resources,
// constants, graphics of the given framebuffer size and the renderer over
// its virtual screen; answers the game state, set to world index 0, mission 0.
inline cGameState& startLevelServices(TempFolders& folders, int width, int height,
                                      std::unique_ptr<Engine::cFileManager>& files,
                                      std::unique_ptr<Engine::cResourceManager>& resources,
                                      std::unique_ptr<Engine::cConstants>& constants,
                                      std::unique_ptr<Engine::cGraphics>& graphics)
{
    state_test::clearProfileMaps();
    std::filesystem::copy_file(std::string(BRICKGUARD_BUNDLE_DIR) + "/data.pack", folders.bundle() + "/data.pack");
    folders.writeBundlePlist("config", "<key>Type</key><integer>-1</integer><key>IsLite</key><false/>");
    Platform::reloadBundlePropertyLists();
    files = std::make_unique<Engine::cFileManager>("", "pack");
    resources = std::make_unique<Engine::cResourceManager>();
    // Sounds load as the game's do (silent without an audio device), so
    // that buttons with click sounds build without errors.
    Engine::cSoundResource::registerKind(*resources);
    constants = std::make_unique<Engine::cConstants>("sys/constants.xml");
    graphics = std::make_unique<Engine::cGraphics>(nullptr, width, height);
    EXPECT_TRUE(gfxRenderer::getInstance()->init(1024, graphics->getWidth(), graphics->getHeight()));
    cGameState& state = *cApp::replaceGameState();
    cGameState::getProfile();
    state.m_lastWorld = 0;
    state.m_lastMission = 0;
    return state;
}

inline void releaseLevelServices(std::unique_ptr<Engine::cFileManager>& files,
                                 std::unique_ptr<Engine::cResourceManager>& resources,
                                 std::unique_ptr<Engine::cConstants>& constants,
                                 std::unique_ptr<Engine::cGraphics>& graphics)
{
    delete cApp::m_gameState;
    cApp::m_gameState = nullptr;
    if (Engine::cProfile* profile = Engine::cProfile::m_this) {
        profile->setSaveSuppressed(true);
        delete profile;
    }
    delete cGameConfig::m_this;
    gfxRenderer::destroyInstance();
    resources.reset();
    graphics.reset();
    constants.reset();
    files.reset();
    state_test::clearProfileMaps();
    cWorld::m_worldCount = 0;
    cWorld::m_worldNumbers.clear();
    cWorld::m_holidayWorlds.clear();
    cWorld::m_weatherNames.clear();
    Platform::reloadBundlePropertyLists();
}

// The map's distinct tower places (snapped points) found on a 16-unit grid
// over width x height, row by row.
inline std::vector<Engine::cVector2> towerPlaces(const cWorld& world, float width, float height)
{
    std::vector<Engine::cVector2> places;
    for (float y = 0; y < height; y += 16)
        for (float x = 0; x < width; x += 16) {
            Engine::cVector2 p(x, y);
            world.snapToPlace(p);
            const bool known = std::any_of(places.begin(), places.end(), [&](const Engine::cVector2& q) {
                return std::fabs(q.x - p.x) < 1 && std::fabs(q.y - p.y) < 1;
            });
            if (!known && world.isTowerPlace(p))
                places.push_back(p);
        }
    return places;
}

// The map's tower places over width x height, those nearest the path first.
inline std::vector<Engine::cVector2> placesByTheRoad(const cWorld& world, const cPath& path, float width, float height)
{
    std::vector<Engine::cVector2> places = towerPlaces(world, width, height);
    const auto roadDistance = [&path](const Engine::cVector2& p) {
        float best = 1e9f;
        for (const Engine::cVector2& s : path.getSamples())
            best = std::min(best, std::hypot(s.x - p.x, s.y - p.y));
        return best;
    };
    std::sort(places.begin(), places.end(), [&](const Engine::cVector2& a, const Engine::cVector2& b) {
        return roadDistance(a) < roadDistance(b);
    });
    return places;
}

// A tower of kind 0 on the n-th free tower place from the left (null when
// there are fewer).
inline cTowerBase* addTowerOnFreePlace(cGame& game, const cNode* root, int n)
{
    const cWorld& world = *game.getWorld();
    cTowersManager& towers = *game.getTowersManager();
    int found = 0;
    for (float x = 0; x < 2048; x += 16)
        for (float y = 0; y < 1536; y += 16) {
            Engine::cVector2 p(x, y);
            world.snapToPlace(p);
            if (!world.isTowerPlace(p) || !towers.isPlaceFree(p, nullptr))
                continue;
            if (found++ < n)
                continue;
            return towers.addTower(towers.createTower(0, root, &p));
        }
    return nullptr;
}

// A 1024 x 768 frame (or a device preset's) over the level's services with
// the particle manager and the game sounds; the test makes the level.
class LevelScreen : public GLTestFixture {
protected:
    void SetUp() override
    {
        m_width = m_frameWidth;
        m_height = m_frameHeight;
        GLTestFixture::SetUp();
        startLevelServices(folders, m_width, m_height, files, resources, constants, graphics);
        ASSERT_FALSE(HasFailure());
        cApp::m_particles = new cExplodingManager();
        m_sounds = std::make_unique<cGameSoundManager>();
    }

    void TearDown() override
    {
        m_game.reset();
        delete cApp::m_particles;
        cApp::m_particles = nullptr;
        m_sounds.reset();
        GLTestFixture::TearDown();
        releaseLevelServices(files, resources, constants, graphics);
    }

    // A loaded level playing its sounds through the fixture's manager.
    cGame& start()
    {
        m_game = std::make_unique<cGame>();
        EXPECT_TRUE(m_game->loadLevel());
        m_game->m_sounds = m_sounds.get();
        return *m_game;
    }

    // The frame's pixel where the level's camera shows that map point.
    sRGBA at(const Engine::cVector2& mapPoint)
    {
        Engine::cVector2 p = mapPoint;
        m_game->m_camera->mapToScreen(p);
        return pixel(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    }

    // The framebuffer: a device preset's when a fixture sets it before SetUp.
    int m_frameWidth = 1024;
    int m_frameHeight = 768;
    TempFolders folders;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<Engine::cConstants> constants;
    std::unique_ptr<Engine::cGraphics> graphics;
    std::unique_ptr<cGameSoundManager> m_sounds;
    std::unique_ptr<cGame> m_game;
};

// A played profile's level: the tower tree and the supplies' unlocks in the
// shell, the new-packs notice and every tutorial already shown, the level
// loaded.
class PlayedLevel : public LevelScreen {
protected:
    void SetUp() override
    {
        LevelScreen::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_tree = std::make_unique<cTowersHierarchy>(false);
        cApp::m_towersHierarchy = m_tree.get();
        cApp::m_suppliesControl = new cSuppliesControl();
        cGameState::setInt(profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), 1);
        cGameState::setInt(profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN), 0x1ff);
        cApp::m_gameState->tutorials()->loadState();
        cApp::m_gameState->m_lastMission = m_mission;
        start();
    }
    void TearDown() override
    {
        m_game.reset();
        delete cApp::m_suppliesControl;
        cApp::m_suppliesControl = nullptr;
        cApp::m_towersHierarchy = nullptr;
        m_tree.reset();
        LevelScreen::TearDown();
    }

    std::unique_ptr<cTowersHierarchy> m_tree;
    // The mission of world 100 the level plays.
    int m_mission = 0;
};

} // namespace level_test
