#pragma once
// Particle emitters: running instances made from an effect file's
// prototypes, and the prototypes themselves (which answer only the
// operations that make sense for them).

#include <cstdint>

namespace SparkParticles {

// What a birth callback may change: the new particle's position, direction
// and rotation (the emitter position is for reading).
struct SSparkBirthRecord {
    float x, y, z;
    float directionX, directionY, directionZ;
    float rotation;
    float emitterX, emitterY, emitterZ;
    void* data;
};
using SparkBirthCallback = void (*)(SSparkBirthRecord* record);

// A caller object that particles may hit while they move.
class ISparkCollisionObject {
public:
    // position, velocity and direction are three floats each, in and out;
    // answers true on a hit, with the hit time in *hitTime.
    virtual bool Collide(float normalisedAge, float* position, float* velocity, float* direction,
                         float remainingTime, float sizeX, float particleValue, int32_t particleIndex,
                         float* hitTime) = 0;
    virtual ~ISparkCollisionObject() = default;
};

class ISparkParticleEmitter {
public:
    virtual void Reset() = 0;
    // Nothing when the colour's alpha is 0; otherwise Render(-1, 0).
    virtual int32_t Render() = 0;
    // count < 0: every particle; 0: none; > 0: a budget (random non-zero:
    // a random selection). Answers the particles drawn.
    virtual int32_t Render(int32_t count, int32_t random) = 0;
    virtual void Prepare(float time, float dt) = 0;
    virtual void Prepare(float time, float dt, float x, float y, float z, bool emit) = 0;
    virtual void Move(float time, float dt) = 0;
    virtual bool GetRootFlag() = 0;
    virtual const char* GetName() = 0;
    // Three rows of four floats.
    virtual void SetCameraMatrix(const float* matrix) = 0;
    // Three rows of four floats.
    virtual void SetLocalMatrix(const float* matrix) = 0;
    virtual void SetParams3(float x, float y, float z) = 0;
    virtual void GetParams3(float* x, float* y, float* z) = 0;
    virtual void SetParams4(float r, float g, float b, float a) = 0;
    virtual void GetParams4(float* r, float* g, float* b, float* a) = 0;
    virtual void SetColor(float r, float g, float b, float a) = 0;
    virtual void GetColor(float* r, float* g, float* b, float* a) = 0;
    virtual bool HasParticles() = 0;
    virtual int32_t GetNumParticles() = 0;
    virtual void AddCollisionObject(ISparkCollisionObject* object) = 0;
    virtual void SetOffset(float x, float y, float z) = 0;
    virtual void GetOffset(float* x, float* y, float* z) = 0;
    virtual void SetScale(float scale) = 0;
    virtual float GetScale() = 0;
    virtual void SetEmissionAngle(float angle) = 0;
    virtual void SetPair(SparkBirthCallback callback, void* data) = 0;
    virtual void SetUserValue(intptr_t value) = 0;
    virtual intptr_t GetUserValue() = 0;
    virtual float GetPrototypeValue() = 0;
    virtual bool HasFlaggedLayer() = 0;
    // A hint for a loop that steps many emitters: asks for the memory the
    // next step reads, a stage at a time (0 the emitter, 1 its layers, 2
    // their particle lists, 3 their newest particles), each stage a little
    // before the step so that the one before it has arrived (stage 0 is a
    // call that itself waits for the emitter's table: a caller may fetch the
    // emitter's own lines instead). Changes no result.
    virtual void Prefetch(int32_t stage) { (void)stage; }
    virtual ~ISparkParticleEmitter() = default;
};

class ISparkParticleEmitterPrototype : public ISparkParticleEmitter {
public:
    ~ISparkParticleEmitterPrototype() override = default;
};

} // namespace SparkParticles
