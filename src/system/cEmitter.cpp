#include "system/cEmitter.h"

// Until effect files can be played an emitter has no particles: it keeps its
// schedule and position only.

bool cEmitter::update(float frameTime)
{
    m_time += frameTime;
    return isAlive();
}

void cEmitter::reset()
{
    m_state = 0;
    m_time = 0.0f;
    m_remaining = 1.0f;
}

void cEmitter::draw(int) {}

void cEmitter::setPosition(const Engine::cVector2* point)
{
    if (point)
        m_follow = std::make_unique<Engine::cVector2>(*point);
    else
        m_follow.reset();
}

void cEmitter::setLocalPosition(const Engine::cVector2& point) { m_localPosition = point; }

void cEmitter::setRotation(float radians) { m_rotation = radians; }

void cEmitter::setEmissionAngle(float) {}

bool cEmitter::isAlive() const { return m_loops >= 1 || m_loops == -1 || m_remaining > 0.0f; }
