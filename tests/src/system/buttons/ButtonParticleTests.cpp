// A push button's particle over the real particle manager, with an effect
// file written by the kit's writer: where the emitter is placed (the current
// sprite through its anchor, the widget offset and the delta), following the
// button as it moves and is pressed, hiding on the disabled look, reset, a
// button without an out look and an effect name without a definition.
#include "src/system/SpriteFixture.h"
#include "src/system/SquareEffect.h"

#include "SparkWriter.h"

#include "shell/cApp.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/buttons/guiButton.h"

#include "SparkParticles/ISparkParticleEmitter.h"

#include "support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace spritetest;
using Engine::cVector2;

namespace {

// Must match the logged text of guiButton::load, because the tests search the captured log for it.
// Tests with an out sprite require its absence, and the ones without an out sprite require it
// exactly once per load.
const char* const kNoOut = "(WW:guiButton::load) No 'out' section available.";

// "sparks" plays at the point it is given; "placed" is made at (30, 40).
const char* const kTable = "<particles max_particles=\"500\">"
                           "<p name=\"sparks\" filename=\"fx/dot.spark\" loop=\"-1\"/>"
                           "<p name=\"placed\" filename=\"fx/dot.spark\" loop=\"-1\" position=\"30,40\"/>"
                           "</particles>";

// 16 x 16 sprites of the solid textures.
std::string spriteOf(const char* tag, const char* colour, const char* position, const char* extra = "")
{
    // The extra text goes into the tag as it stands, so it has to be complete attributes such as
    // anchor="5". The rect fixes the size: a sprite at position 20,30 covers x 20 to 35 and y 30
    // to 45.
    return std::string("<") + tag + " texture=\"tex/" + colour + ".raw\" rect=\"0,0,16,16\" position=\"" + position +
           "\" " + extra + "/>";
}

// The delta is added to the place of the shown sprite, not to the screen origin. With a sprite at
// 20,30, a delta of 40,10 puts the particle at (60, 40), clear of the sprite's own pixels.
std::string particleOf(const char* name, const char* delta)
{
    return std::string("<particle name=\"") + name + "\" delta=\"" + delta + "\"/>";
}

// Runs each test with a live particle manager published through cApp::m_particles, which is where
// a button finds it while loading. Buttons own their emitters and the manager keeps count of them,
// so the fixture has to end the buttons before the manager.
class ButtonParticles : public SpriteFixture {
protected:
    ButtonParticles()
    {
        // The frame size is part of the expected numbers: the anchored cases use its halves, 128
        // and 56, and its full height of 112. A change here means recomputing those cases.
        m_width = 256;
        m_height = 112;
        // Both files are registered in the constructor so that they exist by the time SetUp makes
        // the manager. No test loads the table itself; the definitions are expected to be there
        // once the manager is built.
        m_files["fx/dot.spark"] = effecttest::dotEffect();
        m_files["particles/particles.xml"] = kTable;
    }

    void SetUp() override
    {
        SpriteFixture::SetUp();
        // A failed ASSERT in the base SetUp leaves just that function, so without this check the
        // manager would be built on a half-made fixture.
        if (HasFatalFailure())
            return;
        particles = std::make_unique<cExplodingManager>();
        cApp::m_particles = particles.get();
    }

    void TearDown() override
    {
        // Order matters. Destroying a button takes its emitter out of the manager, so the manager
        // must still be alive here. The global pointer is cleared before the manager goes, which
        // leaves no dangling pointer for a later test.
        m_buttons.clear();
        cApp::m_particles = nullptr;
        particles.reset();
        SpriteFixture::TearDown();
    }

    // A button built from an element's text; kept until the test ends
    // unless dropped.
    guiButton& make(const std::string& text)
    {
        // The parsed tree is kept beside the button so that a test can load the same element again
        // through m_xml.back(). Both vectors hold unique_ptr, so the returned reference survives
        // later calls of make, but not a call of drop.
        m_xml.push_back(parse(text));
        m_buttons.push_back(std::make_unique<guiButton>(1, m_xml.back().get()));
        return *m_buttons.back();
    }

    // Ends every button made so far and with them their emitters, while the parsed trees stay. The
    // table-driven tests call it at the start of each case so that emitter counts begin at zero
    // again.
    void drop() { m_buttons.clear(); }

    // White pixels inside [x0, x1) x [y0, y1), clipped to the frame.
    int whitePixels(int x0, int y0, int x1, int y1)
    {
        // The frame is fetched once per call and then scanned. A pixel counts when red, green and
        // blue are all above 200, so the solid red, green and blue looks never add to the number.
        const std::vector<uint8_t> rgba = frame();
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(m_height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(m_width, x1); ++x) {
                // Four bytes per pixel, rows of m_width pixels without padding. The cast widens
                // the row number before the multiplication.
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * m_width + x) * 4];
                n += (p[0] > 200 && p[1] > 200 && p[2] > 200) ? 1 : 0;
            }
        return n;
    }

    int allWhite() { return whitePixels(0, 0, m_width, m_height); }

    // The white pixels of an 8 x 8 particle centred on the point.
    int dotAt(const cVector2& p)
    {
        // The point is rounded to a whole pixel and taken as the middle of a half-open 8 x 8 box.
        // For (60, 40) that is x 56 to 63 and y 36 to 43, so a particle drawn in full gives 64.
        const int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
        return whitePixels(x - 4, y - 4, x + 4, y + 4);
    }

    static void expectLocal(const cEmitter* emitter, const cVector2& expected)
    {
        // ASSERT_NE returns from this helper alone, which protects the reads below; the calling
        // test carries on.
        ASSERT_NE(emitter, nullptr);
        // Elements 3 and 7 are the x and y translation of the matrix, the last column of its first
        // two rows.
        EXPECT_FLOAT_EQ(emitter->getLocalMatrix()[3], expected.x);
        EXPECT_FLOAT_EQ(emitter->getLocalMatrix()[7], expected.y);
    }

    const cExplodingManager::sParticle& definition(const char* name) const
    {
        // The result of find is used without comparing it to end(), so the name has to be one that
        // kTable defines.
        return particles->getDefinitions().find(name)->second;
    }

    LogCapture log;
    std::unique_ptr<cExplodingManager> particles;
    std::vector<std::unique_ptr<Engine::cXML>> m_xml;
    // Declared after the manager and the trees. Members are destroyed in reverse order, so buttons
    // still go first if TearDown has not emptied the list.
    std::vector<std::unique_ptr<guiButton>> m_buttons;
};

} // namespace

// Each case is checked at three moments: after loading, when the offset is not set yet; after a
// first draw, which applies the offset and the pressed look; and after an update and a second
// draw, when the pixels have to agree with the matrix.
TEST_F(ButtonParticles, TheParticleSitsAtTheCurrentSpriteThroughItsAnchorPlusOffsetPlusDelta)
{
    struct Case {
        const char* label;
        std::string button;   // the "button" element
        const char* delta;
        cVector2 offset;      // set after loading
        bool pressed;         // hovered and pressed before drawing
        cVector2 atLoad;      // the local position after loading
        cVector2 atDraw;      // and once drawn
    };
    // The screen is 256 x 112: anchor 5 adds 128 to x, anchor 3 mirrors y,
    // anchor 4 adds (128, 56). The anchor acts on position plus offset.
    const Case cases[] = {
        {"plain", "<button>" + spriteOf("out", "red", "20,30") + "</button>", "40,10", {0, 0}, false, {60, 40},
         {60, 40}},
        {"plain with an offset", "<button>" + spriteOf("out", "red", "20,30") + "</button>", "40,10", {10, -6}, false,
         {60, 40}, {70, 34}},
        {"top centre", "<button>" + spriteOf("out", "red", "-100,30", "anchor=\"5\"") + "</button>", "40,10", {6, 0},
         false, {68, 40}, {74, 40}},
        {"bottom left", "<button>" + spriteOf("out", "red", "20,80", "anchor=\"3\"") + "</button>", "40,10", {0, 4},
         false, {60, 42}, {60, 38}},
        {"centre, negative delta", "<button>" + spriteOf("out", "red", "-60,-20", "anchor=\"4\"") + "</button>",
         "-10,30", {4, 4}, false, {58, 66}, {62, 70}},
        {"pressed sprite", "<button>" + spriteOf("out", "red", "20,30") + spriteOf("pressed", "green", "60,50") +
                               "</button>",
         "40,10", {0, 0}, true, {60, 40}, {100, 60}},
        {"state group 1", "<button state=\"1\">" + spriteOf("out", "red", "20,30") + "<group group_id=\"1\">" +
                              spriteOf("out", "blue", "80,20") + "</group></button>",
         "40,10", {0, 0}, false, {120, 30}, {120, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The previous case's button has to go first, or its emitter would be counted in the check
        // for exactly one below.
        drop();
        guiButton& button = make("<b>" + c.button + particleOf("sparks", c.delta) + "</b>");
        cEmitter* particle = button.getParticle();
        ASSERT_NE(particle, nullptr);
        EXPECT_EQ(particle->m_name, "sparks");
        EXPECT_EQ(particles->getFreeEmitterCount(), 1u) << "a caller-owned emitter";
        // Bottom left as an example: anchor 3 turns y 80 into 112 - 80 = 32, and the delta of 10
        // makes it 42. In the state group case the group's sprite at 80,20 is used, giving (120,
        // 30).
        expectLocal(particle, c.atLoad);

        // Setting the offset does not have to move the emitter at once; the new place is checked
        // after the next draw.
        button.setOffset(c.offset);
        if (c.pressed) {
            // The hover has to come first, since a press on a button that is not hovered is
            // ignored.
            button.setHovered(true);
            button.onClick(true);
            ASSERT_EQ(button.getCurrentSprite(), button.getPressedSprite());
        }
        // This draw moves the emitter before the particle exists. Bottom left again: the offset of
        // 4 is added before mirroring, so y is 112 - 84 + 10 = 38, and a positive offset moves the
        // particle up.
        drawFrame([&] { button.draw(); });
        expectLocal(particle, c.atDraw);

        // Born at the manager's next update, drawn where the button put it.
        particles->update(0.1f);
        drawFrame([&] { button.draw(); });
        EXPECT_EQ(particle->getEffect()->GetNumParticles(), 1);
        // The two counts work together: 64 in the box shows the particle is complete and in place,
        // and 64 in the whole frame shows that nothing white lies elsewhere.
        EXPECT_EQ(dotAt(c.atDraw), 64);
        EXPECT_EQ(allWhite(), 64) << "nowhere else";
    }
    EXPECT_FALSE(log.contains(kNoOut)) << log.text();
}

// The steps run on one button and build on each other, so their order matters. After the move to
// (100, 50) the delta gives (140, 60), and the press adds 4 to y. The move to (30, 20) while
// pressed keeps that 4: 20 + 10 + 4 = 34.
TEST_F(ButtonParticles, TheParticleFollowsTheButtonWhenItMovesAndIsPressed)
{
    struct Step {
        const char* label;
        // Empty means the button stays where the step before left it.
        std::optional<cVector2> moveTo;
        int touch;            // 1 press, -1 release, 0 none
        cVector2 expected;
    };
    // The pressed look is a copy of the out look 4 units lower.
    const Step steps[] = {
        {"as loaded", std::nullopt, 0, {60, 40}},
        {"moved", cVector2(100, 50), 0, {140, 60}},
        {"pressed", std::nullopt, 1, {140, 64}},
        {"moved while pressed", cVector2(30, 20), 0, {70, 34}},
        {"released", std::nullopt, -1, {70, 30}},
    };
    guiButton& button = make("<b><button pressed_offset=\"0,4\">" + spriteOf("out", "red", "20,30") + "</button>" +
                             particleOf("sparks", "40,10") + "</b>");
    cEmitter* particle = button.getParticle();
    ASSERT_NE(particle, nullptr);
    // Hovered once for the whole run, because both the press and the release need it to take
    // effect.
    button.setHovered(true);
    bool born = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        if (step.moveTo)
            button.setPosition(*step.moveTo);
        if (step.touch != 0) {
            // A press answers 0 and the release that completes it answers 1.
            EXPECT_EQ(button.onClick(step.touch > 0), step.touch > 0 ? 0 : 1);
        }
        drawFrame([&] { button.draw(); });
        expectLocal(particle, step.expected);
        // The manager is updated in the first step alone, so one and the same particle lives
        // through all steps. White pixels at a new place therefore show a living particle being
        // carried along, not a new one born there.
        if (!born) {
            particles->update(0.1f);
            drawFrame([&] { button.draw(); });
            born = true;
        }
        EXPECT_EQ(dotAt(step.expected), 64);
        EXPECT_EQ(allWhite(), 64) << "the particle went along";
    }
}

// Hiding depends on the sprite shown and not on the enabled flag: a disabled button that has no
// disabled look keeps its out sprite, and the particle stays visible.
TEST_F(ButtonParticles, TheParticleIsNotDrawnWhileTheDisabledSpriteIsShown)
{
    struct Case {
        const char* label;
        bool disabledLook;
        bool enabled;
        bool drawn;
    };
    const Case cases[] = {
        {"enabled", true, true, true},
        {"disabled", true, false, false},
        {"disabled without a disabled look", false, false, true},
    };
    const cVector2 at(60, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        drop();
        std::string look = spriteOf("out", "red", "20,30");
        if (c.disabledLook)
            look += spriteOf("disabled", "blue", "20,30");
        guiButton& button = make("<b><button>" + look + "</button>" + particleOf("sparks", "40,10") + "</b>");
        cEmitter* particle = button.getParticle();
        ASSERT_NE(particle, nullptr);
        // The flag is a plain field, so updateVisual is called to choose the sprite again before
        // the look is compared.
        button.m_enabled = c.enabled;
        button.updateVisual();
        EXPECT_EQ(button.getCurrentSprite() == button.getDisabledSprite(), !c.drawn);

        drawFrame([&] { button.draw(); });
        particles->update(0.1f);
        drawFrame([&] { button.draw(); });
        // Hiding skips the drawing alone. The manager still updates the emitter, so a particle is
        // born even while nothing of it can be seen.
        ASSERT_EQ(particle->getEffect()->GetNumParticles(), 1) << "alive either way";
        EXPECT_EQ(dotAt(at), c.drawn ? 64 : 0);
        EXPECT_EQ(allWhite(), c.drawn ? 64 : 0);
        // The point (25, 35) lies inside the sprite at (20, 30) and well away from the particle's
        // box, so it shows the colour of the look in each case.
        EXPECT_EQ(pixel(25, 35), c.enabled || !c.disabledLook ? kRed : kBlue) << "the look itself draws";

        // Enabled again, it shows once more.
        button.m_enabled = true;
        button.updateVisual();
        drawFrame([&] { button.draw(); });
        EXPECT_EQ(dotAt(at), 64);
    }
}

// Reset and load treat the emitter differently: reset keeps the object and restarts it, while load
// replaces it. The test also follows the manager's counts until the button is gone.
TEST_F(ButtonParticles, ResetRestartsTheParticleAndTheButtonDrawsNothingUntilLoaded)
{
    const std::string text =
        "<b><button>" + spriteOf("out", "red", "20,30") + "</button>" + particleOf("sparks", "40,10") + "</b>";
    guiButton& button = make(text);
    cEmitter* particle = button.getParticle();
    ASSERT_NE(particle, nullptr);
    for (int i = 0; i < 3; ++i)
        particles->update(0.1f);
    // Compared with a tolerance because three additions of 0.1f need not give exactly 0.3f.
    EXPECT_NEAR(particle->m_time, 0.3f, 1e-5);
    ASSERT_EQ(particle->getEffect()->GetNumParticles(), 1);
    // Both fields are moved away from their starting values by hand, so that the checks after the
    // reset can tell a real restart from values that never changed.
    particle->m_state = 2;
    particle->m_remaining = 0.0f;
    button.setHovered(true);
    button.onClick(true);
    ASSERT_TRUE(button.isPressed());

    button.reset();
    EXPECT_EQ(button.getParticle(), particle) << "kept, restarted";
    EXPECT_EQ(particle->m_state, 0);
    EXPECT_EQ(particle->m_time, 0.0f);
    EXPECT_EQ(particle->m_remaining, 1.0f);
    EXPECT_EQ(particle->getEffect()->GetNumParticles(), 0) << "a new run starts empty";
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(button.getCurrentSprite(), nullptr);
    EXPECT_EQ(button.getState(), guiButton::kNoState);

    // The emitter is still registered with the manager after the reset, so an update makes it run
    // although the button has no sprite. The empty frame below thus comes from the button not
    // drawing it.
    particles->update(0.1f);
    EXPECT_EQ(particle->getEffect()->GetNumParticles(), 1) << "and gives birth again";
    drawFrame([&] { button.draw(); });
    EXPECT_EQ(allWhite(), 0) << "a reset button draws no particle";
    EXPECT_EQ(pixel(25, 35), kBlack) << "nor its look";

    // Loaded again, a new emitter takes the old one's place.
    button.load(m_xml.back().get());
    ASSERT_NE(button.getParticle(), nullptr);
    // Still one emitter and one use of the definition, so the load has deleted the old emitter
    // instead of adding to it.
    EXPECT_EQ(particles->getFreeEmitterCount(), 1u);
    EXPECT_EQ(definition("sparks").count, 1);
    particles->update(0.1f);
    drawFrame([&] { button.draw(); });
    EXPECT_EQ(dotAt(cVector2(60, 40)), 64);
    EXPECT_EQ(allWhite(), 64);

    // The reference to the button and the emitter pointer are both dead after this call; from here
    // on the test may ask the manager alone.
    drop();
    EXPECT_EQ(particles->getFreeEmitterCount(), 0u) << "the emitter leaves with the button";
    EXPECT_EQ(definition("sparks").count, 0);
    // A tick after the deletion: if the manager still held the old emitter, it would be touched
    // here.
    particles->update(0.1f);
}

// Two places are kept apart here. The followed point holds the position from the effect table,
// (30, 40), and the local matrix holds what the button adds. With no out sprite the button adds
// nothing, so the matrix stays at zero.
TEST_F(ButtonParticles, WithoutAnOutSpriteTheEmitterStaysWhereItWasMade)
{
    struct Case {
        const char* label;
        std::string button;
    };
    const Case cases[] = {
        {"no button element", ""},
        {"a pressed look only", "<button>" + spriteOf("pressed", "green", "20,30") + "</button>"},
        {"a disabled look only", "<button>" + spriteOf("disabled", "blue", "20,30") + "</button>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        drop();
        // Cleared per case, so that the count of one belongs to this button's load.
        log.clear();
        guiButton& button = make("<b>" + c.button + particleOf("placed", "40,10") + "</b>");
        cEmitter* particle = button.getParticle();
        ASSERT_NE(particle, nullptr);
        EXPECT_EQ(button.getCurrentSprite(), nullptr);
        EXPECT_EQ(log.count(kNoOut), 1) << log.text();
        // Checked with ASSERT because the next lines read through the optional.
        ASSERT_TRUE(particle->getFollowedPoint().has_value());
        EXPECT_FLOAT_EQ(particle->getFollowedPoint()->x, 30.0f);
        EXPECT_FLOAT_EQ(particle->getFollowedPoint()->y, 40.0f);
        expectLocal(particle, cVector2(0, 0));

        // Drawing has no sprite to place it by either.
        button.setOffset(cVector2(5, 5));
        // Two rounds cover drawing both before and after the emitter's first update.
        for (int i = 0; i < 2; ++i) {
            drawFrame([&] { button.draw(); });
            particles->update(0.1f);
        }
        expectLocal(particle, cVector2(0, 0));
        EXPECT_FLOAT_EQ(particle->getFollowedPoint()->x, 30.0f);
        // The warning belongs to loading; drawing without a sprite does not repeat it.
        EXPECT_EQ(log.count(kNoOut), 1);
    }
}

// A second load drops the emitter of the first even when the new name is unknown, so the old
// effect does not live on under the new element.
TEST_F(ButtonParticles, ANameWithoutADefinitionLeavesTheButtonWithoutAParticle)
{
    struct Case {
        const char* label;
        const char* first;    // the effect loaded first, null for none
        const char* second;   // the effect of a second load
        bool particle;        // after the second load
    };
    const Case cases[] = {
        {"unknown", nullptr, "no_such_effect", false},
        {"unknown over a known one", "sparks", "no_such_effect", false},
        {"known over a known one", "sparks", "sparks", true},
    };
    const std::string look = "<button>" + spriteOf("out", "red", "20,30") + "</button>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        drop();
        log.clear();
        // With no first effect the element holds the look alone, and the button starts without an
        // emitter.
        guiButton& button = make("<b>" + look + (c.first ? particleOf(c.first, "40,10") : "") + "</b>");
        EXPECT_EQ(button.getParticle() != nullptr, c.first != nullptr);
        m_xml.push_back(parse("<b>" + look + particleOf(c.second, "40,10") + "</b>"));
        button.load(m_xml.back().get());

        EXPECT_EQ(button.getParticle() != nullptr, c.particle);
        EXPECT_EQ(particles->getFreeEmitterCount(), c.particle ? 1u : 0u) << "a replaced emitter is deleted";
        // The use count of the definition has to follow the emitters: back to 0 when the known
        // effect is replaced by an unknown one, and 1, not 2, when it is replaced by itself.
        EXPECT_EQ(definition("sparks").count, c.particle ? 1 : 0);
        EXPECT_FALSE(log.contains(kNoOut)) << log.text();

        // Updating after the replacement also runs the manager once with the old emitter gone.
        particles->update(0.1f);
        drawFrame([&] { button.draw(); });
        EXPECT_EQ(pixel(25, 35), kRed) << "the look draws";
        EXPECT_EQ(allWhite(), c.particle ? 64 : 0);
    }
}
