// The slider: the knob drawn along its track, the value from a knob or track
// drag (the knob following the finger off the knob until the release),
// clamping and range changes, and the layouts it refuses.

#include "src/system/SpriteFixture.h"
#include "src/system/TouchScript.h"

#include "system/lists/cFlickScroll.h"
#include "system/widgets/guiManager.h"
#include "system/lists/guiSlider.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using Engine::cVector2;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// A slider element inside a root: the knob is a 10 x 10 red square.
std::string sliderXml(const std::string& buttonAttributes, bool withButton = true)
{
    const std::string knob = "<out texture=\"tex/red.raw\" rect=\"0,0,16,16\" sprite_size=\"10,10\"/>";
    return "<root><slider ignore_wheel=\"1\">" +
           (withButton ? "<button " + buttonAttributes + ">" + knob + "</button>" : std::string()) +
           "</slider></root>";
}

class SliderTest : public SpriteFixture {
protected:
    SliderTest()
    {
        m_width = 320;
        m_height = 240;
    }

    void TearDown() override
    {
        widgets.reset();
        SpriteFixture::TearDown();
    }

    // Builds the slider into a fresh widget list; answers it.
    guiSlider& make(const std::string& xml)
    {
        auto root = parse(xml);
        auto slider = std::make_unique<guiSlider>(7, root.get(), "slider");
        guiSlider& ref = *slider;
        widgets = std::make_unique<guiManager>();
        widgets->addObject(slider.release());
        return ref;
    }

    // One frame: frame start, the widget list, then a drawn frame (the
    // knob is placed when it is drawn).
    int step()
    {
        TouchScript::frame();
        const int id = widgets->processInput(kDt);
        drawFrame([this] { widgets->draw(); });
        return id;
    }

    TouchScript touch;
    std::unique_ptr<guiManager> widgets;
};

struct Orientation {
    const char* name;
    const char* attributes;
    bool vertical;
    // A point at distance `along` from the track start (20, 60) and `across` off its axis.
    cVector2 at(float along, float across) const
    {
        return vertical ? cVector2(20.0f + across, 60.0f + along) : cVector2(20.0f + along, 60.0f + across);
    }
};

const Orientation kOrientations[] = {
    {"horizontal", "position=\"20,60\" length=\"200\" min=\"0\" max=\"100\"", false},
    {"vertical", "vertical=\"1\" position=\"20,60\" length=\"200\" min=\"0\" max=\"100\"", true},
};

} // namespace

// Geometry from the "button" element: the track rectangle is 40 units wide
// across the axis, centred on the track start, and as long as the track.
TEST_F(SliderTest, TrackRectangleFollowsTheAxis)
{
    for (const Orientation& o : kOrientations) {
        SCOPED_TRACE(o.name);
        guiSlider& slider = make(sliderXml(o.attributes));
        ASSERT_NE(slider.getTrackRect(), nullptr);
        ASSERT_NE(slider.getFlickScroll(), nullptr);
        const Engine::cRect& track = *slider.getTrackRect();
        EXPECT_EQ(slider.isVertical(), o.vertical);
        EXPECT_EQ(slider.getFlickScroll()->m_axis,
                  o.vertical ? cFlickScroll::AXIS_VERTICAL : cFlickScroll::AXIS_HORIZONTAL);
        if (o.vertical) {
            EXPECT_FLOAT_EQ(track.left, 0.0f);
            EXPECT_FLOAT_EQ(track.top, 60.0f);
            EXPECT_FLOAT_EQ(track.width(), 40.0f);
            EXPECT_FLOAT_EQ(track.height(), 200.0f);
        } else {
            EXPECT_FLOAT_EQ(track.left, 20.0f);
            EXPECT_FLOAT_EQ(track.top, 40.0f);
            EXPECT_FLOAT_EQ(track.width(), 200.0f);
            EXPECT_FLOAT_EQ(track.height(), 40.0f);
        }
        // The hit test is the knob or the track, both moved by the offset.
        slider.setOffset(cVector2(5, 7));
        const auto moved = [](const cVector2& p) { return cVector2(p.x + 5, p.y + 7); };
        EXPECT_TRUE(slider.hitTest(moved(o.at(2, 0))));
        EXPECT_FALSE(slider.hitTest(o.at(2, 0))) << "the offset is subtracted";
        EXPECT_TRUE(slider.hitTest(moved(o.at(199, 19))));
        EXPECT_FALSE(slider.hitTest(moved(o.at(200, 0)))) << "the far end is exclusive";
        EXPECT_FALSE(slider.hitTest(moved(o.at(100, 20))));
        EXPECT_TRUE(slider.hitTest(moved(o.at(100, -20))));
        EXPECT_FLOAT_EQ(slider.getFlickScroll()->m_origin.x, 5.0f);
        EXPECT_FLOAT_EQ(slider.getFlickScroll()->m_origin.y, 7.0f);
    }
}

// Press on the knob, drag it along the track, leave the knob and the track:
// the knob keeps following the finger (one frame after it left the knob)
// until the release; a later touch elsewhere changes nothing. The knob is
// drawn at track start + length * (value - min) / (max - min).
TEST_F(SliderTest, KnobDragSetsTheValueAndFollowsTheFingerOffTheKnob)
{
    for (const Orientation& o : kOrientations) {
        SCOPED_TRACE(o.name);
        guiSlider& slider = make(sliderXml(o.attributes));
        step();
        ASSERT_NE(slider.getCurrentSprite(), nullptr);

        touch.press(o.at(5, 5));  // on the knob at the track start
        step();
        EXPECT_TRUE(slider.isPressed());
        EXPECT_FLOAT_EQ(slider.getValue(), 2.5f);

        touch.move(o.at(105, 5));
        step();
        EXPECT_FLOAT_EQ(slider.getValue(), 52.5f);
        const cVector2 knob = slider.getCurrentSprite()->getPosition();
        EXPECT_FLOAT_EQ(o.vertical ? knob.y : knob.x, (o.vertical ? 60.0f : 20.0f) + 105.0f);
        EXPECT_FLOAT_EQ(o.vertical ? knob.x : knob.y, o.vertical ? 20.0f : 60.0f);

        // Off the knob and off the track: un-hovered in this frame...
        touch.move(o.at(125, 140));
        step();
        EXPECT_FALSE(slider.m_hovered);
        // ...and followed from the next one on.
        touch.move(o.at(145, 140));
        step();
        EXPECT_FLOAT_EQ(slider.getValue(), 72.5f);
        touch.move(o.at(400, 140));
        step();
        EXPECT_FLOAT_EQ(slider.getValue(), 100.0f) << "clamped at the maximum";
        touch.move(o.at(-50, 140));
        step();
        EXPECT_FLOAT_EQ(slider.getValue(), 0.0f) << "clamped at the minimum";
        touch.move(o.at(60, 140));
        step();
        EXPECT_FLOAT_EQ(slider.getValue(), 30.0f);

        touch.release();
        step();
        EXPECT_FALSE(slider.isPressed());
        touch.press(o.at(170, 140));
        step();
        touch.move(o.at(180, 150));
        step();
        EXPECT_FLOAT_EQ(slider.getValue(), 30.0f) << "a touch that misses the slider moves nothing";
        touch.release();
        step();
    }
}

// A press on the track away from the knob jumps the value there.
TEST_F(SliderTest, PressOnTheTrackJumpsTheValue)
{
    guiSlider& slider = make(sliderXml(kOrientations[0].attributes));
    step();
    touch.press(kOrientations[0].at(150, -15));
    step();
    EXPECT_FLOAT_EQ(slider.getValue(), 75.0f);
    touch.release();
    step();
    EXPECT_FLOAT_EQ(slider.getValue(), 75.0f);
    const cVector2 knob = slider.getCurrentSprite()->getPosition();
    EXPECT_FLOAT_EQ(knob.x, 20.0f + 150.0f);
}

// setValue clamps (raised to the minimum first, then lowered to the
// maximum); setRange re-applies the value.
TEST_F(SliderTest, ValueIsClampedToTheRange)
{
    guiSlider& slider = make(sliderXml("position=\"0,0\" length=\"100\" min=\"-10\" max=\"10\""));
    const struct {
        float set;
        float expected;
    } cases[] = {{5.0f, 5.0f}, {-10.0f, -10.0f}, {-11.0f, -10.0f}, {10.5f, 10.0f}, {NAN, -10.0f}};
    for (const auto& c : cases) {
        slider.setValue(c.set);
        EXPECT_FLOAT_EQ(slider.getValue(), c.expected) << "set " << c.set;
    }
    slider.setValue(8.0f);
    slider.setRange(0.0f, 4.0f);
    EXPECT_FLOAT_EQ(slider.getValue(), 4.0f);
    slider.setRange(6.0f, 9.0f);
    EXPECT_FLOAT_EQ(slider.getValue(), 6.0f);
    // An inverted range ends at its maximum.
    slider.setRange(5.0f, 1.0f);
    EXPECT_FLOAT_EQ(slider.getValue(), 1.0f);
}

// With an empty range the knob sits at the track start; a track of length 0
// is refused with a log line and a press on the knob keeps the value.
TEST_F(SliderTest, EmptyRangeAndZeroLengthStayFinite)
{
    {
        guiSlider& slider = make(sliderXml("position=\"30,60\" length=\"200\""));
        slider.setValue(3.0f);
        step();
        EXPECT_FLOAT_EQ(slider.getValue(), 0.0f);
        const cVector2 knob = slider.getCurrentSprite()->getPosition();
        EXPECT_FLOAT_EQ(knob.x, 30.0f);
        EXPECT_FLOAT_EQ(knob.y, 60.0f);
    }
    LogCapture log;
    guiSlider& slider = make(sliderXml("position=\"30,60\" length=\"0\" min=\"0\" max=\"10\""));
    EXPECT_TRUE(log.contains("(WW:guiSlider::guiSlider) length 0 refused")) << log.text();
    slider.setValue(4.0f);
    step();
    touch.press(cVector2(33, 63));
    step();
    EXPECT_TRUE(slider.isPressed());
    EXPECT_FLOAT_EQ(slider.getValue(), 4.0f);
    touch.release();
    step();
}

// A slider element without a "button" child has no track and no flick
// scroller: it never hits, and frames with touches leave its value alone.
TEST_F(SliderTest, SliderWithoutButtonElementIsInert)
{
    LogCapture log;
    guiSlider& slider = make(sliderXml("", false));
    EXPECT_TRUE(log.contains("(WW:guiSlider::guiSlider) no 'button' element")) << log.text();
    EXPECT_EQ(slider.getTrackRect(), nullptr);
    EXPECT_EQ(slider.getFlickScroll(), nullptr);
    slider.setTouchRect(Engine::cRect(Engine::cPoint(0, 0), 10, 10));
    touch.press(cVector2(5, 5));
    step();
    touch.move(cVector2(50, 50));
    step();
    EXPECT_FALSE(slider.hitTest(cVector2(5, 5)));
    EXPECT_FLOAT_EQ(slider.getValue(), 0.0f);
    EXPECT_TRUE(slider.isSettled());
}
