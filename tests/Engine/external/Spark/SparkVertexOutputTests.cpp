// The vertices of rich effects, pinned bit for bit: every layer curve keyed,
// tint blends, noise, orbit, attraction, children, atlas frames, the 3D axes
// and meshes, both vertex sizes. Any change to the arithmetic of the step or
// of the drawing shows here first; the other drawing tests say why a vertex
// is where it is.

#include "SparkEffectFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace sparktest;

namespace {

using sparkwriter::Curve;
using sparkwriter::Key;

// Keys are pairs of position and value. Curves ending in OverLife keep their positions within 0 to
// 1, while the emitter, rate and life curves run to larger positions such as 60 or 200.
Curve keys(std::vector<Key> k, bool smooth = false)
{
    return Curve::linear(std::move(k), smooth);
}

// FNV-1a over everything the device was handed for drawing.
class Digest {
public:
    // Each call continues from the hash the previous one left, so only the byte sequence counts,
    // not how it was split into calls. The multiplication wraps modulo 2^64, which is well defined
    // for uint64_t. Swapping two unequal values changes the result, so callers must add in a fixed
    // order.
    void add(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_hash ^= p[i];
            m_hash *= 1099511628211ull;
        }
    }
    // Hashes the bytes in memory, not the numeric value: 0.0f and -0.0f give different digests
    // although they compare equal. Pass only types without padding, and no pointers, since an
    // address can differ from run to run.
    template <class T>
    void add(const T& value)
    {
        add(&value, sizeof(value));
    }
    uint64_t value() const { return m_hash; }

private:
    // The FNV-1a 64-bit offset basis; the factor in add is the matching prime. Changing either
    // invalidates every pinned digest.
    uint64_t m_hash = 14695981039346656037ull;
};

void addQuads(Digest& digest, const RecordingDevice& device)
{
    // Adds the vertex field by field instead of the whole struct, so padding or a field added to
    // the recorder cannot alter the digests. Reordering these lines does alter them.
    for (const RecordedQuad& q : device.quads) {
        for (const RecordedVertex& v : q.corners) {
            digest.add(v.x);
            digest.add(v.y);
            digest.add(v.z);
            digest.add(v.w);
            digest.add(v.colour);
            digest.add(v.u);
            digest.add(v.v);
        }
        // The texture's id stands in for its pointer, because a heap address would make the digest
        // differ between runs. A quad without a texture counts as 0.
        const int32_t texture = q.texture != nullptr ? static_cast<RecordingTexture*>(q.texture)->id() : 0;
        digest.add(texture);
        digest.add(q.blendSource);
        digest.add(q.blendDestination);
    }
    // The matrices follow after all the quads, so the digest pins their values and their order
    // among themselves, but not where they fell between the draws.
    for (const RecordedCall& c : device.calls)
        if (c.kind == RecordedCall::QueryState)
            digest.add(c.matrix);
}

// A flat effect on an atlas shape: two keyed layers and a child at death.
sparkwriter::SparkDescription flatEffect()
{
    sparkwriter::SparkDescription d;
    sparkwriter::Shape strip;
    strip.name = "strip";
    // The sparks layer refers to this shape through shapeId, so the two numbers must stay equal.
    strip.id = 1;
    strip.atlas = "strip.atlas";
    strip.frameRate = 7.0f;
    strip.pingPong = true;
    d.shapes.push_back(strip);

    sparkwriter::EmitterPrototype e;
    e.name = "flat";
    e.shapeKind = 3;  // ellipse area
    e.shapeWidth = 40.0f;
    e.shapeHeight = keys({{0, 20}, {100, 60}});
    e.shapeAngle = 0.3f;
    e.emissionSpread = keys({{0, 1.0f}, {60, 6.0f}}, true);
    e.emissionAngle = 0.5f;
    // Flat stretches and ramps in one curve: 0 up to key 20, up to 1 at 40, level until 60, then
    // down to 0.4 at 80. Several kinds of segment are thus exercised by one effect.
    e.tintBlend = keys({{0, 0.0f}, {20, 0.0f}, {40, 1.0f}, {60, 1.0f}, {80, 0.4f}});
    e.tint = {0.9f, 0.2f, 0.4f, 0.8f};
    e.forceX = 3.0f;
    e.forceY = -2.0f;
    e.sizeFactor = keys({{0, 1.0f}, {120, 1.5f}});
    e.speedFactor = 1.2f;

    sparkwriter::LayerPrototype sparks;
    sparks.name = "sparks";
    sparks.shapeId = 1;
    sparks.additive = false;
    sparks.reverseOrder = true;
    sparks.rotationMode = 1;  // random
    sparks.flipU = true;
    sparks.separateY = true;
    sparks.pivotX = 0.5f;
    sparks.pivotY = -0.25f;
    sparks.follow = 0.3f;
    sparks.birthRate = keys({{0, 30.0f}, {50, 80.0f}, {150, 10.0f}});
    sparks.rateVar = 0.3f;
    sparks.life = keys({{0, 40.0f}, {100, 70.0f}});
    sparks.lifeVar = 0.25f;
    sparks.speed = 60.0f;
    sparks.speedVar = 0.5f;
    sparks.speedOverLife = keys({{0, 1.0f}, {0.4f, 0.3f}, {1, 0.8f}}, true);
    sparks.spin = 2.0f;
    sparks.spinVar = 0.7f;
    sparks.randomSpin = true;
    sparks.spinOverLife = keys({{0, 1.0f}, {1, -0.5f}});
    sparks.sizeX = 0.3f;
    sparks.sizeXVar = 0.4f;
    sparks.sizeXOverLife = keys({{0, 0.2f}, {0.3f, 1.0f}, {1, 1.6f}}, true);
    sparks.sizeY = 0.5f;
    sparks.sizeYOverLife = keys({{0, 1.0f}, {1, 0.4f}});
    sparks.visibility = 0.9f;
    sparks.visibilityVar = 0.2f;
    sparks.visibilityOverLife = keys({{0, 0.0f}, {0.1f, 1.0f}, {0.7f, 0.8f}, {1, 0.0f}});
    sparks.weight = 0.02f;
    sparks.weightOverLife = keys({{0, 0.0f}, {1, 1.0f}});
    sparks.motionRand = 40.0f;
    sparks.motionRandOverLife = keys({{0, 0.0f}, {1, 1.0f}});
    sparks.forceInfluence = 1.5f;
    sparks.forceInfluenceVar = 0.3f;
    sparks.orbit = 1.2f;
    sparks.randomOrbit = true;
    sparks.orbitOverLife = keys({{0, 1.0f}, {1, 0.0f}});
    sparks.attraction = 0.4f;
    // The last key sits at 0.5, unlike the neighbouring curves that end at 1, so the second half
    // of a life reads the curve beyond its last key.
    sparks.attractionOverLife = keys({{0, 0.0f}, {0.5f, 1.0f}});
    sparks.color.keys = {{0.0f, 1.0f, 0.9f, 0.2f, 1.0f}, {0.5f, 0.9f, 0.3f, 0.1f, 0.7f}, {1.0f, 0.2f, 0.1f, 0.6f, 0.0f}};
    sparks.color.repeat = 2;

    // Copied before any layer is added to e, so the child inherits the spread, angle, tint, forces
    // and size factor set above. A later change to e does not reach it.
    sparkwriter::EmitterPrototype puff = e;
    puff.name = "puff";
    puff.layers.clear();
    puff.attachMode = 1;
    puff.shapeKind = 0;
    // Replaces the keyed blend copied from e with a constant, so parent and child take different
    // tint blends in the same frame.
    puff.tintBlend = 0.5f;
    sparkwriter::LayerPrototype smoke;
    smoke.name = "smoke";
    smoke.burstOnce = true;
    smoke.burstCount = 3;
    smoke.life = 20.0f;
    smoke.speed = 15.0f;
    smoke.sizeXOverLife = keys({{0, 0.5f}, {1, 2.0f}});
    smoke.color.keys = {{0.0f, 0.5f, 0.5f, 0.5f, 1.0f}, {1.0f, 0.1f, 0.1f, 0.1f, 0.2f}};
    puff.layers.push_back(smoke);
    // The child has to be complete before it goes into sparks, and sparks before it goes into e:
    // each push_back stores a copy, and later edits to the local variable would be lost.
    sparks.children.push_back(puff);
    e.layers.push_back(sparks);

    sparkwriter::LayerPrototype glow;
    glow.name = "glow";
    glow.additive = true;
    glow.rotationMode = 2;  // fixed
    glow.rotationAngle = 30;
    glow.birthRate = 12.0f;
    glow.life = 60.0f;
    glow.lifeVar = 0.5f;
    glow.speed = 25.0f;
    glow.sizeX = keys({{0, 0.5f}, {200, 1.0f}});
    glow.sizeXOverLife = keys({{0, 1.0f}, {1, 3.0f}});
    glow.visibilityOverLife = keys({{0, 1.0f}, {1, 0.0f}}, true);
    glow.forceInfluence = 2.0f;
    glow.forceInfluenceOverLife = keys({{0, 0.0f}, {1, 1.0f}});
    // The colour keys end at 0.6, so this gradient too has a stretch without a closing key.
    glow.color.keys = {{0.0f, 0.2f, 0.6f, 1.0f, 1.0f}, {0.6f, 1.0f, 1.0f, 1.0f, 0.5f}};
    glow.color.randomPick = true;
    e.layers.push_back(glow);

    d.emitters.push_back(e);
    return d;
}

// A three-dimensional effect: rotated world axes, camera axes, elevation and
// a spinning mesh.
sparkwriter::SparkDescription deepEffect()
{
    sparkwriter::SparkDescription d;
    sparkwriter::MeshObject object;
    object.id = 1;
    object.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Indices into the three vertices above. The channel below brings its own texture coordinates
    // and its own faces, so both index lists have to stay within three entries.
    object.faces = {{0, 1, 2}};
    object.channels.push_back({{{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2}}});
    d.meshes.objects.push_back(object);
    // The 7 is the number by which the meshes layer names this entry; both of its mesh references
    // use it, with different settings.
    d.meshes.entries = {{7, 1, {2, 3, 4}}};

    sparkwriter::EmitterPrototype e;
    e.name = "deep";
    e.threeD = true;
    e.shapeKind = 4;  // rectangle
    e.uniform = true;
    e.gridX = 3;
    e.gridY = 2;
    e.shapeWidth = 30.0f;
    e.shapeHeight = 10.0f;
    e.emissionSpread = 3.0f;

    // This layer has no mesh references, so the effect mixes plain particles and meshes under one
    // emitter.
    sparkwriter::LayerPrototype world;
    world.name = "world";
    world.orientation = 0;
    world.rotationX = 0.4f;
    world.rotationY = -0.3f;
    world.rotationZ = 1.1f;
    world.birthRate = 10.0f;
    world.life = 50.0f;
    world.speed = 30.0f;
    world.spin = 1.5f;
    world.elevationMin = 0.2f;
    world.elevationMax = 1.4f;
    world.weight = 0.01f;
    world.sizeXOverLife = keys({{0, 0.5f}, {1, 1.5f}});
    world.visibilityOverLife = keys({{0, 1.0f}, {1, 0.2f}});
    world.color.keys = {{0.0f, 1.0f, 0.5f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.5f, 1.0f, 1.0f}};
    e.layers.push_back(world);

    sparkwriter::LayerPrototype meshes;
    meshes.name = "meshes";
    meshes.orientation = 1;  // camera
    meshes.birthRate = 6.0f;
    meshes.life = 40.0f;
    meshes.speed = 20.0f;
    meshes.spin = -0.8f;
    meshes.meshSpin = 2.5f;
    meshes.meshSpinVar = 0.3f;
    meshes.meshSpinOverLife = keys({{0, 1.0f}, {1, 0.2f}});
    meshes.meshes = {{7, 2, 0.5f, true}, {7, 1, 1.5f, false}};
    meshes.orbit = 0.9f;
    // A single key keeps the colour constant: 0.8 * 255 = 204, or 0xCC, which is why the mesh
    // vertices pinned in the test read 0xFFCCCCCC.
    meshes.color.keys = {{0.0f, 0.8f, 0.8f, 0.8f, 1.0f}};
    e.layers.push_back(meshes);

    d.emitters.push_back(e);
    return d;
}

// Adapts a plain vector to the interface RenderEmitters takes. It holds borrowed pointers, so the
// emitters must outlive it, and GetEmitter does not check its index: callers stay below
// GetNumEmitters.
class EmitterList : public SparkParticles::ISparkEmitterList {
public:
    std::vector<SparkParticles::ISparkParticleEmitter*> emitters;
    int32_t GetNumEmitters() override { return int32_t(emitters.size()); }
    SparkParticles::ISparkParticleEmitter* GetEmitter(int32_t i) override { return emitters[size_t(i)]; }
};

class SparkVertexOutputTest : public SparkEffectTest {
protected:
    // Steps every emitter and draws, each frame, in turn: all of them as one
    // list, each on its own, the first with a budget, the first with a
    // random budget. Answers the digest of all frames and keeps the last
    // frame's quads in `device`. Emission stops 20 frames before the end.
    uint64_t drawFrames(const std::vector<CSparkParticleEmitter*>& emitters, int frames, float dt)
    {
        // One digest runs through all frames, so a mismatch tells that something changed but not
        // in which frame. The pinned vertices of the last frame help to narrow it down.
        Digest digest;
        EmitterList list;
        list.emitters.assign(emitters.begin(), emitters.end());
        for (int i = 0; i < frames; ++i) {
            // Cleared before drawing and not after, so each frame is hashed alone and the last one
            // is still there for the caller to inspect.
            device.clear();
            // Every emitter is stepped in every frame, even when only the first is drawn. The
            // positions drift with the frame and lie 60 apart: in frame 149 the second emitter
            // gets 100 + 223.5 - 60 = 263.5 and 50 - 74.5 = -24.5. With 150 frames, emission is on
            // for frames 0 to 129.
            for (size_t k = 0; k < emitters.size(); ++k)
                run(*emitters[k], 1, dt, i < frames - 20, 100.0f + 1.5f * float(i) - 60.0f * float(k),
                    50.0f - 0.5f * float(i));
            int32_t drawn = 0;
            // The frame count decides which way the last frame is drawn. Both tests end on
            // remainder 1 (149 and 89), where every emitter is drawn in full; 151 frames would end
            // on a budgeted draw of the first emitter alone and upset the pinned quads. Remainders
            // 2 and 3 need at least one emitter in the list.
            switch (i % 4) {
            case 0:
                drawn = file->RenderEmitters(&list);
                break;
            case 1:
                for (CSparkParticleEmitter* e : emitters)
                    drawn += e->Render();
                break;
            case 2:
                drawn = emitters[0]->Render(25, 0);
                break;
            default:
                drawn = emitters[0]->Render(30, 1);
                break;
            }
            // Has to come before the digest, which reads only what has reached the device.
            library->Flush();
            addQuads(digest, device);
            // The returned count and the number of draw calls are hashed too, so a change in
            // batching shows even if every vertex stays the same.
            digest.add(drawn);
            digest.add(int32_t(device.draws.size()));
        }
        return digest.value();
    }
};

// One corner of one quad of the last frame, found by its index in the device's recording.
struct SPinnedVertex {
    size_t quad;
    int corner;
    float x, y, z;
    uint32_t colour;
    float u, v;
};

void expectVertices(const RecordingDevice& device, const std::vector<SPinnedVertex>& pinned)
{
    for (const SPinnedVertex& p : pinned) {
        // Guards the index below. A failed ASSERT returns from this helper only, so the remaining
        // pins are skipped while the calling test goes on.
        ASSERT_LT(p.quad, device.quads.size());
        const RecordedVertex& v = device.quads[p.quad].corners[size_t(p.corner)];
        // Compared exactly, without a tolerance. The literals carry up to nine significant digits,
        // enough to name one particular float.
        EXPECT_EQ(v.x, p.x) << p.quad << "/" << p.corner;
        EXPECT_EQ(v.y, p.y) << p.quad << "/" << p.corner;
        EXPECT_EQ(v.z, p.z) << p.quad << "/" << p.corner;
        EXPECT_EQ(v.colour, p.colour) << p.quad << "/" << p.corner;
        EXPECT_EQ(v.u, p.u) << p.quad << "/" << p.corner;
        EXPECT_EQ(v.v, p.v) << p.quad << "/" << p.corner;
    }
}

} // namespace

TEST_F(SparkVertexOutputTest, FlatEffectWithEveryCurveKeyed)
{
    struct Case {
        uint32_t flags;
        uint64_t digest;
        size_t lastQuads;
        std::vector<SPinnedVertex> vertices;
    };
    // Quads spread from the first to the last of the 270. Both cases share them although their
    // digests differ, so the flags act on something these pins do not cover.
    const std::vector<SPinnedVertex> kLastFrame = {
        {0, 0, 294.779694f, 157.301147f, 0.0f, 0xB3594099u, 0.0f, 0.0f},
        {90, 2, 365.569977f, 6.79023743f, 0.0f, 0x3C682571u, 0.25f, 0.5f},
        {180, 0, 65.5327454f, -23.420433f, 0.0f, 0x80402680u, 0.0f, 0.0f},
        {269, 1, 377.407349f, -59.2337151f, 0.0f, 0x7BCCF29Eu, 1.0f, 0.0f},
    };
    const std::vector<Case> cases = {
        {2, 4246847737439968069ull, 270, kLastFrame},
        {0, 3899048622700100201ull, 270, kLastFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Seeded anew for each case, before loading and creating, so both cases draw the same
        // random numbers and differ only in their flags.
        Engine::GetRandom().Seed(77u);
        atlasLoader.atlas.frames["strip"] = 4;
        load(flatEffect(), c.flags);
        CSparkParticleEmitter& first = create("flat");
        first.SetColor(0.9f, 1.0f, 0.8f, 0.95f);
        first.SetScale(1.25f);
        first.SetOffset(4.0f, -3.0f, 0.0f);
        // Left without the scale, offset and colour given to the first, so one frame holds two
        // differently set up emitters of the same effect.
        CSparkParticleEmitter& second = create("flat");
        second.SetParams4(0.1f, 0.9f, 0.5f, 0.6f);
        const uint64_t digest = drawFrames({&first, &second}, 150, 1.0f / 60.0f);
        EXPECT_EQ(digest, c.digest);
        EXPECT_EQ(device.quads.size(), c.lastQuads);
        expectVertices(device, c.vertices);
        // Empties the fixture's lists so that the next case starts without this one's emitters and
        // clocks; first and second are not to be used after this.
        emitters.clear();
        clocks.clear();
    }
}

TEST_F(SparkVertexOutputTest, ThreeDimensionalEffectWithAxesAndMeshes)
{
    Engine::GetRandom().Seed(91u);
    load(deepEffect());
    CSparkParticleEmitter& emitter = create("deep");
    // Three rows of four. The first two rows turn the x and y axes without scaling them, since
    // 0.8² + 0.6² = 1.
    const float camera[12] = {0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1, 0};
    emitter.SetCameraMatrix(camera);
    // Not a pure rotation: the last two rows turn by 45 degrees and also shrink to about 0.707,
    // since 0.5² + 0.5² = 0.5, while x keeps its length. Code that assumed axes of unit length
    // would give other vertices.
    const float local[12] = {1, 0, 0, 5, 0, 0.5f, -0.5f, 2, 0, 0.5f, 0.5f, -1};
    emitter.SetLocalMatrix(local);
    emitter.SetScale(0.8f);
    const uint64_t digest = drawFrames({&emitter}, 90, 1.0f / 50.0f);
    EXPECT_EQ(digest, 1581151015035509002ull);
    EXPECT_EQ(device.quads.size(), 54u);
    // Quads 0 and 18 have blended, partly transparent colours, while 36 and 53 show the constant
    // colour of the meshes layer, so both layers are pinned.
    expectVertices(device, {
                               {0, 0, 183.65123f, 139.134918f, -57.2346535f, 0x37FA8005u, 0.0f, 1.0f},
                               {18, 2, 97.935318f, 96.7326355f, 6.12233734f, 0x74AD8052u, 1.0f, 0.0f},
                               {36, 0, 157.991379f, -30.8905182f, -20.7705231f, 0xFFCCCCCCu, 0.0f, 1.0f},
                               {53, 1, 222.516602f, 35.5867348f, 40.2667351f, 0xFFCCCCCCu, 1.0f, 1.0f},
                           });
}
