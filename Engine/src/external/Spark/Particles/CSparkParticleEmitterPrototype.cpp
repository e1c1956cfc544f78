/*
 * Reads an emitter description from an effect file and answers the emitter interface for it. Read
 * fills the curves, shape settings and layer prototypes in file order, with version checks for
 * fields that older files lack. Values that belong to the description, such as force and tint, can
 * be read and changed here, while operations that need live particles raise a soft assert and
 * return a neutral result. A child prototype finds its parent emitter through the layer that holds
 * it.
 */
#include "CSparkParticleEmitterPrototype.h"

#include "CSparkFile.h"
#include "EngineAssert.h"
#include "external/Spark/FileManager/CArchive.h"

namespace SparkParticles {

namespace {

// Operations that only a running emitter answers.
void instanceOnly()
{
    // Reports the call without stopping it: the methods that use this go on and return a neutral
    // value, such as 0 particles or a scale of 1.
    ENGINE_SOFT_ASSERT(false, "false");
}

} // namespace

CSparkParticleEmitterPrototype::CSparkParticleEmitterPrototype(CSparkFile* file,
                                                               CSparkParticleLayerPrototype* parentLayer)
    : m_pSparkFile(file), m_pParentLayer(parentLayer)
{
}

CSparkParticleEmitterPrototype::~CSparkParticleEmitterPrototype()
{
    // Removes the layers while this object is still whole, since they were created with a pointer
    // to it.
    m_Layers.Clear();
}

CSparkParticleLibrary* CSparkParticleEmitterPrototype::GetLibrary() const
{
    return m_pSparkFile ? m_pSparkFile->GetLibrary() : nullptr;
}

CSparkParticleEmitterPrototype* CSparkParticleEmitterPrototype::GetParentEmitter() const
{
    return m_pParentLayer ? m_pParentLayer->GetEmitter() : nullptr;
}

void CSparkParticleEmitterPrototype::Read(CSparkReadContext& context, uint32_t version, int32_t depth)
{
    if (depth > CSparkReadContext::kMaxDepth)
        context.Fail();
    Engine::CArchive& ar = context.GetArchive();

    // The reads mirror the file layout, so moving one would shift all values after it.
    context.ReadParam(lifeFactor);
    context.ReadParam(sizeFactor);
    context.ReadParam(rateFactor);
    context.ReadParam(spinFactor);
    context.ReadParam(speedFactor);
    context.ReadParam(visibilityFactor);
    context.ReadParam(motionRandFactor);
    context.ReadParam(emissionAngle);
    context.ReadParam(emissionSpread);
    context.ReadParam(weightFactor);
    context.ReadParam(particleScale);
    context.ReadParam(shapeAngle);
    context.ReadParam(shapeWidth);
    if (version >= 0x25000) {
        context.ReadParam(shapeHeight);
    } else {
        // Older editors kept a half width for both extents.
        for (int32_t i = 0; i < shapeWidth.GetNumKeys(); ++i)
            shapeWidth.GetKey(i).value *= 2.0f;
        // Copied after the doubling so that both extents get the full size: an old key of 10
        // becomes 20 in width and in height.
        shapeHeight.CopyKeysFrom(shapeWidth);
    }
    context.ReadParam(tintBlend);
    context.ReadParam(forceFactor);
    m_Force[0] = ar.ReadF32();
    m_Force[1] = ar.ReadF32();
    // The file holds two components only; SetParams3 can give z a value later.
    m_Force[2] = 0.0f;
    context.ReadParam(extraFactor);

    const uint32_t layers = ar.ReadU32();
    // Checked before Create uses the number from the file as an array size.
    context.CheckCount(layers, CSparkReadContext::kMinLayerBytes);
    m_Layers.Create(static_cast<int32_t>(layers), this, m_pSparkFile);
    for (CSparkParticleLayerPrototype& layer : m_Layers)
        layer.Read(context, version, depth);

    ar.ReadString(m_Name);
    for (float& channel : m_TintColor)
        channel = ar.ReadF32();
    m_bUniform = ar.ReadBool32();
    m_nGridX = ar.ReadI32();
    // Files before 0x25000 hold one grid number, which then serves both directions.
    m_nGridY = version >= 0x25000 ? ar.ReadI32() : m_nGridX;
    m_bReverse = ar.ReadBool32();
    m_bBothSides = ar.ReadBool32();
    m_nShapeType = ar.ReadI32();
    const uint32_t flags = ar.ReadU32();
    m_b3D = (flags & 1u) != 0;
    // Bit 1 is inverted: flags of 0 give m_b3D false and m_bKeptFlag true, flags of 3 give the
    // opposite of both.
    m_bKeptFlag = (flags & 2u) == 0;
    context.ReadParam(orbitFactor);
    context.ReadParam(attractionFactor);
    context.ReadParam(meshSpinFactor);
    // Files too old for these two fields keep the defaults: attach at birth, and 100 for
    // m_fPrototypeValue.
    if (version >= 0x16000)
        m_nAttachMode = ar.ReadI32();
    if (version >= 0x24000)
        m_fPrototypeValue = ar.ReadF32();

    // Uniform emission places grid points per birth: keep that number sane.
    if (m_bUniform) {
        // 64 bits keep the product from overflowing: 100000 by 100000 is ten thousand million, too
        // large for 32 bits.
        const int64_t gx = m_nGridX, gy = m_nGridY;
        const int64_t limit = CSparkReadContext::kMaxUniformPoints;
        // Each side is also tested alone because a 0 hides the other side in the product:
        // 2000000000 by 0 gives 0, yet the layer code counts a 0 as 1 and would place 2000000000
        // points.
        if (gx > limit || gy > limit || gx * gy > limit)
            context.Fail();
    }
}

void CSparkParticleEmitterPrototype::VisitShapes(ISparkParticleShapeVisitor& visitor) const
{
    for (const CSparkParticleLayerPrototype& layer : m_Layers)
        layer.VisitShapes(visitor);
}

void CSparkParticleEmitterPrototype::Reset()
{
    instanceOnly();
}

int32_t CSparkParticleEmitterPrototype::Render()
{
    instanceOnly();
    return 0;
}

int32_t CSparkParticleEmitterPrototype::Render(int32_t, int32_t)
{
    instanceOnly();
    return 0;
}

void CSparkParticleEmitterPrototype::Prepare(float, float)
{
    instanceOnly();
}

void CSparkParticleEmitterPrototype::Prepare(float, float, float, float, float, bool)
{
    instanceOnly();
}

void CSparkParticleEmitterPrototype::Move(float, float)
{
    instanceOnly();
}

bool CSparkParticleEmitterPrototype::GetRootFlag()
{
    // A child takes the flag from its top-most prototype, so nested emitters agree on 2D or 3D.
    // The guard ends the climb even if the parent links never reach a top.
    const CSparkParticleEmitterPrototype* root = this;
    for (int32_t guard = 0; root->GetParentEmitter() && guard <= CSparkReadContext::kMaxDepth + 1; ++guard)
        root = root->GetParentEmitter();
    return root->m_b3D;
}

void CSparkParticleEmitterPrototype::SetCameraMatrix(const float*)
{
    instanceOnly();
}

void CSparkParticleEmitterPrototype::SetLocalMatrix(const float*)
{
    instanceOnly();
}

void CSparkParticleEmitterPrototype::SetParams3(float x, float y, float z)
{
    m_Force[0] = x;
    m_Force[1] = y;
    m_Force[2] = z;
}

void CSparkParticleEmitterPrototype::GetParams3(float* x, float* y, float* z)
{
    // Null outputs are skipped, so a caller can ask for single components.
    if (x)
        *x = m_Force[0];
    if (y)
        *y = m_Force[1];
    if (z)
        *z = m_Force[2];
}

void CSparkParticleEmitterPrototype::SetParams4(float r, float g, float b, float a)
{
    m_TintColor[0] = r;
    m_TintColor[1] = g;
    m_TintColor[2] = b;
    m_TintColor[3] = a;
}

void CSparkParticleEmitterPrototype::GetParams4(float* r, float* g, float* b, float* a)
{
    if (r)
        *r = m_TintColor[0];
    if (g)
        *g = m_TintColor[1];
    if (b)
        *b = m_TintColor[2];
    if (a)
        *a = m_TintColor[3];
}

void CSparkParticleEmitterPrototype::SetColor(float, float, float, float)
{
    instanceOnly();
}

void CSparkParticleEmitterPrototype::GetColor(float*, float*, float*, float*)
{
    instanceOnly();
}

bool CSparkParticleEmitterPrototype::HasParticles()
{
    instanceOnly();
    return false;
}

int32_t CSparkParticleEmitterPrototype::GetNumParticles()
{
    instanceOnly();
    return 0;
}

void CSparkParticleEmitterPrototype::AddCollisionObject(ISparkCollisionObject*)
{
    instanceOnly();
}

void CSparkParticleEmitterPrototype::SetOffset(float, float, float)
{
    instanceOnly();
}

void CSparkParticleEmitterPrototype::GetOffset(float*, float*, float*)
{
    instanceOnly();
}

void CSparkParticleEmitterPrototype::SetScale(float)
{
    instanceOnly();
}

float CSparkParticleEmitterPrototype::GetScale()
{
    instanceOnly();
    return 1.0f;
}

void CSparkParticleEmitterPrototype::SetEmissionAngle(float)
{
    instanceOnly();
}

// Ignored silently, unlike SetOffset or SetScale, which raise the soft assert.
void CSparkParticleEmitterPrototype::SetPair(SparkBirthCallback, void*)
{
}

// Looks at this emitter's own layers only, not at the child emitters inside them.
bool CSparkParticleEmitterPrototype::HasFlaggedLayer()
{
    for (const CSparkParticleLayerPrototype& layer : m_Layers)
        if (layer.m_bAgeless)
            return true;
    return false;
}

} // namespace SparkParticles
