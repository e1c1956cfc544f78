/*
 * Turns a millisecond clock into a running time, frame deltas and a frame rate. Each update
 * advances the time through clockStep, then derives the unscaled delta, limits it and scales it.
 * The getters return what the last update or reset left.
 */
#include "logic/cTimer.h"

#include "Platform.h"
#include "iConstants.h"

namespace Engine {

cTimer::cTimer()
{
    if (iConstants* constants = iConstants::m_this) {
        constants->getFloat("Time", "MinFps", m_minFps, 15.0f);
        constants->getFloat("Time", "MaxFps", m_maxFps, 200.0f);
    }
    m_maxDelta = 1.0f / m_minFps;
    m_lastClock = Platform::getClockMilliseconds();
}

void cTimer::clockStep()
{
    const uint32_t now = Platform::getClockMilliseconds();
    float step = 0.001f;
    // A clock that wraps past 32 bits looks like a step backwards. From 1000 to 1016 adds 0.016,
    // from 1000 to 1700 only 0.001.
    if (now >= m_lastClock && now - m_lastClock <= kMaxStepMs)
        step = static_cast<float>(now - m_lastClock) * 0.001f;
    m_lastClock = now;
    m_time += step;
}

void cTimer::update()
{
    const float before = m_time;
    clockStep();

    ++m_frameCount;
    const float sinceFps = m_time - m_lastFpsTime;
    if (sinceFps > 0.1f) {
        m_fps = static_cast<float>(m_frameCount) / sinceFps;
        m_lastFpsTime = m_time;
        m_frameCount = 0;
    }

    clockStep();

    // Spans both clock steps above; the clamp limits the deltas but not m_time.
    m_realDelta = m_time - before;
    if (m_realDelta > m_maxDelta) {
        m_realDelta = m_maxDelta;
        m_clamped = true;
    }
    if (m_realDelta == 0.0f)
        m_realDelta = 0.000001f;
    m_delta = m_realDelta * m_timeScale;

    if (m_reset) {
        m_reset = false;
        m_realDelta = 0;
        m_delta = 0;
    }
}

void cTimer::reset()
{
    // Absorbs the time elapsed so far; the flag then makes the next update report zero too.
    update();
    m_reset = true;
    m_realDelta = 0;
    m_delta = 0;
}

void cTimer::setMinFps(float fps)
{
    m_minFps = fps;
    m_maxDelta = 1.0f / fps;
}

bool cTimer::popClamped()
{
    const bool clamped = m_clamped;
    m_clamped = false;
    return clamped;
}

bool cTimer::setClamped(bool clamped)
{
    const bool previous = m_clamped;
    m_clamped = clamped;
    return previous;
}

} // namespace Engine
