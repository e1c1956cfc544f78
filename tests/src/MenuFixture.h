#pragma once
// The menus over the game's own layouts, atlases and fonts in a 1024 x 768
// GL frame, with a game state over a fresh profile, a settings file, a
// switchable network answer and recorded analytics events.

#include "src/system/SpriteFixture.h"
#include "src/system/TouchScript.h"

#include "StateFixture.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "cProfile.h"
#include "iEngine.h"
#include "iReportSystem.h"
#include "logic/cSettings.h"
#include "support/LogCapture.h"
#include "support/ProfileMaps.h"

#include "support/SilentReportSystem.h"

#include <memory>
#include <string>
#include <vector>

namespace menutest {

// The engine's answer to "is the internet reachable", switched by the test.
class NetworkSwitch : public Engine::iEngine {
public:
    void* getWindow() const override { return nullptr; }
    bool isNetworkAvailable() override { return up; }
    bool up = false;
};

// Keeps the names of the plain events it is given.
class RecordingReports : public SilentReportSystem {
public:
    std::vector<std::string> events;
    void logEvent(const char* name, int) override { events.push_back(name); }
    bool has(const std::string& name) const
    {
        for (const std::string& event : events)
            if (event == name)
                return true;
        return false;
    }
};

} // namespace menutest

class MenuFixture : public SpriteFixture {
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    LogCapture log;
    menutest::NetworkSwitch* network = nullptr;
    menutest::RecordingReports* reports = nullptr;
    std::unique_ptr<Engine::cSettings> settings;
    std::unique_ptr<TouchScript> touch;

    void SetUp() override
    {
        m_width = 1024;
        m_height = 768;
        for (const char* name :
             {"mainmenu/mainmenu_survival.xml", "mainmenu/credits.xml", "mainmenu/awards.xml",
              "mainmenu/achievements.xml", "mainmenu/menu_background.png", "mainmenu/title.png",
              "options/options.xml", "options/profile_backup.xml", "options/confirmation.xml",
              "common/messagebox.xml", "common/messages.xml", "common/internet_is_not_available.xml",
              "mail/subscribe.xml", "mail/support.xml", "mail/tellafriend.xml", "atlases.xml", "atlases/dialog.png",
              "atlases/dialog_map.xml", "atlases/menu.png", "atlases/menu_map.xml", "atlases/sprites.png",
              "atlases/sprites_map.xml", "atlases/hud.png", "atlases/hud_map.xml", "fonts/sans16.fnt",
              "fonts/sans16.png", "fonts/sans32.fnt", "fonts/sans32.png"})
            m_files[name] = packFile(name);
        // A derived fixture may bring its own world list.
        m_files.emplace("game/game_configs.xml", state_test::kGameConfigs);
        m_files.emplace("game/worlds.xml", state_test::kWorlds);
        SpriteFixture::SetUp();
        screenWidth = m_width;
        screenHeight = m_height;
        profile_test::clearProfileMaps();
        network = new menutest::NetworkSwitch();
        reports = new menutest::RecordingReports();
        g_report_system = reports;
        settings = std::make_unique<Engine::cSettings>("sys/settings.xml");
        cApp::replaceGameState();
        cGameState::getProfile();
        touch = std::make_unique<TouchScript>(m_width, m_height);
    }

    void TearDown() override
    {
        touch.reset();
        delete cApp::m_gameState;
        cApp::m_gameState = nullptr;
        if (Engine::cProfile* profile = Engine::cProfile::m_this) {
            profile->setSaveSuppressed(true);
            delete profile;
        }
        profile_test::clearProfileMaps();
        settings.reset();
        g_report_system = nullptr;
        delete network;
        network = nullptr;
        cApp::m_backRequest = false;
        Platform::clearMainThreadTasks();
        SpriteFixture::TearDown();
    }

    // A tap at a point of the screen: down, a frame, up, a frame, each frame running step.
    template <class Step>
    void tap(float x, float y, Step step)
    {
        touch->press({x, y});
        touch->frame();
        step();
        touch->release();
        touch->frame();
        step();
    }
};
