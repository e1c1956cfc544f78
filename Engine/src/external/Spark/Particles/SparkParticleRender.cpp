// Turning particles into quads of the library's shared batch.

#include "CSparkFile.h"
#include "CSparkParticleEmitter.h"
#include "CSparkParticleEmitterPrototype.h"
#include "CSparkParticleLayer.h"
#include "CSparkParticleLayerPrototype.h"
#include "CSparkParticleLibrary.h"
#include "CSparkParticleShape.h"
#include "CRandom.h"
#include "SparkParticleBatch.h"
#include "EngineAssert.h"
#include "external/Spark/Base/SparkMath.h"

#include <climits>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace SparkParticles {

using CParticle = CSparkParticleLayer::CParticle;

namespace {

uint32_t PackChannel(float c)
{
    // Clamped so that one channel never spills into the next (NaN gives 0).
    c = c > 0.0f ? c : 0.0f;
    c = c < 1.0f ? c : 1.0f;
    // The added half rounds to the nearest step: 0.5 gives 128 and 1 gives 255.
    return static_cast<uint32_t>(c * 255.0f + 0.5f);
}

// v turned by angle a about the unit axis k.
void TurnAbout(float* v, const float* k, float a)
{
    const float c = std::cos(a), s = std::sin(a);
    // Rodrigues' rotation formula, which holds only for a k of length 1. The dot and cross
    // products are taken before the loop, because it overwrites v.
    const float dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    const float cross[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    for (int i = 0; i < 3; ++i)
        v[i] = v[i] * c + cross[i] * s + k[i] * dot * (1.0f - c);
}

void Multiply3(float* out, const float* a, const float* b)
{
    // The product of two row-major 3 by 3 matrices is built aside, so out may be the same array as
    // a or b.
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    std::memcpy(out, r, sizeof(r));
}

struct SPoint {
    float x, y, z;
};

// Emitter scale and root position, then the root's local matrix (three
// rows of four) unless it is the identity.
struct SPlacement {
    float scale;
    float offset[3];
    bool local;
    // Points into the SLayerDraw the placement was made from, so a placement must not outlive it.
    // Scale and offset are copies.
    const float* matrix;

    SPoint operator()(float x, float y, float z) const
    {
        x = scale * x + offset[0];
        y = scale * y + offset[1];
        z = scale * z + offset[2];
        if (!local)
            return SPoint{x, y, z};
        // The fourth number of each row is the translation, applied after the turn.
        const float* m = matrix;
        return SPoint{m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
                      m[8] * x + m[9] * y + m[10] * z + m[11]};
    }
};

// What every quad of one layer shares, gathered when the walk reaches the
// layer (joined lists change layers on the way) and the frame geometry when
// the frame changes.
struct SLayerDraw {
    // Null until the first visible particle, so the comparison in DrawList gathers the values for
    // the first layer as well.
    const CSparkParticleLayer* layer = nullptr;
    CSparkParticleEmitter* emitter = nullptr;
    float colour[4];
    float follow;
    float emitterPosition[3];
    bool threeD;
    float axes[9];
    float scale;
    float offset[3];
    bool local;
    float matrix[12];
    float frameWidth, frameHeight, pivotX, pivotY;
    float uv[4][2];

    // Two emitters feed in here: colour, position and scale come from the layer's own emitter,
    // offset and local matrix from the root of its tree. The values are copied, so changes made to
    // the emitter later don't show until the walk enters a layer again.
    void SetLayer(const CSparkParticleLayer& l)
    {
        layer = &l;
        const CSparkParticleLayerPrototype& proto = *l.GetPrototype();
        emitter = l.GetEmitter();
        CSparkParticleEmitter& root = *emitter->GetRootEmitter();
        std::memcpy(colour, emitter->GetColorValues(), sizeof(colour));
        follow = proto.m_fFollow;
        std::memcpy(emitterPosition, emitter->GetEmitterPosition(), sizeof(emitterPosition));
        // A quad is flat when the root's prototype isn't 3D, or when the layer is world-oriented
        // and not rotated. WriteQuad then ignores the axes and lays the quad in the xy plane.
        threeD = root.GetPrototype()->m_b3D &&
                 !(proto.m_OrientationType == SPARK_ORIENTATION_TYPE_WORLD && !l.IsRotated());
        std::memcpy(axes, l.GetAxes(), sizeof(axes));
        scale = emitter->GetScale();
        std::memcpy(offset, root.GetPosition(), sizeof(offset));
        local = !root.IsLocalMatrixIdentity();
        std::memcpy(matrix, root.GetLocalMatrix(), sizeof(matrix));
    }
    void SetFrame(const CSparkParticleLayer::SDrawState& ds)
    {
        frameWidth = ds.frameWidth;
        frameHeight = ds.frameHeight;
        pivotX = ds.pivotX;
        pivotY = ds.pivotY;
        // Same corner order as StoreQuad writes: u1 goes with the +U side and v1 with the +V side.
        // Changing one order without the other would twist the image.
        const float corners[4][2] = {{ds.u0, ds.v0}, {ds.u1, ds.v0}, {ds.u1, ds.v1}, {ds.u0, ds.v1}};
        std::memcpy(uv, corners, sizeof(uv));
    }
    // Emitter scale and root position, then the root's local matrix.
    SPoint Place(float x, float y, float z) const { return Placement()(x, y, z); }
    SPlacement Placement() const { return SPlacement{scale, {offset[0], offset[1], offset[2]}, local, matrix}; }
};

// The state of one DrawList call. What has to survive between calls, such as the waiting vertices
// and the current texture, is kept in the library instead.
struct SDrawContext {
    CSparkParticleLibrary* library;
    SparkGraphics::IDevice* device;
    bool redLow;          // colour words with red in the low byte
    uint32_t vertexSize;  // 24 or 28
    bool discard;         // the next upload may drop the buffer
    // INT_MIN stands for no frame yet, so the first particle drawn goes through the texture
    // choice.
    int32_t lastFrame = INT_MIN;
    SLayerDraw draw;
};

// Layouts of the batch's vertices.
struct SVertexWithoutW {
    float position[3];
    uint32_t colour;
    float uv[2];
};
struct SVertexWithW {
    float position[3];
    float w;
    uint32_t colour;
    float uv[2];
};
// WriteQuad finds a quad's place with the library's vertex size, while StoreQuad steps by the size
// of the struct. If the two differed, quads would overlap or leave gaps.
static_assert(sizeof(SVertexWithoutW) == CSparkParticleLibrary::kVertexSizeWithoutW, "24-byte vertex");
static_assert(sizeof(SVertexWithW) == CSparkParticleLibrary::kVertexSizeWithW, "28-byte vertex");

// One vertex, field by field straight into the batch: a vertex assembled
// on the stack and copied would be read back before its parts are stored.
template <class TVertex>
void StoreVertex(uint8_t* vertex, const SPoint& at, uint32_t colour, float u, float v)
{
    std::memcpy(vertex + offsetof(TVertex, position), &at.x, 4);
    std::memcpy(vertex + offsetof(TVertex, position) + 4, &at.y, 4);
    std::memcpy(vertex + offsetof(TVertex, position) + 8, &at.z, 4);
    // The layouts are told apart by size alone, which works because one has exactly one float
    // more. That float is 1, so the position is used unscaled.
    if constexpr (sizeof(TVertex) == sizeof(SVertexWithW)) {
        const float w = 1.0f;
        std::memcpy(vertex + offsetof(SVertexWithW, w), &w, 4);
    }
    std::memcpy(vertex + offsetof(TVertex, colour), &colour, 4);
    std::memcpy(vertex + offsetof(TVertex, uv), &u, 4);
    std::memcpy(vertex + offsetof(TVertex, uv) + 4, &v, 4);
}

// The four corners in the order 0: -U -V, 1: +U -V, 2: +U +V, 3: -U +V. A
// flat quad (Uz and Vz both +0) has the depth Oz at corner 0 and Oz + 0 at
// the others, which differ only for Oz = -0.
template <class TVertex, bool kFlat>
void StoreQuad(uint8_t* out, const SPlacement& place, float Ox, float Oy, float Oz, float Ux, float Uy, float Uz,
               float Vx, float Vy, float Vz, uint32_t colour, const float (&uv)[4][2])
{
    float z0 = Oz - Uz - Vz, z1, z2, z3;
    if constexpr (kFlat) {
        z1 = z2 = z3 = Oz + 0.0f;
    } else {
        z1 = Oz + Uz - Vz;
        z2 = Oz + Uz + Vz;
        z3 = Oz - Uz + Vz;
    }
    // U and V are half edges around the centre O. With Ox = 100, Ux = 10 and Vx = 0 the quad
    // reaches from 90 to 110 before it is placed.
    StoreVertex<TVertex>(out, place(Ox - Ux - Vx, Oy - Uy - Vy, z0), colour, uv[0][0], uv[0][1]);
    StoreVertex<TVertex>(out + sizeof(TVertex), place(Ox + Ux - Vx, Oy + Uy - Vy, z1), colour, uv[1][0], uv[1][1]);
    StoreVertex<TVertex>(out + 2 * sizeof(TVertex), place(Ox + Ux + Vx, Oy + Uy + Vy, z2), colour, uv[2][0],
                         uv[2][1]);
    StoreVertex<TVertex>(out + 3 * sizeof(TVertex), place(Ox - Ux + Vx, Oy - Uy + Vy, z3), colour, uv[3][0],
                         uv[3][1]);
}

// Appends one particle as four vertices at the end of the batch. There is no check for room here:
// DrawList sends a full batch right after the quad that fills it, so the next call has space
// again. Layer and frame values must already be in ctx.draw.
void WriteQuad(SDrawContext& ctx, const CParticle& particle)
{
    const SLayerDraw& d = ctx.draw;

    // The turn of a flat quad first, while little else is held in registers
    // across the call.
    const float angle = particle.m_Rotation;
    const bool turned = !d.threeD && angle != 0.0f;
    float cosine = 1.0f, sine = 0.0f;
    if (turned) {
        cosine = std::cos(angle);
        sine = std::sin(angle);
    }

    // Colour.
    float rgba[4];
    // Blends from the particle's own colour at 0 to its tint at 1. The two ends are copied
    // directly, so the common cases skip the arithmetic and the colour that has no part in them.
    const float t = particle.m_TintBlend;
    if (t == 0.0f) {
        for (int k = 0; k < 4; ++k)
            rgba[k] = particle.m_Color[k];
    } else if (t == 1.0f) {
        for (int k = 0; k < 4; ++k)
            rgba[k] = particle.m_Tint[k];
    } else {
        for (int k = 0; k < 4; ++k)
            rgba[k] = (1.0f - t) * particle.m_Color[k] + t * particle.m_Tint[k];
    }
    const float* ec = d.colour;
    const uint32_t r = PackChannel(rgba[0] * ec[0]);
    const uint32_t g = PackChannel(rgba[1] * ec[1]);
    const uint32_t b = PackChannel(rgba[2] * ec[2]);
    // Visibility scales only the alpha channel, while the emitter's colour scales all four.
    const uint32_t a = PackChannel(rgba[3] * ec[3] * particle.m_Visibility);
    // Opaque red is 0xFF0000FF with red in the low byte and 0xFFFF0000 otherwise; alpha is on top
    // in both.
    const uint32_t colour = ctx.redLow ? (r | g << 8 | b << 16 | a << 24) : (b | g << 8 | r << 16 | a << 24);

    // Half extents and position.
    const float W = d.frameWidth * particle.m_SizeX;
    const float H = d.frameHeight * particle.m_SizeY;
    float P[3] = {particle.m_Position[0], particle.m_Position[1], particle.m_Position[2]};
    const float follow = d.follow;
    // At 0 the particle keeps its own path, at 1 it sits at its offset from the emitter. In
    // between it is pulled part of the way: position 0, target 8 and follow 0.25 give 2. The case
    // of 1 is kept apart so that the target comes out without rounding.
    if (follow != 0.0f) {
        for (int k = 0; k < 3; ++k) {
            const float target = d.emitterPosition[k] + particle.m_RelativePosition[k];
            if (follow == 1.0f)
                P[k] = target;
            else
                P[k] = particle.m_Position[k] + follow * (target - particle.m_Position[k]);
        }
    }

    // Edge vectors.
    float Ux, Uy, Uz, Vx, Vy, Vz;
    if (!d.threeD) {
        if (!turned) {
            Ux = W, Uy = 0.0f, Uz = 0.0f;
            Vx = 0.0f, Vy = H, Vz = 0.0f;
        } else {
            // U is the x edge turned by the angle and V the y edge turned with it. After a quarter
            // turn U is about (0, W) and V about (-H, 0).
            Ux = W * cosine, Uy = W * sine, Uz = 0.0f;
            Vx = -H * sine, Vy = H * cosine, Vz = 0.0f;
        }
    } else {
        const float* axes = d.axes;
        // The first two rows of the axes carry the quad's edges and the third is the axis it spins
        // about, which TurnAbout needs at unit length. The rows are copied because the axes serve
        // the layer's other particles too.
        float a0[3] = {axes[0], axes[1], axes[2]};
        float a1[3] = {axes[3], axes[4], axes[5]};
        if (angle != 0.0f) {
            TurnAbout(a0, axes + 6, angle);
            TurnAbout(a1, axes + 6, angle);
        }
        Ux = W * a0[0], Uy = W * a0[1], Uz = W * a0[2];
        Vx = H * a1[0], Vy = H * a1[1], Vz = H * a1[2];
    }

    // The pivot is measured in half edges from the centre and is the point that lands on the
    // particle's position. With pivotX = 1 and pivotY = 0 the centre moves back by U, so the
    // particle sits in the middle of the +U side and the quad spins about that point.
    const float Ox = P[0] - d.pivotX * Ux - d.pivotY * Vx;
    const float Oy = P[1] - d.pivotX * Uy - d.pivotY * Vy;
    const float Oz = P[2] - d.pivotX * Uz - d.pivotY * Vz;

    // Byte stores into the batch may alias any object: the placing reads a
    // copy of the layer's values, and the texture corners are read first.
    const SPlacement place = d.Placement();
    float uv[4][2];
    std::memcpy(uv, d.uv, sizeof(uv));
    CSparkParticleLibrary& lib = *ctx.library;
    uint8_t* out = lib.m_pBatchMemory.get() + size_t(lib.m_nBatchedVertices) * ctx.vertexSize;
    lib.m_nBatchedVertices += 4;
    const bool withW = ctx.vertexSize == CSparkParticleLibrary::kVertexSizeWithW;
    // Layout and flatness are settled once for the quad, so the code that stores the vertices has
    // no run-time branches on either.
    if (!d.threeD) {
        if (withW)
            StoreQuad<SVertexWithW, true>(out, place, Ox, Oy, Oz, Ux, Uy, Uz, Vx, Vy, Vz, colour, uv);
        else
            StoreQuad<SVertexWithoutW, true>(out, place, Ox, Oy, Oz, Ux, Uy, Uz, Vx, Vy, Vz, colour, uv);
    } else if (withW) {
        StoreQuad<SVertexWithW, false>(out, place, Ox, Oy, Oz, Ux, Uy, Uz, Vx, Vy, Vz, colour, uv);
    } else {
        StoreQuad<SVertexWithoutW, false>(out, place, Ox, Oy, Oz, Ux, Uy, Uz, Vx, Vy, Vz, colour, uv);
    }

    // A mesh is handled in addition to the quad, not instead of it. Its matrix is the turn about
    // m_MeshAxis, scaled by the mesh's own scale times the particle's.
    if (d.threeD && particle.m_pMesh != nullptr) {
        float q[4];
        Engine::QuaternionFromAngleAxis(q, particle.m_MeshAngle, particle.m_MeshAxis[0], particle.m_MeshAxis[1],
                                        particle.m_MeshAxis[2]);
        float matrix[12];
        Engine::QuaternionToMatrix(matrix, q);
        const float* meshScale = particle.m_pMesh->m_Scale;
        const float scale[4] = {meshScale[0] * particle.m_MeshScale, meshScale[1] * particle.m_MeshScale,
                                meshScale[2] * particle.m_MeshScale, 1.0f};
        Engine::MatrixScaleRows(matrix, scale);
        // Placed from P and not from O, so the pivot shifts the quad but not the mesh. The result
        // goes into the fourth column, the translation of the three rows.
        const SPoint at = d.Place(P[0], P[1], P[2]);
        matrix[3] = at.x;
        matrix[7] = at.y;
        matrix[11] = at.z;
        ctx.device->QueryState(matrix);
        float zero[12];
        Engine::MatrixZero(zero);
        ctx.device->QueryState(zero);
    }
}

// The layer drawing over a list from newest to oldest (several layers'
// lists joined, for RenderEmitters).
int32_t DrawList(const CSparkParticleLayerPrototype& proto, CSparkParticleLibrary* library, CParticle* newest,
                 CParticle* oldest, int32_t ownCount, int32_t count, int32_t random)
{
    // A negative count means the whole list, a positive one is a limit, and 0 draws nothing,
    // children included.
    if (newest == nullptr || count == 0)
        return 0;
    int32_t drawn = 0;

    // Child emitters first.
    if (proto.HasChildren()) {
        int64_t base = 0;
        if (count > 0) {
            // The base for sharing out the count is the list's own particles plus those of the
            // child emitters.
            base = ownCount;
            for (CParticle* p = newest; p != nullptr; p = p->m_pOlder)
                if (auto* children = p->GetChildren())
                    for (auto& child : *children)
                        base += child.emitter->GetNumParticles();
        }
        for (CParticle* p = newest; p != nullptr; p = p->m_pOlder) {
            auto* children = p->GetChildren();
            if (children == nullptr)
                continue;
            for (auto& child : *children) {
                if (count < 0) {
                    drawn += child.emitter->Render(-1, random);
                } else if (base > 0) {
                    // Each child gets its part of the count in proportion to its particles. With
                    // 60 own particles, children of 30 and 10 and a count of 50, the base is 100
                    // and the shares are 15 and 5. The product is taken in 64 bits because it can
                    // exceed 32, and a share that rounds down to 0 is skipped.
                    const int64_t share = int64_t(count) * child.emitter->GetNumParticles() / base;
                    if (share != 0)
                        drawn += child.emitter->Render(static_cast<int32_t>(share), random);
                }
            }
        }
    }

    // Tested only after the children, so their number is still returned. Past this point WriteQuad
    // can count on the batch memory being there.
    if (library == nullptr || library->GetDevice() == nullptr || library->m_pVertexBuffer == nullptr ||
        !library->m_pBatchMemory)
        return drawn;
    SparkGraphics::IDevice* device = library->GetDevice();

    // Blend state.
    const uint8_t additive = proto.m_bAdditive ? 1 : 0;
    const uint8_t alphaSource = proto.m_bAlphaSource ? 1 : 0;
    // Quads still waiting were collected for the old blend mode, so they must be drawn before the
    // blend function changes below. Flushing afterwards would blend them in the wrong way.
    if (library->m_CachedAdditive != additive || library->m_CachedAlphaSource != alphaSource) {
        library->Flush();
        library->m_CachedAdditive = additive;
        library->m_CachedAlphaSource = alphaSource;
    }
    device->SetRenderState(SparkGraphics::RENDER_STATE_BLEND, 1);
    device->SetBlendFunc(alphaSource ? SparkGraphics::BLEND_SRC_ALPHA : SparkGraphics::BLEND_ONE,
                         additive ? SparkGraphics::BLEND_ONE : SparkGraphics::BLEND_ONE_MINUS_SRC_ALPHA);

    SDrawContext ctx;
    ctx.library = library;
    ctx.device = device;
    ctx.redLow = device->IsAvailable() != 0;
    ctx.vertexSize = library->GetVertexSize();
    // If quads of an earlier list are still waiting, the first upload of this call keeps the
    // buffer's contents; those after it may discard them.
    ctx.discard = library->m_nBatchedVertices == 0;
    // The library counts its capacity in quads, and a quad has four vertices.
    const int32_t capacityVertices = library->m_nCapacity * 4;

    // Walk order.
    const bool forward = proto.m_bAdditive || !proto.m_bReverseOrder;
    CParticle* p = newest;
    // Forward runs from oldest to newest, so newer particles are drawn over older ones. With a
    // limit the walk first steps back from the newest, so that the newest ones are kept: for a
    // count of 3 it starts at the third newest. A random selection has to see the whole list and
    // starts at the oldest.
    if (forward) {
        p = oldest;
        if (count > 0 && random == 0) {
            p = newest;
            for (int32_t i = 1; i < count && p->m_pOlder != nullptr; ++i)
                p = p->m_pOlder;
        }
    }
    Engine::CRandom& rng = Engine::GetRandom();
    int32_t taken = 0;

    for (; p != nullptr; p = forward ? p->m_pNewer : p->m_pOlder) {
        if (count > 0) {
            if (random != 0) {
                // Each particle is kept with a chance of count in ownCount: for 25 of 100 a draw
                // from 0 to 99 has to be below 25. The number drawn is therefore only about count,
                // and can go over it. When count covers the whole list, no random number is used
                // up.
                if (count < ownCount && int64_t(rng.Random() % uint32_t(ownCount)) >= count)
                    continue;
            } else if (taken >= count) {
                break;
            }
        }
        // Counted before the visibility test, so hidden particles use up the limit too and fewer
        // quads than count may be drawn.
        ++taken;
        // Written as a negated comparison so that a NaN visibility is skipped as well.
        if (!(p->m_Visibility > 0.01f) || !p->m_bAlive)
            continue;

        CSparkParticleLayer* layer = p->m_pLayer;
        if (layer != ctx.draw.layer) {
            layer->SetupDrawState(p->m_nFrame);
            ctx.draw.SetLayer(*layer);
            // Needed here as well as below: if the new layer's particle has the same frame number
            // as the last one, the next block is passed over and the old layer's pivot and flips
            // would stay in use.
            ctx.draw.SetFrame(layer->GetDrawState());
        }
        // Only the frame number is compared, even across joined layers. That works because
        // RenderEmitters joins layers at the same index of instances of one prototype; layers with
        // different shapes would keep the wrong texture.
        if (p->m_nFrame != ctx.lastFrame) {
            SparkGraphics::ITexture* texture = nullptr;
            if (CSparkParticleShape* shape = layer->GetPrototype()->m_pShape)
                if (p->m_nFrame >= 0 && p->m_nFrame < shape->GetNumFrames())
                    texture = shape->GetFrame(p->m_nFrame)->m_pTexture;
            // SendParticleBatch draws with whatever texture is set on the device, so waiting quads
            // go out before it changes. The flag tells a null texture that has really been set
            // from none set yet; a particle without a valid frame does use null.
            if (texture != library->m_pBatchTexture || !library->m_bBatchTextureSet) {
                if (library->m_nBatchedVertices > 0) {
                    SendParticleBatch(*library, ctx.discard);
                    ctx.discard = true;
                }
                device->SetTexture(0, texture);
                library->m_pBatchTexture = texture;
                library->m_bBatchTextureSet = true;
            }
            layer->SetupDrawState(p->m_nFrame);
            ctx.draw.SetFrame(layer->GetDrawState());
            ctx.lastFrame = p->m_nFrame;
        }

        WriteQuad(ctx, *p);
        ++drawn;
        // Sent as soon as it is full, which is what keeps room for the next quad. A part-filled
        // batch is left waiting, so following lists with the same texture and blend can share it,
        // until a later send or Flush.
        if (library->m_nBatchedVertices >= capacityVertices) {
            SendParticleBatch(*library, ctx.discard);
            ctx.discard = true;
        }
    }
    return drawn;
}

} // namespace

void CSparkParticleLayer::SetupDrawState(int32_t frame)
{
    const CSparkParticleLayerPrototype& proto = *m_pPrototype;
    SDrawState& ds = m_DrawState;
    const CSparkParticleShape* shape = proto.m_pShape;
    // A missing shape or a frame outside the list falls back to a 64 by 64 quad showing the whole
    // texture.
    if (shape != nullptr && frame >= 0 && frame < shape->GetNumFrames()) {
        const CSparkParticleShapeFrame* f = shape->GetFrame(frame);
        ds.u0 = f->m_fU0;
        ds.v0 = f->m_fV0;
        ds.u1 = f->m_fU1;
        ds.v1 = f->m_fV1;
        ds.frameWidth = f->m_fWidth;
        ds.frameHeight = f->m_fHeight;
    } else {
        ds.u0 = 0.0f;
        ds.v0 = 0.0f;
        ds.u1 = 1.0f;
        ds.v1 = 1.0f;
        ds.frameWidth = 64.0f;
        ds.frameHeight = 64.0f;
    }
    ds.pivotX = proto.m_Pivot[0];
    ds.pivotY = proto.m_Pivot[1];
    if (proto.m_bFlipU)
        std::swap(ds.u0, ds.u1);
    // The inequality acts as an exclusive or: a flip in the prototype and the root's flag together
    // cancel out. Swapping the coordinates mirrors the image while the corners keep their order.
    if (proto.m_bFlipV != m_pEmitter->GetRootFlag())
        std::swap(ds.v0, ds.v1);
}

void CSparkParticleLayer::UpdateParticleAxes()
{
    CSparkParticleEmitter* root = m_pEmitter->GetRootEmitter();
    const float* camera = root->GetCameraMatrix();
    const float* direction = root->GetDirectionMatrix();
    int32_t kind = m_pPrototype->m_OrientationType;
    if (kind != SPARK_ORIENTATION_TYPE_WORLD && kind != SPARK_ORIENTATION_TYPE_CAMERA &&
        kind != SPARK_ORIENTATION_TYPE_LOCAL) {
        ENGINE_SOFT_ASSERT(false, "pPrototype->m_OrientationType == SPARK_ORIENTATION_TYPE_LOCAL");
        // An unknown kind is treated as local, so the axes are still filled in after the
        // assertion.
        kind = SPARK_ORIENTATION_TYPE_LOCAL;
    }
    if (m_bRotated) {
        if (kind == SPARK_ORIENTATION_TYPE_WORLD)
            std::memcpy(m_Axes, m_RotationMatrix, sizeof(m_Axes));
        else
            Multiply3(m_Axes, m_RotationMatrix, kind == SPARK_ORIENTATION_TYPE_CAMERA ? camera : direction);
    } else {
        if (kind == SPARK_ORIENTATION_TYPE_WORLD)
            std::memcpy(m_Axes, m_RotationMatrix, sizeof(m_Axes));
        else
            std::memcpy(m_Axes, kind == SPARK_ORIENTATION_TYPE_CAMERA ? camera : direction, sizeof(m_Axes));
    }
}

int32_t CSparkParticleLayer::Render(int32_t count, int32_t random)
{
    if (m_nParticles == 0 || count == 0)
        return 0;
    // The list runs from m_pFirst, the newest particle, to m_pLast, the oldest.
    return DrawList(*m_pPrototype, m_pLibrary, m_pFirst, m_pLast, m_nParticles, count, random);
}

int32_t CSparkParticleLayer::RenderJoined(CSparkParticleLayer* const* layers, int32_t count)
{
    std::vector<CSparkParticleLayer*> joined;
    // Empty layers are left out because the joining below dereferences the first and last particle
    // of each list.
    for (int32_t i = 0; i < count; ++i)
        if (layers[i] != nullptr && layers[i]->m_pFirst != nullptr)
            joined.push_back(layers[i]);
    if (joined.empty())
        return 0;

    // Link each list's oldest to the next list's newest for the walk, and
    // separate them again however the drawing ends.
    struct SJoin {
        std::vector<CSparkParticleLayer*>& layers;
        explicit SJoin(std::vector<CSparkParticleLayer*>& l) : layers(l)
        {
            // Newest first, the lists A3 A2 A1 and B2 B1 become A3 A2 A1 B2 B1, linked in both
            // directions so DrawList can walk either way.
            for (size_t i = 0; i + 1 < layers.size(); ++i) {
                layers[i]->m_pLast->m_pOlder = layers[i + 1]->m_pFirst;
                layers[i + 1]->m_pFirst->m_pNewer = layers[i]->m_pLast;
            }
        }
        // A destructor does this because SendParticleBatch may throw out of DrawList. Links left
        // behind would lead one layer's walk into another layer's particles. It runs before joined
        // is destroyed, as join is declared after it.
        ~SJoin()
        {
            for (size_t i = 0; i + 1 < layers.size(); ++i) {
                layers[i]->m_pLast->m_pOlder = nullptr;
                layers[i + 1]->m_pFirst->m_pNewer = nullptr;
            }
        }
    } join(joined);

    int32_t total = 0;
    for (CSparkParticleLayer* layer : joined)
        total += layer->m_nParticles;
    // The first layer's prototype settles blending, walk order and children for the whole chain,
    // and its library takes the quads, so the layers passed in must agree on these.
    return DrawList(*joined.front()->m_pPrototype, joined.front()->m_pLibrary, joined.front()->m_pFirst,
                    joined.back()->m_pLast, total, -1, 0);
}

// Drawing and batching
int32_t CSparkFile::RenderEmitters(ISparkEmitterList* list)
{
    if (list == nullptr)
        return 0;
    const int32_t n = list->GetNumEmitters();
    if (n <= 0)
        return 0;
    if (n == 1) {
        ISparkParticleEmitter* only = list->GetEmitter(0);
        return only != nullptr ? only->Render() : 0;
    }

    // Instances of the first instance's prototype are drawn together; any
    // other entry is drawn on its own.
    std::vector<CSparkParticleEmitter*> same;
    int32_t drawn = 0;
    const CSparkParticleEmitterPrototype* prototype = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        ISparkParticleEmitter* entry = list->GetEmitter(i);
        if (entry == nullptr)
            continue;
        // Gives null for any other implementation of the interface; such an entry is drawn through
        // its own Render during this pass, before the joined instances.
        auto* instance = dynamic_cast<CSparkParticleEmitter*>(entry);
        if (instance != nullptr && prototype == nullptr)
            prototype = instance->GetPrototype();
        if (instance != nullptr && instance->GetPrototype() == prototype)
            same.push_back(instance);
        else
            drawn += entry->Render();
    }
    if (same.empty())
        return drawn;
    std::vector<CSparkParticleLayer*> layers(same.size());
    // Layer 0 of all the instances is drawn before layer 1 of any, so three instances with two
    // layers take two joined walks. The first instance's layer count serves for the rest because
    // they share its prototype.
    for (int32_t li = 0; li < same.front()->GetNumLayers(); ++li) {
        for (size_t k = 0; k < same.size(); ++k)
            layers[k] = same[k]->GetLayer(li);
        drawn += CSparkParticleLayer::RenderJoined(layers.data(), static_cast<int32_t>(layers.size()));
    }
    return drawn;
}

} // namespace SparkParticles
