// The appear animation (camera moved and zoomed around the dialog's
// drawing, its signals and delay) and the damped oscillation.
#include "src/system/SpriteFixture.h"

#include "system/dialogs/cAppearEffect.h"
#include "system/effects/cDampedSinEffect.h"

#include <cmath>

using namespace spritetest;

namespace {

struct sSignalLog {
    std::vector<std::string> events;
    void started(void*) { events.push_back("started"); }
    void appeared(void*) { events.push_back("appeared"); }
    void hideStarted(void*) { events.push_back("hide"); }
    void hidden(void*) { events.push_back("hidden"); }
};

class AppearTest : public SpriteFixture {
protected:
    cAppearEffect m_effect;
    sSignalLog m_log;

    void load(const std::string& attributes)
    {
        auto xml = parse("<dialog><appear " + attributes + "/></dialog>");
        m_effect.load(xml.get(), "appear");
        m_effect.m_appearStarted.attach(&m_log, &sSignalLog::started);
        m_effect.m_appeared.attach(&m_log, &sSignalLog::appeared);
        m_effect.m_hideStarted.attach(&m_log, &sSignalLog::hideStarted);
        m_effect.m_hidden.attach(&m_log, &sSignalLog::hidden);
    }
};

} // namespace

TEST_F(AppearTest, SlidesFromTheAnchoredPointWithoutZoom)
{
    // From the bottom-right corner (anchor 2, point 0,0) in one second.
    load("appear_pos=\"0,0\" appear_anchor=\"2\" appear_time=\"1\"");
    gfxRenderer* renderer = gfxRenderer::getInstance();
    EXPECT_TRUE(m_effect.isFinished());
    m_effect.applyTransform(true);   // finished: no change
    float x = -1, y = -1;
    renderer->getCameraPosition(x, y);
    EXPECT_FLOAT_EQ(x, 0);

    m_effect.start(true);
    EXPECT_FALSE(m_effect.isFinished());
    EXPECT_FALSE(m_effect.isHiding());
    EXPECT_FLOAT_EQ(m_effect.getOffset().x, 64);
    EXPECT_FLOAT_EQ(m_effect.getOffset().y, 64);
    m_effect.update(0.5f);

    // A 16 x 16 sprite centred on the screen shows halfway to the corner.
    gfxSprite& dialog = sprite("<s texture=\"tex/red.raw\" rect=\"0,0,16,16\" hotspot=\"8,8\" position=\"64,64\"/>");
    drawFrame([&] {
        m_effect.applyTransform(true);
        EXPECT_FLOAT_EQ(renderer->getCameraZoom(), 1.0f);
        dialog.draw();
        m_effect.applyTransform(false);
    });
    EXPECT_EQ(pixel(96, 96), kRed);
    EXPECT_EQ(pixel(89, 89), kRed);
    EXPECT_EQ(pixel(86, 86), kBlack);
    EXPECT_EQ(pixel(64, 64), kBlack);
    renderer->getCameraPosition(x, y);
    EXPECT_FLOAT_EQ(x, 0);   // restored after drawing
    EXPECT_FLOAT_EQ(renderer->getCameraZoom(), 1.0f);

    m_effect.update(0.5f);
    EXPECT_TRUE(m_effect.isFinished());
    m_effect.start(false);
    EXPECT_TRUE(m_effect.isHiding());
    m_effect.update(2.0f);
    EXPECT_EQ(m_log.events, (std::vector<std::string>{"started", "appeared", "hide", "hidden"}));
}

TEST_F(AppearTest, ZoomGrowsFromNothingAboutTheAppearPoint)
{
    load("appear_pos=\"20,30\" appear_time=\"2\" appear_use_zoom=\"1\"");
    gfxRenderer* renderer = gfxRenderer::getInstance();
    m_effect.start(true);
    m_effect.update(0.5f);   // q = 0.75: k = 0.25 + 0.75e-7
    m_effect.applyTransform(true);
    const float k = renderer->getCameraZoom();
    EXPECT_NEAR(k, 0.25f, 1e-6f);
    float cx = 0, cy = 0;
    renderer->getCameraPosition(cx, cy);
    // The screen centre (64, 64) lands at centre + q * offset = (64 - 33, 64 - 25.5).
    EXPECT_NEAR((64 - cx) * k, 31.0f, 1e-3f);
    EXPECT_NEAR((64 - cy) * k, 38.5f, 1e-3f);
    m_effect.applyTransform(false);
    EXPECT_FLOAT_EQ(renderer->getCameraZoom(), 1.0f);
}

TEST_F(AppearTest, DelayHoldsOnlyAnAnimationStartedBeforeItRanOut)
{
    load("delay=\"0.5\" appear_time=\"1\"");
    m_effect.start(true);
    m_effect.update(0.3f);
    m_effect.update(0.3f);   // the delay runs out here; nothing moves yet
    m_effect.update(0.9f);
    EXPECT_FALSE(m_effect.isFinished());
    m_effect.update(0.1f);
    EXPECT_TRUE(m_effect.isFinished());
    // A later start has no delay left.
    m_effect.start(false);
    m_effect.update(1.0f);
    EXPECT_TRUE(m_effect.isFinished());
}

TEST(DampedSin, WindowsAndDecayCarryOverASet)
{
    auto expected = [](float t) { return 1.0f + 2.0f * std::exp(-0.5f * t) * std::sin(3.0f * t); };
    cDampedSinEffect open(1.0f);
    open.set(5.0f, 0.0f, 2.0f, 0.5f, 3.0f);   // end 0: no window, whatever the start
    EXPECT_FLOAT_EQ(open.update(0.25f), expected(0.25f));
    EXPECT_FLOAT_EQ(open.update(0.25f), expected(0.5f));

    cDampedSinEffect windowed(1.0f);
    windowed.set(1.0f, 2.0f, 2.0f, 0.5f, 3.0f);
    EXPECT_FLOAT_EQ(windowed.update(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(windowed.update(0.75f), expected(0.75f));   // time 1.25
    EXPECT_FLOAT_EQ(windowed.update(0.5f), expected(1.25f));    // time 1.75
    EXPECT_FLOAT_EQ(windowed.update(0.5f), 1.0f);               // time 2.25: past the window
    // A new window continues the decay where the first stopped.
    windowed.set(2.0f, 3.0f, 2.0f, 0.5f, 3.0f);
    EXPECT_FLOAT_EQ(windowed.update(0.25f), expected(1.5f));
    windowed.setBase(4.0f);
    EXPECT_FLOAT_EQ(windowed.getBase(), 4.0f);
    EXPECT_FLOAT_EQ(windowed.update(1.0f), 4.0f);
}
