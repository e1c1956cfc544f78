#pragma once
// Frame stepping shared by the frame animations: play once, backwards and
// ping-pong modes over a frame count, driven by frame times.
#include <cmath>

struct gfxAnimationState {
    enum : unsigned { MODE_ONCE = 1, MODE_BACKWARDS = 2, MODE_PINGPONG = 4 };

    bool playing = false;
    unsigned mode = 0;
    int frameCount = 1;
    int current = 0;
    int step = 1;
    float frameTime = 1.0f / 30.0f;
    float accumulator = 0.0f;

    // A rate that is not a positive number leaves the frame time at 0, which
    // update() takes as "stand still" instead of stepping without end.
    void setFps(float fps) { frameTime = (fps > 0.0f && std::isfinite(fps)) ? 1.0f / fps : 0.0f; }

    void setMode(unsigned newMode)
    {
        mode = newMode;
        step = (mode & MODE_BACKWARDS) ? -1 : 1;
    }

    // Advances by dt and calls setFrame(index) for every step taken.
    template <typename SetFrame>
    void update(float dt, SetFrame&& setFrame)
    {
        if (!playing || frameCount < 2 || !(frameTime > 0.0f) || !std::isfinite(frameTime))
            return;
        if (!(dt > 0.0f) || !std::isfinite(dt))
            return;
        accumulator += dt;
        // A long stall steps through at most two rounds of the frames.
        const float longest = frameTime * static_cast<float>(2 * frameCount);
        if (accumulator > longest)
            accumulator = longest + std::fmod(accumulator - longest, frameTime);
        while (accumulator >= frameTime) {
            accumulator -= frameTime;
            int next = current + step;
            if (next >= frameCount || next < 0) {
                if (mode & MODE_ONCE) {
                    playing = false;
                    return;
                }
                if (mode & MODE_PINGPONG) {
                    step = -step;
                    next = current + step;
                } else {
                    current = (mode & MODE_BACKWARDS) ? frameCount : -1;
                    next = current + step;
                }
            }
            setFrame(next);
        }
    }
};

// Where frame `index` of a strip of w x h frames lies in an image `imageWidth`
// texels wide, the first frame at (baseX, baseY): to the right of the first
// one, then wrapping onto the following rows. An image narrower than one
// frame (or no image at all) keeps every frame on the first one.
inline void gfxStripFramePosition(int index, int baseX, int baseY, int w, int h, int imageWidth, int& x, int& y)
{
    x = baseX;
    y = baseY;
    if (w <= 0 || h <= 0 || imageWidth < w)
        return;
    x = baseX + index * w;
    if (x <= imageWidth - w)
        return;
    const int perRow = imageWidth / w;
    const int k = index - (imageWidth - baseX) / w;
    x = (k % perRow) * w;
    y = baseY + h * (k / perRow + 1);
}
