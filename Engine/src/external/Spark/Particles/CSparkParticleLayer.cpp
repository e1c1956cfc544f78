/*
 * Creates, moves and frees the particles of one layer of a running emitter. Prepare runs a step:
 * it evaluates the layer curves, scales them by the emitter's values, turns the birth rate into a
 * whole number of births for Birth, and then has UpdateParticles age and move old and new
 * particles alike. Particles sit in pool nodes and are tracked twice, in a linked list with the
 * newest first and in m_Order with the oldest first, and the two must agree between steps. A
 * particle can own child emitters, which delay its removal until they run empty.
 */
#include "CSparkParticleLayer.h"

#include "CRandom.h"
#include "CSparkCommon.h"
#include "CSparkParticleEmitter.h"
#include "CSparkParticleEmitterPrototype.h"
#include "CSparkParticleLayerPrototype.h"
#include "CSparkParticleShape.h"
#include "SparkParticleParamEval.h"
#include "external/Spark/Base/SparkMath.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace SparkParticles {

// Birth builds particles in place inside pool nodes, so a CParticle larger than a node would write
// past its end.
static_assert(sizeof(CSparkParticleLayer::CParticle) <= CSparkCommon::kParticleNodeSize,
              "a particle must fit in one pool node");

namespace {

// Births of one layer step beyond this are dropped: a broken rate or grid in
// an effect file must not exhaust memory.
constexpr int64_t kMaxBirthsPerStep = 65536;

// A child stays attached to a dying particle at least this long (seconds).
constexpr float kChildGracePeriod = 0.1f;

constexpr float kDegreesToRadians = 0.0174533f;

// How many particles ahead the step fetches a particle's node.
constexpr size_t kFetchAhead = 4;

Engine::CRandom& Rng()
{
    return Engine::GetRandom();
}

// Computes a x b for matrices stored as rows of three. The result is gathered in r first because
// out may be the same array as a, as in the second call in Prepare.
void Multiply3(float* out, const float* a, const float* b)
{
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    for (int i = 0; i < 9; ++i)
        out[i] = r[i];
}

// Grid sizes come from the effect file and may be 0 or negative. They are used as counts and
// divisors, so 1 is the smallest usable value.
int32_t AtLeastOne(int32_t v)
{
    return v < 1 ? 1 : v;
}

} // namespace

// ---------------------------------------------------------------------------
// Particles

CSparkParticleLayer::CParticle::~CParticle()
{
    DeleteChildren();
}

// Takes ownership of the emitter. The vector is made on first use, so a particle without children
// holds just a null pointer. attachTime is in seconds and becomes the zero point of the child's
// own clock.
void CSparkParticleLayer::CParticle::AttachChild(CSparkParticleEmitter* emitter, float attachTime)
{
    if (!m_pChildren)
        m_pChildren = std::make_unique<std::vector<SAttachedEmitter>>();
    m_pChildren->push_back(SAttachedEmitter{std::unique_ptr<CSparkParticleEmitter>(emitter), attachTime});
}

void CSparkParticleLayer::CParticle::DeleteChildren()
{
    m_pChildren.reset();
}

// ---------------------------------------------------------------------------
// Layer

struct CSparkParticleLayer::SLayerValues {
    // Base values with their variations. The emitter factors scale the base only. Birth draws the
    // variation anew for each particle, except for the rate, which Prepare varies once per step.
    float life, lifeVar;
    float rate, rateVar;
    float visibility, visibilityVar;
    float speed, speedVar;
    float spin, spinVar;
    float meshSpin, meshSpinVar;
    float sizeX, sizeXVar;
    float sizeY, sizeYVar;
    float motionRand, motionRandVar;
    float weight, weightVar;
    float forceInfluence, forceInfluenceVar;
    float orbit, orbitVar;
    float attraction, attractionVar;
    float extra, extraVar;
    float elevationMin, elevationMax;
};

CSparkParticleLayer::CSparkParticleLayer(CSparkParticleLayerPrototype* prototype, CSparkParticleEmitter* emitter)
    : m_pPrototype(prototype)
    , m_pEmitter(emitter)
    , m_pLibrary(emitter->GetLibrary())
    , m_pSparkFile(prototype->GetSparkFile())
{
    m_DrawState.pivotX = prototype->m_Pivot[0];
    m_DrawState.pivotY = prototype->m_Pivot[1];
}

CSparkParticleLayer::~CSparkParticleLayer()
{
    FreeAll();
}

// Arms the burst again and drops the leftover fraction of a birth, so that the next Prepare starts
// from the same state as a new layer.
void CSparkParticleLayer::Reset()
{
    m_bBurstFired = false;
    FreeAll();
    m_fBirthAccumulator = 0.0f;
}

void CSparkParticleLayer::FreeAll()
{
    // FreeParticle unlinks the head, which moves m_pFirst on to the next particle and so ends the
    // loop. It leaves the pointer in m_Order, hence the clear below.
    while (m_pFirst != nullptr)
        FreeParticle(m_pFirst);
    m_nParticles = 0;
    m_pLast = nullptr;
    m_Order.clear();
}

// The list runs from m_pFirst, the newest, to m_pLast, the oldest, while m_Order grows at its
// back. Walking m_Order from the end therefore follows the list.
void CSparkParticleLayer::LinkFront(CParticle* particle)
{
    particle->m_pNewer = nullptr;
    particle->m_pOlder = m_pFirst;
    if (m_pFirst != nullptr)
        m_pFirst->m_pNewer = particle;
    else
        m_pLast = particle;
    m_pFirst = particle;
    ++m_nParticles;
    m_Order.push_back(particle);
}

// A missing neighbour means the particle was first or last, and then that end of the list moves
// instead. m_Order still holds the pointer afterwards, so the caller has to drop it there.
void CSparkParticleLayer::Unlink(CParticle* particle)
{
    if (particle->m_pNewer != nullptr)
        particle->m_pNewer->m_pOlder = particle->m_pOlder;
    else
        m_pFirst = particle->m_pOlder;
    if (particle->m_pOlder != nullptr)
        particle->m_pOlder->m_pNewer = particle->m_pNewer;
    else
        m_pLast = particle->m_pNewer;
    particle->m_pNewer = particle->m_pOlder = nullptr;
    --m_nParticles;
}

void CSparkParticleLayer::FreeParticle(CParticle* particle)
{
    Unlink(particle);
    // The particle was built by placement new, so its destructor must be called by hand; it
    // deletes the child emitters. Only after that may the node go back to the pool.
    particle->~CParticle();
    CSparkCommon::FreeParticle(particle);
}

// Counts the particles of the child emitters only; the layer's own are counted in m_nParticles.
int32_t CSparkParticleLayer::GetNumChildParticles() const
{
    int32_t total = 0;
    for (const CParticle* p = m_pFirst; p != nullptr; p = p->m_pOlder) {
        if (const auto* children = p->GetChildren())
            for (const SAttachedEmitter& child : *children)
                total += child.emitter->GetNumParticles();
    }
    return total;
}

// Reaches the child emitters that are attached at the time of the call.
void CSparkParticleLayer::SetCameraMatrix(const float* matrix)
{
    for (CParticle* p = m_pFirst; p != nullptr; p = p->m_pOlder) {
        if (auto* children = p->GetChildren())
            for (SAttachedEmitter& child : *children)
                child.emitter->SetCameraMatrix(matrix);
    }
}

// Runs at a particle's birth and again at its death, each time picking the child prototypes with
// the matching mode. A child starts with the emitter's current emission angle and has this layer's
// emitter as its parent.
void CSparkParticleLayer::SpawnChildren(CParticle* particle, int32_t attachMode, float time)
{
    for (CSparkParticleEmitterPrototype& childPrototype : m_pPrototype->m_Children) {
        if (childPrototype.m_nAttachMode != attachMode)
            continue;
        auto child = std::make_unique<CSparkParticleEmitter>(&childPrototype);
        child->SetEmissionAngle(m_pEmitter->GetEmissionAngle());
        child->SetParent(m_pEmitter);
        // release passes the child on to the particle, which deletes it together with itself.
        particle->AttachChild(child.release(), time);
    }
}

// A burst layer runs births in a single Prepare and then not again until Reset. Particles that
// already exist are updated whatever this returns.
bool CSparkParticleLayer::RunsBirths() const
{
    return m_pEmitter->IsEmissionEnabled() && !(m_pPrototype->m_bBurstOnce && m_bBurstFired);
}

void CSparkParticleLayer::Prepare(float time, float dt, bool emit)
{
    const CSparkParticleLayerPrototype& p = *m_pPrototype;
    // Curves are read in ticks: at 50 ticks per second, 2 seconds is tick 100.
    const float ticks = time * m_pEmitter->GetDefaultValue();

    if (m_pEmitter->GetRootFlag()) {
        // Rz(z) x Ry(y) x Rx(x).
        const float cx = std::cos(p.m_Rotation[0]), sx = std::sin(p.m_Rotation[0]);
        const float cy = std::cos(p.m_Rotation[1]), sy = std::sin(p.m_Rotation[1]);
        const float cz = std::cos(p.m_Rotation[2]), sz = std::sin(p.m_Rotation[2]);
        const float rx[9] = {1, 0, 0, 0, cx, -sx, 0, sx, cx};
        const float ry[9] = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
        const float rz[9] = {cz, -sz, 0, sz, cz, 0, 0, 0, 1};
        // For column vectors this turns about x first, then y, then z. The order matters, since
        // swapping two factors gives another orientation.
        Multiply3(m_RotationMatrix, rz, ry);
        Multiply3(m_RotationMatrix, m_RotationMatrix, rx);
        m_bRotated = p.m_Rotation[0] != 0.0f || p.m_Rotation[1] != 0.0f || p.m_Rotation[2] != 0.0f;
        UpdateParticleAxes();
    }

    if (RunsBirths()) {
        SLayerValues v;
        v.life = EvaluateParam(p.life, ticks);
        v.lifeVar = EvaluateParam(p.lifeVar, ticks);
        v.rate = EvaluateParam(p.birthRate, ticks);
        v.rateVar = EvaluateParam(p.rateVar, ticks);
        v.visibility = EvaluateParam(p.visibility, ticks);
        v.visibilityVar = EvaluateParam(p.visibilityVar, ticks);
        v.speed = EvaluateParam(p.speed, ticks);
        v.speedVar = EvaluateParam(p.speedVar, ticks);
        v.spin = EvaluateParam(p.spin, ticks);
        v.spinVar = EvaluateParam(p.spinVar, ticks);
        v.meshSpin = EvaluateParam(p.meshSpin, ticks);
        v.meshSpinVar = EvaluateParam(p.meshSpinVar, ticks);
        v.sizeX = EvaluateParam(p.sizeX, ticks);
        v.sizeXVar = EvaluateParam(p.sizeXVar, ticks);
        if (p.m_bYSizeFollowsX) {
            v.sizeY = v.sizeX;
            v.sizeYVar = v.sizeXVar;
        } else {
            v.sizeY = EvaluateParam(p.sizeY, ticks);
            v.sizeYVar = EvaluateParam(p.sizeYVar, ticks);
        }
        v.motionRand = EvaluateParam(p.motionRand, ticks);
        v.motionRandVar = EvaluateParam(p.motionRandVar, ticks);
        v.weight = EvaluateParam(p.weight, ticks);
        v.weightVar = EvaluateParam(p.weightVar, ticks);
        v.forceInfluence = EvaluateParam(p.forceInfluence, ticks);
        v.forceInfluenceVar = EvaluateParam(p.forceInfluenceVar, ticks);
        v.orbit = EvaluateParam(p.orbit, ticks);
        v.orbitVar = v.orbit;
        v.attraction = EvaluateParam(p.attraction, ticks);
        v.attractionVar = v.attraction;
        v.extra = EvaluateParam(p.extra, ticks);
        v.extraVar = EvaluateParam(p.extraVar, ticks);
        v.elevationMin = EvaluateParam(p.elevationMin, ticks);
        v.elevationMax = EvaluateParam(p.elevationMax, ticks);

        // One direction for every particle born in this step.
        if (p.m_bRandomSpinDirection && v.spin != 0.0f && (Rng().Random() & 1u))
            v.spin = -v.spin;
        if (p.m_bRandomOrbitDirection && v.orbit != 0.0f && (Rng().Random() & 1u))
            v.orbit = -v.orbit;

        const SSparkEmitterValues& e = m_pEmitter->GetValues();
        v.life *= e.lifeFactor;
        v.rate *= e.rateFactor;
        v.visibility *= e.visibilityFactor;
        v.speed *= e.speedFactor;
        v.spin *= e.spinFactor;
        v.meshSpin *= e.meshSpinFactor;
        v.sizeX *= e.sizeFactor;
        v.sizeY *= e.sizeFactor;
        v.motionRand *= e.motionRandFactor;
        v.weight *= e.weightFactor;
        v.forceInfluence *= e.forceFactor;
        v.orbit *= e.orbitFactor;
        v.attraction *= e.attractionFactor;
        v.extra *= e.extraFactor;

        int64_t births = 0;
        if (p.m_bBurstOnce) {
            // The burst counts as fired as soon as this branch runs, even if emit is false.
            // RunsBirths then blocks further births until Reset.
            m_bBurstFired = true;
            births = p.m_nBurstCount;
        } else {
            float rate = v.rate;
            if (v.rateVar != 0.0f)
                rate = Vary(rate, v.rateVar);
            // Carries fractions of a birth from step to step. At 30 per second and a dt of 0.02
            // each step adds 0.6: the first gives no birth, the second reaches 1.2, gives one and
            // keeps 0.2.
            m_fBirthAccumulator += rate * dt;
            // A NaN or an infinity would stay in the sum for good and stop the births from ever
            // recovering, so it is replaced by 0.
            if (!std::isfinite(m_fBirthAccumulator)) {
                m_fBirthAccumulator = 0.0f;
            } else if (m_fBirthAccumulator >= float(kMaxBirthsPerStep)) {
                // This case comes before the cast below because converting a float too large for
                // int64_t is undefined. The fraction is kept, and whole births above the limit are
                // dropped.
                births = kMaxBirthsPerStep;
                m_fBirthAccumulator -= std::floor(m_fBirthAccumulator);
            } else {
                births = static_cast<int64_t>(m_fBirthAccumulator);
                m_fBirthAccumulator -= static_cast<float>(births);
            }
        }

        // The births were already taken off the accumulator, so a step with emit false loses them
        // instead of saving them up. With life and variation both 0 a particle would end at once,
        // so none is made.
        if (emit && !(v.life == 0.0f && v.lifeVar == 0.0f) && births >= 1)
            Birth(time, ticks, v, static_cast<int32_t>(births < kMaxBirthsPerStep ? births : kMaxBirthsPerStep));
    }

    // Comes after the births, so new particles get their first update in the same step, at age 0.
    UpdateParticles(time, dt);
}

namespace {

struct SEmission {
    float position[3];
    float direction[3];
    float rotation;
};

// Tells how many particles one birth makes: 1 unless emission is uniform, otherwise one for each
// grid point. Emit turns each number below this count back into a grid point, so the two have to
// agree.
int64_t PointsPerBirth(const CSparkParticleEmitterPrototype& e)
{
    if (e.m_nShapeType == SPARK_SHAPE_POINT || !e.m_bUniform)
        return 1;
    const int64_t gx = AtLeastOne(e.m_nGridX), gy = AtLeastOne(e.m_nGridY);
    int64_t points = 1;
    switch (e.m_nShapeType) {
    case SPARK_SHAPE_LINE:
    case SPARK_SHAPE_ELLIPSE:
        points = gx;
        break;
    case SPARK_SHAPE_ELLIPSE_AREA:
    case SPARK_SHAPE_RECTANGLE:
        points = gx * gy;
        break;
    default:
        return 1;
    }
    // Both directions are emitted from each grid point, which doubles the count: a line of 3
    // points makes 6 particles.
    if (e.m_nShapeType != SPARK_SHAPE_RECTANGLE && e.m_bReverse && e.m_bBothSides)
        points *= 2;
    return points;
}

void Emit(const CSparkParticleEmitterPrototype& e, const CSparkParticleLayerPrototype& layer,
          const SSparkEmitterValues& values, const float* emitter, bool threeD, float elevationMin,
          float elevationMax, int32_t j, SEmission& out)
{
    Engine::CRandom& rng = Rng();
    const float theta = values.shapeAngle;
    const float w = values.shapeWidth;
    const float h = values.shapeHeight;
    const float ct = std::cos(theta), st = std::sin(theta);
    const int32_t gx = AtLeastOne(e.m_nGridX), gy = AtLeastOne(e.m_nGridY);
    const int32_t kind = e.m_nShapeType;
    const bool known = kind >= SPARK_SHAPE_POINT && kind <= SPARK_SHAPE_RECTANGLE;

    // The base angle. The line, rectangle and ellipse cases below add the turn of the shape to it.
    float d = values.emissionAngle + rng.RandomSigned() * values.emissionSpread * 0.5f;

    bool reverse = false;
    if (known && kind != SPARK_SHAPE_POINT && kind != SPARK_SHAPE_RECTANGLE) {
        if (e.m_bReverse && e.m_bBothSides) {
            if (e.m_bUniform) {
                // Even numbers go forward and odd ones back, and half the number is the grid
                // point: j 5 is point 2, reversed. This matches the doubled count in
                // PointsPerBirth.
                reverse = (j & 1) != 0;
                j /= 2;
            } else {
                reverse = (rng.Random() & 1u) != 0;
            }
        } else if (e.m_bReverse) {
            reverse = true;
        }
    }

    // Starts at the emitter position, which points and unknown shapes keep. The other shapes
    // change x and y only, so z stays as set here.
    out.position[0] = emitter[0];
    out.position[1] = emitter[1];
    out.position[2] = emitter[2];
    switch (kind) {
    case SPARK_SHAPE_RECTANGLE: {
        float fx, fy;
        if (e.m_bUniform) {
            // Numbers run along the rows. On a 3 by 2 grid, j 4 is column 1 of row 1, so fx is 0.5
            // and fy is 1: the middle of the far edge. A single column or row would divide by 0,
            // so it uses 0 instead.
            const int32_t column = j % gx, row = j / gx;
            fx = gx < 2 ? 0.0f : float(column) / float(gx - 1);
            fy = gy < 2 ? 0.0f : float(row) / float(gy - 1);
        } else {
            fx = rng.Random01();
            fy = rng.Random01();
        }
        // Taking 0.5 off centres the rectangle on the emitter. The lines below then turn the
        // offset by theta.
        const float a = w * (fx - 0.5f), b = h * (fy - 0.5f);
        out.position[0] = emitter[0] + ct * a - st * b;
        out.position[1] = emitter[1] + st * a + ct * b;
        // The quarter turn makes an emission angle of 0 point across the width instead of along
        // it.
        d += theta + 1.57075f;
        break;
    }
    case SPARK_SHAPE_LINE: {
        float f;
        if (e.m_bUniform)
            f = gx < 2 ? 0.0f : float(j) / float(gx - 1);
        else
            f = rng.Random01();
        // Centres the line on the emitter: 0 becomes one end at half the width, 1 the other end.
        f -= 0.5f;
        out.position[0] = emitter[0] + w * ct * f;
        out.position[1] = emitter[1] + f * w * st;
        d += theta + 1.57075f;
        break;
    }
    case SPARK_SHAPE_ELLIPSE:
    case SPARK_SHAPE_ELLIPSE_AREA: {
        // On the filled ellipse j runs over all rings, so t can pass 1 and the angle just wraps
        // round: with gx 4, j 5 gives 1.25, nearly the same angle as 0.25.
        const float t = e.m_bUniform ? float(j) / float(gx) : rng.Random01();
        float r = 1.0f;
        // Uniform rings count from 1, so the last one lies on the edge: with gx 4 and gy 2, j 5
        // gives 2 / 2. For random points the square root keeps the density even, as a quarter of
        // the area lies within half the radius: a draw of 0.25 gives 0.5.
        if (kind == SPARK_SHAPE_ELLIPSE_AREA)
            r = e.m_bUniform ? float(j / gx + 1) / float(gy) : std::sqrt(rng.Random01());
        const float phi = t * 6.283f;
        const float a = std::cos(phi) * w / 2.0f * r;
        const float b = std::sin(phi) * h / 2.0f * r;
        out.position[0] = emitter[0] + ct * a - st * b;
        out.position[1] = emitter[1] + ct * b + st * a;
        // Follows the point's angle round the ellipse, so an emission angle of 0 leads away from
        // the centre.
        d += phi + theta;
        break;
    }
    default:
        break;
    }

    // The layer stores this angle in degrees, while d is in radians. An aligned particle adds the
    // final d, so this has to come after the shape has made its turn.
    const float rho = float(layer.m_nRotationAngle) * kDegreesToRadians;
    switch (layer.m_nRotationMode) {
    case SPARK_ROTATION_ALIGNED:
        out.rotation = rho + d;
        break;
    case SPARK_ROTATION_RANDOM:
        out.rotation = rng.RandomAngle();
        break;
    default:
        out.rotation = rho;
        break;
    }

    if (threeD) {
        // Puts the two limits in order, so their curves may cross without harm to the range.
        const float lo = elevationMin < elevationMax ? elevationMin : elevationMax;
        const float hi = elevationMin < elevationMax ? elevationMax : elevationMin;
        // The angle is measured from the z axis: 0 gives a direction of about (0, 0, 1), a quarter
        // turn one that lies in the xy plane.
        const float el = 3.1415f - (lo + rng.Random01() * (hi - lo));
        out.direction[0] = std::sin(el) * std::cos(d);
        out.direction[1] = std::sin(el) * std::sin(d);
        out.direction[2] = -std::cos(el);
    } else {
        out.direction[0] = std::cos(d);
        out.direction[1] = std::sin(d);
        out.direction[2] = 0.0f;
    }
    // Done last so that it turns the finished vector, whether 2D or 3D.
    if (reverse) {
        out.direction[0] = -out.direction[0];
        out.direction[1] = -out.direction[1];
        out.direction[2] = -out.direction[2];
    }
}

} // namespace

// Makes count births of PointsPerBirth particles each. The values in v are shared by the whole
// step; position, direction and variations are drawn for each particle.
void CSparkParticleLayer::Birth(float time, float ticks, const SLayerValues& v, int32_t count)
{
    const CSparkParticleLayerPrototype& p = *m_pPrototype;
    const CSparkParticleEmitterPrototype& e = *m_pEmitter->GetPrototype();
    const SSparkEmitterValues& values = m_pEmitter->GetValues();
    const float* emitter = m_pEmitter->GetEmitterPosition();
    const bool threeD = m_pEmitter->GetRootFlag();
    Engine::CRandom& rng = Rng();
    const int64_t points = PointsPerBirth(e);
    int64_t budget = kMaxBirthsPerStep;
    CSparkParticleShape* shape = p.m_pShape;
    const int32_t frames = shape != nullptr ? shape->GetNumFrames() : 0;
    float tint[4];
    m_pEmitter->GetParams4(&tint[0], &tint[1], &tint[2], &tint[3]);
    const SparkBirthCallback callback = m_pEmitter->GetBirthCallback();

    for (int32_t i = 0; i < count; ++i) {
        for (int64_t j = 0; j < points; ++j) {
            // Counts particles, not births: 1000 births of 100 points would make 100000 particles
            // and stop at 65536.
            if (budget-- <= 0)
                return;
            void* node = CSparkCommon::CreateParticle();
            // Without a node the rest of this step's births is given up; the accumulator does not
            // get them back.
            if (node == nullptr)
                return;
            CParticle* particle = new (node) CParticle();
            particle->m_pLayer = this;
            // Links the particle before it is filled, so it is already in the list while the
            // callback runs. The callback must not reset this layer, which would free the particle
            // being set up.
            LinkFront(particle);

            SEmission s;
            Emit(e, p, values, emitter, threeD, v.elevationMin, v.elevationMax, static_cast<int32_t>(j), s);
            if (callback != nullptr) {
                SSparkBirthRecord record = {s.position[0], s.position[1], s.position[2],
                                            s.direction[0], s.direction[1], s.direction[2], s.rotation,
                                            emitter[0], emitter[1], emitter[2], m_pEmitter->GetBirthCallbackData()};
                callback(&record);
                // Copies the record back, so the callback can move, aim or turn the particle.
                // Changes to the emitter position in the record are not read.
                s.position[0] = record.x;
                s.position[1] = record.y;
                s.position[2] = record.z;
                s.direction[0] = record.directionX;
                s.direction[1] = record.directionY;
                s.direction[2] = record.directionZ;
                s.rotation = record.rotation;
            }

            particle->m_bAlive = true;
            particle->m_bColorChosen = false;
            for (int k = 0; k < 3; ++k) {
                particle->m_Position[k] = s.position[k];
                particle->m_RelativePosition[k] = s.position[k] - emitter[k];
                // The emitter position at birth. Orbit and attraction work around this point, even
                // after the emitter has moved on.
                particle->m_EmitterPosition[k] = emitter[k];
                particle->m_Direction[k] = s.direction[k];
            }
            particle->m_Rotation = s.rotation;
            particle->m_ParticleScale = values.particleScale;
            particle->m_TintBlend = values.tintBlend;
            // Starts each particle at a random place in the noise, so that particles born together
            // do not wobble alike. The mask limits the draw to 0 to 32767.
            particle->m_NoisePhase = float(rng.Random() & 0x7FFFu) * 0.1432f;
            // A copy taken at birth: changing the emitter's tint later leaves the value in this
            // particle as it is.
            for (int k = 0; k < 4; ++k)
                particle->m_Tint[k] = tint[k];

            SBirthValues& b = particle->m_Birth;
            b.life = v.lifeVar != 0.0f ? Vary(v.life, v.lifeVar) : v.life;
            // Stored in ticks, like life, whereas children attached below get their time in
            // seconds.
            particle->m_BirthTime = ticks;
            if (v.spinVar != 0.0f)
                b.spin = p.m_bRandomSpinDirection ? VaryKeepSign(v.spin, v.spinVar) : Vary(v.spin, v.spinVar);
            else
                b.spin = v.spin;
            // The variation lowers visibility instead of spreading it to both sides: 0.8 with a
            // variation of 0.5 and a draw of 0.5 gives 0.8 x 0.75 = 0.6.
            b.visibility = v.visibilityVar != 0.0f ? v.visibility * (1.0f - v.visibilityVar * rng.Random01())
                                                   : v.visibility;
            b.meshSpin = v.meshSpinVar != 0.0f ? Vary(v.meshSpin, v.meshSpinVar) : v.meshSpin;
            b.sizeX = v.sizeXVar != 0.0f ? Vary(v.sizeX, v.sizeXVar) : v.sizeX;
            b.speed = v.speedVar != 0.0f ? Vary(v.speed, v.speedVar) : v.speed;
            b.motionRand = v.motionRandVar != 0.0f ? Vary(v.motionRand, v.motionRandVar) : v.motionRand;
            b.weight = v.weightVar != 0.0f ? Vary(v.weight, v.weightVar) : v.weight;
            b.forceInfluence =
                v.forceInfluenceVar != 0.0f ? Vary(v.forceInfluence, v.forceInfluenceVar) : v.forceInfluence;
            b.extra = v.extraVar != 0.0f ? Vary(v.extra, v.extraVar) : v.extra;
            // Reuses the X size after its variation; a second draw would change the proportions
            // from particle to particle.
            if (p.m_bYSizeFollowsX)
                b.sizeY = b.sizeX;
            else
                b.sizeY = v.sizeYVar != 0.0f ? Vary(v.sizeY, v.sizeYVar) : v.sizeY;
            if (v.orbitVar != 0.0f)
                b.orbit = p.m_bRandomOrbitDirection ? VaryKeepSign(v.orbit, v.orbitVar) : Vary(v.orbit, v.orbitVar);
            else
                b.orbit = v.orbit;
            b.attraction = v.attractionVar != 0.0f ? Vary(v.attraction, v.attractionVar) : v.attraction;

            // Current values until the first update.
            particle->m_Speed = b.speed;
            particle->m_SizeX = b.sizeX * particle->m_ParticleScale;
            particle->m_SizeY = b.sizeY * particle->m_ParticleScale;
            particle->m_Visibility = b.visibility;

            if (!p.m_MeshReferences.empty()) {
                const SSparkMeshPick pick =
                    PickMesh(p.m_MeshReferences, p.m_nTotalMeshWeight, [&rng]() { return rng.Random(); });
                particle->m_pMesh = pick.m_pMesh;
                for (int k = 0; k < 3; ++k)
                    particle->m_MeshAxis[k] = pick.m_Axis[k];
                particle->m_MeshAngle = pick.m_fAngle;
                particle->m_MeshScale = pick.m_fScale;
            }

            particle->m_nStartFrame = 0;
            // The test for at least one frame keeps the modulo from dividing by 0.
            if (shape != nullptr && shape->m_bRandomStart && frames >= 1)
                particle->m_nStartFrame = static_cast<int32_t>(rng.Random() % uint32_t(frames));
            particle->m_nFrame = particle->m_nStartFrame;

            SpawnChildren(particle, SPARK_ATTACH_AT_BIRTH, time);
        }
    }
}

// Takes each particle through end of life, curve values, gravity, child emitters, movement, orbit
// and attraction, and finally spin. Freed particles leave a null in m_Order until the walk is
// over.
void CSparkParticleLayer::UpdateParticles(float time, float dt)
{
    if (m_pFirst == nullptr)
        return;
    const CSparkParticleLayerPrototype& p = *m_pPrototype;
    const float perSecond = m_pEmitter->GetDefaultValue();
    const float ticks = time * perSecond;
    const float dticks = dt * perSecond;
    const bool threeD = m_pEmitter->GetRootFlag();
    const float* force = m_pEmitter->GetForce();
    const auto& colliders = m_pEmitter->GetCollisionObjects();
    CSparkParticleShape* shape = p.m_pShape;
    const bool animated = shape != nullptr && shape->GetNumFrames() >= 2;
    Engine::CRandom& rng = Rng();
    int32_t index = 0;
    const bool ageless = p.m_bAgeless;
    const bool ySizeFollowsX = p.m_bYSizeFollowsX;
    const bool randomColour = p.color.m_bRandomPick;
    const bool collide = !colliders.empty();
    const bool orbitTurnsRotation = p.m_OrientationType != SPARK_ORIENTATION_TYPE_CAMERA;
    const float forceX = force[0], forceY = force[1], forceZ = force[2];
    const CCurveReader speedOverLife(p.speedOverLife), spinOverLife(p.spinOverLife),
        meshSpinOverLife(p.meshSpinOverLife), motionRandOverLife(p.motionRandOverLife),
        forceInfluenceOverLife(p.forceInfluenceOverLife), orbitOverLife(p.orbitOverLife),
        attractionOverLife(p.attractionOverLife), visibilityOverLife(p.visibilityOverLife),
        weightOverLife(p.weightOverLife), sizeXOverLife(p.sizeXOverLife), sizeYOverLife(p.sizeYOverLife);
    const CColorReader colour(p.color);

    // The nodes lie anywhere in the pool: the walk goes down the birth
    // order (newest first, as the list runs) and fetches each node a few
    // particles ahead, so that its lines arrive while others are worked on.
    const auto fetch = [](const CParticle* node) {
        const char* bytes = reinterpret_cast<const char*>(node);
        __builtin_prefetch(bytes);
        __builtin_prefetch(bytes + 64);
        __builtin_prefetch(bytes + 128);
    };
    const size_t count = m_Order.size();
    // Fetches the entries the walk starts with. With 10 particles these are 9 down to 6; the main
    // loop then fetches 5 while it works on 9.
    for (size_t k = count; k-- > 0 && count - k <= kFetchAhead;)
        fetch(m_Order[k]);
    bool freed = false;

    for (size_t k = count; k-- > 0; ++index) {
        CParticle* particle = m_Order[k];
        if (k >= kFetchAhead)
            fetch(m_Order[k - kFetchAhead]);
        // Age and life are both in ticks: a life of 25 lasts half a second at 50 ticks per second.
        const float age = ticks - particle->m_BirthTime;
        const float life = particle->m_Birth.life;
        // A life of 0 or less ends at once instead of dividing by it.
        const float lifeFraction = life > 0.0f ? age / life : 1.0f;
        // An ageless particle stays at the start of its curves and never reaches 1, so the code
        // below never ends it.
        const float g = ageless ? 0.0f : lifeFraction;

        if (g >= 1.0f) {
            // A particle ends in two stages. The first step past its life stops the children's
            // births, attaches the death children and marks it as not alive; later steps free it
            // once no child needs it. Until then it is still updated and moved.
            if (particle->m_bAlive) {
                if (auto* children = particle->GetChildren())
                    for (SAttachedEmitter& child : *children)
                        child.emitter->SetEmissionEnabled(false);
                // Must follow the loop above, which would otherwise switch off the births of the
                // new death children too.
                SpawnChildren(particle, SPARK_ATTACH_AT_DEATH, time);
                particle->m_bAlive = false;
            } else {
                // A child just attached may not have made any particles yet. Without the grace
                // period the particle would be freed, and the child deleted with it, before the
                // child had shown anything.
                bool keep = false;
                if (auto* children = particle->GetChildren())
                    for (SAttachedEmitter& child : *children)
                        if (time - child.attachTime < kChildGracePeriod || child.emitter->HasParticles()) {
                            keep = true;
                            break;
                        }
                if (!keep) {
                    FreeParticle(particle);
                    // The entry is only cleared, because erasing it here would move others during
                    // the walk. Entries below k have not been visited yet, so the fetch ahead does
                    // not meet a null.
                    m_Order[k] = nullptr;
                    freed = true;
                    continue;
                }
            }
        }

        const float speedLife = speedOverLife(g);
        const float spinLife = spinOverLife(g);
        const float meshSpinLife = meshSpinOverLife(g);
        const float motionLife = motionRandOverLife(g);
        const float forceLife = forceInfluenceOverLife(g);
        const float orbitLife = orbitOverLife(g);
        const float attractionLife = attractionOverLife(g);
        const float visibilityLife = visibilityOverLife(g);
        const float weightLife = weightOverLife(g);
        const float sizeXLife = sizeXOverLife(g);
        const float sizeYLife = ySizeFollowsX ? sizeXLife : sizeYOverLife(g);

        if (randomColour) {
            // A random colour is drawn once and kept; a draw in each step would make the particle
            // flicker.
            if (!particle->m_bColorChosen) {
                colour(rng.Random01(), particle->m_Color);
                particle->m_bColorChosen = true;
            }
        } else {
            // Uses lifeFraction instead of g, so the colour of an ageless particle still follows
            // its age while the other curves stay at 0.
            colour(lifeFraction, particle->m_Color);
        }

        const SBirthValues& b = particle->m_Birth;
        const float scale = particle->m_ParticleScale;
        const float speed = speedLife * b.speed;
        particle->m_Speed = speed;
        const float spin = spinLife * b.spin;
        const float meshSpin = meshSpinLife * b.meshSpin;
        const float motion = motionLife * b.motionRand;
        const float forceInfluence = forceLife * b.forceInfluence;
        const float orbit = orbitLife * b.orbit;
        const float attraction = attractionLife * b.attraction;
        particle->m_Visibility = visibilityLife * b.visibility;
        particle->m_SizeX = sizeXLife * b.sizeX * scale;
        particle->m_SizeY = sizeYLife * b.sizeY * scale;

        // Dividing by the tick rate turns the age back into seconds.
        particle->m_nFrame = animated ? shape->ComputeFrameNumber(age / perSecond, particle->m_nStartFrame) : 0;

        // Kept in registers: reading back what was just stored stalls.
        float dirX = particle->m_Direction[0], dirY = particle->m_Direction[1], dirZ = particle->m_Direction[2];
        // Gravity is added to the direction vector, so the particle's speed scales it along with
        // the rest. At 50 ticks per second, a weight of 1 and a dt of 0.02 add 25. In 3D it pulls
        // along negative z, in 2D it adds to y.
        const float gravity = weightLife * b.weight * 25.0f * dticks;
        if (threeD)
            particle->m_Direction[2] = dirZ -= gravity;
        else
            particle->m_Direction[1] = dirY += gravity;

        // The child is placed where the particle was before this step's move, and its clock starts
        // at 0 when it was attached. This also runs for dying particles, so that their children
        // can finish.
        if (auto* children = particle->GetChildren())
            for (SAttachedEmitter& child : *children)
                child.emitter->Prepare(time - child.attachTime, dt, particle->m_Position[0], particle->m_Position[1],
                                       particle->m_Position[2], true);

        float noise[3] = {0.0f, 0.0f, 0.0f};
        if (motion != 0.0f) {
            const float amplitude = motion * 0.01f;
            // The window from t0 to t1 ends where the next one starts as long as time advances by
            // dt, so the noise joins up from step to step without gaps.
            const float t0 = particle->m_NoisePhase + ticks * 0.05f;
            const float t1 = t0 + dticks * 0.05f;
            noise[0] = amplitude * Engine::NoiseIntegral(t0, t1);
            // The offsets read other stretches of the same noise, so the axes do not wobble in
            // unison.
            noise[1] = amplitude * Engine::NoiseIntegral(t0 + 450.0f, t1 + 450.0f);
            if (threeD)
                noise[2] = amplitude * Engine::NoiseIntegral(t0 + 940.0f, t1 + 940.0f);
        }

        const float velocity[3] = {dirX * speed + forceX * forceInfluence, dirY * speed + forceY * forceInfluence,
                                   dirZ * speed + forceZ * forceInfluence};

        if (!collide) {
            float* position = particle->m_Position;
            // The noise stretches or shortens the time step for each axis, so it acts through the
            // velocity: a particle at rest does not wobble.
            position[0] += velocity[0] * scale * (dt + noise[0]);
            position[1] += velocity[1] * scale * (dt + noise[1]);
            position[2] += velocity[2] * scale * (dt + noise[2]);
        } else {
            // Works on copies, with the particle scale already in the velocity, because a hit
            // replaces position, velocity and direction together.
            float position[3], scaled[3], direction[3];
            for (int k = 0; k < 3; ++k) {
                position[k] = particle->m_Position[k];
                scaled[k] = velocity[k] * scale;
                direction[k] = particle->m_Direction[k];
            }
            float remaining = dt;
            const ISparkCollisionObject* lastHit = nullptr;
            // Each pass consumes the earliest hit; a bounded number of passes
            // keeps objects that always report a hit from stalling the step.
            for (int pass = 0; pass < 16 && remaining > 0.0f; ++pass) {
                ISparkCollisionObject* best = nullptr;
                float bestTime = 0.0f, bestPosition[3], bestVelocity[3], bestDirection[3];
                for (ISparkCollisionObject* object : colliders) {
                    // Leaves out the object hit last; asked again at the point of contact, it
                    // could report the same hit over and over.
                    if (object == nullptr || object == lastHit)
                        continue;
                    // Each object gets its own copies, so what one writes into them cannot change
                    // the start values for the next.
                    float tp[3] = {position[0], position[1], position[2]};
                    float tv[3] = {scaled[0], scaled[1], scaled[2]};
                    float td[3] = {direction[0], direction[1], direction[2]};
                    float hitTime = remaining;
                    if (!object->Collide(g, tp, tv, td, remaining, particle->m_SizeX, particle->m_Visibility, index,
                                         &hitTime))
                        continue;
                    // Written as a negation so that a NaN is turned into 0 as well. With the test
                    // below, the time stays between 0 and remaining.
                    if (!(hitTime >= 0.0f))
                        hitTime = 0.0f;
                    if (hitTime > remaining)
                        hitTime = remaining;
                    // The earliest hit wins; on equal times it is the object that comes first in
                    // the list.
                    if (best == nullptr || hitTime < bestTime) {
                        best = object;
                        bestTime = hitTime;
                        for (int k = 0; k < 3; ++k) {
                            bestPosition[k] = tp[k];
                            bestVelocity[k] = tv[k];
                            bestDirection[k] = td[k];
                        }
                    }
                }
                if (best == nullptr)
                    break;
                for (int k = 0; k < 3; ++k) {
                    position[k] = bestPosition[k];
                    scaled[k] = bestVelocity[k];
                    direction[k] = bestDirection[k];
                }
                lastHit = best;
                // With a dt of 0.02 and a hit after 0.005, the next pass has 0.015 left to move
                // with the new velocity.
                remaining -= bestTime;
            }
            // Covers the stretch after the last hit, or the whole step if nothing was hit, in a
            // straight line.
            if (remaining > 0.0f)
                for (int k = 0; k < 3; ++k)
                    position[k] += scaled[k] * remaining;
            for (int k = 0; k < 3; ++k) {
                particle->m_Position[k] = position[k];
                particle->m_Direction[k] = direction[k];
            }
        }

        if (orbit != 0.0f || attraction != 0.0f) {
            // Orbit and attraction work in the xy plane only; z is left alone in 3D too.
            const float ex = particle->m_EmitterPosition[0], ey = particle->m_EmitterPosition[1];
            float dx = particle->m_Position[0] - ex, dy = particle->m_Position[1] - ey;
            if (orbit != 0.0f) {
                // orbit is in radians per second: 2 with a dt of 0.02 turns the offset by 0.04.
                const float turn = orbit * dt;
                const float c = std::cos(turn), s = std::sin(turn);
                const float nx = dx * c - dy * s;
                dy = dx * s + dy * c;
                dx = nx;
                // Turns the particle by the same angle, so that it keeps its side towards the
                // centre while it circles.
                if (orbitTurnsRotation)
                    particle->m_Rotation += turn;
            }
            if (attraction != 0.0f) {
                // Shortens the offset by a share of its length: an attraction of 0.5 and a dt of
                // 0.02 leave 0.99 of it. A negative value pushes the particle outwards.
                dx *= 1.0f - attraction * dt;
                dy *= 1.0f - attraction * dt;
            }
            particle->m_Position[0] = ex + dx;
            particle->m_Position[1] = ey + dy;
        }

        // Spin is per second, so it uses dt and not the tick step. It adds up in the particle, on
        // top of any turn from the orbit.
        particle->m_Rotation += spin * dt;
        particle->m_MeshAngle += meshSpin * dt;
    }
    // Closes the gaps in a single pass. std::remove keeps the order of the rest, which the walk
    // from newest to oldest depends on.
    if (freed)
        m_Order.erase(std::remove(m_Order.begin(), m_Order.end(), nullptr), m_Order.end());
}

} // namespace SparkParticles
