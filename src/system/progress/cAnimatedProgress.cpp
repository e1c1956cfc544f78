#include "cAnimatedProgress.h"

#include "Conversions.h"
#include "iXML.h"

#include <cmath>

void cAnimatedProgress::load(const Engine::iXML* element)
{
    cProgressBase::load(element);
    if (element)
        m_speed << element->getAttribute("speed");
}

void cAnimatedProgress::setTarget(float value, bool immediate)
{
    if (!immediate && m_target == value)
        return;
    if (!immediate && m_speed > 0.0f) {
        m_target = value;
        m_velocity = (value - std::ceil(m_current)) / m_speed;
        if (m_velocity != 0.0f)
            return;
        // A run of no length (the target is the current value rounded up)
        // would never arrive: it ends at once instead.
    }
    // Also a speed of 0 or less: no run can take that long, so jump.
    m_current = m_target = value;
    m_velocity = 0.0f;
    setValue(value);
}

void cAnimatedProgress::update(float frameTime)
{
    if (m_velocity == 0.0f)
        return;
    m_current += frameTime * m_velocity;
    if ((m_velocity > 0.0f && m_current >= m_target) || (m_velocity < 0.0f && m_current <= m_target)) {
        m_current = m_target;
        m_velocity = 0.0f;
    }
    setValue(m_current);
}
