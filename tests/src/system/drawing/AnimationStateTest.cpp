/*
 * Checks the frame stepping of gfxAnimationState with plain numbers, without a renderer or a
 * texture. Elapsed time goes into update, which reports each new frame through a callback; where
 * the sequence matters, the callback writes the index back to current. The modes, the time left
 * over, the cases without steps and the bound on a long stall are covered. The last test checks
 * separately how a frame index becomes a position in a strip image.
 */
#include "system/drawing/gfxAnimationState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Frames shown over `steps` updates of one frame time each, starting at frame `start`.
std::vector<int> play(gfxAnimationState& state, int steps)
{
    std::vector<int> shown{state.current};
    // Each update is slightly longer than one frame time, so rounding cannot leave it just short
    // of a step. Six updates add up to an excess of only 0.0006 of a frame, far from causing a
    // second step.
    for (int i = 0; i < steps; ++i)
        state.update(state.frameTime * 1.0001f, [&](int index) {
            state.current = index;
            shown.push_back(index);
        });
    return shown;
}

// The list holds the start frame and then each reported one. Six updates give seven entries when
// looping, but only three with MODE_ONCE, as nothing is reported after the end.
struct ModeCase {
    unsigned mode;
    int start;
    std::vector<int> frames;
};

} // namespace

TEST(AnimationState, ModesStepThroughThreeFrames)
{
    const ModeCase cases[] = {
        {0, 0, {0, 1, 2, 0, 1, 2, 0}},
        {gfxAnimationState::MODE_ONCE, 0, {0, 1, 2}},
        {gfxAnimationState::MODE_PINGPONG, 0, {0, 1, 2, 1, 0, 1, 2}},
        {gfxAnimationState::MODE_BACKWARDS, 2, {2, 1, 0, 2, 1, 0, 2}},
        {gfxAnimationState::MODE_BACKWARDS | gfxAnimationState::MODE_ONCE, 2, {2, 1, 0}},
    };
    for (const ModeCase& c : cases) {
        gfxAnimationState state;
        state.frameCount = 3;
        state.setFps(10.0f);
        state.setMode(c.mode);
        state.current = c.start;
        state.playing = true;
        EXPECT_EQ(play(state, 6), c.frames) << "mode " << c.mode;
        EXPECT_EQ(state.playing, (c.mode & gfxAnimationState::MODE_ONCE) == 0) << "mode " << c.mode;
    }
}

TEST(AnimationState, OneUpdateTakesEveryElapsedFrameAndKeepsTheRest)
{
    gfxAnimationState state;
    state.frameCount = 10;
    state.setFps(30.0f);
    state.playing = true;
    int calls = 0;
    state.update(0.11f, [&](int index) {
        state.current = index;
        ++calls;
    });
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(state.current, 3);
    // At 30 fps three frames take 0.1 s of the 0.11 s, and the remaining 0.01 s is kept for the
    // next update.
    EXPECT_NEAR(state.accumulator, 0.11f - 3.0f / 30.0f, 1e-4);
}

TEST(AnimationState, NoStepsWhenStoppedSingleFrameOrWithoutARate)
{
    struct Case {
        bool playing;
        int frames;
        float fps;
    };
    // Each row breaks one condition: not playing, a single frame, a zero rate, a negative rate.
    for (const Case& c : {Case{false, 3, 30}, Case{true, 1, 30}, Case{true, 3, 0}, Case{true, 3, -5}}) {
        gfxAnimationState state;
        state.frameCount = c.frames;
        state.setFps(c.fps);
        state.playing = c.playing;
        int calls = 0;
        state.update(100.0f, [&](int) { ++calls; });
        EXPECT_EQ(calls, 0) << c.playing << " " << c.frames << " " << c.fps;
    }
}

TEST(AnimationState, ALongStallIsBoundedInSteps)
{
    gfxAnimationState state;
    state.frameCount = 4;
    state.setFps(1e6f);
    state.playing = true;
    int calls = 0;
    // An hour at a million frames per second would be 3.6 billion steps. The backlog must be
    // dropped too, or the following updates would go on working it off.
    state.update(3600.0f, [&](int index) {
        state.current = index;
        ++calls;
    });
    EXPECT_GT(calls, 0);
    EXPECT_LE(calls, 9);
    EXPECT_LT(state.accumulator, state.frameTime);
}

TEST(AnimationState, StripFramesWrapOntoTheNextRows)
{
    struct Case {
        int index, baseX, imageWidth;
        int x, y;
    };
    // 64 x 32 frames, the strip's first row at y 100.
    const Case cases[] = {
        {0, 192, 256, 192, 100}, {1, 192, 256, 0, 132}, {4, 192, 256, 192, 132}, {5, 192, 256, 0, 164},
        {2, 0, 256, 128, 100},   {4, 0, 256, 0, 132},
        // No image (a missing texture) or one narrower than a frame: the first frame stays.
        {3, 0, 0, 0, 100},       {3, 0, 32, 0, 100},
    };
    for (const Case& c : cases) {
        // Starting from -1 makes an output that was never written fail, even where 0 is expected.
        int x = -1, y = -1;
        gfxStripFramePosition(c.index, c.baseX, 100, 64, 32, c.imageWidth, x, y);
        EXPECT_EQ(x, c.x) << "frame " << c.index << " from " << c.baseX << " in " << c.imageWidth;
        EXPECT_EQ(y, c.y) << "frame " << c.index << " from " << c.baseX << " in " << c.imageWidth;
    }
}
