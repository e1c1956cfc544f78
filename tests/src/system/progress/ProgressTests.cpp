// Progress bars: the linear bar cut to its value and drawn on the headless
// frame, the animated bar's runs over time, the progress button's run and
// the radial bar's triangle fan (its vertices, texture coordinates, anchor
// and offset) and its drawing.
#include "src/system/HudFixture.h"

#include "shell/cApp.h"
#include "system/progress/cAnimatedProgress.h"
#include "system/particles/cExplodingManager.h"
#include "system/progress/cProgressBase.h"
#include "system/progress/cRadialProgressBar.h"
#include "system/buttons/guiProgressButton.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979323846f;

// A 104 x 20 frame at (10, 40) around a 100 x 16 fill at (12, 42).
const char* const kBar =
    "<bar speed=\"2\">"
    "<frame texture=\"hud/bar_frame\" rect=\"128,32,104,20\" position=\"10,40\"/>"
    "<progress texture=\"hud/bar_fill\" rect=\"130,56,100,16\" position=\"12,42\"/>"
    "</bar>";

// Tests describe their bars as inline XML. Each helper parses the text and builds the object from
// it, so the expected pixel positions can be read straight off the attributes in the test.
class Progress : public HudFixture {
protected:
    template <class T>
    std::unique_ptr<T> bar(const std::string& text)
    {
        // The parsed document is held by this local and let go on return, so the bar is used by
        // the tests after the handle to its XML is gone.
        auto xml = parse(text);
        auto made = std::make_unique<T>();
        made->load(xml.get());
        return made;
    }

    std::unique_ptr<cRadialProgressBar> radial(const std::string& attributes)
    {
        // The attributes are appended behind a fixed texture and rect, so callers must not pass
        // those two again: a repeated attribute is not well-formed XML. The 64 x 64 rect gives a
        // disc of radius 32 centred at (96, 64) in the atlas.
        auto xml = parse("<radial texture=\"hud/radial_disc\" rect=\"64,32,64,64\" " + attributes + "/>");
        return std::make_unique<cRadialProgressBar>(0, xml.get());
    }
};

} // namespace

TEST_F(Progress, FortyPercentBarShowsTheFillUpToFortyPercentInsideItsFrame)
{
    auto progress = bar<cProgressBase>(kBar);
    ASSERT_TRUE(progress->isLoaded());
    // Has to come before setValue, because a hidden bar ignores new values.
    progress->setShown(true);
    progress->setValue(40.0f);
    EXPECT_FLOAT_EQ(progress->getBarWidth(), 40.0f);
    drawFrame([&] { progress->draw(); });

    // One sample from the middle of each region stands for its colour: the first lies in the fill,
    // the second in the frame's interior, which shows where the fill has been cut away.
    const sRGBA fill = atlasPixel(130 + 20, 56 + 8);
    const sRGBA inside = atlasPixel(128 + 60, 32 + 10);
    // The fill starts at x 12 and is cut to 40 pixels, so it covers 12 to 51. The probes sit just
    // inside both ends and in the middle.
    for (int x : {13, 30, 51})
        EXPECT_PRED3(nearColor, pixel(x, 50), fill, 4) << "x " << x;
    // Column 52 is the first one past the cut. The probes start one further and run to 111, the
    // last column a full fill would reach.
    for (int x : {53, 70, 111})
        EXPECT_PRED3(nearColor, pixel(x, 50), inside, 4) << "x " << x;
    EXPECT_PRED3(nearColor, pixel(10, 50), atlasPixel(128, 42), 4) << "the frame's edge";
    EXPECT_EQ(pixel(5, 50), (sRGBA{0, 0, 0, 255})) << "nothing outside the frame";
}

TEST_F(Progress, ValueRulesWhileShownAndHidden)
{
    auto progress = bar<cProgressBase>(kBar);
    // A rect's right member holds the width here, not an edge: the full rect has left 130 and
    // right 100. Setting right to 7 therefore makes a region 7 pixels wide, a width no value in
    // this test produces.
    Engine::cRect marked = progress->getFullRect();
    marked.right = 7.0f;
    // Puts the 7 pixel region on the sprite behind the bar's back. If the next setValue recomputes
    // the region, the 7 disappears; if it returns early, the 7 stays.
    auto mark = [&] { progress->getProgressSprite()->setRect(marked); };

    progress->setValue(50.0f);
    EXPECT_FLOAT_EQ(progress->getValue(), 0.0f) << "hidden: nothing";
    EXPECT_FLOAT_EQ(progress->getBarWidth(), 0.0f);

    progress->setShown(true);
    // Values above 100 are clamped, both in the stored value and in the width.
    progress->setValue(150.0f);
    EXPECT_FLOAT_EQ(progress->getValue(), 100.0f);
    EXPECT_FLOAT_EQ(progress->getBarWidth(), 100.0f);

    mark();
    progress->setValue(100.0f);
    EXPECT_FLOAT_EQ(progress->getBarWidth(), 100.0f) << "100 again still updates";

    progress->setValue(40.0f);
    mark();
    progress->setValue(40.0f);
    EXPECT_FLOAT_EQ(progress->getBarWidth(), 7.0f) << "an unchanged value below 100 does nothing";

    // No lower limit for the value, but the drawn region never goes below 0.
    progress->setValue(-30.0f);
    EXPECT_FLOAT_EQ(progress->getValue(), -30.0f);
    EXPECT_FLOAT_EQ(progress->getBarWidth(), 0.0f);
    // The sprite's own draw width is checked as well, since a negative region width would be a
    // different failure from a wrong stored value.
    EXPECT_EQ(progress->getProgressSprite()->getDrawWidth(), 0);
}

TEST_F(Progress, MissingChildrenTakeTheElementItself)
{
    // With neither a frame nor a progress child, both sprites are read from the bar element, so
    // they share its texture, rect and position.
    auto progress = bar<cProgressBase>("<bar texture=\"hud/bar_fill\" rect=\"130,56,100,16\" position=\"3,4\"/>");
    const Engine::cRect full = progress->getFullRect();
    EXPECT_FLOAT_EQ(full.left, 130.0f);
    // The full rect keeps the uncut width of 100 although the drawn region is already 0 wide.
    // Later values are cut from this copy.
    EXPECT_FLOAT_EQ(full.right, 100.0f);
    EXPECT_FLOAT_EQ(progress->getBarWidth(), 0.0f) << "the value 0 cuts the region at load";
    Engine::cRect frame;
    progress->getFrameSprite()->getRect(frame);
    EXPECT_FLOAT_EQ(frame.right, 100.0f);
    EXPECT_FLOAT_EQ(progress->getFrameSprite()->getPosition().x, 3.0f);

    // Loading from null leaves the bar unloaded, and showing it and setting a value must still
    // work and leave the width at 0.
    cProgressBase empty;
    empty.load(nullptr);
    EXPECT_FALSE(empty.isLoaded());
    empty.setShown(true);
    empty.setValue(10.0f);
    EXPECT_FLOAT_EQ(empty.getBarWidth(), 0.0f);
}

TEST_F(Progress, AnimatedBarRunsTowardItsTargetInSpeedSeconds)
{
    // The speed is the duration of a run in seconds, so a larger number means a slower bar. For
    // 10.5 to 50 in 2 seconds the start rounds up to 11 and the velocity is 39 / 2 = 19.5 per
    // second.
    struct Run {
        float from, to, speed, velocity;
    };
    // The velocity counts from the current value rounded up.
    const Run runs[] = {
        {0.0f, 50.0f, 2.0f, 25.0f},
        {10.5f, 50.0f, 2.0f, (50.0f - 11.0f) / 2.0f},
        {80.0f, 20.0f, 1.0f, -60.0f},
        {0.0f, 100.0f, 0.5f, 200.0f},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(std::to_string(run.from) + " -> " + std::to_string(run.to));
        auto progress = bar<cAnimatedProgress>("<bar speed=\"" + std::to_string(run.speed) +
                                               "\" texture=\"hud/bar_fill\" rect=\"130,56,100,16\"/>");
        EXPECT_FLOAT_EQ(progress->getSpeed(), run.speed);
        progress->setShown(true);
        // The true flag places the bar at the start value at once, without a run. The call with
        // false below then starts the run from there.
        progress->setTarget(run.from, true);
        EXPECT_FLOAT_EQ(progress->getCurrent(), run.from);
        EXPECT_FLOAT_EQ(progress->getBarWidth(), std::min(run.from, 100.0f));
        progress->setTarget(run.to, false);
        EXPECT_FLOAT_EQ(progress->getVelocity(), run.velocity);

        // Half the run time: half way from the current value.
        const float half = (run.to - std::ceil(run.from)) / 2.0f;
        // Ten steps of a twentieth add up to half the duration. From 10.5 the bar moves 19.5 and
        // reaches 30, because only the velocity uses the rounded start; the movement itself begins
        // at the unrounded value.
        for (int i = 0; i < 10; ++i)
            progress->update(run.speed / 20.0f);
        EXPECT_NEAR(progress->getCurrent(), run.from + half, 1e-3);
        EXPECT_NEAR(progress->getBarWidth(), run.from + half, 1e-3);
        EXPECT_TRUE(progress->isRunning());

        // Past the end it stops exactly at the target.
        progress->update(run.speed);
        // The total time is now one and a half durations, so the raw value would overshoot: 10.5 +
        // 58.5 = 69 for a target of 50, and 80 - 90 = -10 for a target of 20. Both directions must
        // clamp to the target.
        EXPECT_FLOAT_EQ(progress->getCurrent(), run.to);
        EXPECT_FLOAT_EQ(progress->getBarWidth(), run.to);
        EXPECT_FALSE(progress->isRunning());
        // Time passing after the end must not move the bar again.
        progress->update(1.0f);
        EXPECT_FLOAT_EQ(progress->getCurrent(), run.to);
    }
}

TEST_F(Progress, AnimatedBarTargetsThatStartNoRun)
{
    auto progress = bar<cAnimatedProgress>("<bar speed=\"1\" texture=\"hud/bar_fill\" rect=\"130,56,100,16\"/>");
    progress->setShown(true);
    progress->setTarget(30.0f, false);
    progress->setTarget(30.0f, false);
    EXPECT_FLOAT_EQ(progress->getVelocity(), 30.0f) << "the same target again keeps the run";

    // An immediate target also cancels the run in progress: the velocity drops to 0 and the bar
    // jumps to 70.
    progress->setTarget(70.0f, true);
    EXPECT_FLOAT_EQ(progress->getVelocity(), 0.0f);
    EXPECT_FLOAT_EQ(progress->getBarWidth(), 70.0f);

    // From 10.5 to 11 the run would have no length: it ends at once.
    progress->setTarget(10.5f, true);
    // 10.5 rounds up to 11, which equals the target, so the velocity would be 0 and the remaining
    // half would never be covered. The value is set directly instead.
    progress->setTarget(11.0f, false);
    EXPECT_FALSE(progress->isRunning());
    EXPECT_FLOAT_EQ(progress->getCurrent(), 11.0f);
    EXPECT_FLOAT_EQ(progress->getBarWidth(), 11.0f);

    // A speed of 0 cannot be run: the bar jumps.
    auto instant = bar<cAnimatedProgress>("<bar speed=\"0\" texture=\"hud/bar_fill\" rect=\"130,56,100,16\"/>");
    instant->setShown(true);
    instant->setTarget(45.0f, false);
    EXPECT_FALSE(instant->isRunning());
    // A zero time step after the jump must leave the value where it is.
    instant->update(0.0f);
    EXPECT_FLOAT_EQ(instant->getCurrent(), 45.0f);
    EXPECT_FLOAT_EQ(instant->getBarWidth(), 45.0f);
}

TEST_F(Progress, ProgressButtonRunsItsBarFromValueToTargetOnceVisible)
{
    auto xml = parse(
        "<layout><pbtn>"
        "<button><out texture=\"hud/pack_out\" rect=\"0,96,64,64\" position=\"40,70\"/></button>"
        "<progress_control speed=\"1\">"
        "<frame texture=\"hud/bar_frame\" rect=\"128,32,104,20\" position=\"10,40\"/>"
        "<progress texture=\"hud/bar_fill\" rect=\"130,56,100,16\" position=\"12,42\"/>"
        "</progress_control>"
        "<update_particle name=\"sparkle\" position=\"12,42\"/>"
        "</pbtn></layout>");
    // The arguments are the id that update returns, the XML and the name of the button's element
    // in it, then the first value and the target of the run, here 20 to 60.
    guiProgressButton button(4, xml.get(), "pbtn", 20.0f, 60.0f);
    cAnimatedProgress* progress = button.getBar();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isShown());
    EXPECT_FLOAT_EQ(progress->getBarWidth(), 60.0f) << "shown at the target after loading";
    EXPECT_FALSE(button.isFinished());
    EXPECT_EQ(button.getFlare(), nullptr) << "no particle manager";

    button.m_visible = false;
    // The hidden button still returns its id from update, but the bar stays at 60 and does not
    // fall back to 20.
    EXPECT_EQ(button.update(0.5f), 4);
    EXPECT_FALSE(button.isFinished()) << "a hidden button does not start its run";
    EXPECT_FLOAT_EQ(progress->getBarWidth(), 60.0f);

    button.m_visible = true;
    // A zero time step starts the run without advancing it, which makes the first value visible to
    // the checks.
    button.update(0.0f);
    // isFinished turns true as soon as the run has been started, while the bar still stands at 20.
    // It does not tell whether the bar has arrived.
    EXPECT_TRUE(button.isFinished());
    EXPECT_FLOAT_EQ(progress->getBarWidth(), 20.0f) << "the run starts from the first value";
    EXPECT_TRUE(button.isFlarePending()) << "no flare to show yet";
    // The run covers 40 in one second, so half a second takes the bar from 20 to 40. The next 0.75
    // seconds would lead to 70 and are stopped at 60.
    button.update(0.5f);
    EXPECT_NEAR(progress->getBarWidth(), 40.0f, 1e-3);
    button.update(0.75f);
    EXPECT_FLOAT_EQ(progress->getBarWidth(), 60.0f);

    drawFrame([&] { button.draw(); });
    // The button's picture starts at (40, 70), so pixel (70, 100) is 30 in from both of its edges,
    // and the same offset is added to the atlas origin (0, 96).
    EXPECT_PRED3(nearColor, pixel(70, 100), atlasPixel(30, 96 + 30), 6) << "the button";
    EXPECT_PRED3(nearColor, pixel(30, 50), atlasPixel(150, 64), 4) << "the bar over it";
    // At 60% the fill ends at 12 + 60 = 72, so x 90 shows the frame's interior.
    EXPECT_PRED3(nearColor, pixel(90, 50), atlasPixel(188, 42), 4) << "the frame past 60%";
}

TEST_F(Progress, ProgressButtonWithAManagerThatHasNoSuchEffect)
{
    cExplodingManager particles;
    // The application holds a plain pointer to this local manager. The inner block destroys the
    // button while the manager is still alive, and the pointer is cleared before the manager
    // itself goes away.
    cApp::m_particles = &particles;
    {
        auto xml = parse("<layout><pbtn><button><out texture=\"hud/pack_out\" rect=\"0,96,64,64\"/></button>"
                         "<progress_control texture=\"hud/bar_fill\" rect=\"130,56,100,16\"/>"
                         "<update_particle name=\"nothing_like_it\" position=\"5,5\" anchor=\"4\"/>"
                         "</pbtn></layout>");
        guiProgressButton button(2, xml.get(), "pbtn", 0.0f, 100.0f);
        EXPECT_EQ(button.getFlare(), nullptr);
        // Anchored to the centre of the 128 x 128 screen.
        EXPECT_FLOAT_EQ(button.getFlarePosition().x, 69.0f);
        // Half the screen plus the particle's own position: 64 + 5 = 69.
        EXPECT_FLOAT_EQ(button.getFlarePosition().y, 69.0f);
        // Updating and drawing must get through without a flare; there is no further check on the
        // result.
        button.update(0.1f);
        drawFrame([&] { button.draw(); });
    }
    // Without this reset, later tests would find a pointer to a destroyed manager.
    cApp::m_particles = nullptr;
}

namespace {

// The angles list the rim vertices only. The fan puts its centre in front of them, so its vertex
// count is one higher.
struct FanCase {
    const char* name;
    // A fraction from 0 to 1, unlike the linear bars, whose values run to 100.
    float progress;
    bool clockwise;
    bool increase;
    // In radians, in the same sense as the rim angles.
    float angleOffset;
    // Rim angles in order (angle 0 up, growing clockwise).
    std::vector<float> angles;
};

// The step between rim vertices at the default of 8 corners: 2 pi / 8.
const float q = kPi / 4.0f;

// The sweep is the shown fraction of a full circle, with a rim vertex at both ends and one per
// whole step between. A quarter is 2q and needs three rim vertices; a third is about 2.67q, so
// whole steps reach 2q and the last vertex sits at 2 pi / 3. The full circle repeats its first
// point at 8q to close the disc.
const FanCase kFans[] = {
    {"empty", 0.0f, true, true, 0.0f, {0.0f}},
    {"quarter", 0.25f, true, true, 0.0f, {0.0f, q, 2 * q}},
    {"half", 0.5f, true, true, 0.0f, {0.0f, q, 2 * q, 3 * q, 4 * q}},
    {"full", 1.0f, true, true, 0.0f, {0, q, 2 * q, 3 * q, 4 * q, 5 * q, 6 * q, 7 * q, 8 * q}},
    // Counter-clockwise bars end at the offset.
    {"quarter back", 0.25f, false, true, 0.0f, {-2 * q, -q, 0.0f}},
    {"half from the right", 0.5f, true, true, 2 * q, {2 * q, 3 * q, 4 * q, 5 * q, 6 * q}},
    // An emptying bar shows 1 - value.
    {"emptying at 0.75", 0.75f, true, false, 0.0f, {0.0f, q, 2 * q}},
    {"emptying at 0", 0.0f, true, false, 0.0f, {0, q, 2 * q, 3 * q, 4 * q, 5 * q, 6 * q, 7 * q, 8 * q}},
    {"emptying at 1", 1.0f, true, false, 0.0f, {0.0f}},
    // A sweep that is no whole number of corners ends on its own angle.
    {"a third", 1.0f / 3.0f, true, true, 0.0f, {0.0f, q, 2 * q, 2.0f * kPi / 3.0f}},
};

} // namespace

TEST_F(Progress, RadialFanVerticesFollowProgressDirectionAndOffset)
{
    for (const FanCase& fan : kFans) {
        SCOPED_TRACE(fan.name);
        // to_string keeps six decimals, so the offset's rounding error moves a rim point at radius
        // 32 by far less than the 1e-3 tolerance below.
        auto bar = radial("position=\"64,64\" clockwise=\"" + std::to_string(fan.clockwise ? 1 : 0) +
                          "\" increase=\"" + std::to_string(fan.increase ? 1 : 0) + "\" angle_offset=\"" +
                          std::to_string(fan.angleOffset) + "\"");
        bar->setProgress(fan.progress);
        const std::vector<gfxVertex>& v = bar->getVertices();
        ASSERT_EQ(v.size(), fan.angles.size() + 1);
        // The position names the centre of the disc, not its top left corner.
        EXPECT_FLOAT_EQ(v[0].x, 64.0f);
        EXPECT_FLOAT_EQ(v[0].y, 64.0f);
        for (size_t i = 0; i < fan.angles.size(); ++i) {
            // Screen y grows downward, so angle 0 points up with y = 64 - 32, and sine and cosine
            // trade their usual places. At a quarter turn the vertex is (96, 64).
            const float a = fan.angles[i];
            EXPECT_NEAR(v[i + 1].x, 64.0f + 32.0f * std::sin(a), 1e-3) << "vertex " << i + 1;
            EXPECT_NEAR(v[i + 1].y, 64.0f - 32.0f * std::cos(a), 1e-3) << "vertex " << i + 1;
        }
    }
}

TEST_F(Progress, RadialFanMapsTheDiscOntoTheTextureRegion)
{
    // The attribute is written alpha first, then red, green, blue, while the vertex stores red in
    // its lowest byte, so 80FF0000 becomes 0x800000FF.
    auto bar = radial("position=\"64,64\" clockwise=\"1\" increase=\"1\" color=\"80FF0000\"");
    ASSERT_NE(bar->getTexture(), nullptr);
    ASSERT_EQ(bar->getTexture()->getTextureWidth(), 256u);
    bar->setProgress(0.25f);
    const std::vector<gfxVertex>& v = bar->getVertices();
    // The centre plus the rim at 0, 45 and 90 degrees. Index 1 is therefore the top and index 3
    // the right edge.
    ASSERT_EQ(v.size(), 4u);
    // Centre, top, right of the 64 x 64 region at (64, 32) of the 256 x 256 atlas.
    EXPECT_FLOAT_EQ(v[0].u, 96.0f / 256.0f);
    EXPECT_FLOAT_EQ(v[0].v, 64.0f / 256.0f);
    EXPECT_NEAR(v[1].u, 96.0f / 256.0f, 1e-6);
    EXPECT_NEAR(v[1].v, 32.0f / 256.0f, 1e-6);
    EXPECT_NEAR(v[3].u, 128.0f / 256.0f, 1e-6);
    EXPECT_NEAR(v[3].v, 64.0f / 256.0f, 1e-6);
    for (const gfxVertex& vertex : v)
        EXPECT_EQ(vertex.color, 0x800000FFu) << "packed red with its alpha";

    // No progress is set here, so the constructor must already have built the fan. The default
    // green reads the same in both byte orders.
    auto green = radial("position=\"0,0\"");
    EXPECT_EQ(green->getVertices()[0].color, 0xFF00FF00u) << "opaque green by default";
    EXPECT_EQ(green->getCorners(), 8u);
}

TEST_F(Progress, RadialFanFollowsAnchorPositionAndOffset)
{
    // Anchor 4 adds the screen centre (64, 64) to the position, which gives (64, 54).
    auto bar = radial("position=\"0,-10\" anchor=\"4\" clockwise=\"1\" increase=\"1\"");
    bar->setProgress(0.25f);
    EXPECT_FLOAT_EQ(bar->getVertices()[0].x, 64.0f);
    EXPECT_FLOAT_EQ(bar->getVertices()[0].y, 54.0f);

    // The offset adds to anchor and position and rebuilds the fan without a call to setProgress.
    bar->setOffset(Engine::cVector2(5, 7));
    EXPECT_FLOAT_EQ(bar->getVertices()[0].x, 69.0f);
    EXPECT_FLOAT_EQ(bar->getVertices()[0].y, 61.0f);

    // The new position replaces the old one while the offset stays: 64 + 10 + 5 = 79 and 64 + 0 +
    // 7 = 71.
    bar->setPosition(Engine::cVector2(10, 0));
    EXPECT_FLOAT_EQ(bar->getVertices()[0].x, 79.0f);
    EXPECT_FLOAT_EQ(bar->getVertices()[0].y, 71.0f);

    // Changing the anchor alone keeps the cached fan.
    bar->setAnchor(0);
    EXPECT_FLOAT_EQ(bar->getVertices()[0].x, 79.0f);
    // The same progress as before still rebuilds the fan, and this applies the pending anchor
    // change: 10 + 5 = 15, with no screen centre added.
    bar->setProgress(0.25f);
    EXPECT_FLOAT_EQ(bar->getVertices()[0].x, 15.0f);

    // Relative to a parent the screen anchor is not applied.
    bar->setAnchor(4);
    bar->setAnchorRelativeParent(true);
    // Setting the progress rebuilds the fan, so the checks see the new anchor state. Position plus
    // offset is all that remains: (10 + 5, 0 + 7).
    bar->setProgress(0.5f);
    EXPECT_FLOAT_EQ(bar->getVertices()[0].x, 15.0f);
    EXPECT_FLOAT_EQ(bar->getVertices()[0].y, 7.0f);
}

TEST_F(Progress, RadialQuarterSectorDrawsTheTopRightQuarter)
{
    // 16 corners make a quarter of four segments, which bring the rim closer to the true circle
    // than the default two would.
    auto bar = radial("position=\"64,64\" clockwise=\"1\" increase=\"1\" color=\"FFFFFF\" corners=\"16\"");
    bar->setProgress(0.25f);
    std::vector<gfxRenderer::sDrawCall> calls;
    // The listener writes into a local vector, so it has to be removed before that vector goes out
    // of scope.
    gfxRenderer::getInstance()->setDrawListener([&](const gfxRenderer::sDrawCall& call) { calls.push_back(call); });
    drawFrame([&] { bar->draw(); });
    gfxRenderer::getInstance()->setDrawListener(nullptr);

    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].mode, static_cast<uint32_t>(GL_TRIANGLE_FAN));
    // Five rim vertices for four segments, plus the centre.
    EXPECT_EQ(calls[0].count, 6);
    EXPECT_EQ(calls[0].texture, bar->getTexture()->getGLName());

    const sRGBA disc = atlasPixel(96, 64);
    // These points lie right of and above the centre, at most about 28 pixels away and so inside
    // the radius of 32.
    for (auto p : {std::pair<int, int>{70, 58}, {80, 44}, {90, 60}, {66, 36}})
        EXPECT_PRED3(nearColor, pixel(p.first, p.second), disc, 8) << p.first << "," << p.second;
    const sRGBA black{0, 0, 0, 255};
    // The first three points lie in the other quarters, close to the centre. The last two are 36
    // pixels out, beyond the rim to the right and at the top.
    for (auto p : {std::pair<int, int>{58, 58}, {58, 70}, {70, 70}, {100, 64}, {64, 28}})
        EXPECT_EQ(pixel(p.first, p.second), black) << p.first << "," << p.second;
}

TEST_F(Progress, RadialBarDrawsNothingEmptyOrHidden)
{
    auto bar = radial("position=\"64,64\" clockwise=\"1\" increase=\"1\" visible=\"1\"");
    int calls = 0;
    gfxRenderer::getInstance()->setDrawListener([&](const gfxRenderer::sDrawCall&) { ++calls; });
    bar->setProgress(0.0f);
    // The centre and a single rim vertex form no triangle, so draw must not issue a call.
    EXPECT_EQ(bar->getVertices().size(), 2u);
    drawFrame([&] { bar->draw(); });
    EXPECT_EQ(calls, 0);

    // A full disc has plenty to draw, so the hidden flag alone must account for the missing call.
    bar->setProgress(1.0f);
    bar->m_visible = false;
    drawFrame([&] { bar->draw(); });
    EXPECT_EQ(calls, 0);

    auto hidden = radial("position=\"64,64\" visible=\"0\"");
    EXPECT_FALSE(hidden->isVisible());
    // The listener refers to the local counter and must not outlive it.
    gfxRenderer::getInstance()->setDrawListener(nullptr);
}

TEST_F(Progress, RadialCornerCountIsLimited)
{
    // A count of 0 is raised to 1, as a full circle cannot be divided into zero steps.
    auto none = radial("position=\"0,0\" corners=\"0\" increase=\"1\"");
    none->setProgress(1.0f);
    EXPECT_EQ(none->getCorners(), 1u);
    // The centre and the rim at 0 and at a full turn, which are the same point.
    EXPECT_EQ(none->getVertices().size(), 3u) << "one segment for the whole circle";

    // The largest 32-bit unsigned value: adding even one to it in that type would wrap to 0, and
    // an unlimited fan would ask for billions of vertices.
    auto huge = radial("position=\"0,0\" corners=\"4294967295\" increase=\"1\"");
    huge->setProgress(1.0f);
    // A full circle takes the corner count plus two vertices, the centre and the closing rim
    // point, so the bound allows at most 4096 corners.
    EXPECT_LE(huge->getVertices().size(), 4098u);
}
