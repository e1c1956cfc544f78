// Flick scrolling: the drag movement and speed, the coasting decay after the
// release, the start rectangle with its origin, and the tap answer.

#include "system/lists/cFlickScroll.h"

#include "src/system/TouchScript.h"
#include "shell/cApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60.0f;

class FlickScrollTest : public ::testing::Test {
protected:
    TouchScript touch;

    void TearDown() override { cApp::m_tapDistance = 0.0f; }

    // One frame: frame start, then the scroller's update.
    bool step(cFlickScroll& flick, float dt = kDt)
    {
        TouchScript::frame();
        return flick.update(dt);
    }
};

struct DragCase {
    const char* name;
    int axis;
    Engine::cVector2 from;
    Engine::cVector2 to;
    float along;   // expected movement along the axis per drag frame
    int direction;
};

const DragCase kDragCases[] = {
    {"horizontal forward", cFlickScroll::AXIS_HORIZONTAL, {100, 50}, {90, 47}, 10.0f, cFlickScroll::DIR_FORWARD},
    {"horizontal backward", cFlickScroll::AXIS_HORIZONTAL, {100, 50}, {108, 60}, -8.0f, cFlickScroll::DIR_BACKWARD},
    {"vertical forward", cFlickScroll::AXIS_VERTICAL, {100, 50}, {130, 38}, 12.0f, cFlickScroll::DIR_FORWARD},
    {"vertical backward", 7, {100, 50}, {100, 55}, -5.0f, cFlickScroll::DIR_BACKWARD},
};

} // namespace

// Each drag frame moves by last point - finger on both axes; the speed is the
// step along the axis per second; after the release the speed coasts with
// movement dt * speed * sign and shrinks by 1 - 10 dt until it is 1 or less.
TEST_F(FlickScrollTest, DragThenCoastFollowsTheDecayAndStops)
{
    for (const DragCase& c : kDragCases) {
        SCOPED_TRACE(c.name);
        cFlickScroll flick(c.axis);
        touch.press(c.from);
        EXPECT_TRUE(step(flick)) << "a drag starts";
        EXPECT_TRUE(flick.isDragging());
        EXPECT_FLOAT_EQ(flick.m_movement.x, 0.0f);
        EXPECT_FLOAT_EQ(flick.m_movement.y, 0.0f);

        touch.move(c.to);
        EXPECT_FALSE(step(flick));
        EXPECT_FLOAT_EQ(flick.m_movement.x, c.from.x - c.to.x);
        EXPECT_FLOAT_EQ(flick.m_movement.y, c.from.y - c.to.y);
        EXPECT_FLOAT_EQ(flick.getSpeed(), std::fabs(c.along) / kDt);
        EXPECT_EQ(flick.getDirection(), c.direction);

        touch.release();
        const float sign = c.direction == cFlickScroll::DIR_FORWARD ? 1.0f : -1.0f;
        float speed = std::fabs(c.along) / kDt;
        float travelled = 0.0f;
        int coastFrames = 0;
        while (speed > 1.0f) {
            ASSERT_LT(coastFrames, 200) << "the coast never ends";
            EXPECT_FALSE(step(flick)) << "coasting frame " << coastFrames;
            EXPECT_NEAR(flick.m_movement.x, kDt * speed * sign, 1e-4f);
            EXPECT_NEAR(flick.m_movement.y, kDt * speed * sign, 1e-4f);
            travelled += flick.m_movement.x;
            speed -= kDt * 10.0f * speed;
            EXPECT_NEAR(flick.getSpeed(), speed, 1e-3f);
            ++coastFrames;
        }
        EXPECT_TRUE(step(flick)) << "at rest";
        EXPECT_FLOAT_EQ(flick.m_movement.x, 0.0f);
        EXPECT_FLOAT_EQ(flick.getSpeed(), 0.0f);
        EXPECT_FALSE(flick.isDragging());
        // The coast of a geometric decay sums to about step / (10 dt) = 6 steps.
        EXPECT_NEAR(std::fabs(travelled), std::fabs(c.along) * 6.0f, std::fabs(c.along) * 0.1f);
        EXPECT_GT(coastFrames, 10);
    }
}

// The Part's example: a flick released at 600 units per second on a
// 60-frame clock shrinks by a sixth per frame.
TEST_F(FlickScrollTest, SixHundredUnitsPerSecondShrinkByASixthPerFrame)
{
    cFlickScroll flick(cFlickScroll::AXIS_VERTICAL);
    touch.press({50, 200});
    step(flick);
    touch.move({50, 190});
    step(flick);
    ASSERT_FLOAT_EQ(flick.getSpeed(), 600.0f);
    touch.release();
    float previous = flick.getSpeed();
    std::vector<float> speeds;
    while (!step(flick)) {
        speeds.push_back(flick.getSpeed());
        ASSERT_LT(speeds.size(), 100u);
    }
    ASSERT_FALSE(speeds.empty());
    for (float s : speeds) {
        EXPECT_NEAR(s / previous, 5.0f / 6.0f, 1e-4f);
        previous = s;
    }
    // Stops at the first frame whose speed before the step is 1 or less.
    EXPECT_LE(speeds.back(), 1.0f);
    EXPECT_GT(speeds[speeds.size() - 2], 1.0f);
}

// A drag that ends held still leaves no speed: the release stops at once.
TEST_F(FlickScrollTest, ReleaseAfterHoldingStillDoesNotCoast)
{
    cFlickScroll flick(cFlickScroll::AXIS_HORIZONTAL);
    touch.press({100, 100});
    step(flick);
    touch.move({60, 100});
    step(flick);
    EXPECT_GT(flick.getSpeed(), 1.0f);
    step(flick);  // held still for a frame
    EXPECT_FLOAT_EQ(flick.m_movement.x, 0.0f);
    EXPECT_FLOAT_EQ(flick.getSpeed(), 0.0f);
    touch.release();
    EXPECT_TRUE(step(flick));
    EXPECT_FLOAT_EQ(flick.m_movement.x, 0.0f);
}

// The rectangle is tested against the touch minus the origin: a touch held
// outside it never starts a drag and moves nothing; once the held finger
// enters the rectangle a drag starts there.
TEST_F(FlickScrollTest, TouchHeldOutsideTheRectangleNeverDrags)
{
    cFlickScroll flick(cFlickScroll::AXIS_VERTICAL);
    flick.setRect(Engine::cRect(Engine::cPoint(0, 0), 100, 50));
    flick.m_origin = Engine::cVector2(200, 100);

    touch.press({250, 190});  // local (50, 90): below the rectangle
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(step(flick));
        EXPECT_FALSE(flick.isDragging());
        EXPECT_FLOAT_EQ(flick.m_movement.y, 0.0f);
        touch.move({250, 190.0f - 10.0f * static_cast<float>(i + 1)});
    }
    touch.move({250, 140});
    EXPECT_TRUE(step(flick));
    EXPECT_TRUE(flick.isDragging());
    EXPECT_FLOAT_EQ(flick.m_movement.y, 0.0f);
    touch.release();
    EXPECT_TRUE(step(flick));

    // The bottom-right edge is exclusive, the top-left inclusive.
    const struct {
        Engine::cVector2 point;
        bool drags;
    } edges[] = {{{200, 100}, true}, {{299, 149}, true}, {{300, 120}, false}, {{250, 150}, false}, {{199, 120}, false}};
    for (const auto& e : edges) {
        SCOPED_TRACE(testing::Message() << e.point.x << "," << e.point.y);
        touch.press(e.point);
        EXPECT_EQ(step(flick), e.drags);
        EXPECT_EQ(flick.isDragging(), e.drags);
        touch.release();
        step(flick);
    }
}

// The release of a drag that comes back to where it started answers the tap
// test; a flick's release frame answers false while it coasts; the tolerance
// is the squared distance of cApp::getTapDistance.
TEST_F(FlickScrollTest, ReleaseFrameAnswersTheTapTest)
{
    const struct {
        const char* name;
        float tapDistance;
        Engine::cVector2 end;
        bool answer;
    } cases[] = {
        {"tap in place", 0.0f, {100, 100}, true},
        {"flick, no tolerance", 0.0f, {100, 97}, false},
        {"flick within tolerance", 9.0f, {100, 97}, true},
        {"flick beyond tolerance", 8.9f, {100, 97}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cApp::m_tapDistance = c.tapDistance;
        cFlickScroll flick(cFlickScroll::AXIS_VERTICAL);
        touch.press({100, 100});
        step(flick);
        touch.move(c.end);
        step(flick);
        touch.release();
        EXPECT_EQ(step(flick), c.answer);
        // Only the release frame carries the tap answer.
        if (flick.getSpeed() > 1.0f) {
            EXPECT_FALSE(step(flick));
        }
        while (!step(flick)) {
        }
    }
}

// A consumed pointer 0 counts as up for the scroller.
TEST_F(FlickScrollTest, ConsumedTouchIsNotSeen)
{
    cFlickScroll flick(cFlickScroll::AXIS_VERTICAL);
    touch.press({100, 100});
    TouchScript::frame();
    cApp::consumeTouch(0);
    EXPECT_TRUE(flick.update(kDt));
    EXPECT_FALSE(flick.isDragging());
}

// A frame without time while dragging keeps the speed finite.
TEST_F(FlickScrollTest, ZeroFrameTimeKeepsTheSpeedFinite)
{
    cFlickScroll flick(cFlickScroll::AXIS_HORIZONTAL);
    touch.press({100, 100});
    step(flick);
    touch.move({90, 100});
    step(flick);
    const float speed = flick.getSpeed();
    touch.move({80, 100});
    step(flick, 0.0f);
    EXPECT_FLOAT_EQ(flick.m_movement.x, 10.0f);
    EXPECT_TRUE(std::isfinite(flick.getSpeed()));
    EXPECT_FLOAT_EQ(flick.getSpeed(), speed);
    touch.release();
    step(flick);
    EXPECT_TRUE(std::isfinite(flick.m_movement.x));
}
