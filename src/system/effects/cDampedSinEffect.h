#pragma once
// A value swinging around a base as a damped sine inside a time window.

class cDampedSinEffect {
public:
    explicit cDampedSinEffect(float base = 0);
    float update(float dt);
    void setBase(float value) { m_base = value; }
    float getBase() const { return m_base; }
    // A window end of 0 means no window. The times are not reset.
    void set(float windowStart, float windowEnd, float amplitude, float attenuation, float omega);

private:
    float m_time = 0;
    float m_amplitude = 0;
    float m_attenuation = 0;
    float m_omega = 0;
    float m_base;
    float m_windowStart = 0;
    float m_windowEnd = 0;
    float m_timeInWindow = 0;
};
