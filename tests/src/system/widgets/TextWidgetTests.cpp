// Text widgets over the game's baked font: the joined and localised texts,
// drawing with the widget offset, a missing element, counting numbers and
// blinking texts.
#include "src/system/FontFixture.h"

#include "logic/cStringManager.h"
#include "system/widgets/cAnimatedText.h"
#include "system/drawing/cGlow.h"
#include "system/drawing/gfxFont.h"
#include "system/widgets/guiText.h"
#include "system/widgets/guiTextUrgent.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Goes in front of the attributes of each widget made through make(); the trailing space keeps the
// next attribute apart from font="...".
const std::string kFont = "texture=\"fonts/sans16.png\" font=\"fonts/sans16.fnt\" ";

class TextWidgets : public DrawingFixture {
protected:
    void SetUp() override
    {
        // The translations differ from their keys, so a looked-up part can be told from one passed
        // through unchanged. The key must match exactly: "Score" becomes "Punkte", but "Score "
        // with a trailing space stays as it is.
        m_files["sys/strings.xml"] =
            "<Strings><s><text>Play</text><translation>Jouer</translation></s>"
            "<s><text>Score</text><translation>Punkte</translation></s></Strings>";
        DrawingFixture::SetUp();
        strings = std::make_unique<Engine::cStringManager>();
        // Widgets are destroyed first and the string manager after them, so no widget outlives the
        // manager. Left to the member destructors, both would go only after the fixture's
        // TearDown().
        m_beforeStop = [this] {
            m_owned.clear();
            strings.reset();
        };
    }

    // A widget of the child "t" of <p>, the element's attributes given.
    template <class T>
    T& make(int id, const std::string& attributes)
    {
        // The parsed document lives only until make() returns, so the widget has to take
        // everything it needs from the element in its constructor.
        auto xml = parse("<p><t " + kFont + attributes + "/></p>");
        auto widget = std::make_unique<T>(id, xml.get(), "t");
        // The reference points at the heap object, not at the vector slot, so it stays valid when
        // later calls make m_owned grow.
        T& ref = *widget;
        m_owned.push_back(std::move(widget));
        return ref;
    }

    std::unique_ptr<Engine::cStringManager> strings;
    // Keeps the widgets alive until the hook in SetUp() clears them. Several may share an id, as
    // the tables of cases do.
    std::vector<std::unique_ptr<guiObject>> m_owned;
};

// ---- guiText ----------------------------------------------------------------------

struct JoinCase {
    const char* attributes;
    const wchar_t* text;
    const wchar_t* shown;
};

TEST_F(TextWidgets, SetTextJoinsTheFramingStringsEachLocalisedOnItsOwn)
{
    // Worked through for the first localised row: "Play" before and "Play" as text each give
    // "Jouer", and ":" has no entry and passes unchanged, hence "JouerJouer:".
    const JoinCase cases[] = {
        {"localized=\"0\"", L"42", L"42"},
        {"localized=\"0\" string_before=\"x\"", L"42", L"x42"},
        {"localized=\"0\" string_after=\" pts\"", L"42", L"42 pts"},
        {"localized=\"0\" string_before=\"[\" string_after=\"]\"", L"", L"[]"},
        {"localized=\"0\" string_before=\"Play\" string_after=\"Play\"", L"Play", L"PlayPlayPlay"},
        // Localised: every part on its own, so "PlayPlay" is never looked up.
        {"localized=\"1\" string_before=\"Play\" string_after=\":\"", L"Play", L"JouerJouer:"},
        {"localized=\"1\" string_before=\"Score \"", L"7", L"Score 7"},
        {"localized=\"1\" string_after=\"Score\"", L"Play", L"JouerPunkte"},
    };
    for (const JoinCase& c : cases) {
        guiText& text = make<guiText>(1, c.attributes);
        text.setText(c.text);
        EXPECT_EQ(text.getText(), std::wstring(c.shown)) << c.attributes;
    }
}

TEST_F(TextWidgets, ReadsDepthAndTheFontAndDrawsAtItsPositionPlusTheOffset)
{
    guiText& text = make<guiText>(3, "localized=\"0\" deep=\"0.25\" position=\"40,30\" string=\"Hi\"");
    EXPECT_FLOAT_EQ(text.m_depth, 0.25f);
    ASSERT_NE(text.getFont(), nullptr);
    EXPECT_EQ(text.getText(), std::wstring(L"Hi")) << "the font's own string attribute";
    EXPECT_FLOAT_EQ(text.getPosition().x, 40.0f);

    int x0, y0, x1, y1;
    // The first draw, without an offset, gives the reference box. The later checks compare against
    // it, so they don't depend on the size of the glyphs.
    drawFrame([&] { text.draw(); });
    ASSERT_TRUE(litBounds(x0, y0, x1, y1));
    text.setOffset(Engine::cVector2(20, 10));
    drawFrame([&] { text.draw(); });
    int a0, b0, a1, b1;
    ASSERT_TRUE(litBounds(a0, b0, a1, b1));
    EXPECT_EQ(a0, x0 + 20);
    EXPECT_EQ(b0, y0 + 10);
    // An equal width shows that the offset moved the text without clipping or stretching it.
    EXPECT_EQ(a1 - a0, x1 - x0);

    // Alpha sits in the top byte and red in the lowest, so 0xFF0000FF is opaque red. The colour
    // has to reach the font as well as the widget, since both are read back.
    text.setColor(0xFF0000FFu);
    EXPECT_EQ(text.m_color, 0xFF0000FFu);
    EXPECT_EQ(text.getFont()->getColor(), 0xFF0000FFu);
    drawFrame([&] { text.draw(); });
    ASSERT_TRUE(litBounds(a0, b0, a1, b1));
    bool red = false, other = false;
    const std::vector<uint8_t> rgba = frame();
    // Four bytes per pixel. The limits leave room for smoothed glyph edges: a dark red 90,0,0
    // counts neither as red nor as another colour, while any green or blue above 40 fails the
    // check.
    for (size_t i = 0; i < rgba.size(); i += 4) {
        red = red || (rgba[i] > 128 && rgba[i + 1] < 40 && rgba[i + 2] < 40);
        other = other || rgba[i + 1] > 40 || rgba[i + 2] > 40;
    }
    EXPECT_TRUE(red);
    EXPECT_FALSE(other);
}

TEST_F(TextWidgets, AMissingElementIsLoggedAndTheTextStaysEmpty)
{
    // The element holds no child of the requested names, so both widgets below are built without a
    // font and every call on them has to cope with that.
    auto xml = parse("<p><other/></p>");
    guiText text(1, xml.get(), "title");
    EXPECT_TRUE(log.contains("(EE) guiText, not found: title")) << log.text();
    EXPECT_EQ(text.getFont(), nullptr);
    // Without a font the text has nowhere to go, and getText() stays empty; the position likewise
    // reads back as 0.
    text.setText(L"x");
    EXPECT_EQ(text.getText(), std::wstring());
    text.setPosition(Engine::cVector2(5, 5));
    EXPECT_FLOAT_EQ(text.getPosition().x, 0.0f);
    int x0, y0, x1, y1;
    drawFrame([&] { text.draw(); });
    EXPECT_FALSE(litBounds(x0, y0, x1, y1));

    cAnimatedText counter(2, xml.get(), "score");
    EXPECT_TRUE(log.contains("(EE) guiText, not found: score"));
    EXPECT_EQ(counter.getGlow(), nullptr);
    counter.setGlowEnabled(true);
    // Counting doesn't need the font: target and progress are still kept, and one update of two
    // seconds is enough to land on 5.
    counter.setValue(5, false);
    counter.update(2.0f);
    EXPECT_EQ(counter.getTargetValue(), 5);
    EXPECT_TRUE(counter.isFinished());
}

// ---- cAnimatedText ----------------------------------------------------------------

TEST_F(TextWidgets, ACountTakesSpeedSecondsAndShowsTheCeiling)
{
    struct Case {
        const char* speed;
        int target;
        float dt;
        int frames;   // until it lands
    };
    // Steps of 12.5 (shown 13, 25, 38, ...) and of 1.25 (2, 3, 4, 5, ...).
    for (const Case& c : {Case{"1", 100, 0.125f, 8}, Case{"2", 10, 0.25f, 8}, Case{"0.5", -20, 0.0625f, 8}}) {
        // The speed attribute is a duration in seconds, and dt times frames equals it in each
        // case: 0.25 * 8 = 2 for the second one, which moves at 10 / 2 = 5 per second, or 1.25 a
        // frame.
        cAnimatedText& counter = make<cAnimatedText>(9, std::string("localized=\"0\" speed=\"") + c.speed + "\"");
        counter.setValue(c.target, false);
        EXPECT_FALSE(counter.isFinished());
        const float step = static_cast<float>(c.target) / static_cast<float>(c.frames);
        for (int frame = 1; frame <= c.frames; ++frame) {
            EXPECT_EQ(counter.update(c.dt), 9);
            const float expected = step * static_cast<float>(frame);
            EXPECT_FLOAT_EQ(counter.getCurrentValue(), expected) << c.speed << " frame " << frame;
            // Rounding up goes toward zero on the negative count: its first step, -2.5, is shown
            // as -2.
            EXPECT_EQ(counter.getText(), std::to_wstring(static_cast<int>(std::ceil(expected))));
            EXPECT_EQ(counter.isFinished(), frame == c.frames) << c.speed << " frame " << frame;
        }
        EXPECT_FLOAT_EQ(counter.getRate(), 0.0f) << "idle once landed";
        counter.update(1.0f);
        // Compared exactly, not approximately: landing must leave the target itself, and a further
        // second must not carry the value past it.
        EXPECT_EQ(counter.getCurrentValue(), static_cast<float>(c.target)) << "and it stays";
    }
}

TEST_F(TextWidgets, AnImmediateValueShowsAtOnceAndARetargetTakesAFullCount)
{
    cAnimatedText& counter =
        make<cAnimatedText>(1, "localized=\"0\" speed=\"1\" string_before=\"Gold: \" string_after=\"!\"");
    counter.setValue(7, true);
    EXPECT_EQ(counter.getText(), std::wstring(L"Gold: 7!"));
    EXPECT_TRUE(counter.isFinished());
    EXPECT_FLOAT_EQ(counter.getRate(), 0.0f);

    // Down from 7 to 3, half way, then on to 23: the rest takes one more second.
    counter.setValue(3, false);
    // The rate is (3 - 7) / 1 = -4 per second, so half a second leads from 7 to 5.
    counter.update(0.5f);
    EXPECT_FLOAT_EQ(counter.getCurrentValue(), 5.0f);
    // A restart from 5 would give a rate of -2; the unchanged -4 shows that the running count was
    // left alone.
    counter.setValue(3, false);
    EXPECT_FLOAT_EQ(counter.getRate(), -4.0f) << "the same target changes nothing";
    // From 5 to 23 in one second makes 18 per second, so the half-second steps show 14 and then
    // 23.
    counter.setValue(23, false);
    EXPECT_FLOAT_EQ(counter.getRate(), 18.0f);
    counter.update(0.5f);
    EXPECT_EQ(counter.getText(), std::wstring(L"Gold: 14!"));
    counter.update(0.5f);
    EXPECT_EQ(counter.getText(), std::wstring(L"Gold: 23!"));
    EXPECT_TRUE(counter.isFinished());
}

TEST_F(TextWidgets, CountsThatCannotMoveLandAtOnce)
{
    // A duration of 0 would divide by zero: the value is shown at once.
    cAnimatedText& instant = make<cAnimatedText>(1, "localized=\"0\" speed=\"0\"");
    instant.setValue(40, false);
    EXPECT_EQ(instant.getText(), std::wstring(L"40"));
    EXPECT_TRUE(instant.isFinished());
    instant.update(0.0f);
    EXPECT_FLOAT_EQ(instant.getCurrentValue(), 40.0f);

    // A target equal to the shown ceiling gives no rate: it lands there
    // instead of waiting forever.
    cAnimatedText& counter = make<cAnimatedText>(2, "localized=\"0\" speed=\"1\"");
    counter.setValue(10, false);
    // Ten per second for a quarter of a second is 2.5, shown as 3, which is the very number set as
    // the new target next.
    counter.update(0.25f);
    EXPECT_EQ(counter.getText(), std::wstring(L"3"));
    counter.setValue(3, false);
    EXPECT_TRUE(counter.isFinished());
    EXPECT_EQ(counter.getText(), std::wstring(L"3"));
}

// Counts at the ends of the int range, which a float holds only roughly:
// at rest the exact value shows, on the way every step is a defined number.
TEST_F(TextWidgets, CountsNearTheIntLimitsShowTheirExactValue)
{
    // As floats the two large values both round to 2147483648, which no longer fits an int, so the
    // text can't come from converting the float back. The smallest int is written as a difference
    // because its digits alone would overflow.
    for (const int target : {2147483647, 2147483600, -2147483647 - 1}) {
        SCOPED_TRACE(target);
        cAnimatedText& now = make<cAnimatedText>(1, "localized=\"0\" speed=\"1\"");
        now.setValue(target, true);
        EXPECT_EQ(now.getText(), std::to_wstring(target));
        EXPECT_TRUE(now.isFinished());

        cAnimatedText& counted = make<cAnimatedText>(2, "localized=\"0\" speed=\"1\"");
        counted.setValue(target, false);
        // Three half seconds for a count of one second: the last update also checks that a landed
        // count stays put.
        for (int frame = 0; frame < 3; ++frame)
            counted.update(0.5f);
        EXPECT_TRUE(counted.isFinished());
        EXPECT_EQ(counted.getText(), std::to_wstring(target));
    }
}

TEST_F(TextWidgets, TheCounterGlowsOnlyWhenAsked)
{
    cAnimatedText& counter = make<cAnimatedText>(1, "localized=\"0\" speed=\"1\" position=\"60,40\" string=\"88\"");
    ASSERT_NE(counter.getGlow(), nullptr);
    EXPECT_FALSE(counter.getGlow()->isEnabled());
    Engine::cVector2 at;
    counter.getTextPosition(at);
    EXPECT_FLOAT_EQ(at.x, 60.0f);
    EXPECT_FLOAT_EQ(at.y, 40.0f);

    counter.setGlowEnabled(true);
    EXPECT_TRUE(counter.getGlow()->isEnabled());
    // Only the counter is updated here; the glow's phase must follow from that call.
    counter.update(0.5f);
    EXPECT_FLOAT_EQ(counter.getGlow()->getPhase(), 1.5f);
    counter.setGlowEnabled(false);
    EXPECT_FALSE(counter.getGlow()->isEnabled());
}

// ---- guiTextUrgent ----------------------------------------------------------------

TEST_F(TextWidgets, UrgentTextFadesOutAndInAtItsSpeedKeepingItsColour)
{
    // The attribute is written red, green, blue, while the colour word has red lowest: FFFF00
    // becomes 0x0000FFFF below the alpha byte.
    guiTextUrgent& text = make<guiTextUrgent>(4, "localized=\"0\" speed=\"2\" color=\"FFFF00\" string=\"!\"");
    struct Step {
        float phase;
        bool rising;
    };
    // From phase 1, rising: capped at once, then down and up by 0.5 a frame.
    const Step steps[] = {{1.0f, false}, {0.5f, false}, {0.0f, true}, {0.5f, true}, {1.0f, false}, {0.5f, false}};
    for (const Step& s : steps) {
        EXPECT_EQ(text.update(0.25f), 4);
        EXPECT_FLOAT_EQ(text.getPhase(), s.phase);
        EXPECT_EQ(text.isRising(), s.rising);
        // The fraction is cut off: phase 0.5 gives 127.5, so alpha 127 and the colour 0x7F00FFFF.
        const uint32_t alpha = static_cast<uint32_t>(s.phase * 255.0f);
        EXPECT_EQ(text.getFont()->getColor(), (alpha << 24) | 0x0000FFFFu) << s.phase;
    }
    // The last step left the phase at 0.5 and falling, so both halves of the state have to be
    // restored.
    text.reset();
    EXPECT_FLOAT_EQ(text.getPhase(), 1.0f);
    EXPECT_TRUE(text.isRising());

    // Without "color": white; the default speed 1 fades out in a second.
    guiTextUrgent& plain = make<guiTextUrgent>(5, "localized=\"0\" string=\"!\"");
    // This first update only hits the cap at 1 and turns the direction. The five that follow take
    // off 0.1 each and end at 0.5, within a tolerance because 0.1 is not exact in a float.
    plain.update(0.1f);
    for (int i = 0; i < 5; ++i)
        plain.update(0.1f);
    EXPECT_NEAR(plain.getPhase(), 0.5f, 1e-5f);
    EXPECT_EQ(plain.getFont()->getColor() & 0x00FFFFFFu, 0x00FFFFFFu);
}

} // namespace
