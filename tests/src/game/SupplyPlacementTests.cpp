// The level's supply buttons against the map on every device preset: over
// every mission of the build's own worlds, no button (nor, in a co-op
// world, the partner's indicator) hides a base or the end of a road. The
// camera shows the map at the zoom that fits it to the screen, as at the
// mission's start; where the map is taller or wider than the screen the
// player drags it, so a base counts as seen when some view the camera
// allows shows it whole and clear of every button.

#include "LevelServices.h"
#include "support/PresetDevice.h"

#include "game/cGame.h"
#include "game/cooperation/cSuppliesControl.h"
#include "game/supplies/cSuppliesButton.h"
#include "game/world/cBox.h"
#include "game/world/cMissionManager.h"
#include "game/world/cPanZoom.h"
#include "game/world/cPath.h"
#include "game/world/cWorld.h"
#include "system/buttons/cPackButton.h"
#include "system/drawing/gfxAnimation2.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiManager.h"

#include "Platform.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Engine::cVector2;

struct sBox {
    float x0, y0, x1, y1;
    bool overlaps(const sBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool contains(const cVector2& p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
    bool inside(const sBox& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
};

std::ostream& operator<<(std::ostream& os, const sBox& b)
{
    return os << "(" << b.x0 << "," << b.y0 << ")-(" << b.x1 << "," << b.y1 << ")";
}

// Where a sprite is drawn: its position through its anchor, less its
// hotspot, at its drawn size (in screen units for the display's sprites, in
// map units for the map's).
sBox drawnBox(const gfxSprite& sprite)
{
    cVector2 at = sprite.getPosition();
    sprite.applyAnchor(at);
    const float x = at.x - static_cast<float>(sprite.getHotspot().x);
    const float y = at.y - static_cast<float>(sprite.getHotspot().y);
    return {x, y, x + static_cast<float>(sprite.getDrawWidth()), y + static_cast<float>(sprite.getDrawHeight())};
}

class SupplyPlacement : public level_test::PlayedLevel, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override
    {
        const Platform::sDeviceInfo& preset = Platform::getDevicePresets()[GetParam()];
        m_device = std::make_unique<PresetDevice>(preset.name.c_str());
        ASSERT_TRUE(m_device->found());
        // Landscape: the long side wide.
        m_frameWidth = std::max(preset.modeWidth, preset.modeHeight);
        m_frameHeight = std::min(preset.modeWidth, preset.modeHeight);
        m_savePng = false;
        PlayedLevel::SetUp();
    }

    void TearDown() override
    {
        PlayedLevel::TearDown();
        m_device.reset();
    }

    // The screen boxes of the four supply buttons in every look they show.
    std::vector<sBox> supplyButtons() const
    {
        std::vector<sBox> boxes;
        for (int control = cGame::CONTROL_REPAIR; control <= cGame::CONTROL_GODHAND; ++control) {
            auto* button = dynamic_cast<cSuppliesButton*>(m_game->m_supplyWidgets->getObject(control));
            EXPECT_NE(button, nullptr) << control;
            if (!button)
                continue;
            for (const gfxSprite* sprite : {button->getOutSprite(), button->getPressedSprite(), button->getGrayedSprite()})
                if (sprite)
                    boxes.push_back(drawnBox(*sprite));
        }
        return boxes;
    }

    // The partner's four indicators of a co-op level.
    static std::vector<sBox> partnerIndicators()
    {
        Cooperation::cSuppliesControl partner;
        std::vector<sBox> boxes;
        for (int type = Cooperation::cSuppliesControl::AutoRepair; type <= Cooperation::cSuppliesControl::GodHand; ++type) {
            const cPackButton* indicator = partner.getButton(type);
            EXPECT_NE(indicator, nullptr) << type;
            if (indicator && indicator->getOutSprite())
                boxes.push_back(drawnBox(*indicator->getOutSprite()));
        }
        return boxes;
    }

    std::unique_ptr<PresetDevice> m_device;
};

TEST_P(SupplyPlacement, NoButtonHidesABaseOrARoadsEnd)
{
    // The preset's virtual screen: 768 units high, as wide as its aspect.
    ASSERT_EQ(screenHeight, 768);
    const sBox screen{0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight)};
    const std::vector<sBox> own = supplyButtons();
    ASSERT_EQ(own.size(), 12u);
    for (const sBox& button : own)
        EXPECT_TRUE(button.inside(screen)) << "a supply button off the screen: " << button;

    int bases = 0;
    for (int worldIndex = 0; worldIndex < cWorld::getWorldCount(); ++worldIndex) {
        int lookup = worldIndex;
        const uint32_t number = cWorld::getWorldNumber(lookup);
        std::vector<sBox> buttons = own;
        // World numbers below 100 are played together: the partner's panel shows.
        if (number < 100) {
            const std::vector<sBox> partner = partnerIndicators();
            ASSERT_EQ(partner.size(), 4u);
            for (const sBox& indicator : partner)
                EXPECT_TRUE(indicator.inside(screen)) << "a partner's indicator off the screen: " << indicator;
            buttons.insert(buttons.end(), partner.begin(), partner.end());
        }
        ASSERT_TRUE(m_game->getWorld()->setWorld(worldIndex, true)) << number;
        // (The comics' world has no missions.)
        const int missions = m_game->getWorld()->getMissionCountUncapped();
        for (int mission = 0; mission < missions; ++mission) {
            SCOPED_TRACE("world " + std::to_string(number) + " mission " + std::to_string(mission));
            ASSERT_TRUE(m_game->startWorldMission(worldIndex, mission));
            const cWorld& world = *m_game->getWorld();
            cPanZoom& camera = *m_game->m_camera;
            camera.reset();
            const float zoom = camera.getMinZoom();
            ASSERT_FLOAT_EQ(camera.getZoom(), zoom) << "the mission does not start at the fitting zoom";
            const cVector2 start = camera.getOffset();
            // The views the player reaches by dragging at that zoom, the
            // mission's own first (the camera clamps every offset).
            std::vector<cVector2> views{start};
            for (float y = 0; y <= static_cast<float>(world.getMapHeight()); y += 8)
                for (float x = 0; x <= static_cast<float>(world.getMapWidth()); x += 8)
                    views.emplace_back(x, y);

            const auto& all = world.getMissionManager()->getBases();
            for (size_t index = 0; index < all.size(); ++index) {
                ++bases;
                ASSERT_NE(all[index]->getBox(), nullptr);
                const sBox onMap = drawnBox(*all[index]->getBox());
                // The ends of the roads into this base, where its units arrive.
                std::vector<cVector2> ends;
                for (const auto& path : world.getPaths())
                    if (path->m_baseIndex == static_cast<int>(index) && !path->getSamples().empty())
                        ends.push_back(path->getSamples().back());
                const auto onScreen = [&camera, &onMap] {
                    cVector2 a(onMap.x0, onMap.y0), b(onMap.x1, onMap.y1);
                    camera.mapToScreen(a);
                    camera.mapToScreen(b);
                    return sBox{a.x, a.y, b.x, b.y};
                };
                camera.setView(zoom, start.x, start.y);
                const sBox atStart = onScreen();
                bool seen = false;
                for (const cVector2& view : views) {
                    camera.setView(zoom, view.x, view.y);
                    const sBox drawn = onScreen();
                    bool clear = drawn.inside(screen);
                    for (const sBox& button : buttons)
                        clear = clear && !button.overlaps(drawn);
                    for (cVector2 end : ends) {
                        camera.mapToScreen(end);
                        clear = clear && screen.contains(end);
                        for (const sBox& button : buttons)
                            clear = clear && !button.contains(end);
                    }
                    if (clear) {
                        seen = true;
                        break;
                    }
                }
                EXPECT_TRUE(seen) << "a supply button hides the base at " << onMap << " (on the screen at "
                                  << atStart << " at the start)";
            }
        }
    }
    EXPECT_GT(bases, 40) << "the worlds' bases were not all found";
}

std::string presetName(const ::testing::TestParamInfo<size_t>& info)
{
    std::string name = Platform::getDevicePresets()[info.param].name.c_str();
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryPreset, SupplyPlacement,
                         ::testing::Range<size_t>(0, Platform::getDevicePresets().size()), presetName);

} // namespace
