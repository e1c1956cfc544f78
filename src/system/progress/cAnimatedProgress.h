#pragma once
// A progress bar that runs toward a target value: every run takes "speed"
// seconds whatever its length.

#include "cProgressBase.h"

class cAnimatedProgress : public cProgressBase {
public:
    cAnimatedProgress() = default;

    // The bar, then "speed" (seconds) from the same element.
    void load(const Engine::iXML* element) override;
    virtual void update(float frameTime);
    // immediate: jump there; otherwise run from the current value.
    virtual void setTarget(float value, bool immediate);

    float getSpeed() const { return m_speed; }
    float getVelocity() const { return m_velocity; }
    float getCurrent() const { return m_current; }
    float getTarget() const { return m_target; }
    bool isRunning() const { return m_velocity != 0.0f; }

protected:
    float m_speed = 1.0f;
    float m_velocity = 0.0f;
    float m_current = 0.0f;
    float m_target = 0.0f;
};
