#include "cEmitter.h"

#include "SparkParticles/ISparkParticleEmitter.h"

#include <cmath>
#include <cstdlib>

namespace {

// The longest step an emitter takes in one update, in seconds.
constexpr float kMaxStep = 0.3f;

} // namespace

cEmitter::cEmitter() = default;

cEmitter::cEmitter(cExplodingManager* manager, cExplodingManager::sParticle* definition,
                   std::unique_ptr<SparkParticles::ISparkParticleEmitter> effect, bool free)
    : m_free(free), m_manager(manager), m_definition(definition), m_effect(std::move(effect))
{
}

cEmitter::~cEmitter()
{
    // The kit emitter goes first: its prototype belongs to the definition's
    // file, which the manager may unload when this was its last emitter.
    m_effect.reset();
    if (m_manager)
        m_manager->forget(this);
}

void cEmitter::strip()
{
    m_effect.reset();
    if (m_manager)
        m_manager->forget(this);
}

float cEmitter::pauseLength() const
{
    if (!m_random)
        return static_cast<float>(m_period);
    return m_period >= 1 ? static_cast<float>(std::rand() % m_period) : 0.0f;
}

bool cEmitter::update(float frameTime)
{
    float step = frameTime * particleTimeScale;
    // A clock that went backwards (or a step that is not a number) stands still.
    if (!(step > 0.0f))
        step = 0.0f;
    step = std::fmin(step, kMaxStep);
    m_time += step;

    if (m_effect) {
        m_effect->Move(m_time, step);
        if (m_follow)
            m_lastPosition = *m_follow;
        // Only a running emitter gives birth; pausing and stopped ones let
        // their particles run out where they stand.
        m_effect->Prepare(m_time, step, m_lastPosition.x, m_lastPosition.y, 0.0f, m_state == 0);
    }
    const bool hasParticles = m_effect && m_effect->HasParticles();

    if (m_state == 1) {
        m_remaining -= step;
        if (m_remaining <= 0.0f)
            reset();
    } else if (m_state == 0) {
        if (m_remaining > 0.0f)
            m_remaining -= step;
        if (m_remaining <= 0.0f && !hasParticles) {
            // A run has ended.
            if (m_loops >= 1)
                --m_loops;
            if (m_loops >= 1 || m_loops == -1) {
                m_state = 1;
                m_remaining = pauseLength();
            }
        }
    }
    return isAlive();
}

void cEmitter::reset()
{
    m_state = 0;
    m_time = 0.0f;
    m_remaining = 1.0f;
    if (m_effect)
        m_effect->Reset();
}

void cEmitter::draw(int count)
{
    if (!m_effect)
        return;
    if (count < 0)
        m_effect->Render();
    else
        m_effect->Render(count, 1);
}

void cEmitter::setPosition(const Engine::cVector2* point)
{
    if (point)
        m_follow = *point;
    else
        m_follow.reset();
}

void cEmitter::setLocalPosition(const Engine::cVector2& point)
{
    m_local.m_m[0][3] = point.x;
    m_local.m_m[1][3] = point.y;
    if (m_effect)
        m_effect->SetLocalMatrix(getLocalMatrix());
}

void cEmitter::setRotation(float radians)
{
    // Rotation about (0, 0, 1); the translation column stays.
    m_local.setRotation(radians);
    if (m_effect)
        m_effect->SetLocalMatrix(getLocalMatrix());
}

void cEmitter::setEmissionAngle(float radians)
{
    if (m_effect)
        m_effect->SetEmissionAngle(radians);
}

void cEmitter::setColor(float r, float g, float b, float a)
{
    m_color = {{r, g, b, a}};
    if (m_effect)
        m_effect->SetColor(r, g, b, a);
}

bool cEmitter::isAlive() const
{
    return m_loops >= 1 || m_loops == -1 || m_remaining > 0.0f || (m_effect && m_effect->HasParticles());
}
