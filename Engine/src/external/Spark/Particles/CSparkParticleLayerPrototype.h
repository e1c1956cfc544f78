/*
 * Bundles the settings of one particle layer: its shape, its flags, its timed parameters and its
 * weighted mesh references. The data is public and starts at the defaults written here, while the
 * owning emitter and file are fixed through the constructor. Its children are emitter prototypes,
 * so emitters and layers nest into a tree, which VisitShapes() walks from this layer downwards.
 */
#pragma once
// A layer of an emitter prototype: what its particles look like and how they
// live, as read from an effect file.

#include "CSparkObjectArray.h"
#include "CSparkParticleMeshes.h"
#include "CSparkParticleParam.h"
#include "external/Spark/StringClass/CStringBase.h"

#include <cstdint>
#include <vector>

namespace Engine {
class CArchive;
}

namespace SparkParticles {

class CSparkFile;
class CSparkParticleEmitterPrototype;
class CSparkParticleLibrary;
class CSparkParticleShape;
class CSparkReadContext;

enum {
    SPARK_ORIENTATION_TYPE_WORLD = 0,
    SPARK_ORIENTATION_TYPE_CAMERA = 1,
    SPARK_ORIENTATION_TYPE_LOCAL = 2,
};

enum {
    SPARK_ROTATION_ALIGNED = 0,
    SPARK_ROTATION_RANDOM = 1,
    SPARK_ROTATION_FIXED = 2,
};

class ISparkParticleShapeVisitor;

class CSparkParticleLayerPrototype {
public:
    CSparkParticleLayerPrototype(CSparkParticleEmitterPrototype* emitter, CSparkFile* file);
    ~CSparkParticleLayerPrototype();
    CSparkParticleLayerPrototype(const CSparkParticleLayerPrototype&) = delete;
    CSparkParticleLayerPrototype& operator=(const CSparkParticleLayerPrototype&) = delete;

    void Read(CSparkReadContext& context, uint32_t version, int32_t depth);
    // Calls the visitor with this layer's shape, then visits the children.
    void VisitShapes(ISparkParticleShapeVisitor& visitor) const;

    CSparkParticleEmitterPrototype* GetEmitter() const { return m_pEmitter; }
    CSparkFile* GetSparkFile() const { return m_pSparkFile; }
    bool HasChildren() const { return m_Children.GetNumObjects() > 0; }

    // Shape
    bool m_bHasShape = false;
    // With m_bHasShape false and m_pShape null, -1 describes a layer that has no shape; the three
    // members belong together and should change together.
    int32_t m_nShapeId = -1;
    CSparkParticleShape* m_pShape = nullptr;

    Engine::CStringBase m_Name;
    bool m_bAdditive = true;
    bool m_bAlphaSource = true;
    // Holds a SPARK_ROTATION_ value as a plain integer, so the compiler won't reject a number
    // outside 0 to 2.
    int32_t m_nRotationMode = SPARK_ROTATION_ALIGNED;
    // The unit differs from m_Rotation below: 90 here is the same turn as about 1.5708 there.
    int32_t m_nRotationAngle = 0;  // degrees
    bool m_bFlipU = false;
    bool m_bFlipV = false;
    bool m_bReverseOrder = false;

    // Layer flags
    bool m_bBurstOnce = false;
    bool m_bAgeless = false;
    bool m_bRandomSpinDirection = false;
    bool m_bReservedFlag = false;
    bool m_bRandomOrbitDirection = false;
    bool m_bYSizeFollowsX = true;
    int32_t m_nBurstCount = 1;

    float m_fFollow = 0.0f;
    int32_t m_OrientationType = SPARK_ORIENTATION_TYPE_CAMERA;
    float m_Rotation[3] = {0, 0, 0};  // radians about x, y, z
    float m_Pivot[2] = {0, 0};

    CSparkParticleColorParam color;

    CSparkParticleParam life;
    CSparkParticleParam sizeX;
    CSparkParticleParam spin;
    CSparkParticleParam speed;
    CSparkParticleParam birthRate;
    CSparkParticleParam visibility;
    CSparkParticleParam motionRand;
    CSparkParticleParam lifeVar;
    CSparkParticleParam sizeXVar;
    CSparkParticleParam rateVar;
    CSparkParticleParam motionRandVar;
    CSparkParticleParam speedVar;
    CSparkParticleParam sizeXOverLife;
    CSparkParticleParam motionRandOverLife;
    CSparkParticleParam speedOverLife;
    CSparkParticleParam spinOverLife;
    CSparkParticleParam sizeY;
    CSparkParticleParam sizeYVar;
    CSparkParticleParam sizeYOverLife;
    CSparkParticleParam weight;
    CSparkParticleParam weightOverLife;
    CSparkParticleParam weightVar;
    CSparkParticleParam forceInfluence;
    CSparkParticleParam forceInfluenceVar;
    CSparkParticleParam forceInfluenceOverLife;
    CSparkParticleParam visibilityOverLife;
    CSparkParticleParam visibilityVar;
    CSparkParticleParam extra;
    CSparkParticleParam extraVar;
    CSparkParticleParam spareOverLife;
    CSparkParticleParam elevationMin;
    CSparkParticleParam elevationMax;
    CSparkParticleParam orbit;
    CSparkParticleParam attraction;
    CSparkParticleParam spare1;
    CSparkParticleParam spare2;
    CSparkParticleParam orbitOverLife;
    CSparkParticleParam attractionOverLife;
    CSparkParticleParam spinVar;
    CSparkParticleParam meshSpin;
    CSparkParticleParam meshSpinVar;
    CSparkParticleParam meshSpinOverLife;

    // Each entry points into the m_Meshes vector of a CSparkParticleMeshes, so clearing or
    // resizing that vector leaves these pointers dangling.
    std::vector<SSparkMeshReference> m_MeshReferences;
    // PickMesh() takes its draw modulo this total, so it has to equal the sum of the m_nWeight
    // values: weights 3 and 1 need 4. Zero makes PickMesh() choose evenly instead.
    uint32_t m_nTotalMeshWeight = 0;

    CSparkObjectArray<CSparkParticleEmitterPrototype> m_Children;

private:
    // Neither this pointer nor the next has a default value, so the constructor must set both.
    CSparkParticleEmitterPrototype* m_pEmitter;
    CSparkFile* m_pSparkFile;
};

} // namespace SparkParticles
