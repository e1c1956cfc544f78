#pragma once
// Pieces shared by the new-year boxes, gifts and views: attribute reading
// that keeps a default, stopped free emitters, level sounds and the rocking
// of a landed box.

#include "system/particles/cParticleEffect.h"

#include "cString.h"
#include "cVector2.h"

namespace Engine { class iXML; }

namespace seasonal {

// The attribute when the element has it; the target is kept otherwise.
void read(const Engine::iXML* element, const char* name, float& target);
void read(const Engine::iXML* element, const char* name, Engine::cVector2& target);
void read(const Engine::iXML* element, const char* name, Engine::cString& target);
void read(const Engine::iXML* element, const char* name, int& target);
void read(const Engine::iXML* element, const char* name, unsigned& target);

// A free emitter of the effect named by the child's "name", stopped; null
// without the child, the name or the particle manager.
cFreeEmitterPtr stoppedEmitter(const Engine::iXML* parent, const char* child);
// A free emitter of that effect, stopped; null for an empty name.
cFreeEmitterPtr stoppedEmitter(const Engine::cString& name);
bool isRunning(const cFreeEmitterPtr& emitter);
// Runs the emitter again from its start at the point (which it follows).
void restart(const cFreeEmitterPtr& emitter, const Engine::cVector2* point);
void stop(const cFreeEmitterPtr& emitter);

// The level's game sound of that name; nothing for an empty name or
// without a level.
void play(const Engine::cString& name);

// The swing of a landed box: the tilt follows a sine over the period for
// the rock time and beyond, until it is back within five degrees.
struct sRocking {
    static constexpr float kRestAngle = 5.0f * 3.14159265f / 180.0f;

    float time = 0;
    float phase = 0;
    float period = 1;
    // The full swing in radians.
    float sector = 0;
    float angle = 0;

    // Reads "rock_time", "rock_period" and "sector" (degrees).
    void load(const Engine::iXML* element);
    bool isRocking() const;
    // One frame of rocking; true when the rock time ran out in it.
    bool step(float dt);
};

// The share of the way left that a frame of dt covers when t seconds
// remain: never past the target.
float stepFactor(float dt, float remaining);

} // namespace seasonal
