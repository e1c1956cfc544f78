// Entry markers (their blink, paths starting inside the view, neighbours on
// one side) and the enemy health bar, drawn headless.

#include "src/game/waves/WavesFixture.h"

#include "game/hud/cEntryPointMarkers.h"
#include "game/hud/cHealthBar.h"
#include "game/world/cPanZoom.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"

#include <cmath>

namespace {

using namespace waves_test;

class MarkersAndBars : public WavesLevel {
protected:
    // Frame pixels are virtual screen units.
    void SetUp() override
    {
        // The frame size is set before the base set-up runs, so that one unit is one pixel and the
        // health bar test can count pixels.
        m_width = 1024;
        m_height = 768;
        WavesLevel::SetUp();
    }

    // Counts over the whole log of the test, so results add up across resets.
    int logged(const std::string& line) const
    {
        int n = 0;
        const std::string text = log.text();
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    }
};

TEST_F(MarkersAndBars, MarkersFadeOutAndInOverSpeedSeconds)
{
    // Written before the mission starts, so that the markers are built with this speed. At 0.5 a
    // full fade lasts half a second, and 0.25 s moves alpha by 0.5.
    folders.writeDocumentsFile("game/entrypointmarkers.xml",
                               "<entrypointmarkers speed=\"0.5\"><marker texture=\"hud/marker_arrow\" "
                               "rect=\"0,0,48,32\"/></entrypointmarkers>");
    startMission(mission(road(0, -80, 300), base(960, 300), {wave({group("soldier", "count=\"1\"")})}));
    cEntryPointMarkers& m = markers();
    m.reset();
    // Reaching either end turns the direction in the same update. The last step would take alpha
    // from 0.75 far below zero; it stops at 0 and the excess time is dropped.
    const struct {
        float dt;
        float alpha;
        bool fadingIn;
    } steps[] = {{0.25f, 0.5f, false}, {0.25f, 0.0f, true}, {0.25f, 0.5f, true}, {0.25f, 1.0f, false},
                 {0.125f, 0.75f, false}, {1.0f, 0.0f, true}};
    for (const auto& s : steps) {
        m.update(s.dt);
        EXPECT_NEAR(m.getAlpha(), s.alpha, 1e-5f);
        EXPECT_EQ(m.isFadingIn(), s.fadingIn);
    }
    m.reset();
    EXPECT_FLOAT_EQ(m.getAlpha(), 1.0f);
    EXPECT_FALSE(m.isFadingIn());
    EXPECT_TRUE(m.getMarkers().empty());
}

TEST_F(MarkersAndBars, APathStartingInsideTheViewIsLoggedOncePerReset)
{
    // The road starts at 500,400, well within the 1024 x 768 view.
    startMission(mission(road(0, 500, 400), base(960, 300), {wave({group("soldier", "count=\"1\"")})}));
    const std::string line = "Path (id 0) inside level, but his start point should be outside.";
    cEntryPointMarkers& m = markers();
    m.reset();
    m.setMarker(0, true);
    for (int i = 0; i < 3; ++i)
        m.draw();
    EXPECT_EQ(logged(line), 1);
    EXPECT_TRUE(m.getDrawnPoints().empty()) << "no marker for it";
    // The reset also forgets that the path was reported, so the next draws log it once more: 1 + 1
    // = 2. The marker has to be set again as well.
    m.reset();
    m.setMarker(0, true);
    m.draw();
    m.draw();
    EXPECT_EQ(logged(line), 2);
}

TEST_F(MarkersAndBars, TwoEntriesAtOnePointSitOneExclamationApart)
{
    // Paths 0 and 1 enter from the left only 3 units apart, too close for two markers; path 2
    // comes in from the top.
    startMission(mission(road(0, -80, 300) + road(1, -80, 303) + road(2, 300, -80),
                         base(960, 300), {wave({group("soldier", "count=\"1\"")})}));
    cEntryPointMarkers& m = markers();
    m.reset();
    for (int id : {0, 1, 2})
        m.setMarker(id, true);
    m.draw();
    const auto& drawn = m.getDrawnPoints();
    ASSERT_EQ(drawn.size(), 3u);
    // The expected gap is read from the markers' own document, so the test follows a change of the
    // sprite's size.
    const cXmlHolder document{Engine::cString(cEntryPointMarkers::kFileName)};
    const gfxSprite exclamation(document.get(), "exclamation");
    const float height = static_cast<float>(exclamation.getDrawHeight());
    ASSERT_GT(height, 0.0f);
    // Both cross the left side; the second moves down along it.
    EXPECT_FLOAT_EQ(drawn.at(1).x, drawn.at(0).x);
    EXPECT_FLOAT_EQ(drawn.at(1).y, drawn.at(0).y + height);
    // The third enters from the top, on the top side of the frame.
    EXPECT_LT(drawn.at(2).y, drawn.at(0).y);
    EXPECT_GT(std::fabs(drawn.at(2).x - drawn.at(0).x), 100.0f);
}

TEST_F(MarkersAndBars, AnEnemyBarShowsTheHealthLeftAndNoneAtFullHealth)
{
    startMission(mission(road(0, -80, 300), base(960, 300), {wave({group("soldier", "count=\"1\"")})}));
    cEnemyBase* soldier = enemies().spawn(0, 0xFFFFFFFFu, 0, 800.0f);
    ASSERT_NE(soldier, nullptr);
    // Drawn in map units at zoom 1, in the middle of the frame.
    soldier->setPosition(Engine::cVector2(static_cast<float>(m_width / 2), static_cast<float>(m_height / 2 + 20)));
    const cHealthBar& bars = *enemies().getHealthBar();
    ASSERT_TRUE(bars.enemySection().present());
    const int full = static_cast<int>(bars.enemySection().foreRect.right);
    // The widths in the table below are worked out from this full width.
    ASSERT_EQ(full, 34);

    gfxRenderer* renderer = gfxRenderer::getInstance();
    // Draws one frame with the bars alone and counts the reddish pixels in a single row through
    // the soldier's bar. The camera is set to zoom 1 at the origin so that map positions can be
    // used as pixel positions.
    auto barPixels = [&] {
        EXPECT_TRUE(renderer->beginScene());
        renderer->clear(0, 0, 0, 1);
        renderer->setCameraZoom(1.0f);
        renderer->setCameraPosition(0, 0);
        renderer->applyCamera();
        enemies().drawHealthBars();
        renderer->endScene();
        Engine::cVector2 p = soldier->getPosition();
        // Two units down from the bar's offset, to read a row inside it and not its edge.
        p.y += soldier->getHealthDelta().y + 2;
        int n = 0;
        // The window of 80 pixels around the soldier is wider than the full 34 of the bar, so no
        // part of it is missed.
        for (int x = static_cast<int>(p.x) - 40; x < static_cast<int>(p.x) + 40; ++x) {
            const sRGBA c = pixel(x, static_cast<int>(p.y));
            n += c.r > 120 && c.g < 120 ? 1 : 0;
        }
        return n;
    };
    // Full health is 10. 5 gives 34 * 0.5 = 17 pixels, and 2.5 gives 8.5, seen as 8. At 10, and at
    // 20 above it, no bar is drawn.
    const struct {
        float health;
        int width;
    } cases[] = {{10.0f, 0}, {5.0f, 17}, {2.5f, 8}, {20.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.health);
        soldier->setHealth(c.health);
        EXPECT_EQ(barPixels(), c.width);
    }
}

} // namespace
