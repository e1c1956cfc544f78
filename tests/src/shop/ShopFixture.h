#pragma once
// The shop over the game's own layout, atlases, tower tree and perks in a
// 1024 x 768 frame, with a fresh profile, a bonus-action registry of the
// test's own, the star-buying dialog, and analytics events with their
// parameters recorded.

#include "src/MenuFixture.h"

#include "game/towers/cPerks.h"
#include "game/towers/cTowersHierarchy.h"
#include "store/cBonusActions.h"
#include "store/cKeyedBonusAction.h"
#include "store/cPaymentGroupDialog.h"
#include "store/cStoreOverlays.h"

#include <cstdarg>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace shoptest {

// Plain events and events with parameters (name -> value pairs).
class ParamReports : public menutest::RecordingReports {
public:
    struct sEvent {
        std::string name;
        std::map<std::string, std::string> params;
    };
    std::vector<sEvent> withParams;

    void logEventWithParameters(const char* name, ...) override
    {
        sEvent event{name, {}};
        va_list args;
        va_start(args, name);
        for (;;) {
            const char* key = va_arg(args, const char*);
            if (!key)
                break;
            const char* value = va_arg(args, const char*);
            event.params[key] = value ? value : "";
        }
        va_end(args);
        withParams.push_back(event);
    }
    int count(const std::string& name, const std::string& key = "", const std::string& value = "") const
    {
        int n = 0;
        for (const sEvent& event : withParams)
            if (event.name == name && (key.empty() || (event.params.count(key) && event.params.at(key) == value)))
                ++n;
        return n;
    }
};

// An action of the test: active or not, with a percent and a time left.
class TestAction : public cKeyedBonusAction {
public:
    TestAction(const char* name, int percent, bool active, int32_t left)
        : cKeyedBonusAction(name, std::string(name) + "_action", percent)
    {
        setDuration(static_cast<uint32_t>(left));
        m_active = active;
    }
};

} // namespace shoptest

class ShopFixture : public MenuFixture {
protected:
    // Dialog position of the 960 x 640 shop on the 1024 x 768 frame.
    static constexpr float kX = 32.0f;
    static constexpr float kY = 64.0f;

    bool m_withLayout = true;
    shoptest::ParamReports* params = nullptr;
    BonusActionRegistry* ownRegistry = nullptr;

    void SetUp() override
    {
        for (const char* name :
             {"atlases/shop.png", "atlases/shop_map.xml", "atlases/notify.png", "atlases/notify_map.xml",
              "atlases/hud_level.png", "atlases/hud_level_map.xml", "atlases/hud_supplies.png",
              "atlases/hud_supplies_map.xml", "game/towers_hierarchy.xml",
              "game/towers_improvement.xml", "common/perks.xml", "game/towers/towers.png",
              "common/notifications.xml", "common/tooltip.xml", "common/tooltip.png", "particles/particles.xml",
              "particles/particles.atlas", "particles/shop_stars.spark", "particles/shop_icons.spark",
              "common/suppliescontrol.xml", "game/soundmanager.xml", "sounds/shop/stars.wav",
              "sounds/shop/unlock.wav", "actions/payment_group_dialog.xml", "atlases/store.png",
              "atlases/store_map.xml"})
            m_files.emplace(name, packFile(name)); // a derived fixture may bring its own
        if (m_withLayout)
            m_files["shop/shop.xml"] = packFile("shop/shop.xml");
        MenuFixture::SetUp();
        // The global pointer owns the service: the menu fixture's one goes.
        params = new shoptest::ParamReports();
        g_report_system = params;
        reports = params;
        cApp::m_towersHierarchy = new cTowersHierarchy(false);
        cApp::m_perks = new cPerks();
        cApp::m_buyStars = new cBuyStars();
        if (!bonusActions) {
            ownRegistry = new BonusActionRegistry();
            bonusActions = ownRegistry;
        }
        cApp::m_gameState->setStars(40);
    }

    void TearDown() override
    {
        if (ownRegistry) {
            bonusActions = nullptr;
            delete ownRegistry;
            ownRegistry = nullptr;
        }
        delete cApp::m_buyStars;
        cApp::m_buyStars = nullptr;
        delete cApp::m_perks;
        cApp::m_perks = nullptr;
        delete cApp::m_towersHierarchy;
        cApp::m_towersHierarchy = nullptr;
        MenuFixture::TearDown();
    }

    void addAction(cBonusActionBase* action) { (*bonusActions)[action->name()].reset(action); }
};
