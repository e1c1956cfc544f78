/*
 * Holds the state of one running emitter and offers it to the layers. A Prepare call brings the
 * time and, in one form, the position; while creating and moving particles, the layers read the
 * evaluated curves, position, force and matrices through the getters of the runtime's side. The
 * emitter owns its layers, whereas the prototype, the parent and the collision objects are plain
 * pointers that must stay valid while it uses them. Emitters nest: a particle can carry child
 * emitters, whose parent is the emitter of that particle's layer.
 */
#pragma once
// A running particle effect made from an emitter prototype: the evaluated
// emitter curves, the caller's placement (offset, scale, colour, matrices)
// and one layer instance per layer prototype.

#include "SparkParticles/ISparkParticleEmitter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace SparkParticles {

class CSparkParticleEmitterPrototype;
class CSparkParticleLayer;
class CSparkParticleLibrary;

// The emitter curves evaluated by the last Prepare that ran births.
struct SSparkEmitterValues {
    // The starting values are neutral: a layer multiplies its own curve results by the factors, so
    // 1 changes nothing, while the angles, extents and tint blend start at 0.
    float lifeFactor = 1.0f;
    float rateFactor = 1.0f;
    float visibilityFactor = 1.0f;
    float spinFactor = 1.0f;
    float meshSpinFactor = 1.0f;
    float speedFactor = 1.0f;
    float weightFactor = 1.0f;
    float extraFactor = 1.0f;
    float particleScale = 1.0f;
    float tintBlend = 0.0f;
    float sizeFactor = 1.0f;
    float motionRandFactor = 1.0f;
    float emissionAngle = 0.0f;
    float emissionSpread = 0.0f;
    float shapeAngle = 0.0f;
    float shapeWidth = 0.0f;
    float shapeHeight = 0.0f;
    float forceFactor = 1.0f;
    float orbitFactor = 1.0f;
    float attractionFactor = 1.0f;
};

class CSparkParticleEmitter : public ISparkParticleEmitter {
public:
    explicit CSparkParticleEmitter(CSparkParticleEmitterPrototype* prototype);
    // Defined out of line because CSparkParticleLayer is only declared here, and unique_ptr needs
    // the complete type to delete a layer.
    ~CSparkParticleEmitter() override;

    // The layers keep a pointer back to their emitter, so a copied or moved emitter would leave
    // them pointing at the old object.
    CSparkParticleEmitter(const CSparkParticleEmitter&) = delete;
    CSparkParticleEmitter& operator=(const CSparkParticleEmitter&) = delete;

    void Reset() override;
    int32_t Render() override;
    int32_t Render(int32_t count, int32_t random) override;
    void Prepare(float time, float dt) override;
    // Also drives child emitters: the layer passes the position of the particle that carries the
    // child, and a time counted from the moment the child was attached.
    void Prepare(float time, float dt, float x, float y, float z, bool emit) override;
    void Move(float time, float dt) override;
    bool GetRootFlag() override;
    const char* GetName() override;
    void SetCameraMatrix(const float* matrix) override;
    void SetLocalMatrix(const float* matrix) override;
    void SetParams3(float x, float y, float z) override;
    void GetParams3(float* x, float* y, float* z) override;
    void SetParams4(float r, float g, float b, float a) override;
    void GetParams4(float* r, float* g, float* b, float* a) override;
    void SetColor(float r, float g, float b, float a) override;
    void GetColor(float* r, float* g, float* b, float* a) override;
    bool HasParticles() override;
    int32_t GetNumParticles() override;
    void AddCollisionObject(ISparkCollisionObject* object) override;
    void SetOffset(float x, float y, float z) override;
    void GetOffset(float* x, float* y, float* z) override;
    void SetScale(float scale) override;
    float GetScale() override;
    void SetEmissionAngle(float angle) override;
    // The layers run the callback for each new particle and read its position, direction and
    // rotation back from the record. A null callback skips that step.
    void SetPair(SparkBirthCallback callback, void* data) override;
    void SetUserValue(intptr_t value) override;
    intptr_t GetUserValue() override;
    float GetPrototypeValue() override;
    bool HasFlaggedLayer() override;
    void Prefetch(int32_t stage) override;

    // The offset, as three floats.
    virtual const float* GetPosition() const { return m_Offset; }
    // Curve ticks per second.
    virtual float GetDefaultValue() const { return 50.0f; }

    // The runtime's side.
    CSparkParticleEmitterPrototype* GetPrototype() const { return m_pPrototype; }
    CSparkParticleLibrary* GetLibrary() const;
    CSparkParticleEmitter* GetParent() const { return m_pParent; }
    void SetParent(CSparkParticleEmitter* parent) { m_pParent = parent; }
    // The top-most parent (this emitter when it has none).
    CSparkParticleEmitter* GetRootEmitter();
    bool IsEmissionEnabled() const { return m_bEmissionEnabled; }
    // Stops births only; the layers go on moving the particles they have. A dying particle
    // switches its children off this way and waits for them to run empty.
    void SetEmissionEnabled(bool enabled) { m_bEmissionEnabled = enabled; }

    const SSparkEmitterValues& GetValues() const { return m_Values; }
    const float* GetEmitterPosition() const { return m_Position; }
    bool GetEmitFlag() const { return m_bEmit; }
    const float* GetForce() const { return m_Force; }
    const float* GetColorValues() const { return m_Color; }
    float GetEmissionAngle() const { return m_EmissionAngle; }
    // Rows of three.
    const float* GetCameraMatrix() const { return m_CameraMatrix; }
    const float* GetDirectionMatrix() const { return m_DirectionMatrix; }
    // Three rows of four.
    const float* GetLocalMatrix() const { return m_LocalMatrix; }
    bool IsLocalMatrixIdentity() const { return m_bLocalMatrixIdentity; }
    SparkBirthCallback GetBirthCallback() const { return m_pBirthCallback; }
    void* GetBirthCallbackData() const { return m_pBirthCallbackData; }
    const std::vector<ISparkCollisionObject*>& GetCollisionObjects() const { return m_CollisionObjects; }

    int32_t GetNumLayers() const { return static_cast<int32_t>(m_Layers.size()); }
    CSparkParticleLayer* GetLayer(int32_t i) const;

private:
    // Takes ticks, not seconds: at 50 ticks per second a time of 1.5 is tick 75.
    void EvaluateCurves(float ticks);
    void RebuildDirectionMatrix();

    CSparkParticleEmitterPrototype* m_pPrototype;
    // Has no default, unlike m_Color, so the constructor must set all four values. The same holds
    // for m_Force.
    float m_Tint[4];
    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_Scale = 1.0f;
    float m_EmissionAngle = 0.0f;
    float m_Offset[3] = {0.0f, 0.0f, 0.0f};
    SSparkEmitterValues m_Values;
    float m_Direction[3] = {0.0f, 0.0f, 0.0f};
    float m_DirectionMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The direction the matrix was last built from.
    float m_BuiltDirection[3] = {0.0f, 0.0f, 0.0f};
    // Needed beside m_BuiltDirection, which starts at zero just like m_Direction: comparing the
    // two cannot show that no matrix was built yet.
    bool m_bDirectionMatrixBuilt = false;
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    bool m_bEmit = true;
    float m_Force[3];
    bool m_bEmissionEnabled = true;
    float m_CameraMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<std::unique_ptr<CSparkParticleLayer>> m_Layers;
    // Not owned. While this is empty the layers skip the collision passes and move each particle
    // in one go.
    std::vector<ISparkCollisionObject*> m_CollisionObjects;
    CSparkParticleEmitter* m_pParent = nullptr;
    SparkBirthCallback m_pBirthCallback = nullptr;
    void* m_pBirthCallbackData = nullptr;
    intptr_t m_UserValue = 0;
    float m_LocalMatrix[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    bool m_bLocalMatrixIdentity = true;
};

} // namespace SparkParticles
