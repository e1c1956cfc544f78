// Particles of the level-display widgets over the real particle manager, with
// an effect file written by the kit's writer: the banner's effects (holiday
// names, placement by the anchored image, restart, fading with the widget,
// the manager keeping their time), the pack tile's particle and the effects
// it shows while disabled, and the progress button's flare at the bar's end.
#include "src/system/SquareEffect.h"
#include "src/system/HudFixture.h"

#include "SparkWriter.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "game/world/cWorld.h"
#include "system/progress/cAnimatedProgress.h"
#include "system/widgets/cBanner.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/buttons/cPackButton.h"
#include "system/buttons/guiProgressButton.h"

#include "SparkParticles/ISparkParticleEmitter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Engine::cVector2;

namespace {

// Five definitions play the same effect file, so tests tell them apart by name and count and not
// by looks. The extra entries go inside the same root element.
std::string table(const std::string& more)
{
    std::string text = "<particles max_particles=\"500\">";
    for (const char* name : {"sparkle", "stars", "smoke", "ember", "flare"})
        text += std::string("<p name=\"") + name + "\" filename=\"fx/dot.spark\" loop=\"-1\"/>";
    return text + more + "</particles>";
}

// The fixture owns the manager and a game state, and the widgets reach both through raw pointers
// in cApp. A test points cApp::m_gameState at the state itself when it needs one.
class HudParticles : public HudFixture {
protected:
    HudParticles()
    {
        // The expected positions in the tests below are worked out for this size: the centre is
        // (128, 56) and the bottom edge is at 112.
        m_width = 256;
        m_height = 112;
        m_files["fx/dot.spark"] = effecttest::dotEffect();
        m_files["particles/particles.xml"] = table("");
    }

    void SetUp() override
    {
        HudFixture::SetUp();
        // The manager must not be built when the base SetUp has failed, and a fatal assertion
        // there does not stop this function by itself.
        if (HasFatalFailure())
            return;
        startParticles("");
    }

    void TearDown() override
    {
        cApp::m_particles = nullptr;
        particles.reset();
        // The state is a member of this fixture, so the global pointer would dangle once the test
        // object is gone. The list of holiday worlds is static and would carry over into the next
        // test.
        cApp::m_gameState = nullptr;
        cWorld::m_holidayWorlds.clear();
        HudFixture::TearDown();
    }

    // A new manager over the table with more definitions.
    void startParticles(const std::string& more)
    {
        // The old manager is unhooked and destroyed first, then the table is written, and only
        // then is the new manager built, because it reads its definitions during construction.
        cApp::m_particles = nullptr;
        particles.reset();
        folders.writeDocumentsFile("particles/particles.xml", table(more));
        particles = std::make_unique<cExplodingManager>();
        cApp::m_particles = particles.get();
    }

    const cExplodingManager::sParticle& definition(const char* name) const
    {
        // The name must be in the current table, since the result of the search is used directly.
        // The reference lasts only as long as this manager.
        return particles->getDefinitions().find(name)->second;
    }

    // White pixels inside [x0, x1) x [y0, y1), clipped to the frame.
    int whitePixels(int x0, int y0, int x1, int y1)
    {
        const std::vector<uint8_t> rgba = frame();
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(m_height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(m_width, x1); ++x) {
                // Four bytes a pixel, row after row; for the 256 wide frame the pixel (68, 60)
                // starts at (60 * 256 + 68) * 4 = 61712.
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * m_width + x) * 4];
                n += (p[0] > 200 && p[1] > 200 && p[2] > 200) ? 1 : 0;
            }
        return n;
    }

    // The white pixels of an 8 x 8 particle centred on the point.
    int dotAt(const cVector2& p)
    {
        // Rounds to the nearest pixel, so a position a hair under a whole number does not shift
        // the square by one.
        const int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
        // A full dot gives 64. A smaller result means that it is shifted, cut off or faded below
        // the brightness limit.
        return whitePixels(x - 4, y - 4, x + 4, y + 4);
    }

    static void expectPoint(const std::optional<cVector2>& seen, const cVector2& expected)
    {
        // A fatal assertion only leaves this helper and the test goes on, but it does prevent the
        // empty optional from being dereferenced.
        ASSERT_TRUE(seen.has_value());
        EXPECT_FLOAT_EQ(seen->x, expected.x);
        EXPECT_FLOAT_EQ(seen->y, expected.y);
    }

    static void expectLocal(const cEmitter* emitter, const cVector2& expected)
    {
        // Elements 3 and 7 are the matrix's x and y translation. This is for emitters placed by
        // their matrix, while expectPoint serves those that follow a point.
        EXPECT_FLOAT_EQ(emitter->getLocalMatrix()[3], expected.x);
        EXPECT_FLOAT_EQ(emitter->getLocalMatrix()[7], expected.y);
    }

    cGameState state;
    std::unique_ptr<cExplodingManager> particles;
};

// ---- the caption banner -----------------------------------------------------------

// A 160 x 32 ribbon anchored to the top centre (x 48 to 208, y 10 to 42) with
// its two effects below it.
const char* const kBanner =
    "<layout><banner texture=\"hud/banner\" rect=\"0,224,160,32\" position=\"-80,10\" anchor=\"5\">"
    "<particle name=\"sparkle\" delta=\"20,50\"/>"
    "<particle2 name=\"stars\" delta=\"140,50\"/>"
    "</banner></layout>";

// Builds banners from a layout. The parsed document is gone when make returns, so the banner has
// to read everything while it is being constructed.
class BannerParticles : public HudParticles {
protected:
    std::unique_ptr<cBanner> make(const char* layout = kBanner)
    {
        auto xml = parse(layout);
        return std::make_unique<cBanner>(3, xml.get(), "banner");
    }
};

// One row describes the world the player is in and the definitions at hand, together with the
// names that the two emitters must end up playing.
struct HolidayCase {
    const char* label;
    bool withState;
    std::vector<int> holidays;
    int world;
    const char* variants;   // more definitions
    const char* particle;   // the definitions the two emitters play
    const char* particle2;
};

// The list of holidays is indexed by the world: with {0, 2}, world 0 has none and world 1 has
// holiday 2, so the names tried there begin with feast2_. Each name falls back on its own, so one
// effect may use a variant while the other stays plain.
const HolidayCase kHolidayCases[] = {
    {"ordinary world", true, {0, 2}, 0,
     "<p name=\"feast2_sparkle\" filename=\"fx/dot.spark\"/><p name=\"feast2_stars\" filename=\"fx/dot.spark\"/>",
     "sparkle", "stars"},
    {"holiday world 2", true, {0, 2}, 1,
     "<p name=\"feast2_sparkle\" filename=\"fx/dot.spark\"/><p name=\"feast2_stars\" filename=\"fx/dot.spark\"/>",
     "feast2_sparkle", "feast2_stars"},
    {"holiday world 2, one variant", true, {0, 2}, 1, "<p name=\"feast2_stars\" filename=\"fx/dot.spark\"/>",
     "sparkle", "feast2_stars"},
    {"holiday world 2 without variants", true, {0, 2}, 1, "", "sparkle", "stars"},
    {"a variant of another holiday", true, {0, 2}, 1, "<p name=\"feast3_sparkle\" filename=\"fx/dot.spark\"/>",
     "sparkle", "stars"},
    {"no game state", false, {0, 2}, 1, "<p name=\"feast2_sparkle\" filename=\"fx/dot.spark\"/>", "sparkle",
     "stars"},
};

} // namespace

TEST_F(BannerParticles, OnAHolidayWorldTheFeastNamesComeFirstAndThePlainNamesStandIn)
{
    for (const HolidayCase& c : kHolidayCases) {
        SCOPED_TRACE(c.label);
        // A fresh manager for each case, so that variants defined for an earlier row cannot be
        // found by a later one.
        startParticles(c.variants);
        cWorld::m_holidayWorlds = c.holidays;
        // The world has to be set before the banner is made, because the names are chosen while it
        // loads.
        state.m_lastWorld = c.world;
        cApp::m_gameState = c.withState ? &state : nullptr;
        auto banner = make();
        ASSERT_NE(banner->getParticle(), nullptr);
        ASSERT_NE(banner->getParticle2(), nullptr);
        EXPECT_EQ(banner->getParticle()->m_name, c.particle);
        EXPECT_EQ(banner->getParticle2()->m_name, c.particle2);
        EXPECT_EQ(definition(c.particle).count, 1);
        // The total stays at two in every case, so a variant that is missing does not leave an
        // additional emitter behind.
        EXPECT_EQ(particles->getFreeEmitterCount(), 2u) << "both are free emitters";
        cApp::m_gameState = nullptr;
    }
}

TEST_F(BannerParticles, BothEffectsFollowTheAnchoredImagePlusOffsetPlusDelta)
{
    struct Case {
        cVector2 offset;
        cVector2 first, second;
    };
    // The ribbon's corner is at 128 - 80 = 48 and 10. Adding the deltas (20, 50) and (140, 50)
    // gives (68, 60) and (188, 60), and the second row moves both by (-10, 20).
    const Case cases[] = {
        {{0, 0}, {68, 60}, {188, 60}},
        {{-10, 20}, {58, 80}, {178, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset.x << "," << c.offset.y);
        auto banner = make();
        banner->m_visible = true;
        banner->setOffset(c.offset);
        // The first draw hands the points to the emitters, so it has to come before the manager's
        // update, which gives birth to the particles there.
        drawFrame([&] { banner->draw(); });
        expectPoint(banner->getParticle()->getFollowedPoint(), c.first);
        expectPoint(banner->getParticle2()->getFollowedPoint(), c.second);

        // Born where the banner put them at the manager's next update.
        particles->update(0.1f);
        drawFrame([&] { banner->draw(); });
        EXPECT_EQ(dotAt(c.first), 64);
        EXPECT_EQ(dotAt(c.second), 64);
        const int row = static_cast<int>(c.first.y);
        // The strip is 16 rows high around the particles and starts below the ribbon, which ends
        // at 42, or at 62 when moved by 20, so only the two dots can be counted.
        EXPECT_EQ(whitePixels(0, row - 8, m_width, row + 8), 128) << "nowhere else along their row";
        if (c.offset.x != 0)
            savePng("_offset");
    }
}

TEST_F(BannerParticles, TheParticlesFadeWithTheBanner)
{
    const uint32_t alphas[] = {0xFF, 0x80, 0x20, 0x00};
    for (uint32_t alpha : alphas) {
        SCOPED_TRACE(testing::Message() << "alpha " << alpha);
        auto banner = make();
        // The alpha sits in the top byte above a white colour: 0x80 gives 0x80FFFFFF, which is 128
        // / 255 or about 0.5 for the emitters.
        banner->setColor(alpha << 24 | 0x00FFFFFFu);
        drawFrame([&] { banner->draw(); });
        // A step of 0.1 s gives birth to just one particle in each emitter. Several would add up
        // on the same spot and make it brighter than the alpha.
        particles->update(0.1f);
        drawFrame([&] { banner->draw(); });
        for (cEmitter* emitter : {banner->getParticle(), banner->getParticle2()}) {
            const std::array<float, 4> expected{{1.0f, 1.0f, 1.0f, static_cast<float>(alpha) / 255.0f}};
            EXPECT_EQ(emitter->getColor(), expected);
            float r = 0, g = 0, b = 0, a = 0;
            emitter->getEffect()->GetColor(&r, &g, &b, &a);
            EXPECT_FLOAT_EQ(r, 1.0f);
            EXPECT_FLOAT_EQ(b, 1.0f);
            // The value is read back from the kit's emitter too, since the wrapper's colour alone
            // would not change what is drawn.
            EXPECT_FLOAT_EQ(a, expected[3]) << "handed to the kit emitter";
            // Particles exist even at alpha 0, so a dark pixel comes from the fading and not from
            // a missing particle.
            EXPECT_GT(emitter->getEffect()->GetNumParticles(), 0);
        }
        // Additive white particles over black show the multiplier's alpha.
        for (const cVector2& at : {cVector2(68, 60), cVector2(188, 60)}) {
            const sRGBA seen = pixel(static_cast<int>(at.x), static_cast<int>(at.y));
            // White at alpha 0x80 over black should read 128; the margin of 3 leaves room for
            // rounding in the blending.
            EXPECT_NEAR(seen.r, static_cast<int>(alpha), 3);
            EXPECT_NEAR(seen.g, static_cast<int>(alpha), 3);
        }
    }
}

TEST_F(BannerParticles, TheManagerKeepsTheEffectsTimeAndResetRestartsBoth)
{
    auto banner = make();
    cEmitter* first = banner->getParticle();
    cEmitter* second = banner->getParticle2();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(banner->isVisible());
    // The returned 3 is the first argument that make passes to the banner. A full second goes by
    // here, enough to show in m_time if the banner advanced its effects.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(banner->update(0.1f), 3);
    EXPECT_EQ(first->m_time, 0.0f) << "the banner does not advance them";
    EXPECT_EQ(second->m_time, 0.0f);

    // The manager does, hidden or not.
    for (int i = 0; i < 5; ++i)
        particles->update(0.1f);
    // Five steps of 0.1 make 0.5, compared with a margin because the float sum is not exact. With
    // 0.5 remaining, one run of the effect lasts a second.
    EXPECT_NEAR(first->m_time, 0.5f, 1e-5);
    EXPECT_NEAR(second->m_time, 0.5f, 1e-5);
    EXPECT_NEAR(first->m_remaining, 0.5f, 1e-5);
    EXPECT_GT(first->getEffect()->GetNumParticles(), 0);

    // The two emitters are put into different states, so the reset must bring both back to 0
    // whatever they were doing.
    first->m_state = 2;
    second->m_state = 1;
    banner->reset();
    for (cEmitter* emitter : {first, second}) {
        EXPECT_EQ(emitter->m_state, 0);
        EXPECT_EQ(emitter->m_time, 0.0f);
        EXPECT_EQ(emitter->m_remaining, 1.0f);
    }
    // Particles of the old run are dropped at once and do not live out their time beside the new
    // ones.
    EXPECT_EQ(first->getEffect()->GetNumParticles(), 0) << "a new run starts empty";
    particles->update(0.1f);
    EXPECT_EQ(first->getEffect()->GetNumParticles(), 1) << "and gives birth again";
    EXPECT_EQ(second->getEffect()->GetNumParticles(), 1);

    // This resets the pointer and destroys the banner, unlike banner->reset() above, which
    // restarts its effects.
    banner.reset();
    EXPECT_EQ(particles->getFreeEmitterCount(), 0u) << "the banner's emitters leave the manager with it";
    EXPECT_EQ(definition("sparkle").count, 0);
    EXPECT_EQ(definition("stars").count, 0);
    // The manager runs once more after the emitters have gone, so a pointer left behind in its
    // lists would be used here.
    particles->update(0.1f);
}

TEST_F(BannerParticles, ABannerOutlivesTheParticleManager)
{
    auto banner = make();
    banner->m_visible = true;
    cApp::m_particles = nullptr;
    particles.reset();
    ASSERT_NE(banner->getParticle(), nullptr);
    // The emitter object still belongs to the banner, but its kit effect went with the manager.
    // Code that uses getEffect() must therefore expect null.
    EXPECT_EQ(banner->getParticle()->getEffect(), nullptr);
    banner->setColor(0x80FFFFFFu);
    drawFrame([&] { banner->draw(); });
    banner->reset();
    EXPECT_EQ(banner->getParticle()->getColor()[3], 128.0f / 255.0f);
    // The point (78, 26) lies inside the ribbon, which covers 48 to 208 by 10 to 42.
    EXPECT_FALSE(pixel(48 + 30, 10 + 16) == (sRGBA{0, 0, 0, 255})) << "the ribbon still draws";
    // The effects would show around y = 60, below the ribbon, and nothing is there without the
    // manager.
    EXPECT_EQ(whitePixels(0, 44, m_width, m_height), 0);
    banner.reset();
}

// ---- the pack tile ------------------------------------------------------------------

namespace {

// A 64 x 64 tile with an out and (optionally) a disabled look at the same
// place, its particle 100 units right of the look and two effects further
// right.
std::string packLayout(const std::string& lookAttributes, bool disabledLook)
{
    // Both looks get the same attributes, so changing between them does not move the tile or the
    // point from which the deltas are measured.
    std::string layout = "<layout><pack><button>"
                         "<out texture=\"hud/pack_out\" rect=\"0,96,64,64\" " + lookAttributes + "/>";
    if (disabledLook)
        layout += "<disabled texture=\"hud/pack_disabled\" rect=\"128,96,64,64\" " + lookAttributes + "/>";
    // The deltas place the effects to the right of the 64 wide tile, where they can be counted
    // apart from it. The last effect names a definition that the table does not have.
    return layout +
           "</button>"
           "<particle name=\"sparkle\" delta=\"100,10\"/>"
           "<effects><first name=\"smoke\" delta=\"150,40\"/><second name=\"ember\" delta=\"180,0\"/>"
           "<unknown name=\"no_such_effect\" delta=\"0,0\"/></effects>"
           "</pack></layout>";
}

// These repeat the deltas written in packLayout and have to change together with them.
const cVector2 kParticleDelta(100, 10), kSmokeDelta(150, 40), kEmberDelta(180, 0);

cVector2 plus(const cVector2& a, const cVector2& b) { return cVector2(a.x + b.x, a.y + b.y); }

class PackParticles : public HudParticles {
protected:
    std::unique_ptr<cPackButton> make(const std::string& layout)
    {
        auto xml = parse(layout);
        return std::make_unique<cPackButton>(1, xml.get(), "pack");
    }
};

} // namespace

TEST_F(PackParticles, TheParticleSitsAtTheAnchoredLookPositionPlusDelta)
{
    // Each row gives the look's attributes, the widget's offset and the resulting corner, to which
    // the test adds the particle's delta.
    struct Case {
        const char* look;
        cVector2 offset;
        cVector2 q;   // the anchored look position with the offset
    };
    // The screen is 256 x 112: anchor 5 adds 128 to x, anchor 3 mirrors y.
    const Case cases[] = {
        {"position=\"10,24\"", {0, 0}, {10, 24}},
        {"position=\"10,24\"", {20, -4}, {30, 20}},
        {"position=\"-118,24\" anchor=\"5\"", {0, 0}, {10, 24}},
        {"position=\"-118,24\" anchor=\"5\"", {20, -4}, {30, 20}},
        {"position=\"10,88\" anchor=\"3\"", {0, 0}, {10, 24}},
        {"position=\"10,88\" anchor=\"3\"", {20, -4}, {30, 28}},
    };
    // The offset is added before the anchor is applied. With anchor 3 and (20, -4) the y is 112 -
    // (88 - 4) = 28, while without an anchor it is 24 - 4 = 20.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.look << " offset " << c.offset.x << "," << c.offset.y);
        auto button = make(packLayout(c.look, true));
        cEmitter* particle = button->getParticle();
        ASSERT_NE(particle, nullptr);
        ASSERT_EQ(button->getEffectCount(), 2u) << "the unknown effect is left out";
        if (c.offset.x == 0 && c.offset.y == 0)
            expectLocal(particle, plus(c.q, kParticleDelta)); // placed at load

        // The offset is set after loading and the next draw carries it to the emitter, so the
        // matrix is checked only after a frame.
        button->setOffset(c.offset);
        drawFrame([&] { button->draw(); });
        const cVector2 at = plus(c.q, kParticleDelta);
        expectLocal(particle, at);
        particles->update(0.1f);
        drawFrame([&] { button->draw(); });
        // In the first row the dot is centred on (10 + 100, 24 + 10) = (110, 34).
        EXPECT_EQ(dotAt(at), 64);
        // The tile is 64 wide, so with its corner at x = 10 the count starts at 74 and leaves the
        // tile's own pixels out.
        const int left = static_cast<int>(c.q.x) + 64;
        EXPECT_EQ(whitePixels(left, 0, m_width, m_height), 64) << "the one particle right of the tile";
    }
}

TEST_F(PackParticles, TheParticleHidesOnTheDisabledLookAndTheEffectsShowWhileDisabled)
{
    struct Case {
        const char* label;
        bool enabled;
        bool disabledLook;
        bool particle;
        bool effects;
    };
    // The particle depends on the look that is shown and the effects on the enabled flag. Only a
    // tile that is disabled and has a disabled look hides the particle, so without that look all
    // three are visible.
    const Case cases[] = {
        {"enabled", true, true, true, false},
        {"disabled", false, true, false, true},
        {"disabled without a disabled look", false, false, true, true},
        {"enabled without a disabled look", true, false, true, false},
    };
    const cVector2 q(10, 24);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto button = make(packLayout("position=\"10,24\"", c.disabledLook));
        ASSERT_NE(button->getParticle(), nullptr);
        ASSERT_EQ(button->getEffectCount(), 2u);
        button->m_enabled = c.enabled;
        // The flag is written directly, so the sprite has to be chosen again by hand before it is
        // compared and drawn.
        button->updateVisual();
        EXPECT_EQ(button->getCurrentSprite() == button->getDisabledSprite(), c.disabledLook && !c.enabled);

        drawFrame([&] { button->draw(); });
        // The manager advances all the emitters whether or not the tile shows them, so a missing
        // dot below means that it was not drawn, not that it was never born.
        particles->update(0.1f);
        drawFrame([&] { button->draw(); });
        EXPECT_EQ(dotAt(plus(q, kParticleDelta)), c.particle ? 64 : 0);
        EXPECT_EQ(dotAt(plus(q, kSmokeDelta)), c.effects ? 64 : 0);
        EXPECT_EQ(dotAt(plus(q, kEmberDelta)), c.effects ? 64 : 0);
        // Nothing is drawn outside the tile but those.
        const int expected = 64 * ((c.particle ? 1 : 0) + (c.effects ? 2 : 0));
        // The tile's own area, 10 to 74 by 24 to 88, is subtracted because its picture may hold
        // white pixels. A disabled tile with its own look leaves two dots, 128; without that look
        // it leaves three, 192.
        EXPECT_EQ(whitePixels(0, 0, m_width, m_height) - whitePixels(10, 24, 74, 88), expected);
        if (!c.enabled && c.disabledLook)
            savePng("_disabled");
    }
}

TEST_F(PackParticles, ResetRestartsTheParticleOnlyAndTheTileTakesItsEmittersAlong)
{
    auto button = make(packLayout("position=\"10,24\"", true));
    cEmitter* particle = button->getParticle();
    ASSERT_NE(particle, nullptr);
    // One emitter for the particle and two for the known effects.
    EXPECT_EQ(particles->getFreeEmitterCount(), 3u);
    for (int i = 0; i < 3; ++i)
        particles->update(0.1f);
    EXPECT_NEAR(particle->m_time, 0.3f, 1e-5);
    // Leaves the emitter stopped and the button hovered and pressed, so the reset has something to
    // undo in both.
    particle->m_state = 2;
    button->setHovered(true);
    button->onClick(true);

    button->reset();
    EXPECT_EQ(particle->m_state, 0);
    EXPECT_EQ(particle->m_time, 0.0f);
    EXPECT_EQ(particle->m_remaining, 1.0f);
    EXPECT_FALSE(button->isPressed());
    // The particles born in the three updates above are cleared together with the time.
    EXPECT_EQ(particle->getEffect()->GetNumParticles(), 0) << "a new run starts empty";
    particles->update(0.1f);
    EXPECT_NEAR(particle->m_time, 0.1f, 1e-5);
    EXPECT_EQ(particle->getEffect()->GetNumParticles(), 1) << "and gives birth again";

    // Destroys the tile, which gives back the emitters of its effects as well as the particle's,
    // so the counts of all three definitions fall to zero.
    button.reset();
    EXPECT_EQ(particles->getFreeEmitterCount(), 0u);
    for (const char* name : {"sparkle", "smoke", "ember"})
        EXPECT_EQ(definition(name).count, 0) << name;
}

// ---- the progress button's flare ------------------------------------------------

namespace {

// A 100-unit bar at (12, 42) that runs in one second, a button beside it and
// the flare below the bar.
std::string progressLayout(const std::string& flareAttributes)
{
    // The bar is 100 units wide, so its value in percent is also its filled width in pixels. That
    // lets the tests read the flare's x straight from the value.
    return "<layout><pbtn>"
           "<button><out texture=\"hud/pack_out\" rect=\"0,96,64,64\" position=\"180,0\"/></button>"
           "<progress_control speed=\"1\">"
           "<frame texture=\"hud/bar_frame\" rect=\"128,32,104,20\" position=\"10,40\"/>"
           "<progress texture=\"hud/bar_fill\" rect=\"130,56,100,16\" position=\"12,42\"/>"
           "</progress_control>"
           "<update_particle name=\"flare\" " + flareAttributes + "/>"
           "</pbtn></layout>";
}

class Flares : public HudParticles {
protected:
    std::unique_ptr<guiProgressButton> make(const std::string& flareAttributes, float value = 20.0f,
                                            float target = 60.0f)
    {
        // The document is kept in the fixture because one test takes the element from it again and
        // loads the same button a second time.
        m_layout = parse(progressLayout(flareAttributes));
        // The value is where the bar starts and the target is where it runs to, from 20 to 60
        // unless a test says otherwise.
        return std::make_unique<guiProgressButton>(4, m_layout.get(), "pbtn", value, target);
    }

    std::unique_ptr<Engine::cXML> m_layout;
};

} // namespace

TEST_F(Flares, TheFlareWaitsStoppedThenMovesToTheBarEndAndRestartsOnTheFirstVisibleUpdate)
{
    struct Case {
        const char* attributes;
        float firstStep;   // of the first visible update
        cVector2 start;    // the flare position
        cVector2 flare;    // plus the bar width after that update
    };
    // The bar runs from 20 to 60 in one second; the 256 x 112 screen's
    // centre is (128, 56).
    const Case cases[] = {
        {"position=\"12,80\"", 0.0f, {12, 80}, {32, 80}},
        {"position=\"12,80\"", 0.25f, {12, 80}, {42, 80}},
        {"position=\"-20,30\" anchor=\"4\"", 0.5f, {108, 86}, {148, 86}},
    };
    // The flare goes to its own position plus the filled width. After 0.25 s the bar is at 20 + 40
    // * 0.25 = 30, giving 12 + 30 = 42. In the anchored row the start is (128 - 20, 56 + 30) =
    // (108, 86), and half a second adds 40.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto button = make(c.attributes);
        cEmitter* flare = button->getFlare();
        ASSERT_NE(flare, nullptr);
        EXPECT_EQ(flare->m_state, 2) << "created stopped";
        EXPECT_EQ(particles->getFreeEmitterCount(), 1u);
        expectPoint(flare->getFollowedPoint(), c.start);

        // Hidden: the run does not start and the flare stays stopped.
        button->m_visible = false;
        // The manager is updated along with the button, so an emitter that was not stopped would
        // have given birth by now.
        for (int i = 0; i < 3; ++i) {
            button->update(0.1f);
            particles->update(0.1f);
        }
        EXPECT_EQ(flare->m_state, 2);
        EXPECT_EQ(flare->getEffect()->GetNumParticles(), 0) << "a stopped emitter gives no birth";
        EXPECT_FALSE(button->isFlarePending());

        button->m_visible = true;
        // Even a step of 0 starts the run, as the first row shows. The flare is moved after the
        // bar has taken its step, so its place includes that step.
        button->update(c.firstStep);
        EXPECT_FALSE(button->isFlarePending());
        EXPECT_EQ(flare->m_state, 0);
        EXPECT_EQ(flare->m_time, 0.0f);
        expectPoint(flare->getFollowedPoint(), c.flare);

        // Later updates leave it where the run started.
        particles->update(0.1f);
        // The bar goes on growing here, but the flare was placed once for the run and must not
        // travel with it.
        button->update(0.1f);
        expectPoint(flare->getFollowedPoint(), c.flare);
        drawFrame([&] { button->draw(); });
        EXPECT_EQ(dotAt(c.flare), 64);
        EXPECT_EQ(flare->getEffect()->GetNumParticles(), 1);
    }
}

TEST_F(Flares, TheFlareDrawsOnlyWhileNotStopped)
{
    auto button = make("position=\"12,80\"");
    cEmitter* flare = button->getFlare();
    ASSERT_NE(flare, nullptr);
    // Starts the run with the bar still at 20, which puts the flare at (12 + 20, 80) = (32, 80).
    button->update(0.0f);
    particles->update(0.1f);
    const cVector2 at(32, 80);

    struct Step {
        int state;
        int expected;
    };
    // Only state 2 hides the flare. The manager is not updated within the loop, so the same
    // particle stays alive and shows again as soon as the state leaves 2.
    for (const Step& step : {Step{0, 64}, Step{2, 0}, Step{1, 64}, Step{2, 0}}) {
        SCOPED_TRACE(testing::Message() << "state " << step.state);
        flare->m_state = step.state;
        drawFrame([&] { button->draw(); });
        ASSERT_GT(flare->getEffect()->GetNumParticles(), 0) << "its particle is alive throughout";
        EXPECT_EQ(dotAt(at), step.expected);
        // The count starts at row 72, below the bar's frame, which ends at 60, and the button's
        // tile, which ends at 64. The flare covers rows 76 to 84.
        EXPECT_EQ(whitePixels(0, 72, m_width, m_height), step.expected) << "nothing else below the bar";
    }
}

TEST_F(Flares, TheFlareLeavesTheManagerWithTheButtonAndALoadReplacesIt)
{
    {
        auto button = make("position=\"12,80\"");
        ASSERT_NE(button->getFlare(), nullptr);
        EXPECT_EQ(definition("flare").count, 1);
        // Loading from null keeps the present flare, as the unchanged count shows.
        button->load(nullptr);
        EXPECT_EQ(particles->getFreeEmitterCount(), 1u);
        Engine::iXML* element = nullptr;
        // The element belongs to m_layout, so it is valid only until make replaces that document.
        ASSERT_TRUE(m_layout->getChild(Engine::cString("pbtn"), element));
        // Gets the old flare running first, so that finding state 2 after the load shows a new
        // emitter and not the old one left as it was.
        button->update(0.0f);
        ASSERT_EQ(button->getFlare()->m_state, 0);
        button->load(element);
        EXPECT_EQ(button->getFlare()->m_state, 2) << "the new flare waits stopped";
        EXPECT_EQ(particles->getFreeEmitterCount(), 1u) << "the old one is gone";
        EXPECT_EQ(definition("flare").count, 1);
    }
    EXPECT_EQ(particles->getFreeEmitterCount(), 0u);
    EXPECT_EQ(definition("flare").count, 0);
    // Another update after the button has gone, which would touch its flare if the manager still
    // listed it.
    particles->update(0.1f);

    // A button that outlives the manager still goes safely.
    auto button = make("position=\"12,80\"");
    ASSERT_NE(button->getFlare(), nullptr);
    cApp::m_particles = nullptr;
    particles.reset();
    EXPECT_EQ(button->getFlare()->getEffect(), nullptr);
    // The first visible update normally restarts and moves the flare; here it has to do so with an
    // emitter that has lost its effect.
    button->update(0.1f);
    drawFrame([&] { button->draw(); });
    button.reset();
}
