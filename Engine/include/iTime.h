#pragma once
// The frame timer: the frame time the whole program runs on, clamped to the
// minimum frame rate's period. Main thread only.

#include "cSingleton.h"

namespace Engine {

class iTime : public cSingleton<iTime> {
public:
    ~iTime() override = default;

    // Once per frame, from the logic loop.
    virtual void update() = 0;
    // Updates, then forces the frame time of this and the next update to 0.
    virtual void reset() = 0;
    // The scaled frame time in seconds (handed to the game's update callback).
    virtual float getDelta() const = 0;
    // The clamped frame time before scaling.
    virtual float getRealDelta() const = 0;
    virtual float getTimeScale() const = 0;
    virtual void setTimeScale(float scale) = 0;
    virtual float getMinFps() const = 0;
    // Frame times above 1 / fps are clamped from now on.
    virtual void setMinFps(float fps) = 0;
    virtual float getFrameTime() const = 0;
    virtual float getFps() const = 0;
    // Seconds accumulated since construction (unclamped steps).
    virtual float getTime() const = 0;
    // Answers whether a frame time was clamped since the last call, and clears it.
    virtual bool popClamped() = 0;
    // Stores the flag and answers the previous value.
    virtual bool setClamped(bool clamped) = 0;
};

} // namespace Engine
