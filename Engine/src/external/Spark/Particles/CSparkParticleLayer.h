#pragma once
// One layer of a running emitter: its particles (an intrusive list of pool
// nodes, newest first), the birth accumulator and the drawing state.

#include "CSparkParticleMeshes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace SparkParticles {

class CSparkParticleEmitter;
class CSparkParticleLayerPrototype;
class CSparkParticleLibrary;
class CSparkParticleShape;
class CSparkFile;

class CSparkParticleLayer {
public:
    // A child emitter attached to a particle, with the emitter time (seconds)
    // at which it was attached.
    struct SAttachedEmitter {
        std::unique_ptr<CSparkParticleEmitter> emitter;
        float attachTime;
    };

    // The values a particle is born with; current values follow from them
    // and the over-life curves.
    struct SBirthValues {
        float life;  // ticks
        float speed;
        float spin;
        float meshSpin;
        float sizeX;
        float sizeY;
        float motionRand;
        float weight;
        float forceInfluence;
        float orbit;
        float attraction;
        float visibility;
        float extra;
    };

    // One particle: lives in a fixed-size pool node.
    class CParticle {
    public:
        CParticle() = default;
        ~CParticle();
        CParticle(const CParticle&) = delete;
        CParticle& operator=(const CParticle&) = delete;

        // Attached child emitters (null while there are none).
        std::vector<SAttachedEmitter>* GetChildren() const { return m_pChildren.get(); }
        void AttachChild(CSparkParticleEmitter* emitter, float attachTime);
        // Deletes every attached child emitter.
        void DeleteChildren();

        // Fields are grouped by use, for the walks over every particle of a
        // layer: the first 64 bytes are what drawing reads, the next 64 what
        // the update reads besides, then the birth values; the rest is read
        // only by some effects.
        CParticle* m_pNewer = nullptr;
        CParticle* m_pOlder = nullptr;
        CSparkParticleLayer* m_pLayer = nullptr;
        float m_Position[3] = {};
        float m_Rotation = 0.0f;
        // Current values of the last update.
        float m_SizeX = 0.0f;
        float m_SizeY = 0.0f;
        float m_Visibility = 0.0f;
        float m_TintBlend = 0.0f;
        int32_t m_nFrame = 0;
        bool m_bAlive = true;
        bool m_bColorChosen = false;

        float m_Color[4] = {};
        float m_Direction[3] = {};
        float m_Speed = 0.0f;
        float m_BirthTime = 0.0f;  // ticks
        float m_ParticleScale = 1.0f;
        float m_MeshAngle = 0.0f;
        int32_t m_nStartFrame = 0;
        const CSparkParticleMeshes::SMesh* m_pMesh = nullptr;

    private:
        std::unique_ptr<std::vector<SAttachedEmitter>> m_pChildren;

    public:
        SBirthValues m_Birth = {};
        float m_NoisePhase = 0.0f;

        float m_RelativePosition[3] = {};  // position - emitter position, at birth
        float m_EmitterPosition[3] = {};   // emitter position at birth
        float m_Tint[4] = {};
        float m_MeshAxis[3] = {0.0f, 0.0f, 1.0f};
        float m_MeshScale = 1.0f;
    };

    CSparkParticleLayer(CSparkParticleLayerPrototype* prototype, CSparkParticleEmitter* emitter);
    ~CSparkParticleLayer();
    CSparkParticleLayer(const CSparkParticleLayer&) = delete;
    CSparkParticleLayer& operator=(const CSparkParticleLayer&) = delete;

    // Burst re-armed, every particle freed with its child emitters.
    void Reset();
    // The layer step: births along the curves at time, then every particle updated.
    void Prepare(float time, float dt, bool emit);
    // Draws into the library's batch; answers the particles drawn (children included).
    int32_t Render(int32_t count, int32_t random);
    // The three layer axes from the rotation and the root emitter's matrices.
    void UpdateParticleAxes();
    // Hands the camera matrix to every child emitter of every particle.
    void SetCameraMatrix(const float* matrix);

    CSparkParticleLayerPrototype* GetPrototype() const { return m_pPrototype; }
    CSparkParticleEmitter* GetEmitter() const { return m_pEmitter; }
    CSparkParticleLibrary* GetLibrary() const { return m_pLibrary; }
    CSparkFile* GetSparkFile() const { return m_pSparkFile; }

    int32_t GetNumParticles() const { return m_nParticles; }
    // Particles of the child emitters of this layer's particles.
    int32_t GetNumChildParticles() const;
    bool HasParticles() const { return m_nParticles > 0; }
    CParticle* GetNewest() const { return m_pFirst; }
    CParticle* GetOldest() const { return m_pLast; }
    // The particles in birth order, oldest first.
    const std::vector<CParticle*>& GetBirthOrder() const { return m_Order; }
    bool HasBurst() const { return m_bBurstFired; }
    // The next step runs the birth part (curves, accumulator): emission on
    // and the layer not a burst already fired.
    bool RunsBirths() const;
    float GetBirthAccumulator() const { return m_fBirthAccumulator; }
    const float* GetAxes() const { return m_Axes; }
    bool IsRotated() const { return m_bRotated; }

    // Draws the same layer of several emitters (one prototype) as one list.
    static int32_t RenderJoined(CSparkParticleLayer* const* layers, int32_t count);

    // Drawing state for a frame of the layer's shape.
    struct SDrawState {
        float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
        float frameWidth = 64.0f, frameHeight = 64.0f;
        float pivotX = 0.0f, pivotY = 0.0f;
    };
    void SetupDrawState(int32_t frame);
    const SDrawState& GetDrawState() const { return m_DrawState; }

private:
    struct SLayerValues;
    void Birth(float time, float ticks, const SLayerValues& values, int32_t count);
    void UpdateParticles(float time, float dt);
    // Unlinks the particle, deletes its child emitters, returns its node.
    void FreeParticle(CParticle* particle);
    void FreeAll();
    void LinkFront(CParticle* particle);
    void Unlink(CParticle* particle);
    void SpawnChildren(CParticle* particle, int32_t attachMode, float time);

    CSparkParticleLayerPrototype* m_pPrototype;
    CSparkParticleEmitter* m_pEmitter;
    CSparkParticleLibrary* m_pLibrary;
    CSparkFile* m_pSparkFile;
    bool m_bBurstFired = false;
    bool m_bRotated = false;
    float m_RotationMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float m_Axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int32_t m_nParticles = 0;
    CParticle* m_pFirst = nullptr;  // newest
    CParticle* m_pLast = nullptr;   // oldest
    // The same particles oldest first, so that the step can fetch nodes
    // ahead without following the links.
    std::vector<CParticle*> m_Order;
    float m_fBirthAccumulator = 0.0f;
    SDrawState m_DrawState;
};

} // namespace SparkParticles
