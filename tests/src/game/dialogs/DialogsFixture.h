#pragma once
// The level dialogs over the game's own layouts, atlases, fonts and sounds
// in a 1024 x 768 frame (dialogs centred on it), with the menus' game state,
// network switch and recorded events, parameter events included, and the
// interstitial stand-in behind the game's ad-state object.

#include "src/MenuFixture.h"

#include "Platform.h"
#include "cMoPubDelegate.h"
#include "helpers/cInterstitialStandIn.h"
#include "system/cGameSoundManager.h"

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace dialogtest {

// Also keeps the parameter events (name and the first parameter pair) and
// the ended timed events.
class ParameterReports : public menutest::RecordingReports {
public:
    struct sEvent {
        std::string name, key, value;
    };
    std::vector<sEvent> parameterEvents;
    std::vector<sEvent> endedEvents;

    void logEventWithParameters(const char* name, ...) override
    {
        va_list args;
        va_start(args, name);
        parameterEvents.push_back(read(name, args));
        va_end(args);
    }
    void endTimedEventWithParameters(const char* name, ...) override
    {
        va_list args;
        va_start(args, name);
        endedEvents.push_back(read(name, args));
        va_end(args);
    }
    int count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& event : events)
            n += event == name;
        return n;
    }

private:
    static sEvent read(const char* name, va_list args)
    {
        sEvent event{name ? name : "", "", ""};
        if (const char* key = va_arg(args, const char*)) {
            event.key = key;
            const char* value = va_arg(args, const char*);
            event.value = value ? value : "";
        }
        return event;
    }
};

} // namespace dialogtest

class DialogsFixture : public MenuFixture {
protected:
    void SetUp() override
    {
        for (const char* name :
             {"game/next_mission.xml", "game/game_over.xml", "game/game_over_cooperation.xml", "game/in_game_menu.xml",
              "game/confirmation_nostars.xml", "game/confirmation_nomoney.xml", "game/confirmation_buy_for_stars.xml",
              "game/confirmation_bonus.xml", "common/addstarsdialog.xml", "atlases/level_dialogs.png",
              "atlases/level_dialogs_map.xml", "game/soundmanager.xml", "sounds/click.wav",
              "sounds/dialogs/count.wav", "sounds/dialogs/final.wav", "sys/strings.xml", "facebook/facebook.xml",
              "particles/particles.xml", "particles/particles.atlas", "particles/next_mission_count.spark"})
            m_files.emplace(name, packFile(name));
        MenuFixture::SetUp();
        // The recorder of the menus, widened to parameter events (the global
        // pointer owns it and drops the one it had).
        params = new dialogtest::ParameterReports();
        g_report_system = params;
        reports = params;
        sounds = std::make_unique<cGameSoundManager>();
        cApp::m_gameSounds = sounds.get();
        Platform::clearMainThreadTasks();
    }
    void TearDown() override
    {
        interstitial.reset();
        ads.reset();
        cApp::m_gameSounds = nullptr;
        sounds.reset();
        MenuFixture::TearDown();
        params = nullptr;
        Platform::reloadBundlePropertyLists();
    }

    // The interstitial stand-in (its loads as the config names them) behind
    // a new ad-state object; the first load is answered.
    void startAds(const char* loads = "<string>load</string>")
    {
        interstitial.reset();
        ads.reset();
        Platform::clearMainThreadTasks();
        folders.writeBundlePlist("config", std::string("<key>MoPubUnitAdId</key><string>UNIT-1</string>"
                                                       "<key>MoPubStandIn</key><dict><key>Load</key><array>") +
                                               loads + "</array><key>Show</key><string>dismiss</string></dict>");
        Platform::reloadBundlePropertyLists();
        ads = std::make_unique<cMoPubDelegate>();
        interstitial = std::make_unique<Engine::cInterstitialStandIn>();
        drain();
    }
    static void drain()
    {
        for (int i = 0; i < 20 && Platform::runMainThreadTasks() > 0; ++i) {
        }
    }
    // Live instances of a named game sound.
    size_t playing(const char* name) const
    {
        const cGameSound* sound = sounds->find(Engine::cString(name));
        return sound ? sound->getInstanceCount() : 0;
    }

    dialogtest::ParameterReports* params = nullptr;
    std::unique_ptr<cGameSoundManager> sounds;
    std::unique_ptr<cMoPubDelegate> ads;
    std::unique_ptr<Engine::cInterstitialStandIn> interstitial;
};
