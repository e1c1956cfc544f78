#pragma once
// Ends what a level test built over the bundle: the game state, the profile
// (unsaved), the edition, the renderer, the engine services and the world
// tables, so that the next test starts from nothing.

#include "src/StateFixture.h"

#include "cApp.h"
#include "cGameConfig.h"
#include "cGameState.h"
#include "cProfile.h"
#include "file/cFileManager.h"
#include "game/world/cWorld.h"
#include "graphics/cGraphics.h"
#include "logic/cConstants.h"
#include "resource/cResourceManager.h"
#include "game/cGame.h"
#include "game/world/cPanZoom.h"
#include "system/cExplodingManager.h"
#include "system/cGameSoundManager.h"
#include "system/gfxRenderer.h"

#include "Platform.h"

#include "sound/cSoundResource.h"
#include "support/GLTestFixture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <memory>
#include <string>

namespace level_test {

// Over a bundle of the build's own data.pack: the file manager, resources,
// constants, graphics of the given size and the renderer; answers the game
// state, set to world index 0, mission 0.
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
    EXPECT_TRUE(gfxRenderer::getInstance()->init(1024, width, height));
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

// A 1024 x 768 frame over the level's services with the particle manager
// and the game sounds; the test makes the level.
class LevelScreen : public GLTestFixture {
protected:
    void SetUp() override
    {
        m_width = 1024;
        m_height = 768;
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

    TempFolders folders;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<Engine::cConstants> constants;
    std::unique_ptr<Engine::cGraphics> graphics;
    std::unique_ptr<cGameSoundManager> m_sounds;
    std::unique_ptr<cGame> m_game;
};

} // namespace level_test
