// The frame timer: clock steps, the clamp to the minimum frame rate, the
// time scale, reset and the clamped flag, over an injected clock.

#include "file/cFileManager.h"
#include "logic/cConstants.h"
#include "logic/cTimer.h"
#include "resource/cResourceManager.h"
#include "support/ManualClock.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

using Engine::cTimer;

namespace {

struct sClampCase {
    const char* name;
    int32_t stepMs;       // clock movement before the update (may be negative)
    float realDelta;      // expected frame time
    float timeAdded;      // expected growth of the accumulated time
    bool clamped;
};

// At 15 frames per second the longest step is 66.67 ms, so 66 passes and 67 is clamped, while the
// accumulated time still grows by the full 67. Beyond 600 ms, or when the clock runs backwards,
// the step is replaced by 1 ms and does not count as clamped. An unmoved clock gives a tiny delta
// instead of zero.
const sClampCase kClampCases[] = {
    {"same millisecond", 0, 0.000001f, 0.0f, false},
    {"one frame", 20, 0.02f, 0.02f, false},
    {"just below the clamp", 66, 0.066f, 0.066f, false},
    {"just above the clamp", 67, 1.0f / 15, 0.067f, true},
    {"largest trusted step", 600, 1.0f / 15, 0.6f, true},
    {"suspended", 601, 0.001f, 0.001f, false},
    {"clock backwards", -5, 0.001f, 0.001f, false},
};

// Found by argument-dependent lookup, so it must stay in the namespace of the struct. Without it a
// failure would print the raw bytes of the case.
void PrintTo(const sClampCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimerClampTest : public ::testing::TestWithParam<sClampCase> {};

} // namespace

TEST_P(TimerClampTest, StepIsClampedOrDistrusted)
{
    const sClampCase& c = GetParam();
    // The clock must be in place before the timer is constructed. Its start at 50000 leaves room
    // for the step backwards.
    ManualClock clock(50000);
    cTimer timer;
    timer.popClamped();   // set by construction

    // A step of -5 becomes 4294967291, which in 32-bit arithmetic wraps 50000 round to 49995.
    clock.advance(static_cast<uint32_t>(c.stepMs));
    timer.update();

    EXPECT_FLOAT_EQ(timer.getRealDelta(), c.realDelta);
    // The time scale is still 1, so both deltas agree.
    EXPECT_FLOAT_EQ(timer.getDelta(), c.realDelta);
    EXPECT_NEAR(timer.getTime(), c.timeAdded, 1e-6);
    EXPECT_EQ(timer.popClamped(), c.clamped);
    EXPECT_FALSE(timer.popClamped());
}

INSTANTIATE_TEST_SUITE_P(Steps, TimerClampTest, ::testing::ValuesIn(kClampCases),
                         [](const ::testing::TestParamInfo<sClampCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // spaces of the case names are replaced.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

TEST(TimerTest, DefaultsAndClampedFlagAfterConstruction)
{
    ManualClock clock;
    cTimer timer;
    EXPECT_FLOAT_EQ(timer.getMinFps(), 15);
    EXPECT_FLOAT_EQ(timer.getMaxFps(), 200);
    EXPECT_FLOAT_EQ(timer.getMaxDelta(), 1.0f / 15);
    // The flag starts set and is cleared by the first pop.
    EXPECT_TRUE(timer.popClamped());
    EXPECT_FALSE(timer.popClamped());
    // setClamped() returns the previous state: false after the pops above, then the true that was
    // just set.
    EXPECT_FALSE(timer.setClamped(true));
    EXPECT_TRUE(timer.setClamped(false));
    EXPECT_FALSE(timer.popClamped());
}

TEST(TimerTest, AccumulatedTimeKeepsTheUnclampedSteps)
{
    ManualClock clock;
    cTimer timer;
    float frames = 0;
    // 500 and 300 ms are each cut to 1/15 s and 20 ms passes whole, so the frames add up to about
    // 0.153 s while the timer's own time reaches 0.82 s.
    for (uint32_t step : {500u, 20u, 300u}) {
        clock.advance(step);
        timer.update();
        frames += timer.getRealDelta();
    }
    EXPECT_NEAR(timer.getTime(), 0.82, 1e-5);
    EXPECT_NEAR(frames, 2.0f / 15 + 0.02f, 1e-5);
}

TEST(TimerTest, TimeScaleScalesOnlyTheDelta)
{
    ManualClock clock;
    cTimer timer;
    timer.setTimeScale(0.5f);
    clock.advance(20);
    timer.update();
    EXPECT_FLOAT_EQ(timer.getDelta(), 0.01f);
    EXPECT_FLOAT_EQ(timer.getFrameTime(), 0.01f);
    EXPECT_FLOAT_EQ(timer.getRealDelta(), 0.02f);
}

TEST(TimerTest, SetMinFpsMovesTheClamp)
{
    ManualClock clock;
    cTimer timer;
    // The limit becomes 33.3 ms: a step of 50 is cut to it and one of 33 passes.
    timer.setMinFps(30);
    clock.advance(50);
    timer.update();
    EXPECT_FLOAT_EQ(timer.getRealDelta(), 1.0f / 30);
    clock.advance(33);
    timer.update();
    EXPECT_FLOAT_EQ(timer.getRealDelta(), 0.033f);
}

TEST(TimerTest, ResetZeroesThisAndTheNextFrame)
{
    ManualClock clock;
    cTimer timer;
    // These 20 ms are still pending when reset() is called. They give no delta, yet they are part
    // of the 0.06 s checked at the end.
    clock.advance(20);
    timer.reset();
    EXPECT_EQ(timer.getDelta(), 0);
    EXPECT_EQ(timer.getRealDelta(), 0);
    clock.advance(20);
    // The first update after a reset also reports zero; normal deltas return with the one after
    // it.
    timer.update();
    EXPECT_EQ(timer.getDelta(), 0);
    EXPECT_EQ(timer.getRealDelta(), 0);
    clock.advance(20);
    timer.update();
    EXPECT_FLOAT_EQ(timer.getDelta(), 0.02f);
    // Time still ran through the reset.
    EXPECT_NEAR(timer.getTime(), 0.06, 1e-6);
}

TEST(TimerTest, FrameRateIsMeasuredOverMoreThanATenth)
{
    ManualClock clock;
    cTimer timer;
    // Three frames make 90 ms, not yet more than a tenth of a second, so the rate is still 0. The
    // fourth reaches 120 ms and gives 4 / 0.12, about 33.3.
    for (int i = 0; i < 3; ++i) {
        clock.advance(30);
        timer.update();
    }
    EXPECT_EQ(timer.getFps(), 0);
    clock.advance(30);
    timer.update();
    EXPECT_NEAR(timer.getFps(), 4 / 0.12, 0.01);
    // Counting starts again from the measurement.
    clock.advance(30);
    // Only 30 ms have passed since the measurement, so the old rate is kept.
    timer.update();
    EXPECT_NEAR(timer.getFps(), 4 / 0.12, 0.01);
}

TEST(TimerTest, ReadsTheFrameRatesFromTheConstants)
{
    TempFolders folders;
    // Element names are case-sensitive: the later "time" does not override the MinFps of "Time".
    folders.writeDocumentsFile("sys/constants.xml",
                               "<constants><Time MinFps=\"20\" MaxFps=\"60\"/><time MinFps=\"5\"/></constants>");
    Engine::cFileManager files("", "pack");
    Engine::cResourceManager resources;
    // The timer takes no arguments, so the constants must exist before it is constructed.
    Engine::cConstants constants("sys/constants.xml");
    ManualClock clock;
    cTimer timer;
    EXPECT_FLOAT_EQ(timer.getMinFps(), 20);
    EXPECT_FLOAT_EQ(timer.getMaxFps(), 60);
    clock.advance(100);
    timer.update();
    // With 20 frames per second as the minimum, 100 ms is cut to 1/20 s; the default of 15 would
    // have given 0.067.
    EXPECT_FLOAT_EQ(timer.getRealDelta(), 0.05f);
}
