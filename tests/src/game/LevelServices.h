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
#include "system/gfxRenderer.h"

#include "Platform.h"

#include <memory>

namespace level_test {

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

} // namespace level_test
