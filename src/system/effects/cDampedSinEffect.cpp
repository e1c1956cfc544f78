/*
 * Advances a clock by each step and returns the base plus a decaying sine while the window is
 * open.
 */
#include "cDampedSinEffect.h"

#include <cmath>

cDampedSinEffect::cDampedSinEffect(float base) : m_base(base) {}

float cDampedSinEffect::update(float dt)
{
    m_time += dt;
    if (m_windowEnd == 0.0f || (m_windowStart <= m_time && m_time < m_windowEnd)) {
        // Counted apart from m_time, so the swing begins near phase zero wherever the window
        // starts.
        m_timeInWindow += dt;
        const float t = m_timeInWindow;
        return m_base + m_amplitude * std::exp(-m_attenuation * t) * std::sin(m_omega * t);
    }
    return m_base;
}

void cDampedSinEffect::set(float windowStart, float windowEnd, float amplitude, float attenuation, float omega)
{
    m_windowStart = windowStart;
    m_windowEnd = windowEnd;
    m_amplitude = amplitude;
    m_attenuation = attenuation;
    m_omega = omega;
}
