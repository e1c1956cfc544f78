// The wave number and the sign splash: reading the committed digit set and
// sign file, the grow / hold / fade states over time, numbers the digit set
// cannot show, the centred two-digit number and the sign drawn on the
// headless frame, and the screen size taken again when it changes.
#include "src/system/HudFixture.h"

#include "system/effects/cWaveInfoEffect.h"
#include "system/effects/cWaveSplash.h"

#include "support/LogCapture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979323846f;
// The tolerances in the timing tests are multiples of this step, about 4.2 ms, because a state
// change can only be seen at the end of a step.
constexpr float kStep = 1.0f / 240.0f;

// When each state was first seen while stepping an announcement.
struct Timeline {
    // Stays at -1 if the state is never seen, which no expected time can match, so a skipped state
    // fails the comparison.
    float holdAt = -1;      // state 2
    float fadeAt = -1;      // state 3
    float doneAt = -1;      // back to 0
    float alphaAtHold = 0;  // alpha when the hold starts
    float finalScale = 0;
};

// Steps an already started effect until it returns to state 0 or the time limit passes. The
// accessors come in as functions, so the same loop serves both cWaveSplash and cWaveInfoEffect.
// The state on entry is taken as already seen and gets no time of its own.
Timeline run(const std::function<void(float)>& update, const std::function<int()>& state,
             const std::function<float()>& alpha, const std::function<float()>& scale, float seconds = 10.0f)
{
    Timeline t;
    float time = 0;
    int last = state();
    for (int i = 0; time < seconds && state() != 0; ++i) {
        update(kStep);
        // Worked out from the step count rather than summed, so rounding errors do not pile up
        // over as many as 2400 steps.
        time = static_cast<float>(i + 1) * kStep;
        const int now = state();
        // Only a change is recorded, so each time is that of the first step in the new state, up
        // to one step later than the exact moment.
        if (now != last) {
            if (now == 2) {
                t.holdAt = time;
                t.alphaAtHold = alpha();
            } else if (now == 3) {
                t.fadeAt = time;
            } else if (now == 0) {
                t.doneAt = time;
            }
            last = now;
        }
        // Overwritten on every step, so it ends as the scale at the moment the effect finished,
        // not at the start of the hold.
        t.finalScale = scale();
    }
    return t;
}

// Adds small sign files to the fixture's file table, each changing only the timing values its test
// is about. The tests open them by these names through the cWaveSplash constructor.
class Waves : public HudFixture {
protected:
    Waves()
    {
        m_files["test/defaults.xml"] = "<splash/>";
        m_files["test/fast.xml"] =
            "<splash><prefs scale_factor=\"1.5\" scale_time=\"0.5\" alpha_time_up=\"0.25\" alpha_time_down=\"2\" "
            "flat_time=\"0.5\"/></splash>";
        m_files["test/small.xml"] = "<splash><prefs scale_factor=\"0.8\" alpha_time_up=\"2\"/>"
                                    "<sign texture=\"hud/hard_sign\" rect=\"0,32,64,64\"/></splash>";
        m_files["test/instant.xml"] =
            "<splash><prefs scale_time=\"0\" alpha_time_up=\"0\" alpha_time_down=\"0\" flat_time=\"0\"/>"
            "<sign texture=\"hud/hard_sign\" rect=\"0,32,64,64\"/></splash>";
    }
};

} // namespace

TEST_F(Waves, ReadsTheCommittedDigitSet)
{
    cWaveInfoEffect effect;
    ASSERT_EQ(effect.getSlotCount(), 10);
    for (int d = 0; d < 10; ++d) {
        // Digit d is a cell 24 wide and 32 high starting at x = 24 * d, so digit 7 starts at 168.
        // The null check is an ASSERT because the lines after it use the pointer.
        gfxSprite* digit = effect.getDigit(d);
        ASSERT_NE(digit, nullptr) << d;
        Engine::cRect rect;
        digit->getRect(rect);
        EXPECT_FLOAT_EQ(rect.left, 24.0f * static_cast<float>(d));
        EXPECT_EQ(digit->getDrawWidth(), 24);
        EXPECT_EQ(digit->getDrawHeight(), 32);
        EXPECT_TRUE(digit->hasTexture());
    }
    EXPECT_EQ(effect.getState(), 0);
    EXPECT_EQ(effect.animation().screenWidth, 128);
}

TEST_F(Waves, GrowHoldAndFadeOverTime)
{
    struct Case {
        const char* file;
        float holdAt, alphaAtHold, fadeAt, doneAt, finalScale;
    };
    // With the default factor of 2 the hold begins when sin(t) is 0.5, at about 0.524 s. Alpha has
    // then risen to the same 0.524, so the fade takes only that long and not a full second: fade
    // at about 1.524 s, done at about 2.047 s.
    const float t1 = kPi / 6.0f;                       // sin(t) * 2 reaches 1
    // About 0.365 s. At 0.25 s per unit alpha would be near 1.46 by then, which is why this case
    // expects it cut to 1 at the hold. The fade then starts at about 0.865 s and ends at about
    // 2.865 s.
    const float t2 = 0.5f * std::asin(1.0f / 1.5f);    // sin(t / 0.5) * 1.5 reaches 1
    const Case cases[] = {
        // alpha grows 1 per second to about 0.52, holds 1 s, fades 1 per second
        {"test/defaults.xml", t1, t1, t1 + 1.0f, t1 + 1.0f + t1, 2.0f},
        // alpha is past 1 when the scale arrives: it holds at 1 and fades in 2 s
        {"test/fast.xml", t2, 1.0f, t2 + 0.5f, t2 + 0.5f + 2.0f, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        cWaveSplash splash{Engine::cString(c.file)};
        splash.start();
        const Timeline t = run([&](float dt) { splash.update(dt); }, [&] { return splash.getState(); },
                               [&] { return splash.getAlpha(); }, [&] { return splash.getScale(); });
        // The allowance widens from 2 to 4 steps along the timeline, since each state change is
        // rounded to a step and the later ones inherit the earlier delays.
        EXPECT_NEAR(t.holdAt, c.holdAt, 2 * kStep);
        EXPECT_NEAR(t.alphaAtHold, c.alphaAtHold, 2 * kStep);
        EXPECT_NEAR(t.fadeAt, c.fadeAt, 3 * kStep);
        EXPECT_NEAR(t.doneAt, c.doneAt, 4 * kStep);
        // The scale has to stop at its factor: by 2.047 s the bare sine would already have turned
        // back to about 1.78.
        EXPECT_NEAR(t.finalScale, c.finalScale, 1e-4);
        EXPECT_EQ(splash.getAlpha(), 0.0f);
    }

    // The wave number runs the same way with the committed file's timing.
    cWaveInfoEffect effect;
    effect.start(7);
    EXPECT_EQ(effect.getState(), 1);
    const Timeline t = run([&](float dt) { effect.update(dt); }, [&] { return effect.getState(); },
                           [&] { return effect.getAlpha(); }, [&] { return effect.getScale(); });
    EXPECT_NEAR(t.holdAt, t1, 2 * kStep);
    EXPECT_NEAR(t.fadeAt, t1 + 1.0f, 3 * kStep);
    EXPECT_NEAR(t.doneAt, 2 * t1 + 1.0f, 4 * kStep);
    EXPECT_NEAR(effect.getScale(), 2.0f, 1e-4) << "the scale keeps growing to its factor";
}

TEST_F(Waves, ScaleFactorBelowOneNeverLeavesTheFirstState)
{
    // The hold starts only once the scale reaches 1, and a factor of 0.8 cannot get there. After
    // 600 steps of 1/60 s, which is 10 s at 2 s per unit, alpha has grown to 5.
    cWaveSplash splash{Engine::cString("test/small.xml")};
    splash.start();
    for (int i = 0; i < 600; ++i)
        splash.update(1.0f / 60.0f);
    EXPECT_EQ(splash.getState(), 1);
    EXPECT_NEAR(splash.getScale(), 0.8f, 1e-5);
    EXPECT_NEAR(splash.getAlpha(), 5.0f, 1e-3) << "alpha is not limited while growing";

    // The sign itself is drawn at most opaque.
    gfxRenderer* renderer = gfxRenderer::getInstance();
    renderer->beginScene();
    splash.draw();
    EXPECT_EQ(renderer->getPendingQuads(), 1);
    // The top byte of a vertex colour is its alpha. An alpha of 5 has to be limited before it is
    // packed, or it would not fit in that byte.
    EXPECT_EQ(splash.getSign()->getQuad().v[0].color >> 24, 255u);
    renderer->endScene();
}

TEST_F(Waves, ZeroDurationsPassAtOnce)
{
    cWaveSplash splash{Engine::cString("test/instant.xml")};
    splash.start();
    // One update moves on by at most one state, even when the state lasts no time, so three
    // updates are needed to get from growing back to idle.
    const int expected[] = {2, 3, 0};
    for (int state : expected) {
        // A step of 0 against durations of 0 is the 0 / 0 case, hence the NaN checks below.
        splash.update(0.0f);
        EXPECT_EQ(splash.getState(), state);
        EXPECT_FALSE(std::isnan(splash.getAlpha()));
        EXPECT_FALSE(std::isnan(splash.getScale()));
    }
    EXPECT_EQ(splash.getAlpha(), 0.0f);
}

TEST_F(Waves, TwelveIsCentredAsABlockOfTwoDigits)
{
    cWaveInfoEffect effect;
    effect.start(12);
    EXPECT_STREQ(effect.getText(), "12");
    // Into the hold: scale at least 1.
    while (effect.getState() == 1)
        effect.update(1.0f / 60.0f);
    // The first 1/60 s step past 0.524 s is the 32nd, so scale is about 1.017 and alpha about
    // 0.533 here.
    ASSERT_EQ(effect.getState(), 2);
    const float s = effect.getScale();
    const float alpha = effect.getAlpha();
    drawFrame([&] { effect.draw(); });

    const gfxQuad& one = effect.getDigit(1)->getQuad();
    const gfxQuad& two = effect.getDigit(2)->getQuad();
    // Two cells of 24 * 1.017 take about 48.8 of the 128 pixels, which puts left near 39.6; one
    // cell of 32 * 1.017 puts top near 47.7. Vertex 0 is the top left corner and vertex 3 the
    // bottom right.
    const float left = (128.0f - 2.0f * 24.0f * s) / 2.0f;
    const float top = (128.0f - 32.0f * s) / 2.0f;
    EXPECT_NEAR(one.v[0].x, left, 1e-3);
    EXPECT_NEAR(one.v[0].y, top, 1e-3);
    EXPECT_NEAR(one.v[3].x, left + 24.0f * s, 1e-3);
    EXPECT_NEAR(two.v[0].x, one.v[3].x, 1e-3) << "the second digit starts where the first ends";
    EXPECT_NEAR(two.v[3].x, 128.0f - left, 1e-3);
    EXPECT_NEAR(two.v[3].y, 128.0f - top, 1e-3);
    EXPECT_EQ(one.v[0].color >> 24, static_cast<uint32_t>(alpha * 255.0f));

    // Pixels: a cell point (cx, cy) of digit d lands at the screen point below.
    auto at = [&](int d, float cx, float cy) {
        // Here d is the position in the number, not the digit's value: at(0, ...) is in the one
        // and at(1, ...) in the two. For example at(0, 12, 8) gives x = 39.6 + 12.2 and y = 47.7 +
        // 8.1, which is pixel (51, 55).
        return std::pair<int, int>{static_cast<int>(left + (24.0f * static_cast<float>(d) + cx) * s),
                                   static_cast<int>(top + cy * s)};
    };
    // A white texel blended over the black frame leaves 255 * alpha in each colour channel, about
    // 136 here.
    const uint8_t expected = static_cast<uint8_t>(255.0f * alpha);
    auto bright = [&](std::pair<int, int> p) {
        sRGBA seen = pixel(p.first, p.second);
        seen.a = 255;   // the frame's alpha follows the blend; compare the colour
        return nearColor(seen, sRGBA{expected, expected, expected, 255}, 6);
    };
    // The one: a centred stem with a flag and a foot, so it reads as a one
    // rather than a bar.
    EXPECT_TRUE(bright(at(0, 12, 8))) << "the one's stem, above";
    EXPECT_TRUE(bright(at(0, 12, 24))) << "the one's stem, below";
    EXPECT_TRUE(bright(at(0, 7, 6))) << "the one's flag";
    EXPECT_TRUE(bright(at(0, 7, 28))) << "the one's foot";
    EXPECT_FALSE(bright(at(0, 18, 8))) << "no right bar";
    EXPECT_FALSE(bright(at(0, 5, 16))) << "the one has no left bar";
    EXPECT_TRUE(bright(at(1, 12, 4))) << "the two's top bar";
    EXPECT_TRUE(bright(at(1, 5, 22))) << "the two's lower left bar";
    EXPECT_FALSE(bright(at(1, 18, 22))) << "the two has no lower right bar";
    // The number spans roughly x = 39.6 to 88.4, so the columns near both edges must still be
    // black.
    EXPECT_EQ(pixel(2, 64), (sRGBA{0, 0, 0, 255}));
    EXPECT_EQ(pixel(125, 64), (sRGBA{0, 0, 0, 255}));
}

TEST_F(Waves, DrawsNothingIdleAndTheDigitsAtTheEffectsAlpha)
{
    cWaveInfoEffect effect;
    gfxRenderer* renderer = gfxRenderer::getInstance();
    renderer->beginScene();
    effect.draw();
    EXPECT_EQ(renderer->getPendingQuads(), 0) << "idle";

    effect.start(88);
    effect.update(0.25f);
    effect.draw();
    // Both places use the one sprite of digit 8, yet each draw must add a quad of its own.
    EXPECT_EQ(renderer->getPendingQuads(), 2);
    // Alpha grows 1 per second, so 0.25 s gives 63.75, cut to 63 in the colour's top byte.
    EXPECT_EQ(effect.getDigit(8)->getQuad().v[0].color >> 24, static_cast<uint32_t>(0.25f * 255.0f));

    while (effect.getState() != 0)
        effect.update(0.1f);
    renderer->endScene();
    renderer->beginScene();
    effect.draw();
    EXPECT_EQ(renderer->getPendingQuads(), 0) << "finished";
    renderer->endScene();
}

TEST_F(Waves, TakesTheScreenSizeAgainWhenItChanges)
{
    cWaveInfoEffect effect;
    effect.start(5);
    effect.update(1.0f);
    ASSERT_EQ(effect.getState(), 2);
    const float w = 24.0f * effect.getScale();

    // The new width alone changes nothing: until screenChanged is set, the effect keeps centring
    // on the 128 it took when it was constructed.
    screenWidth = 300;
    effect.draw();
    EXPECT_NEAR(effect.getDigit(5)->getQuad().v[0].x, (128.0f - w) / 2.0f, 1e-3) << "the size taken at construction";
    screenChanged = true;
    effect.draw();
    // Both values are put back straight after the draw. The effect has taken its own copy by then,
    // so the checks below still see 300.
    screenChanged = false;
    screenWidth = 128;
    EXPECT_NEAR(effect.getDigit(5)->getQuad().v[0].x, (300.0f - w) / 2.0f, 1e-3);
    EXPECT_EQ(effect.animation().screenWidth, 300);
    gfxRenderer::getInstance()->beginScene();
}

namespace {

// Ten digit elements, the fifth named 13: slot 3 twice, slot 4 empty.
class WavesWithADuplicateDigit : public Waves {
protected:
    // The file is replaced in the constructor because the effect reads it while being constructed
    // in the test body, so it has to be in place before that.
    WavesWithADuplicateDigit()
    {
        std::string digits;
        for (int name : {0, 1, 2, 3, 13, 5, 6, 7, 8, 9})
            digits += "<digit name=\"" + std::to_string(name) + "\" texture=\"hud/digit_" + std::to_string(name % 10) +
                      "\" rect=\"" + std::to_string(24 * (name % 10)) + ",0,24,32\"/>";
        m_files["game/digits.xml"] = "<wave_info><digits>" + digits + "</digits></wave_info>";
    }
};

// Five digit elements: slots 0 to 4 only.
class WavesWithFiveDigits : public Waves {
protected:
    WavesWithFiveDigits()
    {
        std::string digits;
        for (int name = 0; name < 5; ++name)
            digits += "<digit name=\"" + std::to_string(name) + "\" texture=\"hud/digit_" + std::to_string(name) +
                      "\" rect=\"" + std::to_string(24 * name) + ",0,24,32\"/>";
        m_files["game/digits.xml"] = "<wave_info><digits>" + digits + "</digits></wave_info>";
    }
};

struct Shown {
    int number;
    bool shown;
};

// Runs the numbers in turn through one effect. A number that can be shown must enter state 1
// without a warning; a refused one must leave the effect idle and log one.
void expectShown(cWaveInfoEffect& effect, LogCapture& log, const std::vector<Shown>& numbers)
{
    for (const Shown& n : numbers) {
        SCOPED_TRACE(n.number);
        // Cleared for each number, so a warning from an earlier one cannot count for this one.
        log.clear();
        effect.start(n.number);
        EXPECT_EQ(effect.getState(), n.shown ? 1 : 0);
        EXPECT_EQ(log.contains("(WW) cWaveInfoEffect"), !n.shown) << log.text();
        if (n.shown) {
            EXPECT_EQ(effect.getText(), std::to_string(n.number));
            // Drawing touches only sprites that exist.
            effect.update(0.3f);
            effect.draw();
            // Played to the end so that the next number starts from idle; otherwise the state 0
            // expected after a refusal could not be told from an announcement still running.
            while (effect.getState() != 0)
                effect.update(0.5f);
        }
    }
}

} // namespace

TEST_F(WavesWithADuplicateDigit, TheSecondDigitOfASlotIsReportedAndSkipped)
{
    LogCapture log;
    cWaveInfoEffect effect;
    EXPECT_EQ(log.count("(WW) Digit 3 already defined"), 1) << log.text();
    EXPECT_EQ(effect.getSlotCount(), 10);
    EXPECT_EQ(effect.getDigit(4), nullptr);
    Engine::cRect rect;
    effect.getDigit(3)->getRect(rect);
    EXPECT_FLOAT_EQ(rect.left, 72.0f) << "the first one stays";

    gfxRenderer::getInstance()->beginScene();
    // With slot 4 empty, any number containing a 4 is refused: 1234 and 2147483647 are, while
    // 1235678900 has ten digits and no 4. -1 is refused for its sign, as slot 1 exists. The
    // smallest int is written as a subtraction because 2147483648 does not fit an int.
    expectShown(effect, log, {{-1, false}, {4, false}, {1234, false}, {-2147483647 - 1, false}, {3, true},
                              {2147483647, false}, {0, true}, {1235678900, true}});
    gfxRenderer::getInstance()->endScene();
}

TEST_F(WavesWithFiveDigits, NumbersWithDigitsPastTheSetAreRefused)
{
    LogCapture log;
    cWaveInfoEffect effect;
    EXPECT_EQ(effect.getSlotCount(), 5);
    gfxRenderer::getInstance()->beginScene();
    // 19 fails on its 9 alone, while 40 and 4321 use only slots 0 to 4. -4 is refused although
    // slot 4 exists, so the sign is what counts.
    expectShown(effect, log, {{5, false}, {19, false}, {40, true}, {4321, true}, {-4, false}});
    gfxRenderer::getInstance()->endScene();
}

TEST_F(Waves, SignSplashWaitsOutItsDelayThenAnnouncesTheSignCentred)
{
    cWaveSplash splash{Engine::cString("game/hard_complexity_sign.xml")};
    ASSERT_NE(splash.getSign(), nullptr);
    EXPECT_FLOAT_EQ(splash.getDelay(), 0.5f);
    EXPECT_EQ(splash.getState(), 0);
    // Time passed while idle must not use up the delay: the countdown is still the full 0.5 after
    // start().
    splash.update(1.0f);
    EXPECT_EQ(splash.getState(), 0) << "idle until started";

    gfxRenderer* renderer = gfxRenderer::getInstance();
    renderer->beginScene();
    splash.draw();
    EXPECT_EQ(renderer->getPendingQuads(), 0);

    splash.start();
    EXPECT_EQ(splash.getState(), 1);
    EXPECT_FLOAT_EQ(splash.getCountdown(), 0.5f);
    for (int i = 0; i < 5; ++i)
        splash.update(0.1f);   // the fifth brings the countdown to 0
    // The delay is part of state 1, and the steps spent on it add nothing to the scale.
    EXPECT_FLOAT_EQ(splash.getScale(), 0.0f);
    EXPECT_NEAR(splash.getCountdown(), 0.0f, 1e-5);
    splash.draw();
    EXPECT_EQ(renderer->getPendingQuads(), 0) << "nothing during the delay";
    renderer->endScene();

    // Limited to 120 steps, or 2 s, so a splash that never reaches the hold fails the ASSERT below
    // instead of looping forever.
    for (int i = 0; i < 120 && splash.getState() == 1; ++i)
        splash.update(1.0f / 60.0f);
    ASSERT_EQ(splash.getState(), 2);
    const float s = splash.getScale();
    const float alpha = splash.getAlpha();
    EXPECT_GE(s, 1.0f);
    drawFrame([&] { splash.draw(); });
    const gfxQuad& quad = splash.getSign()->getQuad();
    // The sign is 64 by 64 and centred on (64, 64), so each edge lies 32 * s from the centre.
    EXPECT_NEAR(quad.v[0].x, 64.0f - 32.0f * s, 1e-3);
    EXPECT_NEAR(quad.v[0].y, 64.0f - 32.0f * s, 1e-3);
    EXPECT_NEAR(quad.v[3].x, 64.0f + 32.0f * s, 1e-3);
    // The sign starts at row 32 of the atlas, so this is its point (16, 32): middle row, 16 left
    // of the centre. On screen that point lies at x = 64 - 16 * s, y = 64, which is read below.
    const sRGBA red = atlasPixel(16, 32 + 32);
    const sRGBA faded{static_cast<uint8_t>(red.r * alpha), static_cast<uint8_t>(red.g * alpha),
                      static_cast<uint8_t>(red.b * alpha), 255};
    sRGBA seen = pixel(static_cast<int>(64.0f - 16.0f * s), 64);
    seen.a = 255;
    EXPECT_PRED3(nearColor, seen, faded, 6);
    EXPECT_EQ(pixel(2, 2), (sRGBA{0, 0, 0, 255}));

    // Started again while running: from the delay once more.
    splash.start();
    EXPECT_EQ(splash.getState(), 1);
    EXPECT_FLOAT_EQ(splash.getCountdown(), 0.5f);
    EXPECT_EQ(splash.getAlpha(), 0.0f);
}

TEST_F(Waves, MissingSignFileKeepsTheDefaults)
{
    cWaveSplash splash{Engine::cString("game/no_such_sign.xml")};
    EXPECT_EQ(splash.getSign(), nullptr);
    EXPECT_FLOAT_EQ(splash.getDelay(), 0.0f);
    EXPECT_FLOAT_EQ(splash.animation().scaleFactor, 2.0f);
    EXPECT_FLOAT_EQ(splash.animation().flatTime, 1.0f);
    splash.start();
    // The timeline runs even without a sign. With no delay, one step of 1 s takes the scale past 1
    // (2 * sin(1) is about 1.68), so the hold is reached and drawing must cope with the null sign.
    splash.update(1.0f);
    EXPECT_EQ(splash.getState(), 2);
    drawFrame([&] { splash.draw(); });
    EXPECT_EQ(pixel(64, 64), (sRGBA{0, 0, 0, 255}));
}
