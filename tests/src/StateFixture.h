#pragma once
// The game state over real files: a temporary bundle and documents folder,
// the file manager, the resource manager and (when the test writes one) the
// constants. Content files are written before start(); the profile maps are
// emptied around every test.

#include "shell/cApp.h"
#include "state/cGameConfig.h"
#include "state/cGameState.h"
#include "cProfile.h"
#include "file/cFileManager.h"
#include "game/world/cWorld.h"
#include "logic/cConstants.h"
#include "resource/cResourceManager.h"
#include "support/LogCapture.h"
#include "support/ProfileMaps.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace state_test {

// Full: worlds 100 and 200 without caps; Lite: 100 capped at 3, 200 coming soon.
inline const char* const kGameConfigs =
    "<game_configs><ios><Type-1>"
    "<Full><w world_number=\"100\" mission_count=\"-1\" is_coming_soon=\"0\"/>"
    "<w world_number=\"200\" mission_count=\"-1\" is_coming_soon=\"0\"/></Full>"
    "<Lite><w world_number=\"100\" mission_count=\"3\" is_coming_soon=\"0\"/>"
    "<w world_number=\"200\" mission_count=\"0\" is_coming_soon=\"1\"/></Lite>"
    "</Type-1><Type2><Full><w world_number=\"100\" mission_count=\"5\" is_coming_soon=\"0\"/>"
    "<w world_number=\"200\" mission_count=\"2\" is_coming_soon=\"1\"/>"
    "<w world_number=\"300\" mission_count=\"4\" is_coming_soon=\"0\"/></Full></Type2></ios></game_configs>";

inline const char* const kWorlds =
    "<worlds_info><worlds>"
    "<world world_number=\"100\" path=\"game/w100.xml\" units_path=\"game/u100.xml\"><title string=\"A\"/></world>"
    "<world world_number=\"200\" path=\"game/w200.xml\" holiday_world=\"3\" weather_name=\"snow\">"
    "<title string=\"B\"/></world>"
    "<world world_number=\"300\" path=\"game/w300.xml\"><title string=\"C\"/></world>"
    "</worlds></worlds_info>";

using profile_test::clearProfileMaps;
using profile_test::props;

class StateFixture : public ::testing::Test {
protected:
    TempFolders folders;
    LogCapture log;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<Engine::cConstants> constants;

    StateFixture()
    {
        folders.writeDocumentsFile("game/game_configs.xml", kGameConfigs);
        folders.writeDocumentsFile("game/worlds.xml", kWorlds);
        edition(-1, false);
    }

    void SetUp() override { clearProfileMaps(); }

    void TearDown() override
    {
        dropState();
        dropProfile();
        delete cGameConfig::m_this;
        constants.reset();
        resources.reset();
        files.reset();
        clearProfileMaps();
        cWorld::m_worldCount = 0;
        cWorld::m_worldNumbers.clear();
        cWorld::m_holidayWorlds.clear();
        cWorld::m_weatherNames.clear();
        Platform::reloadBundlePropertyLists();
    }

    // The bundle configuration's edition settings (before start).
    void edition(int type, bool lite) const
    {
        folders.writeBundlePlist("config", "<key>Type</key><integer>" + std::to_string(type) +
                                               "</integer><key>IsLite</key>" + (lite ? "<true/>" : "<false/>"));
        Platform::reloadBundlePropertyLists();
    }

    // The file and resource managers over the folders (files must be in place).
    void startStores()
    {
        files = std::make_unique<Engine::cFileManager>("", "pack");
        resources = std::make_unique<Engine::cResourceManager>();
        if (files->exists("sys/constants.xml"))
            constants = std::make_unique<Engine::cConstants>("sys/constants.xml");
    }

    // A new game state in the application global, as the shell makes it,
    // over a profile object.
    cGameState& makeState()
    {
        if (!files)
            startStores();
        cGameState& state = *cApp::replaceGameState();
        cGameState::getProfile();
        return state;
    }

    void dropState()
    {
        delete cApp::m_gameState;
        cApp::m_gameState = nullptr;
    }

    // The program ends without the profile writing again.
    void dropProfile()
    {
        if (Engine::cProfile* profile = Engine::cProfile::m_this) {
            profile->setSaveSuppressed(true);
            delete profile;
        }
    }

    // A new start of the program over the same documents: stores, state, load.
    cGameState& restart()
    {
        dropState();
        dropProfile();
        clearProfileMaps();
        constants.reset();
        resources.reset();
        files.reset();
        startStores();
        cGameState& state = makeState();
        state.load();
        return state;
    }
};

} // namespace state_test
