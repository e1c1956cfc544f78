/*
 * Loads one layer prototype from a binary archive and walks the shapes it refers to. Reading is
 * strictly sequential, so the order of the calls is the file layout, and the version decides which
 * curves are present in the stream. Shape and mesh ids are looked up in the owning file as they
 * are read. Child emitters are read in the middle of the layer's own fields, one depth level
 * further down, and the shape walk descends through the same children.
 */
#include "CSparkParticleLayerPrototype.h"

#include "CSparkFile.h"
#include "CSparkParticleEmitterPrototype.h"
#include "external/Spark/FileManager/CArchive.h"

#include <limits>

namespace SparkParticles {

CSparkParticleLayerPrototype::CSparkParticleLayerPrototype(CSparkParticleEmitterPrototype* emitter, CSparkFile* file)
    : m_pEmitter(emitter), m_pSparkFile(file)
{
    color.m_nRepeat = 1;
}

CSparkParticleLayerPrototype::~CSparkParticleLayerPrototype()
{
    // Clearing here destroys the child emitters while the other members of this layer still exist.
    m_Children.Clear();
}

void CSparkParticleLayerPrototype::Read(CSparkReadContext& context, uint32_t version, int32_t depth)
{
    Engine::CArchive& ar = context.GetArchive();

    m_bHasShape = ar.ReadBool32();
    if (m_bHasShape) {
        m_nShapeId = ar.ReadI32();
        // A failed lookup leaves no shape without failing the load, unlike the mesh references
        // below.
        m_pShape = m_pSparkFile ? m_pSparkFile->FindShape(m_nShapeId) : nullptr;
    }
    ar.ReadString(m_Name);
    m_bAdditive = ar.ReadBool32();
    m_nRotationMode = ar.ReadI32();
    m_nRotationAngle = ar.ReadI32();
    m_bFlipU = ar.ReadBool32();
    m_bFlipV = ar.ReadBool32();
    const uint32_t flags = ar.ReadU32();
    m_bBurstOnce = (flags & 0x01u) != 0;
    m_bAgeless = (flags & 0x02u) != 0;
    m_bRandomSpinDirection = (flags & 0x04u) != 0;
    m_bReservedFlag = (flags & 0x08u) != 0;
    m_bRandomOrbitDirection = (flags & 0x10u) != 0;
    // This bit is inverted: flags of 0x21 give a one-time burst with its own Y size, while 0 makes
    // Y follow X.
    m_bYSizeFollowsX = (flags & 0x20u) == 0;

    context.ReadColorParam(color);
    context.ReadParam(life);
    context.ReadParam(sizeX);
    context.ReadParam(spin);
    context.ReadParam(speed);
    context.ReadParam(birthRate);
    context.ReadParam(visibility);
    context.ReadParam(motionRand);
    context.ReadParam(lifeVar);
    context.ReadParam(sizeXVar);
    context.ReadParam(rateVar);
    context.ReadParam(motionRandVar);
    context.ReadParam(speedVar);
    context.ReadParam(sizeXOverLife);
    context.ReadParam(motionRandOverLife);
    context.ReadParam(speedOverLife);
    context.ReadParam(spinOverLife);
    if (version >= 0x26000) {
        context.ReadParam(sizeY);
        context.ReadParam(sizeYVar);
        context.ReadParam(sizeYOverLife);
    } else {
        // Older streams hold no Y curves, so nothing is read here and the X curves stand in. They
        // must already have been read above.
        sizeY.CopyKeysFrom(sizeX);
        sizeYVar.CopyKeysFrom(sizeXVar);
        sizeYOverLife.CopyKeysFrom(sizeXOverLife);
    }
    context.ReadParam(weight);
    context.ReadParam(weightOverLife);
    context.ReadParam(weightVar);
    context.ReadParam(forceInfluence);
    context.ReadParam(forceInfluenceVar);
    context.ReadParam(forceInfluenceOverLife);
    context.ReadParam(visibilityOverLife);
    if (version >= 0x27000)
        context.ReadParam(visibilityVar);
    else
        visibilityVar.CreateOneKey(0.0f);
    m_fFollow = ar.ReadF32();
    m_bReverseOrder = ar.ReadBool32();
    context.ReadParam(extra);
    context.ReadParam(extraVar);
    context.ReadParam(spareOverLife);

    const uint32_t children = ar.ReadU32();
    // A layer at the depth limit still loads if it has no children; only an actual child would go
    // one level too deep.
    if (children > 0 && depth + 1 > CSparkReadContext::kMaxDepth)
        context.Fail();
    // The count comes from the stream, so it is checked against the smallest size of an emitter
    // before the array is created.
    context.CheckCount(children, CSparkReadContext::kMinEmitterBytes);
    m_Children.Create(static_cast<int32_t>(children), m_pSparkFile, this);
    for (CSparkParticleEmitterPrototype& child : m_Children)
        child.Read(context, version, depth + 1);

    m_OrientationType = ar.ReadI32();
    if (m_OrientationType < SPARK_ORIENTATION_TYPE_WORLD || m_OrientationType > SPARK_ORIENTATION_TYPE_LOCAL)
        context.Fail();
    for (float& angle : m_Rotation)
        angle = ar.ReadF32();
    context.ReadParam(elevationMin);
    context.ReadParam(elevationMax);
    context.ReadParam(orbit);
    context.ReadParam(attraction);
    context.ReadParam(spare1);
    context.ReadParam(spare2);
    context.ReadParam(orbitOverLife);
    context.ReadParam(attractionOverLife);
    context.ReadParam(spinVar);

    const uint32_t references = ar.ReadU32();
    context.CheckCount(references, CSparkReadContext::kMinMeshReferenceBytes);
    m_MeshReferences.resize(references);
    // Summed in 64 bits so that the range check below sees the true total: two weights of
    // 0x80000000 give 0x100000000, which would wrap to 0 in 32 bits.
    uint64_t total = 0;
    for (SSparkMeshReference& reference : m_MeshReferences) {
        const uint32_t meshId = ar.ReadU32();
        reference.m_pMesh = m_pSparkFile ? m_pSparkFile->GetMeshes().FindMesh(meshId) : nullptr;
        if (!reference.m_pMesh)
            context.Fail();
        reference.m_nWeight = ar.ReadU32();
        total += reference.m_nWeight;
        reference.m_fScale = ar.ReadF32();
        reference.m_bRandomAxis = ar.ReadBool32();
    }
    if (total > std::numeric_limits<uint32_t>::max())
        context.Fail();
    m_nTotalMeshWeight = static_cast<uint32_t>(total);

    m_bAlphaSource = ar.ReadBool32();
    m_nBurstCount = ar.ReadI32();
    if (m_nBurstCount > CSparkReadContext::kMaxBurstCount)
        context.Fail();
    context.ReadParam(meshSpin);
    context.ReadParam(meshSpinVar);
    context.ReadParam(meshSpinOverLife);
    m_Pivot[0] = ar.ReadF32();
    m_Pivot[1] = ar.ReadF32();
}

void CSparkParticleLayerPrototype::VisitShapes(ISparkParticleShapeVisitor& visitor) const
{
    // The layer's own shape comes before those of its children. It can be null, so visitors must
    // accept that.
    visitor.Visit(m_pShape);
    for (const CSparkParticleEmitterPrototype& child : m_Children)
        child.VisitShapes(visitor);
}

} // namespace SparkParticles
