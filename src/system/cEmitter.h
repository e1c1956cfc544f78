#pragma once
// A running particle effect handed out by the particle manager: follows a
// point, keeps its own loop and pause schedule and draws into the particle
// batch.

#include "cVector2.h"

#include <memory>
#include <string>

class cEmitter {
public:
    cEmitter() = default;
    virtual ~cEmitter() = default;

    cEmitter(const cEmitter&) = delete;
    cEmitter& operator=(const cEmitter&) = delete;

    // Advances the effect; answers whether it is still alive.
    virtual bool update(float frameTime);
    virtual void reset();
    // count < 0: every particle; otherwise about count particles per layer.
    virtual void draw(int count);
    virtual void notify(int) {}

    // Start (point) or stop (null) following a point.
    void setPosition(const Engine::cVector2* point);
    void setLocalPosition(const Engine::cVector2& point);
    void setRotation(float radians);
    void setEmissionAngle(float radians);
    bool isAlive() const;

    // 0 running, 1 pausing between runs, 2 stopped (owners set it directly).
    int m_state = 0;
    float m_time = 0.0f;
    float m_remaining = 1.0f;
    bool m_random = false;
    int m_loops = 1;
    int m_period = 0;
    std::string m_name;

private:
    std::unique_ptr<Engine::cVector2> m_follow;
    Engine::cVector2 m_localPosition;
    float m_rotation = 0.0f;
};
