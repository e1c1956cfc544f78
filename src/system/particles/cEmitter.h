#pragma once
// A running particle effect handed out by the particle manager: follows a
// point, keeps its own loop and pause schedule and draws into the particle
// batch.

#include "cExplodingManager.h"

#include "cVector2.h"
#include "system/drawing/cMatrix.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace SparkParticles {
class ISparkParticleEmitter;
}

class cEmitter {
public:
    // An emitter without an effect: it keeps its schedule only.
    cEmitter();
    // Gives the definition's link, its kit emitter (owned) and whether the
    // caller owns this emitter (free) or the manager does.
    cEmitter(cExplodingManager* manager, cExplodingManager::sParticle* definition,
             std::unique_ptr<SparkParticles::ISparkParticleEmitter> effect, bool free);
    // Deletes the kit emitter, then tells the manager (the definition's
    // count drops; a roll-out definition may unload its file).
    virtual ~cEmitter();

    cEmitter(const cEmitter&) = delete;
    cEmitter& operator=(const cEmitter&) = delete;

    // Advances the effect by frameTime (times the particle time scale, at
    // most 0.3 s); answers whether it is still alive.
    virtual bool update(float frameTime);
    // A new run: state 0, time 0, at least one more second.
    virtual void reset();
    // count < 0: every particle; otherwise about count particles per layer.
    virtual void draw(int count);
    virtual void notify(int) {}

    // Start (point) or stop (null) following a point.
    void setPosition(const Engine::cVector2* point);
    void setLocalPosition(const Engine::cVector2& point);
    void setRotation(float radians);
    void setEmissionAngle(float radians);
    // The colour multiplier of every particle, handed to the kit emitter;
    // kept here as well, so it reads back without one.
    void setColor(float r, float g, float b, float a);
    const std::array<float, 4>& getColor() const { return m_color; }
    bool isAlive() const;

    SparkParticles::ISparkParticleEmitter* getEffect() const { return m_effect.get(); }
    cExplodingManager::sParticle* getDefinition() const { return m_definition; }
    cExplodingManager* getManager() const { return m_manager; }
    // The 3 x 4 local matrix handed to the kit emitter, rows first.
    const float* getLocalMatrix() const { return &m_local.m_m[0][0]; }
    const std::optional<Engine::cVector2>& getFollowedPoint() const { return m_follow; }

    // 0 running, 1 pausing between runs, 2 stopped (owners set it directly).
    int m_state = 0;
    float m_time = 0.0f;       // seconds of effect time
    float m_remaining = 1.0f;  // rest of the run (state 0) or of the pause (state 1)
    bool m_random = false;
    int m_loops = 1;
    int m_period = 0;          // whole seconds
    std::string m_name;
    int m_index = 0;
    bool m_free = false;
    bool m_accelerated = true;
    bool m_ignoreGamePause = false;

private:
    static cMatrix localMatrix()
    {
        cMatrix m;
        m.m_axis[2] = 1.0f;
        return m;
    }

    friend class cExplodingManager;

    // The pause before the next run: the period, or a random whole number
    // of seconds below it.
    float pauseLength() const;
    // Drops the effect and the links (the manager is going away).
    void strip();

    cExplodingManager* m_manager = nullptr;
    // The manager's list that holds this emitter, so that leaving it needs
    // no search through the others.
    enum class eList { kNone, kManaged, kFree, kUnregistered };
    eList m_list = eList::kNone;
    cExplodingManager::sParticle* m_definition = nullptr;
    std::unique_ptr<SparkParticles::ISparkParticleEmitter> m_effect;
    std::optional<Engine::cVector2> m_follow;
    Engine::cVector2 m_lastPosition;
    // Rotation about (0, 0, 1) and translation, three rows of four.
    cMatrix m_local = localMatrix();
    std::array<float, 4> m_color{{1.0f, 1.0f, 1.0f, 1.0f}};
};
