/*
 * Gives the seasonal objects null-tolerant helpers and a swing calculation. Emitters are created
 * in the stopped state and later restarted or stopped through the same state value that
 * isRunning() tests. Missing elements, names, managers or a missing level turn a call into a no-op
 * or a null result, so callers need few checks.
 */
#include "SeasonalParts.h"

#include "game/cGame.h"
#include "shell/cApp.h"
#include "system/XmlChild.h"
#include "system/cGameSoundManager.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"

#include "Conversions.h"
#include "iXML.h"

#include <algorithm>
#include <cmath>

namespace seasonal {

namespace {

// An attribute that is present but empty counts as missing, so the default in target survives.
template <class T>
void readValue(const Engine::iXML* element, const char* name, T& target)
{
    if (!element)
        return;
    const Engine::cWString& text = element->getAttribute(name);
    if (!text.empty())
        target << text;
}

} // namespace

void read(const Engine::iXML* element, const char* name, float& target) { readValue(element, name, target); }
void read(const Engine::iXML* element, const char* name, Engine::cVector2& target) { readValue(element, name, target); }
void read(const Engine::iXML* element, const char* name, Engine::cString& target) { readValue(element, name, target); }
void read(const Engine::iXML* element, const char* name, int& target) { readValue(element, name, target); }
void read(const Engine::iXML* element, const char* name, unsigned& target) { readValue(element, name, target); }

cFreeEmitterPtr stoppedEmitter(const Engine::cString& name)
{
    if (name.empty() || !cApp::m_particles)
        return nullptr;
    cFreeEmitterPtr emitter(cApp::m_particles->createEmitter(name.c_str(), nullptr));
    // State 2 is what isRunning() and stop() take as stopped.
    if (emitter)
        emitter->m_state = 2;
    return emitter;
}

cFreeEmitterPtr stoppedEmitter(const Engine::iXML* parent, const char* child)
{
    Engine::cString name;
    // A missing child leaves the name empty, which the overload below turns into null.
    read(childOf(parent, child), "name", name);
    return stoppedEmitter(name);
}

bool isRunning(const cFreeEmitterPtr& emitter) { return emitter && emitter->m_state != 2; }

void restart(const cFreeEmitterPtr& emitter, const Engine::cVector2* point)
{
    if (!emitter)
        return;
    emitter->reset();
    emitter->setPosition(point);
}

void stop(const cFreeEmitterPtr& emitter)
{
    if (emitter)
        emitter->m_state = 2;
}

void play(const Engine::cString& name)
{
    cGame* game = cGame::get();
    if (!name.empty() && game && game->m_sounds)
        game->m_sounds->play(name);
}

void sRocking::load(const Engine::iXML* element)
{
    read(element, "rock_time", time);
    read(element, "rock_period", period);
    float degrees = 0;
    read(element, "sector", degrees);
    sector = degrees * 3.14159265f / 180.0f;
}

// Rocking outlasts its time until the tilt is small, so the box does not freeze at a steep angle.
bool sRocking::isRocking() const { return time > 0 || std::fabs(angle) > kRestAngle; }

// The sector is the full swing, so half of it is the peak: 30 degrees over a period of 1 gives 15
// at phase 0.25 and 0 at 0.5. Once the time is used up, further calls return true as well.
bool sRocking::step(float dt)
{
    phase += dt;
    if (period > 0)
        phase = std::fmod(phase, period);
    angle = period > 0 ? sector * 0.5f * std::sin(phase * 2.0f * 3.14159265f / period) : 0.0f;
    time -= dt;
    return time <= 0;
}

// Applied to the distance left, this gives an even speed: with dt 0.1 and 0.4 left the shares are
// 1/4, 1/3, 1/2, then 1.
float stepFactor(float dt, float remaining) { return remaining > dt ? dt / remaining : 1.0f; }

} // namespace seasonal
