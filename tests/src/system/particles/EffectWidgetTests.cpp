// Particle effect widgets over the real particle manager: effect files
// written with the kit's writer into a temporary bundle, the widget placed
// by its anchor and offset (and again after a screen change), clipped to a
// mask sprite, the animated background's keys, and the new-year sequence's
// sounds and effects by their delays.
#include "src/system/SquareEffect.h"
#include "src/system/SpriteFixture.h"

#include "Engine/sound/ScriptedAudio.h"
#include "Engine/sound/SoundTestSupport.h"

#include "SparkWriter.h"

#include "shell/cApp.h"
#include "sound/cSoundManager.h"
#include "system/particles/cBackground.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/particles/cParticleEffect.h"
#include "system/effects/cSantaClausEffect.h"

#include "support/LogCapture.h"

#include <memory>
#include <string>
#include <vector>

using namespace spritetest;
using Engine::cVector2;

namespace {

// An effect file whose particles stand still where they are born: white
// squares of 2 x halfSize, born at 100 a second, living one second.
std::string squareEffect(float halfSize) { return effecttest::sparkText(effecttest::squareDescription("square", halfSize)); }

// The dot and snow entries share one file, so tests can tell a definition's name from the effect
// it plays, while big gives a square large enough for a mask to cut.
const char* const kTable = R"(<particles max_particles="2000">
  <p name="dot" filename="particles/dot.spark" loop="-1"/>
  <p name="big" filename="particles/big.spark" loop="-1"/>
  <p name="snow" filename="particles/dot.spark" loop="-1"/>
</particles>)";

// The fixture owns the particle manager and the widgets, while the code under test reaches the
// manager through the raw pointer cApp::m_particles. That pointer is therefore valid only between
// SetUp and TearDown, or until a test clears it itself.
class ParticleWidgets : public SpriteFixture {
protected:
    // The files are listed in the constructor because gtest runs SetUp afterwards, and the manager
    // built there needs its table and effects to be present.
    ParticleWidgets()
    {
        m_files["particles/particles.xml"] = kTable;
        // A half size of 4 gives 8 x 8 squares, so one visible dot counts as 64 white pixels; the
        // half size of 16 below gives 32 x 32.
        m_files["particles/dot.spark"] = squareEffect(4.0f);
        m_files["particles/big.spark"] = squareEffect(16.0f);
    }

    void SetUp() override
    {
        SpriteFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // manager would be built on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        particles = std::make_unique<cExplodingManager>();
        cApp::m_particles = particles.get();
    }

    void TearDown() override
    {
        // Widgets go first, while the manager that holds their emitters still exists. The global
        // pointer is cleared before the manager is destroyed, so nothing can reach it half gone.
        m_owned.clear();
        cApp::m_particles = nullptr;
        particles.reset();
        // The screen size and the change flag are shared with the code under test, and one test
        // overwrites them; restoring them keeps the later tests on the fixture's own size.
        screenWidth = m_width;
        screenHeight = m_height;
        screenChanged = false;
        SpriteFixture::TearDown();
    }

    // Builds a widget from one element and keeps it in m_owned. The reference stays valid when
    // more widgets are added, because the vector moves the unique_ptrs and not the widgets; it
    // dangles after m_owned.clear().
    cParticleEffect& effect(const std::string& text, const cVector2& offset = cVector2(0, 0), int id = 1)
    {
        // The parsed document ends with this function, so the widget has to take what it needs
        // from the element while it is being constructed.
        auto xml = parse(text);
        m_owned.push_back(std::make_unique<cParticleEffect>(id, xml.get(), offset, 0));
        return *m_owned.back();
    }

    // A frame of the drawing with the particle batch drawn out.
    void drawParticles(const std::function<void()>& draw)
    {
        // The particles are flushed inside the frame callback, after the widget's own drawing, so
        // that they are part of the frame whose pixels are read next.
        drawFrame([&] {
            draw();
            particles->flush();
        });
    }

    // White pixels inside [x0, x1) x [y0, y1).
    int whitePixels(int x0, int y0, int x1, int y1)
    {
        const std::vector<uint8_t> rgba = frame();
        int n = 0;
        // The rectangle is cut to the frame, so a square reaching over an edge counts only its
        // visible part and never reads outside the buffer.
        for (int y = std::max(0, y0); y < std::min(m_height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(m_width, x1); ++x) {
                // Rows follow one another at four bytes a pixel: in a 128 wide frame the pixel
                // (50, 50) starts at (50 * 128 + 50) * 4 = 25800.
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * m_width + x) * 4];
                // All three colour channels must be bright, so coloured sprites such as a red one
                // do not count as particles.
                n += (p[0] > 200 && p[1] > 200 && p[2] > 200) ? 1 : 0;
            }
        return n;
    }

    LogCapture log;
    std::unique_ptr<cExplodingManager> particles;
    // Members are destroyed in reverse order, so widgets left over here would still go before the
    // manager declared above them.
    std::vector<std::unique_ptr<cParticleEffect>> m_owned;
};

} // namespace

// ---- cParticleEffect ----------------------------------------------------------------

TEST_F(ParticleWidgets, TheEffectPlaysAtItsAnchoredPositionPlusOffsets)
{
    struct Case {
        const char* attributes;
        cVector2 offset;        // the construction offset
        cVector2 widgetOffset;  // setOffset afterwards
        float x, y;             // where the particles stand
    };
    // The offsets simply add up: 40 + 10 and 30 + 20 give (50, 50). Anchor 2 measures back from
    // the bottom-right corner, giving (108, 104) on the 128 x 128 screen, and anchor 4 measures
    // from the centre, giving (74, 54).
    const Case cases[] = {
        {"position=\"40,30\"", {0, 0}, {0, 0}, 40, 30},
        {"position=\"40,30\"", {10, 20}, {0, 0}, 50, 50},
        {"position=\"40,30\"", {0, 0}, {-20, 50}, 20, 80},
        {"position=\"20,24\" anchor=\"2\"", {0, 0}, {0, 0}, 128 - 20, 128 - 24},
        {"position=\"10,-10\" anchor=\"4\"", {0, 0}, {0, 0}, 64 + 10, 64 - 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        cParticleEffect& e = effect(std::string("<e name=\"dot\" ") + c.attributes + "/>", c.offset);
        ASSERT_NE(e.getEmitter(), nullptr);
        // Rows without a widget offset skip the call, so they check the placement made by the
        // constructor alone.
        if (c.widgetOffset.x != 0 || c.widgetOffset.y != 0)
            e.setOffset(c.widgetOffset);
        EXPECT_FLOAT_EQ(e.getScreenPoint().x, c.x);
        EXPECT_FLOAT_EQ(e.getScreenPoint().y, c.y);
        // Elements 3 and 7 hold the x and y translation of the emitter's matrix, which must agree
        // with the widget's point.
        EXPECT_FLOAT_EQ(e.getEmitter()->getLocalMatrix()[3], c.x);
        EXPECT_FLOAT_EQ(e.getEmitter()->getLocalMatrix()[7], c.y);
        // Several particles may be born in this step, but they stand still on the same spot, so
        // together they still cover one 8 x 8 square.
        particles->update(0.1f);   // free emitters advance with the manager
        drawParticles([&] { e.draw(); });
        const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
        // The ranges are half open: around (50, 50) they run from 46 up to but not including 54,
        // which is exactly 8 pixels each way.
        EXPECT_EQ(whitePixels(x - 4, y - 4, x + 4, y + 4), 64) << "the 8 x 8 particles at the point";
        EXPECT_EQ(whitePixels(0, 0, m_width, m_height), 64) << "and nowhere else";
        // Ends this case's widget and returns its emitter before the next case; the reference e
        // must not be used after this.
        m_owned.clear();
    }
    savePng();
}

TEST_F(ParticleWidgets, AfterAScreenChangeTheNextDrawFollowsTheNewCorner)
{
    cParticleEffect& e = effect("<e name=\"dot\" position=\"20,10\" anchor=\"2\"/>");
    EXPECT_FLOAT_EQ(e.getScreenPoint().x, 108.0f);
    // The size changes while screenChanged is still false, so the first draw has to keep the old
    // place, 128 - 20 = 108.
    screenWidth = 100;
    screenHeight = 90;
    e.draw();
    EXPECT_FLOAT_EQ(e.getScreenPoint().x, 108.0f) << "only a frame that changed the screen re-places it";
    screenChanged = true;
    e.draw();
    // With the flag set, the corner is taken from the new size: 100 - 20 = 80 and 90 - 10 = 80.
    EXPECT_FLOAT_EQ(e.getScreenPoint().x, 80.0f);
    EXPECT_FLOAT_EQ(e.getScreenPoint().y, 80.0f);
    EXPECT_FLOAT_EQ(e.getEmitter()->getLocalMatrix()[3], 80.0f);
    EXPECT_FLOAT_EQ(e.getEmitter()->getLocalMatrix()[7], 80.0f);
    // These draws ran outside drawFrame, so both batches are emptied here and nothing is left
    // waiting when the test ends.
    gfxRenderer::getInstance()->flush();
    particles->flush();
}

TEST_F(ParticleWidgets, AMaskConfinesTheParticlesToItsShape)
{
    // A 32 x 32 square of particles at (64, 64); the mask covers its
    // top-left quarter, 16 x 16 from (48, 48).
    cParticleEffect& e = effect("<e name=\"big\" position=\"64,64\">"
                                "<mask texture=\"tex/red.raw\" rect=\"0,0,16,16\" position=\"-16,-16\" anchor=\"3\"/>"
                                "</e>");
    ASSERT_NE(e.getMask(), nullptr);
    // The element asks for anchor 3, yet the mask ends up with anchor 0 and an absolute position:
    // it is placed from the widget's point, 64 - 16 = 48, and not from a screen corner.
    EXPECT_EQ(e.getMask()->getAnchor(), 0u);
    EXPECT_FLOAT_EQ(e.getMask()->getPosition().x, 48.0f);
    EXPECT_FLOAT_EQ(e.getMask()->getPosition().y, 48.0f);
    particles->update(0.1f);
    drawParticles([&] { e.draw(); });
    // The particle square spans 48 to 80 both ways and the mask 48 to 64, so the overlap is 16 x
    // 16 = 256 pixels.
    EXPECT_EQ(whitePixels(48, 48, 64, 64), 256) << "inside the mask";
    EXPECT_EQ(whitePixels(0, 0, m_width, m_height), 256) << "nothing outside it";
    EXPECT_EQ(pixel(50, 50), kWhite) << "the mask itself is not drawn";
    // This point lies inside the particle square but outside the mask, so it would be white if the
    // clipping failed.
    EXPECT_EQ(pixel(70, 70), kBlack);

    // Moving the widget moves the mask with it.
    e.setPosition(cVector2(80, 64));
    // The mask keeps its distance of -16 from the widget: 80 - 16 = 64, while y stays at 48.
    EXPECT_FLOAT_EQ(e.getMask()->getPosition().x, 64.0f);
    drawParticles([&] { e.draw(); });
    EXPECT_EQ(whitePixels(64, 48, 80, 64), 256);
    EXPECT_EQ(whitePixels(0, 0, m_width, m_height), 256);
    savePng();
}

TEST_F(ParticleWidgets, WithoutAnEffectOrWhenHiddenNothingIsDrawn)
{
    int calls = 0;
    // The listener holds a reference to the local counter, so it has to be removed before the test
    // returns.
    gfxRenderer::getInstance()->setDrawListener([&](const gfxRenderer::sDrawCall&) { ++calls; });
    const std::string mask = "<mask texture=\"tex/white.raw\" rect=\"0,0,16,16\"/>";
    cParticleEffect& unknown = effect("<e name=\"nothing\" position=\"40,40\">" + mask + "</e>");
    cParticleEffect& unnamed = effect("<e position=\"40,40\">" + mask + "</e>");
    // Both flags are switched off in the layout, but the emitter is still created, so the widget
    // can be shown later without loading again.
    cParticleEffect& hidden = effect("<e name=\"dot\" position=\"40,40\" visible=\"0\" enable=\"0\"/>");
    EXPECT_EQ(unknown.getEmitter(), nullptr);
    EXPECT_EQ(unnamed.getEmitter(), nullptr);
    EXPECT_EQ(unnamed.getMask(), nullptr) << "an unnamed widget reads nothing more";
    ASSERT_NE(hidden.getEmitter(), nullptr);
    EXPECT_FALSE(hidden.m_visible);
    EXPECT_FALSE(hidden.m_enabled);
    particles->update(0.1f);
    for (cParticleEffect* e : {&unknown, &unnamed, &hidden}) {
        e->draw();
        // Both batches are flushed after each widget, since a draw still waiting in a batch would
        // not have reached the counter.
        gfxRenderer::getInstance()->flush();
        particles->flush();
    }
    EXPECT_EQ(calls, 0) << "neither the particles nor the mask";
    // The same widget now draws without another manager update, because its emitter was already
    // advanced while hidden. This also shows that the zero above came from visibility, and that
    // m_enabled does not stop the drawing.
    hidden.m_visible = true;
    hidden.draw();
    particles->flush();
    EXPECT_GT(calls, 0);
    gfxRenderer::getInstance()->setDrawListener(nullptr);
}

TEST_F(ParticleWidgets, TheWidgetOwnsAFreeEmitterAndGivesItBack)
{
    EXPECT_EQ(particles->getFreeEmitterCount(), 0u);
    effect("<e name=\"dot\"/>");
    effect("<e name=\"dot\"/>");
    // Two widgets on one definition get an emitter each. Both are counted as free emitters, whose
    // owner draws them, and not among the managed ones.
    EXPECT_EQ(particles->getFreeEmitterCount(), 2u);
    EXPECT_EQ(particles->getEmitterCount(), 0u) << "not managed";
    m_owned.clear();
    EXPECT_EQ(particles->getFreeEmitterCount(), 0u);
    // Every definition's count of live emitters must fall back to zero as well, or the manager
    // would go on believing that an effect is in use.
    for (const auto& entry : particles->getDefinitions())
        EXPECT_EQ(entry.second.count, 0) << entry.first;

    // A widget outliving the manager keeps an empty emitter and goes quietly.
    cParticleEffect& late = effect("<e name=\"dot\"/>");
    // The order matches TearDown, pointer first and manager second, but here a widget is still
    // alive and has to survive a draw and its own destruction afterwards.
    cApp::m_particles = nullptr;
    particles.reset();
    late.draw();
    m_owned.clear();
}

// ---- cBackground --------------------------------------------------------------------

TEST_F(ParticleWidgets, BackgroundKeysAreIdsOrNamesWithTakenKeysNumbered)
{
    // Nine entries, of which seven load: the one with an empty name and the one with an unknown
    // name are skipped. The id 3now stands before the third snow so that the first numbered key
    // tried for it is already taken.
    auto xml = parse(R"(<screen><particles>
        <p name="snow" position="10,10"/>
        <p name="snow" position="20,10"/>
        <p name="dot" id="3now" position="60,10"/>
        <p name="snow" position="70,10"/>
        <p name="dot" id="sky" position="30,10"/>
        <p name="" id="empty" position="40,10"/>
        <p name="nothing" position="50,10"/>
        <p name="dot" id="a" position="80,10"/>
        <p name="dot" id="a" position="90,10"/>
      </particles></screen>)");
    cBackground background;
    background.load(xml.get(), cVector2(0, 100), 0);
    std::vector<std::string> keys;
    // The map yields its keys sorted, digits before letters, and not in load order. In a numbered
    // key the number replaces the first letter, so snow becomes 1now and the one-letter key a
    // becomes just 6.
    for (const auto& entry : background.getEmitters())
        keys.push_back(entry.first);
    // snow, then 1now (one stored); the third snow finds 3 stored, but 3now
    // is taken, so 4now; the second "a" finds 6 stored and becomes 6.
    EXPECT_EQ(keys, (std::vector<std::string>{"1now", "3now", "4now", "6", "a", "sky", "snow"}));
    EXPECT_EQ(particles->getFreeEmitterCount(), 7u);
    // Each entry has its own x, so the position proves which element received which key.
    const std::pair<const char*, float> where[] = {{"snow", 10}, {"1now", 20}, {"sky", 30}, {"3now", 60},
                                                   {"4now", 70}, {"a", 80},    {"6", 90}};
    for (const auto& w : where) {
        SCOPED_TRACE(w.first);
        cEmitter* emitter = background.get(w.first);
        ASSERT_NE(emitter, nullptr);
        // The point is optional, so it is checked before being dereferenced below.
        ASSERT_TRUE(emitter->getFollowedPoint().has_value());
        EXPECT_FLOAT_EQ(emitter->getFollowedPoint()->x, w.second);
        EXPECT_FLOAT_EQ(emitter->getFollowedPoint()->y, 110.0f) << "plus the offset";
    }

    // The second load reuses every key. Without dropping the old effects first, their keys would
    // count as taken and both totals would grow past seven.
    background.load(xml.get(), cVector2(0, 0), 0);
    EXPECT_EQ(background.getEmitters().size(), 7u) << "loading again replaces the effects";
    EXPECT_EQ(particles->getFreeEmitterCount(), 7u);
    background.clear();
    EXPECT_TRUE(background.getEmitters().empty());
    EXPECT_EQ(particles->getFreeEmitterCount(), 0u);
}

TEST_F(ParticleWidgets, BackgroundPositionsAreAnchoredAndEveryEffectDraws)
{
    auto xml = parse(R"(<screen><particles>
        <p name="dot" id="left" position="20,30"/>
        <p name="dot" id="corner" position="20,30" anchor="2"/>
      </particles></screen>)");
    cBackground background;
    background.load(xml.get(), cVector2(4, 2), 0);
    ASSERT_EQ(background.getEmitters().size(), 2u);
    // The offset is added before the anchor: (24, 32) from the bottom-right.
    EXPECT_FLOAT_EQ(background.get("corner")->getFollowedPoint()->x, 128.0f - 24.0f);
    // The same sum serves the y axis: 30 + 2 = 32, and 128 - 32 = 96.
    EXPECT_FLOAT_EQ(background.get("corner")->getFollowedPoint()->y, 128.0f - 32.0f);
    particles->update(0.1f);
    drawParticles([&] { background.draw(); });
    // The unanchored effect stands at (20 + 4, 30 + 2) = (24, 32), so its square covers 20 to 28
    // by 28 to 36.
    EXPECT_EQ(whitePixels(20, 28, 28, 36), 64);
    EXPECT_EQ(whitePixels(100, 92, 108, 100), 64);
    // Two squares of 64 pixels and nothing else in the frame.
    EXPECT_EQ(whitePixels(0, 0, m_width, m_height), 128);
    savePng();
}

// ---- cSantaClausEffect --------------------------------------------------------------

namespace {

// Adds a scripted audio device and a small sequence file to the particle fixture, so that a test
// can count the sounds started and see which effects are drawn after each step.
class Sequence : public ParticleWidgets {
protected:
    Sequence()
    {
        for (const char* name : {"a", "b", "c"}) {
            soundtest::WavSpec spec;
            // The letter at the end of the samples makes the three sound files differ in content.
            spec.samples = soundtest::pcmRamp(200) + name;
            m_files[std::string("sounds/") + name + ".wav"] = soundtest::makeWav(spec);
        }
        // Every delay is a multiple of 0.25, which a float holds exactly, so steps of 0.25 meet
        // the delays without rounding.
        m_files[cSantaClausEffect::kFileName] = R"(<view><santa_effect>
            <sounds>
              <s name="sounds/a.wav" delay="0"/>
              <s name="sounds/b.wav" delay="0.5"/>
              <s name="sounds/c.wav" delay="1.25"/>
            </sounds>
            <effects>
              <e name="dot" position="20,20" delay="0.25"/>
              <e name="dot" position="60,20" delay="0.75"/>
            </effects>
          </santa_effect></view>)";
    }

    void SetUp() override
    {
        ParticleWidgets::SetUp();
        if (HasFatalFailure())
            return;
        // The device reports into the shared audio state, which the fixture also holds, so a test
        // can read the plays while the manager owns the device.
        sounds = std::make_unique<Engine::cSoundManager>(std::make_unique<scripted::Device>(audio),
                                                         std::make_unique<Engine::cAudioSession>(false));
    }

    void TearDown() override
    {
        // The sequence goes first, then the sounds, then the particles in the base class, so each
        // user is gone before what it uses.
        santa.reset();
        sounds.reset();
        ParticleWidgets::TearDown();
    }

    // Plays of every source of the scripted device so far.
    int plays() const
    {
        int n = 0;
        // The counters only add up, so tests compare totals since the start and not the plays of a
        // single step.
        for (const scripted::Source* source : audio->sources)
            n += source->plays;
        return n;
    }

    // Which effects show particles (by their places).
    std::vector<bool> shown()
    {
        // Asking has a side effect: each call moves the particle manager on by 0.05 s, so that an
        // effect which has just begun has particles to show. The sequence's own delays do not move
        // here.
        particles->update(0.05f);
        drawParticles([&] { santa->draw(); });
        // The effects stand at (20, 20) and (60, 20), so each rectangle is the 8 x 8 square around
        // one of them.
        return {whitePixels(16, 16, 24, 24) > 0, whitePixels(56, 16, 64, 24) > 0};
    }

    // Declared before the sound manager, so it is ready when SetUp passes it to the device and
    // outlives the manager.
    std::shared_ptr<scripted::State> audio = std::make_shared<scripted::State>();
    std::unique_ptr<Engine::cSoundManager> sounds;
    std::unique_ptr<cSantaClausEffect> santa;
};

} // namespace

TEST_F(Sequence, SoundsAndEffectsStartByTheirDelays)
{
    santa = std::make_unique<cSantaClausEffect>();
    ASSERT_EQ(santa->getSounds().size(), 3u);
    ASSERT_EQ(santa->getEffects().size(), 2u);
    for (const auto& e : santa->getEffects()) {
        EXPECT_EQ(e.effect->m_id, 0);
        ASSERT_NE(e.effect->getEmitter(), nullptr);
    }

    // A whole second before start exceeds several delays. The steps below still begin from the
    // full delays, so time spent before start is not counted.
    santa->update(1.0f);
    EXPECT_EQ(plays(), 0) << "nothing before start";
    EXPECT_EQ(shown(), (std::vector<bool>{false, false}));

    santa->start();
    struct Step {
        float dt;
        int plays;                // sounds started so far
        std::vector<bool> shown;  // effects drawn after the step
    };
    // Steps of 0.25 s land exactly on every delay: each sound still plays once.
    const Step steps[] = {
        {0.25f, 1, {true, false}},  // a at once; the first effect at 0.25
        {0.25f, 2, {true, false}},  // b at 0.5
        {0.25f, 2, {true, true}},   // the second effect at 0.75
        {0.25f, 2, {true, true}},
        {0.25f, 3, {true, true}},   // c at 1.25
        {1.00f, 3, {true, true}},
    };
    int n = 0;
    // The steps add up to 0.25, 0.5, 0.75, 1.0, 1.25 and 2.25 s. The long last one shows that
    // sounds already played stay played.
    for (const Step& s : steps) {
        SCOPED_TRACE(++n);
        santa->update(s.dt);
        EXPECT_EQ(plays(), s.plays);
        EXPECT_EQ(shown(), s.shown);
    }
    EXPECT_EQ(sounds->getFireAndForgetCount(), 3u);
    savePng();
}

TEST_F(Sequence, ASoundWithoutDelayPlaysInTheFirstUpdateAndStartRestartsTheEffects)
{
    santa = std::make_unique<cSantaClausEffect>();
    santa->start();
    // A step of no length is enough for the first sound, whose delay of 0 is already due.
    santa->update(0.0f);
    EXPECT_EQ(plays(), 1);

    cEmitter* emitter = santa->getEffects()[0].effect->getEmitter();
    // The manager advances the emitter although the sequence has not reached this effect's delay
    // of 0.25, which leaves a time for the second start to clear.
    particles->update(0.2f);
    EXPECT_GT(emitter->m_time, 0.0f);
    santa->start();
    EXPECT_FLOAT_EQ(emitter->m_time, 0.0f);
    EXPECT_EQ(emitter->m_state, 0);
    // The time since the first start is only 0.1 s, so the sound at 0.5 is not due either and the
    // total stays at 1.
    santa->update(0.1f);
    EXPECT_EQ(plays(), 1) << "delays are not reset: a second start plays nothing again";
}

TEST_F(Sequence, WithoutTheSoundManagerOrTheViewNothingRuns)
{
    santa = std::make_unique<cSantaClausEffect>();
    santa->start();
    // The sound manager goes while the sequence is alive and started; the long step that follows
    // would otherwise pass every delay.
    sounds.reset();
    santa->update(2.0f);
    // The delay began at 0, so a countdown of 2 s would have left a different value here.
    EXPECT_EQ(santa->getSounds()[0].delay, 0.0f) << "no countdown without the sound manager";
    EXPECT_EQ(shown(), (std::vector<bool>{false, false}));
}

// Uses the plain particle fixture, which does not list the sequence's file, so construction finds
// no sounds and no effects.
TEST_F(ParticleWidgets, ASequenceWithoutItsViewIsEmpty)
{
    cSantaClausEffect santa;
    EXPECT_TRUE(santa.getSounds().empty());
    EXPECT_TRUE(santa.getEffects().empty());
    santa.start();
    santa.update(1.0f);
    santa.draw();
    // Being started is recorded even when there is nothing to play.
    EXPECT_TRUE(santa.isStarted());
}
