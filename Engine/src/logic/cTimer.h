#pragma once
// The frame timer over the platform clock (milliseconds, 32 bits). A clock
// step backwards or of more than 600 ms counts as 1 ms; a frame time above
// 1 / MinFps is clamped.

#include "iTime.h"

#include <cstdint>

namespace Engine {

class cTimer : public iTime {
public:
    // A larger clock step than this (or one backwards) counts as 1 ms.
    static constexpr uint32_t kMaxStepMs = 600;

    // Reads "MinFps" (default 15) and "MaxFps" (default 200) of section "Time"
    // of the constants when they exist.
    cTimer();
    ~cTimer() override = default;

    void update() override;
    void reset() override;
    float getDelta() const override { return m_delta; }
    float getRealDelta() const override { return m_realDelta; }
    float getTimeScale() const override { return m_timeScale; }
    void setTimeScale(float scale) override { m_timeScale = scale; }
    float getMinFps() const override { return m_minFps; }
    void setMinFps(float fps) override;
    float getFrameTime() const override { return m_delta; }
    float getFps() const override { return m_fps; }
    float getTime() const override { return m_time; }
    bool popClamped() override;
    bool setClamped(bool clamped) override;

    float getMaxFps() const { return m_maxFps; }
    float getMaxDelta() const { return m_maxDelta; }

private:
    void clockStep();

    uint32_t m_lastClock = 0;
    bool m_reset = false;
    float m_time = 0;
    float m_timeScale = 1.0f;
    float m_realDelta = 0;
    float m_delta = 0;
    float m_maxDelta = 0;
    float m_minFps = 15;
    float m_maxFps = 200;
    float m_fps = 0;
    unsigned m_frameCount = 0;
    float m_lastFpsTime = 0;
    bool m_clamped = true;
};

} // namespace Engine
