#pragma once
// The map screen's views over the game's own map layout, atlases, fonts,
// worlds and mission files in a 1024 x 768 GL frame, with the menus' game
// state, network switch and recorded events.

#include "src/MenuFixture.h"

#include "state/cGameConfig.h"
#include "state/cGameState.h"
#include "game/world/cWorld.h"
#include "system/particles/cExplodingManager.h"

#include <string>

namespace maptest {

// Also keeps the names of the events logged in the parameter form.
class Reports : public menutest::RecordingReports {
public:
    void logEventWithParameters(const char* name, ...) override { events.push_back(name); }
    void logTimedEventWithParameters(const char* name, ...) override { events.push_back(name); }
};

} // namespace maptest

class MapFixture : public MenuFixture {
protected:
    void SetUp() override
    {
        for (const char* name :
             {"missionselector/selectionmanager.xml", "missionselector/commingsoon.xml",
              "missionselector/cooperation_connecting.xml", "game/resume_saved_game_confirmation.xml",
              "promocomics/promocomics.xml", "atlases/map.png", "atlases/map_map.xml", "game/worlds.xml",
              "game/game_configs.xml", "game/missions/world_100.xml", "game/missions/world_200.xml",
              "game/missions/world_500.xml", "game/missions/world_700.xml", "atlases/notify.png",
              "atlases/notify_map.xml", "atlases/hud_level.png", "atlases/hud_level_map.xml",
              "particles/particles.xml", "particles/particles.atlas", "particles/sparkle.spark",
              "particles/map_glow.spark", "particles/mission_marker.spark"})
            m_files.emplace(name, packFile(name));
        MenuFixture::SetUp();
        // The new recorder replaces (and deletes) the menus' one.
        reports = new maptest::Reports();
        g_report_system = reports;
        cApp::m_particles = new cExplodingManager();
        useEdition(-1);
    }

    void TearDown() override
    {
        cWorld::clearMissionIconConfigs();
        delete cApp::m_particles;
        cApp::m_particles = nullptr;
        MenuFixture::TearDown();
    }

    // A game state of that edition type over the game's world list
    // (-1: no caps; 0: the coming-soon and capped worlds count).
    void useEdition(int type)
    {
        cApp::replaceGameState();
        cGameState* state = cApp::m_gameState;
        state->m_editionType = type;
        state->m_lite = false;
        delete cGameConfig::m_this;
        new cGameConfig(state);
        cWorld::loadWorldsInfo(state);
        cGameState::getProfile();
    }

    static int worldIndex(uint32_t number) { return cWorld::getWorldIndex(number); }

    template <class Step>
    void frames(int count, Step step)
    {
        for (int i = 0; i < count; ++i) {
            touch->frame();
            step();
        }
    }
};
