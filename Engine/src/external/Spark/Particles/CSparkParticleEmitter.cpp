/*
 * Runs one live instance of an emitter prototype: it owns one layer for each prototype layer and
 * passes steps, draws and particle counts on to them. Prepare stores the position and emission
 * flag, refreshes the direction matrix and the curve values in m_Values when they are needed, and
 * then steps the layers. Force and tint start as copies of the prototype's, so setting them
 * changes this instance alone. The prototype itself is held by pointer and must stay alive as long
 * as the emitter. Prefetch affects timing only, not results.
 */
#include "CSparkParticleEmitter.h"

#include "CSparkParticleEmitterPrototype.h"
#include "CSparkParticleLayer.h"
#include "CSparkParticleLayerPrototype.h"
#include "SparkParticleParamEval.h"

#include <cmath>
#include <cstring>

namespace SparkParticles {

namespace {

const float kIdentity34[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

} // namespace

CSparkParticleEmitter::CSparkParticleEmitter(CSparkParticleEmitterPrototype* prototype)
    : m_pPrototype(prototype)
{
    std::memcpy(m_Tint, prototype->m_TintColor, sizeof(m_Tint));
    std::memcpy(m_Force, prototype->m_Force, sizeof(m_Force));
    const int32_t layers = prototype->GetNumLayers();
    m_Layers.reserve(static_cast<size_t>(layers > 0 ? layers : 0));
    // Layer i is built from prototype layer i, so an index means the same in both, and each layer
    // gets a pointer back to this emitter.
    for (int32_t i = 0; i < layers; ++i)
        m_Layers.push_back(std::make_unique<CSparkParticleLayer>(prototype->GetLayer(i), this));
}

// Defaulted here because destroying the unique_ptr elements needs the full CSparkParticleLayer
// type.
CSparkParticleEmitter::~CSparkParticleEmitter() = default;

CSparkParticleLibrary* CSparkParticleEmitter::GetLibrary() const
{
    return m_pPrototype->GetLibrary();
}

CSparkParticleLayer* CSparkParticleEmitter::GetLayer(int32_t i) const
{
    if (i < 0 || i >= GetNumLayers())
        return nullptr;
    return m_Layers[static_cast<size_t>(i)].get();
}

CSparkParticleEmitter* CSparkParticleEmitter::GetRootEmitter()
{
    CSparkParticleEmitter* root = this;
    while (root->m_pParent != nullptr)
        root = root->m_pParent;
    return root;
}

void CSparkParticleEmitter::Reset()
{
    for (auto& layer : m_Layers)
        layer->Reset();
}

int32_t CSparkParticleEmitter::Render()
{
    // An alpha of exactly 0 skips all layers; the two-argument overload makes no such test.
    if (m_Color[3] == 0.0f)
        return 0;
    return Render(-1, 0);
}

int32_t CSparkParticleEmitter::Render(int32_t count, int32_t random)
{
    int32_t drawn = 0;
    for (auto& layer : m_Layers)
        drawn += layer->Render(count, random);
    return drawn;
}

void CSparkParticleEmitter::Prepare(float time, float dt)
{
    Prepare(time, dt, m_Position[0], m_Position[1], m_Position[2], m_bEmit);
}

void CSparkParticleEmitter::Prepare(float time, float dt, float x, float y, float z, bool emit)
{
    m_Position[0] = x;
    m_Position[1] = y;
    m_Position[2] = z;
    m_bEmit = emit;
    // The layers' newest particles are fetched while the curves are read.
    for (const auto& layer : m_Layers)
        if (const CSparkParticleLayer::CParticle* first = layer->GetNewest()) {
            // Three steps of 64 cover the particle's first 192 bytes. A layer whose newest
            // particle is null is passed over.
            __builtin_prefetch(first);
            __builtin_prefetch(reinterpret_cast<const char*>(first) + 64);
            __builtin_prefetch(reinterpret_cast<const char*>(first) + 128);
        }
    // The matrix follows the direction vector only.
    if (!m_bDirectionMatrixBuilt || std::memcmp(m_BuiltDirection, m_Direction, sizeof(m_Direction)) != 0) {
        // The test compares bytes, so an unchanged direction costs no trigonometry. The flag
        // forces the first build, whatever m_BuiltDirection holds by then.
        RebuildDirectionMatrix();
        std::memcpy(m_BuiltDirection, m_Direction, sizeof(m_Direction));
        m_bDirectionMatrixBuilt = true;
    }
    // The emitter curves feed births only: a step in which no layer runs
    // its birth part (a fired burst, emission off) reads none of them.
    for (const auto& layer : m_Layers)
        if (layer->RunsBirths()) {
            // One layer with births is enough, as the values are shared by all of them, and they
            // must be ready before the layers' Prepare below. When no layer runs births, m_Values
            // keeps the results of an earlier step.
            EvaluateCurves(time * GetDefaultValue());
            break;
        }
    for (auto& layer : m_Layers)
        layer->Prepare(time, dt, emit);
}

void CSparkParticleEmitter::Move(float, float) {}

void CSparkParticleEmitter::RebuildDirectionMatrix()
{
    float v[3] = {m_Direction[0], m_Direction[1], m_Direction[2]};
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written as a negated >= so that a NaN length also takes the fallback. A vector shorter than
    // 0.0001 becomes (1, 0, 0), which avoids dividing by a zero length below.
    if (!(length >= 0.0001f)) {
        v[0] = 1.0f;
        v[1] = 0.0f;
        v[2] = 0.0f;
        length = 1.0f;
    }
    // The arguments are x then y, so yaw is measured from +Y towards +X: (0, 1, 0) gives 0 and an
    // identity matrix, (1, 0, 0) gives a quarter turn.
    const float yaw = std::atan2(v[0], v[1]);
    float sinPitch = v[2] / length;
    // Rounding could push the ratio just past 1, where asin returns NaN.
    sinPitch = sinPitch < -1.0f ? -1.0f : (sinPitch > 1.0f ? 1.0f : sinPitch);
    const float pitch = std::asin(sinPitch);
    // Rz(yaw) x Rx(pitch), rows of three.
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float m[9] = {cy, -sy * cp, sy * sp, sy, cy * cp, -cy * sp, 0.0f, sp, cp};
    std::memcpy(m_DirectionMatrix, m, sizeof(m));
}

// The curves are all sampled at the same tick, which Prepare derives from its time. Only the
// emission angle takes an instance offset, so a call to SetEmissionAngle shows up at the next
// evaluation and not at once.
void CSparkParticleEmitter::EvaluateCurves(float ticks)
{
    const CSparkParticleEmitterPrototype& p = *m_pPrototype;
    SSparkEmitterValues& v = m_Values;
    v.lifeFactor = EvaluateParam(p.lifeFactor, ticks);
    v.rateFactor = EvaluateParam(p.rateFactor, ticks);
    v.visibilityFactor = EvaluateParam(p.visibilityFactor, ticks);
    v.spinFactor = EvaluateParam(p.spinFactor, ticks);
    v.meshSpinFactor = EvaluateParam(p.meshSpinFactor, ticks);
    v.speedFactor = EvaluateParam(p.speedFactor, ticks);
    v.weightFactor = EvaluateParam(p.weightFactor, ticks);
    v.extraFactor = EvaluateParam(p.extraFactor, ticks);
    v.particleScale = EvaluateParam(p.particleScale, ticks);
    v.tintBlend = EvaluateParam(p.tintBlend, ticks);
    v.sizeFactor = EvaluateParam(p.sizeFactor, ticks);
    v.motionRandFactor = EvaluateParam(p.motionRandFactor, ticks);
    v.emissionAngle = EvaluateParam(p.emissionAngle, ticks) + m_EmissionAngle;
    v.emissionSpread = EvaluateParam(p.emissionSpread, ticks);
    v.shapeAngle = EvaluateParam(p.shapeAngle, ticks);
    v.shapeWidth = EvaluateParam(p.shapeWidth, ticks);
    v.shapeHeight = EvaluateParam(p.shapeHeight, ticks);
    v.forceFactor = EvaluateParam(p.forceFactor, ticks);
    v.orbitFactor = EvaluateParam(p.orbitFactor, ticks);
    v.attractionFactor = EvaluateParam(p.attractionFactor, ticks);
}

bool CSparkParticleEmitter::GetRootFlag()
{
    // The flag comes from the topmost emitter's prototype, so a child follows its root even if its
    // own prototype differs.
    return GetRootEmitter()->m_pPrototype->m_b3D;
}

const char* CSparkParticleEmitter::GetName()
{
    return m_pPrototype->GetName();
}

void CSparkParticleEmitter::SetCameraMatrix(const float* matrix)
{
    if (matrix == nullptr)
        return;
    // Drops the fourth column: source element 6 (row 1, column 2) lands at 5. The layers still
    // receive the whole matrix.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m_CameraMatrix[r * 3 + c] = matrix[r * 4 + c];
    for (auto& layer : m_Layers)
        layer->SetCameraMatrix(matrix);
}

void CSparkParticleEmitter::SetLocalMatrix(const float* matrix)
{
    if (matrix == nullptr)
        return;
    std::memcpy(m_LocalMatrix, matrix, sizeof(m_LocalMatrix));
    // Bytes are compared, so -0.0 in place of 0.0 counts as not identity.
    m_bLocalMatrixIdentity = std::memcmp(m_LocalMatrix, kIdentity34, sizeof(m_LocalMatrix)) == 0;
}

void CSparkParticleEmitter::SetParams3(float x, float y, float z)
{
    m_Force[0] = x;
    m_Force[1] = y;
    m_Force[2] = z;
}

void CSparkParticleEmitter::GetParams3(float* x, float* y, float* z)
{
    // An output pointer may be null when the caller does not want that part.
    if (x) *x = m_Force[0];
    if (y) *y = m_Force[1];
    if (z) *z = m_Force[2];
}

void CSparkParticleEmitter::SetParams4(float r, float g, float b, float a)
{
    m_Tint[0] = r;
    m_Tint[1] = g;
    m_Tint[2] = b;
    m_Tint[3] = a;
}

void CSparkParticleEmitter::GetParams4(float* r, float* g, float* b, float* a)
{
    if (r) *r = m_Tint[0];
    if (g) *g = m_Tint[1];
    if (b) *b = m_Tint[2];
    if (a) *a = m_Tint[3];
}

void CSparkParticleEmitter::SetColor(float r, float g, float b, float a)
{
    m_Color[0] = r;
    m_Color[1] = g;
    m_Color[2] = b;
    m_Color[3] = a;
}

void CSparkParticleEmitter::GetColor(float* r, float* g, float* b, float* a)
{
    if (r) *r = m_Color[0];
    if (g) *g = m_Color[1];
    if (b) *b = m_Color[2];
    if (a) *a = m_Color[3];
}

bool CSparkParticleEmitter::HasParticles()
{
    for (auto& layer : m_Layers)
        if (layer->HasParticles())
            return true;
    return false;
}

int32_t CSparkParticleEmitter::GetNumParticles()
{
    int32_t total = 0;
    for (auto& layer : m_Layers) {
        total += layer->GetNumParticles();
        if (layer->GetPrototype()->HasChildren())
            total += layer->GetNumChildParticles();
    }
    return total;
}

void CSparkParticleEmitter::AddCollisionObject(ISparkCollisionObject* object)
{
    // Capacity is grown by hand: room for 8, then 16, then 32. The emitter does not delete the
    // object, which must therefore outlive its use here. Adding it twice lists it twice.
    if (m_CollisionObjects.capacity() == 0)
        m_CollisionObjects.reserve(8);
    else if (m_CollisionObjects.size() == m_CollisionObjects.capacity())
        m_CollisionObjects.reserve(m_CollisionObjects.capacity() * 2);
    m_CollisionObjects.push_back(object);
}

void CSparkParticleEmitter::SetOffset(float x, float y, float z)
{
    m_Offset[0] = x;
    m_Offset[1] = y;
    m_Offset[2] = z;
}

void CSparkParticleEmitter::GetOffset(float* x, float* y, float* z)
{
    if (x) *x = m_Offset[0];
    if (y) *y = m_Offset[1];
    if (z) *z = m_Offset[2];
}

void CSparkParticleEmitter::SetScale(float scale)
{
    m_Scale = scale;
}

float CSparkParticleEmitter::GetScale()
{
    return m_Scale;
}

void CSparkParticleEmitter::SetEmissionAngle(float angle)
{
    m_EmissionAngle = angle;
}

void CSparkParticleEmitter::SetPair(SparkBirthCallback callback, void* data)
{
    m_pBirthCallback = callback;
    m_pBirthCallbackData = data;
}

void CSparkParticleEmitter::SetUserValue(intptr_t value)
{
    m_UserValue = value;
}

intptr_t CSparkParticleEmitter::GetUserValue()
{
    return m_UserValue;
}

float CSparkParticleEmitter::GetPrototypeValue()
{
    return m_pPrototype->GetPrototypeValue();
}

bool CSparkParticleEmitter::HasFlaggedLayer()
{
    return m_pPrototype->HasFlaggedLayer();
}

namespace {

template <class T>
void FetchLines(const T* object, size_t bytes = sizeof(T))
{
    // Offsets advance by 64, so a call for 192 bytes touches 0, 64 and 128.
    const char* p = reinterpret_cast<const char*>(object);
    for (size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(p + at);
}

} // namespace

void CSparkParticleEmitter::Prefetch(int32_t stage)
{
    // Each stage reads through pointers that the one before it fetched: layer array, layers, birth
    // orders, particles. The stages therefore pay off in ascending order, with time between them
    // for the loads; any other number does nothing.
    switch (stage) {
    case 0:
        FetchLines(this);
        if (!m_Layers.empty())
            FetchLines(m_Layers.data(), m_Layers.size() * sizeof(m_Layers[0]));
        break;
    case 1:
        for (const auto& layer : m_Layers)
            FetchLines(layer.get());
        break;
    case 2:
        // The end of each birth order, where the newest are.
        for (const auto& layer : m_Layers) {
            const auto& order = layer->GetBirthOrder();
            if (!order.empty()) {
                // The start is clamped so that a short order does not underflow size_t: 20 entries
                // start at 12, 5 entries start at 0.
                const size_t from = order.size() > 8 ? order.size() - 8 : 0;
                FetchLines(order.data() + from, (order.size() - from) * sizeof(order[0]));
            }
        }
        break;
    case 3:
        // The newest few, where the step starts.
        for (const auto& layer : m_Layers) {
            const auto& order = layer->GetBirthOrder();
            // k is tested before it is decremented, so the walk goes down from the last entry and
            // ends at once on an empty order; 20 entries give 19, 18, 17 and 16.
            for (size_t k = order.size(), n = 0; k-- > 0 && n < 4; ++n)
                FetchLines(order[k], 192);
        }
        break;
    default:
        break;
    }
}

} // namespace SparkParticles
