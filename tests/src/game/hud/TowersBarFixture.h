#pragma once
// A 1024 x 768 frame over the level's services with the pack's tower tree
// and touches; the tower bar is made by the test from the pack's
// "game/towers_bar.xml" or a layout of the test's own.

#include "src/game/LevelServices.h"
#include "src/system/TouchScript.h"

#include "game/hud/cHeroSlots.h"
#include "game/hud/cTowersBar.h"
#include "game/towers/cTowersHierarchy.h"

#include "cXML.h"

#include "support/LogCapture.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace bar_test {

using Engine::cVector2;

// A slot element of the pack's art at x, 8 with a price font and plates.
inline std::string slotXml(const std::string& tag, int kind, int x)
{
    const std::string k = std::to_string(kind), px = std::to_string(x);
    const std::string rx = std::to_string(kind * 48);
    return "<" + tag + "><button>"
           "<out texture=\"bar/slot_" + k + "\" rect=\"" + rx + ",0,48,48\" position=\"" + px + ",8\"/>"
           "<pressed texture=\"bar/slot_" + k + "_pressed\" rect=\"" + rx + ",48,48,48\" position=\"" + px + ",8\"/>"
           "<disabled texture=\"bar/slot_" + k + "_disabled\" rect=\"" + rx + ",96,48,48\" position=\"" + px + ",8\"/>"
           "</button>"
           "<price texture=\"fonts/sans16.png\" font=\"fonts/sans16.fnt\" localized=\"0\" align=\"1\" size=\"48,16\" "
           "position=\"0,48\" "
           "string_before=\"$\" string_after=\"!\"/>"
           "<price_disabled texture=\"fonts/sans16.png\" font=\"fonts/sans16.fnt\" localized=\"0\" align=\"1\" "
           "size=\"48,16\" position=\"0,48\"/>"
           "<price_sprite texture=\"bar/price_plate\" rect=\"192,96,48,16\" position=\"0,48\"/>"
           "<price_sprite_disabled texture=\"bar/price_plate_disabled\" rect=\"192,112,48,16\" position=\"0,48\"/>"
           "</" + tag + ">";
}

// n slots 56 apart from x = 8 (kinds past 3 reuse kind 3's art).
inline std::string slotsXml(int n)
{
    std::string s = "<slots>";
    for (int i = 0; i < n; ++i)
        s += slotXml("slot" + std::to_string(i), i < 4 ? i : 3, 8 + 56 * i);
    return s + "</slots>";
}

// The hero element: slots 56 apart from 248, 8; the extra slot for 30 stars.
inline std::string heroXml(int total, int inUse)
{
    return "<hero icons_delta=\"56,0\" rank_delta=\"30,2\" rank_icon_delta=\"2,30\" start_pos=\"248,8\" "
           "slots_total=\"" + std::to_string(total) + "\" slots_in_use=\"" + std::to_string(inUse) + "\">"
           "<slot texture=\"bar/hero_empty\" rect=\"192,0,48,48\"/>"
           "<slot_additional price=\"30\"><button><out texture=\"bar/hero_add\" rect=\"192,48,48,48\"/>"
           "</button></slot_additional></hero>";
}

inline std::string tipsXml(int n)
{
    std::string s = "<tips>";
    for (int i = 0; i < n; ++i)
        s += "<tip text=\"kind " + std::to_string(i) + "\"/>";
    return s + "</tips>";
}

inline const char* const kTip =
    "<tip delta=\"0,70\" width=\"160\" hide_length=\"5\"><background_up arrow_delta=\"24\">"
    "<left texture=\"common/tooltip.png\" rect=\"0,0,16,48\"/><middle texture=\"common/tooltip.png\" rect=\"16,0,16,48\"/>"
    "<right texture=\"common/tooltip.png\" rect=\"32,0,16,48\"/><arrow texture=\"common/tooltip.png\" rect=\"48,0,24,16\"/>"
    "<text texture=\"fonts/sans16.png\" font=\"fonts/sans16.fnt\" localized=\"0\"/></background_up></tip>";

inline const char* const kDone =
    "<btndone><button><out texture=\"bar/btn_done\" rect=\"0,144,96,40\" position=\"920,712\"/>"
    "<pressed texture=\"bar/btn_done_pressed\" rect=\"96,144,96,40\" position=\"920,712\"/></button></btndone>";

inline std::string layout(int slots = 4, int tips = 4, int total = 4, int inUse = 1)
{
    return std::string("<towers_bar hide_delta=\"80\">") + kDone + tipsXml(tips) + kTip +
           (slots >= 0 ? slotsXml(slots) : std::string()) + heroXml(total, inUse) + "</towers_bar>";
}

// Centre of tower slot i and of hero slot n (1..) as the layout places them.
inline cVector2 slotCentre(int i) { return cVector2(8.0f + 56.0f * static_cast<float>(i) + 24.0f, 32.0f); }
inline cVector2 heroCentre(int n) { return cVector2(248.0f + 56.0f * static_cast<float>(n - 1) + 24.0f, 32.0f); }

class BarScreen : public level_test::LevelScreen {
protected:
    void SetUp() override
    {
        level_test::LevelScreen::SetUp();
        m_tree = std::make_unique<cTowersHierarchy>(false);
        cApp::m_towersHierarchy = m_tree.get();
        touch = std::make_unique<TouchScript>(m_width, m_height);
        state().setMoney(1000, false);
    }

    void TearDown() override
    {
        bar.reset();
        touch.reset();
        cApp::m_towersHierarchy = nullptr;
        m_tree.reset();
        level_test::LevelScreen::TearDown();
    }

    static cGameState& state() { return *cApp::m_gameState; }

    cTowersBar& makeBar(const std::string& xml = layout())
    {
        bar.reset();
        bar = std::make_unique<cTowersBar>(std::make_unique<Engine::cXML>(xml.c_str(), static_cast<int>(xml.size())));
        return *bar;
    }

    // One frame of the bar after the touch step.
    int frame(float dt = 1.0f / 60, bool* fromHero = nullptr)
    {
        TouchScript::frame();
        return bar->update(dt, fromHero);
    }

    // Press at the point, then move by (dx, 0); the first kind the bar returns, else -1.
    int pressAndDrag(const cVector2& at, float dx, bool* fromHero = nullptr)
    {
        touch->press(at);
        int kind = frame(1.0f / 60, fromHero);
        touch->move(cVector2(at.x + dx, at.y));
        if (kind < 0)
            kind = frame(1.0f / 60, fromHero);
        return kind;
    }

    void drawBar()
    {
        drawFrame([this] { bar->draw(); });
    }

    // A frame in screen units of what draw draws.
    template <typename Draw>
    void drawFrame(Draw draw)
    {
        gfxRenderer* renderer = gfxRenderer::getInstance();
        EXPECT_TRUE(renderer->beginScene());
        renderer->clear(0, 0, 0, 1);
        renderer->setCameraZoom(1.0f);
        renderer->setCameraPosition(0, 0);
        renderer->applyCamera();
        draw();
        renderer->endScene();
    }

    // Pixels of the rectangle whose colour is within 40 of (r, g, b).
    int countNear(int x0, int y0, int x1, int y1, int r, int g, int b)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const sRGBA c = pixel(x, y);
                n += std::abs(c.r - r) < 40 && std::abs(c.g - g) < 40 && std::abs(c.b - b) < 40 ? 1 : 0;
            }
        return n;
    }

    std::unique_ptr<cTowersHierarchy> m_tree;
    std::unique_ptr<TouchScript> touch;
    std::unique_ptr<cTowersBar> bar;
    LogCapture log;
};

} // namespace bar_test
