// The bars over a tower, drawn from the bundle's "game/healthbar.xml": the
// health bar of a damaged tower, the experience bar cut to the level's share
// (the last-level bar on the last level without branches), none when not
// asked for, and the anchor of the full last-level bar.

#include "TowersFixture.h"

#include "game/hud/cHealthBar.h"
#include "system/drawing/gfxRenderer.h"

#include <algorithm>
#include <functional>

namespace {

using namespace towers_test;

class TowerBars : public TowersLevel {
protected:
    // Frame pixels are map units at zoom 1.
    void SetUp() override
    {
        m_width = 1024;
        m_height = 768;
        TowersLevel::SetUp();
    }

    // The widest run of pixels of that colour on the rows of a bar at p + dy.
    int barWidth(const cVector2& p, float dy, const std::function<bool(const sRGBA&)>& colour)
    {
        int widest = 0;
        for (int y = static_cast<int>(p.y + dy); y < static_cast<int>(p.y + dy) + 7; ++y) {
            int n = 0;
            for (int x = static_cast<int>(p.x) - 30; x < static_cast<int>(p.x) + 30; ++x)
                n += colour(pixel(x, y)) ? 1 : 0;
            widest = std::max(widest, n);
        }
        return widest;
    }

    void draw(cHealthBar& bars, const cTowerBase* tower, bool experience, bool health)
    {
        gfxRenderer* renderer = gfxRenderer::getInstance();
        ASSERT_TRUE(renderer->beginScene());
        renderer->clear(0, 0, 0, 1);
        renderer->setCameraZoom(1.0f);
        renderer->setCameraPosition(0, 0);
        renderer->applyCamera();
        bars.drawTower(tower, experience, health);
        renderer->endScene();
    }
};

bool green(const sRGBA& c) { return c.g > 150 && c.r < 150 && c.b < 150; }
bool blue(const sRGBA& c) { return c.b > 150 && c.r < 150; }
bool yellow(const sRGBA& c) { return c.r > 180 && c.g > 130 && c.b < 100; }

TEST_F(TowerBars, HealthAndExperienceBarsShowWhatTheTowerHasLeftAndEarned)
{
    startTowers();
    node.m_repairPrice = {10, 10, 10};
    cHealthBar bars;
    ASSERT_TRUE(bars.towerSection().present() && bars.experienceSection().present() &&
                bars.experienceMaxSection().present());
    const int full = static_cast<int>(bars.towerSection().foreRect.right);
    ASSERT_EQ(full, 34);
    const float healthDy = bars.healthDelta().y, experienceDy = bars.experienceDelta().y;

    const cVector2 at(512, 384);
    auto t = tower("one", at);
    draw(bars, nullptr, true, true);   // nothing to draw, nothing to fail
    draw(bars, t.get(), true, true);
    EXPECT_EQ(barWidth(at, healthDy, green), 0) << "no health bar at full health";
    EXPECT_EQ(barWidth(at, experienceDy, blue), 0) << "no experience yet";

    t->hit(50, at);
    ASSERT_EQ(t->getHealthPercent(), 50);
    draw(bars, t.get(), true, true);
    EXPECT_EQ(barWidth(at, healthDy, green), full / 2);
    draw(bars, t.get(), true, false);
    EXPECT_EQ(barWidth(at, healthDy, green), 0) << "health not asked for";

    // Experience past the level's need fills the bar and no more.
    soldier(cVector2(460, 384));
    run(*t, 60);
    ASSERT_GE(t->getExperience(), node.getExperience(0));
    draw(bars, t.get(), true, false);
    EXPECT_EQ(barWidth(at, experienceDy, blue), full);
    draw(bars, t.get(), false, false);
    EXPECT_EQ(barWidth(at, experienceDy, blue), 0) << "experience not asked for";

    // On the last level of a node without branches, the last-level bar.
    t->setLevel(2);
    run(*t, 60);
    ASSERT_GE(t->getExperience(), node.getExperience(2));
    draw(bars, t.get(), true, false);
    EXPECT_EQ(barWidth(at, bars.experienceMaxDelta().y, blue), 0);
    EXPECT_EQ(barWidth(at, bars.experienceMaxDelta().y, yellow), full);
}

TEST_F(TowerBars, TheLastLevelAnchorSitsHalfABarLeftAndHalfABarDown)
{
    startTowers();
    cHealthBar bars;
    const cHealthBar::sSection& max = bars.experienceMaxSection();
    ASSERT_TRUE(max.present());
    const cVector2 anchor = bars.getExperienceMaxAnchor();
    EXPECT_FLOAT_EQ(anchor.x, bars.experienceMaxDelta().x - max.foreRect.right / 2);
    EXPECT_FLOAT_EQ(anchor.y, bars.experienceMaxDelta().y + max.foreRect.bottom / 2);
    EXPECT_FLOAT_EQ(anchor.x, -17.0f);
    EXPECT_FLOAT_EQ(anchor.y, 33.5f);
}

} // namespace
