// Sprite effects: damage levels chosen by health, flames lit by threshold,
// smoke following its owner, fading wrecks and rising, fading texts, over
// the real particle manager with effect files written by the kit's writer.
#include "src/system/SquareEffect.h"
#include "src/system/SpriteFixture.h"

#include "SparkWriter.h"

#include "shell/cApp.h"
#include "system/effects/cBurn.h"
#include "system/effects/cDissolvingManager.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/effects/cFloatingText.h"
#include "system/effects/cOlympicFlames.h"
#include "system/particles/cSmoke.h"
#include "system/drawing/gfxFont.h"

#include "support/LogCapture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace spritetest;
using Engine::cVector2;

namespace {

// Particles standing where they are born: 8 x 8 squares of one colour, 100
// a second (or one burst of 20), each living one second.
std::string squareEffect(uint8_t r, uint8_t g, uint8_t b, bool burstOnce = false)
{
    sparkwriter::SparkDescription d = effecttest::squareDescription("square", 4.0f, r, g, b);
    // A reference into d, so the changes have to be made before sparkText() turns the description
    // into text.
    sparkwriter::LayerPrototype& layer = d.emitters[0].layers[0];
    layer.burstOnce = burstOnce;
    layer.burstCount = 20;
    return effecttest::sparkText(d);
}

// Colours tell the effects apart in the frame: fire_small is red, fire_big green and both flames
// blue. The flames share a file, so only their names distinguish them.
const char* const kTable = R"(<particles>
  <p name="fire_small" filename="particles/red.spark" loop="-1"/>
  <p name="fire_big" filename="particles/green.spark" loop="-1"/>
  <p name="flame_a" filename="particles/blue.spark" loop="-1"/>
  <p name="flame_b" filename="particles/blue.spark" loop="-1"/>
  <p name="smoke" filename="particles/puff.spark" loop="1"/>
</particles>)";

// Gives the effects a real particle manager and small effect files. Derived fixtures set
// m_withParticles in their constructor and m_beforeStop in SetUp, and TearDown runs the latter
// before anything is taken down.
class SpriteEffects : public SpriteFixture {
protected:
    SpriteEffects()
    {
        m_files["particles/particles.xml"] = kTable;
        m_files["particles/red.spark"] = squareEffect(255, 0, 0);
        m_files["particles/green.spark"] = squareEffect(0, 255, 0);
        m_files["particles/blue.spark"] = squareEffect(0, 0, 255);
        m_files["particles/puff.spark"] = squareEffect(255, 0, 0, true);
        const std::string fonts = std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/fonts/";
        for (const char* name : {"sans16.fnt", "sans16.png"})
            m_files[std::string("fonts/") + name] = readWholeFile(fonts + name);
    }

    void SetUp() override
    {
        SpriteFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be asked for before going on.
        if (HasFatalFailure())
            return;
        if (m_withParticles) {
            particles = std::make_unique<cExplodingManager>();
            // The effects reach the manager through this raw pointer, while the fixture's
            // unique_ptr owns it.
            cApp::m_particles = particles.get();
        }
    }

    // Taken down from the users to what they use: first the objects of the derived fixture, then
    // the shared pointer so that nothing finds a dying manager, then the manager, and the base
    // fixture last.
    void TearDown() override
    {
        if (m_beforeStop)
            m_beforeStop();
        cApp::m_particles = nullptr;
        particles.reset();
        SpriteFixture::TearDown();
    }

    // A frame of the drawing with the particle batch drawn out.
    void drawParticles(const std::function<void()>& draw)
    {
        // The flush has to happen inside the frame, after the drawing that filled the batch.
        // Fixtures without particles have no manager, hence the test for null.
        drawFrame([&] {
            draw();
            if (particles)
                particles->flush();
        });
    }

    // Pixels of that colour inside [x0, x1) x [y0, y1).
    int count(sRGBA colour, int x0, int y0, int x1, int y1)
    {
        const std::vector<uint8_t> rgba = frame();
        int n = 0;
        // The box is clipped to the frame, so a box that reaches outside it cannot index past the
        // pixels.
        for (int y = std::max(0, y0); y < std::min(m_height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(m_width, x1); ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * m_width + x) * 4];
                // The frame's own alpha is left out: 255 is put in its place, as the colours
                // compared with are opaque.
                n += nearColor(sRGBA{p[0], p[1], p[2], 255}, colour, 8) ? 1 : 0;
            }
        return n;
    }
    int count(sRGBA colour) { return count(colour, 0, 0, m_width, m_height); }

    // Lets the step tables name a missing emitter in the same column as the names of real ones.
    static std::string nameOf(const cEmitter* emitter) { return emitter ? emitter->m_name : std::string("<none>"); }

    // SetUp reads it once, so a change made later has no effect.
    bool m_withParticles = true;
    std::function<void()> m_beforeStop;
    LogCapture log;
    std::unique_ptr<cExplodingManager> particles;
};

} // namespace

// ---- cBurn --------------------------------------------------------------------------

TEST_F(SpriteEffects, BurnLevelsSwitchOnBelowAThresholdAndKeepTheirLevel)
{
    // Levels out of order in the file; sorted they are 0.3, 0.6.
    auto xml = parse(R"(<burn_box><l threshold="0.6" effect="fire_big"/><l threshold="0.3" effect="fire_small"/></burn_box>)");
    cBurn burn(xml.get());
    ASSERT_EQ(burn.getLevels().size(), 2u);
    EXPECT_FLOAT_EQ(burn.getLevels()[0].threshold, 0.3f);
    EXPECT_EQ(burn.getLevels()[1].effect, "fire_big");
    burn.setPosition(cVector2(40, 40));

    struct Step {
        float health;
        bool active;
        int level;
        const char* effect;
        bool newEmitter;
    };
    // The order of the steps matters, as each starts from the state the last one left. From the
    // off state the lowest threshold above the health wins: 0.5 lies only under 0.6 and picks
    // level 1, while 0.2 lies under both and picks level 0. Once on, a health equal to the level's
    // threshold keeps it burning, as at 0.3.
    const Step steps[] = {
        {1.0f, false, -1, "<none>", false},
        {0.6f, false, -1, "<none>", false},     // equal to a threshold: not below it
        {0.5f, true, 1, "fire_big", true},
        {0.2f, true, 1, "fire_big", false},     // still on: the level stays
        {0.7f, false, -1, "<none>", false},
        {0.2f, true, 0, "fire_small", true},
        {0.3f, true, 0, "fire_small", false},
        {0.8f, false, -1, "<none>", false},
    };
    // Only compared, never read through, since the emitter it points to may be gone by then. Each
    // new emitter in the table follows a step without one, so a reused address cannot be mistaken
    // for the old emitter.
    const cEmitter* previous = nullptr;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.health);
        burn.setHealth(s.health);
        EXPECT_EQ(burn.isActive(), s.active);
        EXPECT_EQ(burn.getCurrent(), s.level);
        EXPECT_EQ(nameOf(burn.getEmitter()), s.effect);
        if (s.active) {
            EXPECT_EQ(burn.getEmitter() != previous, s.newEmitter);
        }
        previous = burn.getEmitter();
        EXPECT_EQ(particles->getFreeEmitterCount(), s.active ? 1u : 0u) << "the old emitter is deleted";
    }
}

TEST_F(SpriteEffects, TheBurnEffectDrawsWhereItsOwnerIs)
{
    auto xml = parse(R"(<b><l threshold="0.5" effect="fire_big"/></b>)");
    cBurn burn(xml.get());
    // The position is set before the health, because the emitter is created by setHealth() at the
    // position known then.
    burn.setPosition(cVector2(30, 40));
    burn.setHealth(0.25f);
    ASSERT_NE(burn.getEmitter(), nullptr);
    ASSERT_TRUE(burn.getEmitter()->getFollowedPoint().has_value());
    EXPECT_FLOAT_EQ(burn.getEmitter()->getFollowedPoint()->x, 30.0f) << "made at the effect position";
    particles->update(0.1f);
    // Ten seconds would end particles that live for one, so the full square below shows that this
    // call leaves them alone.
    burn.update(10.0f);   // the particle manager advances it, not the owner
    drawParticles([&] { burn.draw(); });
    // The particles stand on one another, so many of them still cover just one square of 8 x 8 =
    // 64 pixels around (30, 40).
    EXPECT_EQ(count(kGreen, 26, 36, 34, 44), 64);

    burn.setPosition(cVector2(90, 70));
    // 5 * 0.3 = 1.5 s, longer than the one second a particle lives.
    for (int i = 0; i < 5; ++i)   // the old particles die out, new ones are born at the new place
        particles->update(0.3f);
    drawParticles([&] { burn.draw(); });
    EXPECT_EQ(count(kGreen, 86, 66, 94, 74), 64);
    // The same number over the whole frame means that no green is left at the old place.
    EXPECT_EQ(count(kGreen), 64);
    savePng();
}

TEST_F(SpriteEffects, ABurnWithoutLevelsOrWithAnUnknownEffectShowsNothing)
{
    // A null element gives no levels, and then even a health of 0 lights nothing.
    cBurn empty(nullptr);
    empty.setHealth(0.0f);
    EXPECT_FALSE(empty.isActive());

    auto xml = parse(R"(<b><l threshold="0.5" effect="no_such_effect"/></b>)");
    cBurn unknown(xml.get());
    unknown.setHealth(0.1f);
    // The level is chosen by health alone, so the burn counts as active although its effect could
    // not be made. Callers have to expect a null emitter together with isActive(), and draw() has
    // to bear it.
    EXPECT_TRUE(unknown.isActive());
    EXPECT_EQ(unknown.getCurrent(), 0);
    EXPECT_EQ(unknown.getEmitter(), nullptr);
    unknown.setPosition(cVector2(10, 10));
    drawParticles([&] { unknown.draw(); });
    EXPECT_EQ(count(kBlack), m_width * m_height);
}

// ---- cOlympicFlames -----------------------------------------------------------------

TEST_F(SpriteEffects, FlamesAreLitAtOrAboveTheirThresholdsAndDieOutBelow)
{
    auto xml = parse(R"(<burn_box pos="64,20">
        <flames><f threshold="0.5" effect="flame_a"/><f threshold="0.8" effect="flame_b"/></flames>
        <burn><l threshold="0.3" effect="fire_small"/></burn>
      </burn_box>)");
    cOlympicFlames flames(xml.get());
    EXPECT_FLOAT_EQ(flames.getFlamesPoint().x, 64.0f);
    ASSERT_EQ(flames.getFlames().size(), 2u);
    ASSERT_EQ(flames.getBurn().getLevels().size(), 1u);

    struct Step {
        float health;
        bool lit[2];
        bool fresh[2];   // a new emitter for the flame
        bool burning;
    };
    // Flames compare the opposite way to the burn: 0.6 is at or above 0.5 but not 0.8, so the
    // first stays lit and the second goes out. Only 0.2 is below the burn's threshold of 0.3.
    const Step steps[] = {
        {1.0f, {true, true}, {true, true}, false},
        {0.8f, {true, true}, {false, false}, false},    // equal to a threshold: still lit
        {0.6f, {true, false}, {false, false}, false},   // going out keeps the emitter, stopped
        {0.2f, {false, false}, {false, false}, true},
        {0.9f, {true, true}, {true, true}, false},      // lit again: new emitters
    };
    std::vector<const cEmitter*> before(2, nullptr);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.health);
        flames.setHealth(s.health);
        for (size_t i = 0; i < 2; ++i) {
            const cOlympicFlames::sFlame& flame = flames.getFlames()[i];
            EXPECT_EQ(flame.lit, s.lit[i]) << i;
            ASSERT_NE(flame.emitter, nullptr) << i;
            // The emitter's state is 0 while its flame is lit and 2 once the flame has been put
            // out; the emitter itself remains in both cases.
            EXPECT_EQ(flame.emitter->m_state, s.lit[i] ? 0 : 2) << i;
            // Compared by address: going out keeps the same emitter, and only lighting the flame
            // again replaces it.
            EXPECT_EQ(flame.emitter.get() != before[i], s.fresh[i]) << i;
            EXPECT_EQ(flame.emitter->m_name, i == 0 ? "flame_a" : "flame_b");
            EXPECT_FLOAT_EQ(flame.emitter->getFollowedPoint()->x, 64.0f);
            before[i] = flame.emitter.get();
        }
        EXPECT_EQ(flames.getBurn().isActive(), s.burning);
        EXPECT_EQ(nameOf(flames.getBurn().getEmitter()), s.burning ? "fire_small" : "<none>");
        particles->update(0.1f);
    }
}

TEST_F(SpriteEffects, AStoppedFlameRunsOutWhileTheBurnFollowsItsOwner)
{
    auto xml = parse(R"(<burn_box pos="20,20">
        <flames><f threshold="0.5" effect="flame_a"/></flames>
        <burn><l threshold="0.4" effect="fire_small"/></burn>
      </burn_box>)");
    cOlympicFlames flames(xml.get());
    // The owner is placed far from pos, so the two boxes checked below cannot overlap.
    flames.setPosition(cVector2(90, 90));
    flames.setHealth(1.0f);
    particles->update(0.1f);
    drawParticles([&] { flames.draw(); });
    EXPECT_EQ(count(kBlue, 16, 16, 24, 24), 64) << "the flames stay at their own point";
    EXPECT_EQ(count(kRed), 0);

    // 0.3 is below both thresholds: the flame goes out and the burn starts. The burn is created at
    // the old position and moved before the next particle update, so its first particles are born
    // at (100, 60).
    flames.setHealth(0.3f);
    flames.setPosition(cVector2(100, 60));
    particles->update(0.1f);
    drawParticles([&] { flames.draw(); });
    EXPECT_EQ(count(kBlue, 16, 16, 24, 24), 64) << "the stopped flame's particles live on for a while";
    EXPECT_EQ(count(kRed, 96, 56, 104, 64), 64) << "the burn at the owner's position";

    // 12 * 0.1 = 1.2 s outlasts the last blue particles, which live one second, while the burn
    // goes on making red ones.
    for (int i = 0; i < 12; ++i)
        particles->update(0.1f);
    drawParticles([&] { flames.draw(); });
    EXPECT_EQ(count(kBlue), 0) << "and then run out";
    EXPECT_EQ(count(kRed, 96, 56, 104, 64), 64);
    savePng();
}

TEST_F(SpriteEffects, WithoutAParticleManagerFlamesStayOut)
{
    // Only the shared pointer is cleared; the fixture still owns the manager and deletes it in
    // TearDown.
    cApp::m_particles = nullptr;
    auto xml = parse(R"(<b pos="1,1"><flames><f threshold="0.5" effect="flame_a"/></flames></b>)");
    cOlympicFlames flames(xml.get());
    flames.setHealth(1.0f);
    // The flame is not marked as lit when no emitter could be made, whatever the health, and
    // draw() has to accept the null emitter.
    EXPECT_FALSE(flames.getFlames()[0].lit);
    EXPECT_EQ(flames.getFlames()[0].emitter, nullptr);
    flames.draw();
    cOlympicFlames none(nullptr);
    none.setHealth(0.0f);
    EXPECT_TRUE(none.getFlames().empty());
}

// ---- cSmoke -------------------------------------------------------------------------

TEST_F(SpriteEffects, SmokeFollowsItsOwnerAtTheTurnedOffset)
{
    auto xml = parse(R"(<smoke name="smoke" position="10,0"/>)");
    // Held by pointer so that the smoke can be ended in the middle of the test while the manager
    // lives on.
    auto smoke = std::make_unique<cSmoke>(xml.get());
    ASSERT_NE(smoke->getEmitter(), nullptr);
    EXPECT_EQ(particles->getEmitterCount(), 1u) << "a managed emitter";

    struct Case {
        float angle;
        float x, y;
    };
    // The offset (10, 0) is turned by the owner's angle and added to (100, 50). A quarter turn
    // makes it (0, 10) and gives (100, 60); a half turn makes it (-10, 0) and gives (90, 50).
    const Case cases[] = {{0.0f, 110, 50}, {1.5707964f, 100, 60}, {3.1415927f, 90, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        smoke->setPosition(cVector2(100, 50), cMatrix(c.angle));
        ASSERT_TRUE(smoke->getEmitter()->getFollowedPoint().has_value());
        EXPECT_NEAR(smoke->getEmitter()->getFollowedPoint()->x, c.x, 1e-4);
        EXPECT_NEAR(smoke->getEmitter()->getFollowedPoint()->y, c.y, 1e-4);
    }

    // The puff runs once by its definition, yet the trail lasts as long as
    // its owner: the manager keeps it, puffing again, until the smoke goes.
    for (int i = 0; i < 30; ++i)
        particles->update(0.25f);
    // The loop above ran 30 * 0.25 = 7.5 s, well past a single puff whose particles live one
    // second.
    EXPECT_EQ(particles->getEmitterCount(), 1u);
    // Without a turn the offset puts the emitter at (50, 40), the middle of the box counted below.
    smoke->setPosition(cVector2(40, 40), cMatrix());
    int puffs = 0;   // frames with particles at the new place, within the next puff
    for (int i = 0; i < 15; ++i) {
        particles->update(0.1f);
        // The manager draws the smoke, since the emitter is its own; the smoke object has no part
        // in the drawing here.
        drawParticles([&] { particles->draw(); });
        // Counts frames and not pixels: there may be empty frames between two puffs, so one frame
        // with red is enough.
        puffs += count(kRed, 46, 36, 54, 44) > 0 ? 1 : 0;
    }
    EXPECT_GT(puffs, 0);
    smoke.reset();
    EXPECT_EQ(particles->getEmitterCount(), 0u) << "removed with its owner";

    auto unknown = parse(R"(<smoke name="nothing"/>)");
    cSmoke none(unknown.get());
    EXPECT_EQ(none.getEmitter(), nullptr);
    // Moving a smoke whose effect was not found has to do nothing, as there is no emitter to move.
    none.setPosition(cVector2(1, 1), cMatrix());
}

// ---- cDissolvingManager -------------------------------------------------------------

namespace {

class Wrecks : public SpriteEffects {
protected:
    // The limit of three is small enough to reach in a test. The ghost has no timeout, and the bar
    // is stretched from 16 x 16 to 32 x 8, which also scales its hotspot to (16, 4).
    Wrecks()
    {
        m_withParticles = false;
        m_files[cDissolvingManager::kFileName] =
            R"(<dissolvings max_count="3">
                 <tank texture="tex/white.raw" rect="0,0,16,16" hotspot="8,8" timeout="2"/>
                 <truck texture="tex/white.raw" rect="0,0,16,16" hotspot="8,8" timeout="0.5"/>
                 <ghost texture="tex/white.raw" rect="0,0,16,16"/>
                 <bar texture="tex/white.raw" rect="0,0,16,16" sprite_size="32,8" hotspot="8,8" timeout="1"/>
               </dissolvings>)";
    }

    void SetUp() override
    {
        SpriteEffects::SetUp();
        // The wrecks hold sprites, so they are freed before the fixture below them is taken down.
        m_beforeStop = [this] { wrecks.reset(); };
    }

    std::unique_ptr<cDissolvingManager> wrecks;
};

} // namespace

TEST_F(Wrecks, AWreckFadesOverItsTimeoutWhereTheUnitDied)
{
    wrecks = std::make_unique<cDissolvingManager>();
    EXPECT_EQ(wrecks->getMaxCount(), 3u);
    wrecks->add(cVector2(40, 40), 0.0f, "tank");
    ASSERT_EQ(wrecks->getObjects().size(), 1u);
    drawFrame([&] { wrecks->draw(); });
    // With its hotspot (8, 8) at (40, 40) the wreck covers 32..47 both ways, so 33 and 46 are
    // inside and 31 is just outside.
    EXPECT_EQ(pixel(33, 33), kWhite);
    EXPECT_EQ(pixel(46, 46), kWhite);
    EXPECT_EQ(pixel(31, 40), kBlack);

    struct Step {
        float dt;
        float alpha;   // after the step; 0: gone
    };
    // Each step takes dt / timeout from the alpha. The tank's timeout is 2: 0.5 s takes 0.25 and
    // leaves 0.75, then 1 s takes 0.5, 0.4 s takes 0.2, and the last 0.1 s takes the remaining
    // 0.05.
    const Step steps[] = {{0.5f, 0.75f}, {1.0f, 0.25f}, {0.4f, 0.05f}, {0.1f, 0.0f}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.alpha);
        wrecks->update(s.dt);
        if (s.alpha == 0.0f) {
            EXPECT_TRUE(wrecks->getObjects().empty());
            continue;
        }
        ASSERT_EQ(wrecks->getObjects().size(), 1u);
        EXPECT_NEAR(wrecks->getObjects()[0].alpha, s.alpha, 1e-5);
        drawFrame([&] { wrecks->draw(); });
        // White over a black frame shows the alpha directly: at 0.75 the red channel is about 191.
        EXPECT_NEAR(pixel(40, 40).r, 255 * s.alpha, 3);
    }
    drawFrame([&] { wrecks->draw(); });
    EXPECT_EQ(pixel(40, 40), kBlack);
}

TEST_F(Wrecks, TheWreckKeepsTheUnitsAngle)
{
    wrecks = std::make_unique<cDissolvingManager>();
    // A 32 x 8 bar around its centre: turned a quarter, it stands 8 wide and 32 tall.
    wrecks->add(cVector2(64, 64), 0.0f, "bar");
    drawFrame([&] { wrecks->draw(); });
    // Lying flat, the bar covers x 48..79 and y 60..67; after the quarter turn these ranges change
    // places. The probes are chosen to be inside one of the two and outside the other.
    EXPECT_EQ(pixel(50, 64), kWhite);
    EXPECT_EQ(pixel(64, 52), kBlack);
    // Without this the first bar would still be drawn and keep (50, 64) white.
    wrecks->clear();
    wrecks->add(cVector2(64, 64), 1.5707964f, "bar");
    drawFrame([&] { wrecks->draw(); });
    EXPECT_EQ(pixel(64, 52), kWhite);
    EXPECT_EQ(pixel(64, 76), kWhite);
    EXPECT_EQ(pixel(50, 64), kBlack);
    EXPECT_EQ(pixel(69, 64), kBlack);
}

TEST_F(Wrecks, AtMostMaxCountFadeAndUnknownKindsShowNothing)
{
    wrecks = std::make_unique<cDissolvingManager>();
    wrecks->add(cVector2(10, 10), 0, "ghost_ship");
    EXPECT_TRUE(wrecks->getObjects().empty());
    EXPECT_FALSE(wrecks->isCached("ghost_ship")) << "looked up again at its next use";
    for (int i = 0; i < 4; ++i)
        wrecks->add(cVector2(10.0f * static_cast<float>(i), 0), 0, "tank");
    ASSERT_EQ(wrecks->getObjects().size(), 3u) << "the fourth is not shown";
    EXPECT_TRUE(wrecks->isCached("tank"));
    // Wrecks of a kind share one sprite, so whatever differs between them, such as position and
    // alpha, has to be kept in the object and set for each draw.
    EXPECT_EQ(wrecks->getObjects()[0].sprite, wrecks->getObjects()[2].sprite) << "one sprite per kind";
    wrecks->clear();
    EXPECT_TRUE(wrecks->getObjects().empty());
    wrecks->add(cVector2(0, 0), 0, "tank");
    EXPECT_EQ(wrecks->getObjects().size(), 1u);
}

TEST_F(Wrecks, AFadedWreckMakesRoomForTheLastOne)
{
    wrecks = std::make_unique<cDissolvingManager>();
    wrecks->add(cVector2(1, 0), 0, "truck");   // gone after 0.5 s
    wrecks->add(cVector2(2, 0), 0, "tank");
    wrecks->add(cVector2(3, 0), 0, "truck");
    // After 0.6 s the trucks have lost more than their whole alpha and the tank 0.3. Removing the
    // first truck brings the last one into its place, and that slot has to be handled again in the
    // same pass or a faded truck would stay. The tank's 0.7 shows that it is faded only once.
    wrecks->update(0.6f);
    ASSERT_EQ(wrecks->getObjects().size(), 1u) << "the moved last wreck is processed in the same pass";
    EXPECT_FLOAT_EQ(wrecks->getObjects()[0].x, 2.0f);
    EXPECT_NEAR(wrecks->getObjects()[0].alpha, 0.7f, 1e-5);

    wrecks->clear();
    wrecks->add(cVector2(1, 0), 0, "truck");
    wrecks->add(cVector2(2, 0), 0, "tank");
    wrecks->add(cVector2(3, 0), 0, "tank");
    wrecks->update(0.6f);
    std::vector<float> xs;
    for (const auto& o : wrecks->getObjects())
        xs.push_back(o.x);
    // Removal does not keep the order of adding, so nothing may rely on an index after an update.
    EXPECT_EQ(xs, (std::vector<float>{3, 2})) << "the last moved into the faded one's place";
}

TEST_F(Wrecks, AKindWithoutTimeoutGoesAtTheNextUpdate)
{
    wrecks = std::make_unique<cDissolvingManager>();
    wrecks->add(cVector2(0, 0), 0, "ghost");
    ASSERT_EQ(wrecks->getObjects().size(), 1u);
    // No time passes at all, and still the wreck goes: without a timeout the first update removes
    // it, however short.
    wrecks->update(0.0f);
    EXPECT_TRUE(wrecks->getObjects().empty());
}

TEST_F(SpriteEffects, WithoutItsFileTheWreckManagerLogsAndShowsNothing)
{
    cDissolvingManager wrecks;
    EXPECT_TRUE(log.contains("(EE) file 'game/dissolvings.xml' not found")) << log.text();
    // The limit falls back to its default of 10, but with no kinds known an add leaves nothing
    // behind.
    EXPECT_EQ(wrecks.getMaxCount(), 10u);
    wrecks.add(cVector2(0, 0), 0, "tank");
    EXPECT_TRUE(wrecks.getObjects().empty());
}

// Runs on the game's own data file instead of a made-up one, with plain file and resource managers
// and no drawing fixture.
TEST(WreckContent, TheGamesKindsFadeAndTenAtMostFadeAtOnce)
{
    // The folders come first and the wrecks last, as each object needs those before it; leaving
    // the test destroys them in reverse. The document has to be written before the wreck manager
    // is built.
    TempFolders folders;
    const std::string pack = std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/";
    folders.writeDocumentsFile(cDissolvingManager::kFileName, readWholeFile(pack + cDissolvingManager::kFileName));
    Engine::cFileManager files("", "pack");
    Engine::cResourceManager resources;
    cDissolvingManager wrecks;
    EXPECT_EQ(wrecks.getMaxCount(), cDissolvingManager::kDefaultMaxCount);
    for (const char* kind : {"tank", "truck", "walker"}) {
        wrecks.add(cVector2(0, 0), 0, kind);
        EXPECT_TRUE(wrecks.isCached(kind)) << kind;
    }
    ASSERT_EQ(wrecks.getObjects().size(), 3u);
    for (const auto& o : wrecks.getObjects())
        EXPECT_TRUE(o.speed > 0.0f && o.speed < 10.0f) << "a timeout of its own";
    // Three wrecks are there already, so eight more would make eleven, one over the limit.
    for (int i = 0; i < 8; ++i)
        wrecks.add(cVector2(0, 0), 0, "tank");
    EXPECT_EQ(wrecks.getObjects().size(), 10u) << "the eleventh is not shown";
    // Holds as long as no kind used here has a timeout above ten seconds.
    wrecks.update(10.0f);
    EXPECT_TRUE(wrecks.getObjects().empty());
}

// ---- cFloatingText ------------------------------------------------------------------

namespace {

class FloatingTexts : public SpriteEffects {
protected:
    FloatingTexts() { m_withParticles = false; }

    void SetUp() override
    {
        SpriteEffects::SetUp();
        m_beforeStop = [this] { texts.reset(); };
    }

    // Replaces the text object of an earlier call, so a reference returned before must not be used
    // after the next one. The attributes go into the tag as they are and have to be well-formed
    // XML.
    cFloatingText& make(const std::string& attributes)
    {
        auto xml = parse("<money " + attributes +
                         "><font texture=\"fonts/sans16.png\" font=\"fonts/sans16.fnt\"/></money>");
        texts = std::make_unique<cFloatingText>(xml.get());
        return *texts;
    }

    // The box of the bright pixels; false when there is none.
    bool bounds(int& x0, int& y0, int& x1, int& y1, int& brightest)
    {
        // Brightness is read from the red channel alone, which is enough for white text. Values up
        // to 40 are left out of the box but still count for brightest. x1 and y1 lie one past the
        // last bright pixel; with none found they stay at -1, and the result is false.
        const std::vector<uint8_t> rgba = frame();
        x0 = m_width, y0 = m_height, x1 = -1, y1 = -1, brightest = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const int v = rgba[(static_cast<size_t>(y) * m_width + x) * 4];
                brightest = std::max(brightest, v);
                if (v > 40) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
                }
            }
        return x1 > 0;
    }

    std::unique_ptr<cFloatingText> texts;
};

} // namespace

TEST_F(FloatingTexts, NumbersAndTextsAreFramedByTheStrings)
{
    struct Case {
        const char* attributes;
        const wchar_t* number;   // addNumber(15)
        const wchar_t* text;     // addText("ok\xE9")
    };
    const Case cases[] = {
        {"string_before=\"+\"", L"+15", L"+ok\u00E9"},
        {"string_before=\"+\" string_after=\" $\"", L"+15 $", L"+ok\u00E9 $"},
        {"", L"15", L"ok\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        cFloatingText& t = make(c.attributes);
        t.addNumber(15, cVector2(10, 20));
        t.addText("ok\xE9", cVector2(30, 40));   // one character per byte, not UTF-8
        t.addNumber(-7, cVector2(0, 0));
        ASSERT_EQ(t.getItems().size(), 3u);
        // The items are kept in the order of adding, which lets the checks walk through them.
        auto it = t.getItems().begin();
        EXPECT_EQ(it->text, Engine::cWString(c.number));
        EXPECT_FLOAT_EQ(it->alpha, 1.0f);
        EXPECT_FLOAT_EQ(it->position.y, 20.0f);
        ++it;
        EXPECT_EQ(it->text, Engine::cWString(c.text));
        ++it;
        // The sign belongs to the number and follows the prefix: "+-7" has it at index 1, and with
        // no attributes "-7" starts at 0.
        EXPECT_EQ(it->text.find(L"-7"), c.attributes[0] ? 1u : 0u);
    }
    // A null text still adds an item, with an empty string.
    make("").addText(nullptr, cVector2(0, 0));
    EXPECT_EQ(texts->getItems().front().text, Engine::cWString());
}

TEST_F(FloatingTexts, TextsRiseAndFadeUntilTheyAreGone)
{
    // The speeds are per second: 40 pixels up and half the alpha, so a text lasts two seconds.
    cFloatingText& t = make("speed=\"40\" speed_alpha=\"0.5\" string_before=\"+\"");
    ASSERT_NE(t.getFont(), nullptr);
    t.addNumber(15, cVector2(40, 80));
    drawFrame([&] { t.draw(); });
    int x0, y0, x1, y1, bright0;
    ASSERT_TRUE(bounds(x0, y0, x1, y1, bright0));

    t.update(1.0f);
    ASSERT_EQ(t.getItems().size(), 1u);
    EXPECT_FLOAT_EQ(t.getItems().front().alpha, 0.5f);
    EXPECT_FLOAT_EQ(t.getItems().front().position.y, 40.0f);
    drawFrame([&] { t.draw(); });
    int u0, v0, u1, v1, bright1;
    ASSERT_TRUE(bounds(u0, v0, u1, v1, bright1));
    // The text only rises: its left edge stays where it was drawn first.
    EXPECT_EQ(u0, x0);
    EXPECT_EQ(v0, y0 - 40) << "risen by speed x time";
    EXPECT_NEAR(bright1, bright0 / 2, 6) << "half faded";

    t.addNumber(3, cVector2(10, 100));
    t.update(1.0f);
    // The first text goes from 0.5 to 0, and reaching zero is enough to remove it. The second,
    // added a second later, is only at 0.5 and has risen from 100 to 60.
    ASSERT_EQ(t.getItems().size(), 1u) << "the first is gone at alpha 0 exactly, the second stays";
    EXPECT_EQ(t.getItems().front().text, Engine::cWString(L"+3"));
    EXPECT_FLOAT_EQ(t.getItems().front().position.y, 60.0f);
    // Two seconds take more alpha than is left; going below zero removes the text just the same.
    t.update(2.0f);
    EXPECT_TRUE(t.getItems().empty());
    drawFrame([&] { t.draw(); });
    EXPECT_FALSE(bounds(x0, y0, x1, y1, bright0));
}

TEST_F(FloatingTexts, DefaultSpeedsAndNoFont)
{
    auto xml = parse("<money/>");
    cFloatingText t(xml.get());
    EXPECT_EQ(t.getFont(), nullptr);
    t.addNumber(1, cVector2(0, 10));
    t.update(0.25f);
    // Both speeds default to 1 per second: a quarter second takes 0.25 from the alpha and from y.
    EXPECT_FLOAT_EQ(t.getItems().front().alpha, 0.75f);
    EXPECT_FLOAT_EQ(t.getItems().front().position.y, 9.75f);
    // The item is still there but there is no font to draw it with, so draw() has to pass over it
    // and leave the frame black.
    drawFrame([&] { t.draw(); });
    EXPECT_EQ(pixel(2, 8), kBlack);
}
