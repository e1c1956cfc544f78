// The particle runtime: 2,048 live particles (one full batch) stepped and
// written into the batch for one frame, against a hand-written
// structure-of-arrays loop doing the same work for the same particles.
// BM_KitAgainstPlainLoop runs the two frame by frame and gives their ratio.
#include "SparkParticles/SparkParticles.h"
#include "external/Spark/Particles/CRandom.h"
#include "external/Spark/Particles/CSparkFile.h"
#include "external/Spark/Particles/CSparkParticleEmitter.h"
#include "external/Spark/Particles/CSparkParticleEmitterPrototype.h"
#include "external/Spark/Particles/CSparkParticleLayer.h"
#include "external/Spark/Particles/CSparkParticleLayerPrototype.h"
#include "external/Spark/Particles/CSparkParticleLibrary.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// The burst size, and also the divisor of the per-particle figures, which is why the benchmarks
// check the number of particles or quads against it.
constexpr int kParticles = 2048;
// A fixed step rather than measured time, so that frame n holds the same state in each run.
constexpr float kDt = 1.0f / 60.0f;

namespace sg = SparkParticles::SparkGraphics;
using namespace SparkParticles;

// A device that keeps the uploaded vertices in memory, as the GL adapter does.
class MemoryBuffer : public sg::IVertexBuffer2 {
public:
    explicit MemoryBuffer(size_t bytes) : m_memory(bytes) {}
    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override { return 0; }
    // Widening the offset before the addition keeps two large 32-bit values from wrapping past the
    // check. A range that does not fit returns -1 and copies nothing.
    int32_t SetData(const void* source, uint32_t offset, uint32_t count, int32_t) override
    {
        if (size_t(offset) + count > m_memory.size())
            return -1;
        std::memcpy(m_memory.data() + offset, source, count);
        return 0;
    }
    void* GetData() override { return m_memory.data(); }

private:
    std::vector<uint8_t> m_memory;
};

// Stands in for the graphics device: vertex buffers are real memory, quads are counted instead of
// drawn, and state calls report success. Index buffers, textures and bitmaps are refused with a
// null result and -1.
class MemoryDevice : public sg::IDevice {
public:
    // Running total over the device's lifetime, never reset; a new scene starts again from 0
    // because it has its own device.
    int32_t quads = 0;
    int32_t SetRenderState(int32_t, int32_t) override { return 0; }
    int32_t SetBlendFunc(int32_t, int32_t) override { return 0; }
    // The buffer is allocated here and passes to the caller. The product is taken in size_t so
    // that it does not wrap at 32 bits.
    int32_t CreateVertexBuffer2(sg::IVertexBuffer2** out, uint32_t count, uint32_t size, uint32_t, int32_t) override
    {
        *out = new MemoryBuffer(size_t(count) * size);
        return 0;
    }
    int32_t CreateIndexBuffer(sg::IIndexBuffer** out, int32_t, uint32_t) override
    {
        *out = nullptr;
        return -1;
    }
    int32_t CreateTexture(sg::ITexture** out, sg::CBitmap*, int32_t) override
    {
        *out = nullptr;
        return -1;
    }
    int32_t CreateBitmap(sg::CBitmap** out, void*, int32_t, int32_t, int32_t) override
    {
        *out = nullptr;
        return -1;
    }
    int32_t QueryState(const float*) override { return 0; }
    int32_t SetTexture(int32_t, sg::ITexture*) override { return 0; }
    int32_t RenderQuads2(sg::IVertexBuffer2*, uint32_t, uint32_t count, int32_t) override
    {
        quads += int32_t(count);
        return 0;
    }
    int32_t IsAvailable() override { return 1; }
};

// Drops the keys a curve already has before making the single one, so the curve has one value at
// any time.
void constant(CSparkParticleParam& curve, float value)
{
    curve.FreeKeyList();
    curve.CreateOneKey(value);
}

// Puts the two keys at 0 and 1, the ends of a particle's life as a fraction, so a value halfway
// between them is the mean of from and to.
void ramp(CSparkParticleParam& curve, float from, float to)
{
    curve.FreeKeyList();
    curve.CreateKeyList(2);
    curve.GetKey(0) = CSparkParticleParam::SKey{0.0f, from, {}};
    curve.GetKey(1) = CSparkParticleParam::SKey{1.0f, to, {}};
}

// A typical effect: one burst of 2,048 long-lived particles flying out in a
// fan, growing and fading over their life, with a two-key colour curve.
struct sScene {
    // Declared first so that it is destroyed last: the library is given its address. For the same
    // reason a scene must not be moved or copied once built.
    MemoryDevice device;
    std::unique_ptr<ISparkParticleLibrary> library;
    std::unique_ptr<CSparkFile> file;
    std::unique_ptr<CSparkParticleEmitterPrototype> prototype;
    std::unique_ptr<CSparkParticleEmitter> emitter;
    float time = 0.0f;

    sScene()
    {
        // The same seed for each scene gives the same burst, which lets two separately built
        // scenes be compared and keeps restarted runs alike.
        Engine::GetRandom().Seed(1);
        // The flag chooses the vertex without w, the 24-byte layout that sPlainVertex mirrors; the
        // two have to change together.
        library.reset(createParticleLibrary(SPARK_SDK_VERSION, SPARK_FLAG_VERTEX_WITHOUT_W));
        library->Init(&device, nullptr);
        file = std::make_unique<CSparkFile>(static_cast<CSparkParticleLibrary*>(library.get()));
        prototype = std::make_unique<CSparkParticleEmitterPrototype>(file.get(), nullptr);
        CSparkParticleEmitterPrototype& e = *prototype;
        for (CSparkParticleParam* c : {&e.lifeFactor, &e.sizeFactor, &e.rateFactor, &e.spinFactor, &e.speedFactor,
                                       &e.visibilityFactor, &e.motionRandFactor, &e.weightFactor, &e.particleScale,
                                       &e.forceFactor, &e.extraFactor, &e.orbitFactor, &e.attractionFactor,
                                       &e.meshSpinFactor})
            constant(*c, 1.0f);
        for (CSparkParticleParam* c : {&e.emissionAngle, &e.shapeAngle, &e.shapeWidth, &e.shapeHeight, &e.tintBlend})
            constant(*c, 0.0f);
        // About two pi, a full turn in radians.
        constant(e.emissionSpread, 6.283f);
        e.m_Name = "bench";
        e.m_Layers.Create(1, &e, file.get());
        CSparkParticleLayerPrototype& l = *e.m_Layers.GetObject(0);
        // The hand-written update has no terms for force, orbit, attraction or random motion. A
        // value here that brings one of them in has to be matched there, or the two loops stop
        // doing the same work.
        for (CSparkParticleParam* c :
             {&l.lifeVar, &l.sizeXVar, &l.rateVar, &l.motionRandVar, &l.speedVar, &l.sizeY, &l.sizeYVar,
              &l.sizeYOverLife, &l.weightVar, &l.forceInfluence, &l.forceInfluenceVar, &l.visibilityVar, &l.extra,
              &l.extraVar, &l.spareOverLife, &l.elevationMin, &l.elevationMax, &l.orbit, &l.attraction, &l.spare1,
              &l.spare2, &l.spinVar, &l.meshSpin, &l.meshSpinVar, &l.motionRand, &l.birthRate})
            constant(*c, 0.0f);
        // sPlainLayer::update reads the speed, spin and weight curves of this group through their
        // first key alone, so those three must keep a single key.
        for (CSparkParticleParam* c : {&l.motionRandOverLife, &l.speedOverLife, &l.spinOverLife, &l.weightOverLife,
                                       &l.forceInfluenceOverLife, &l.orbitOverLife, &l.attractionOverLife,
                                       &l.meshSpinOverLife, &l.visibility})
            constant(*c, 1.0f);
        // So long that no particle expires within a run, which keeps the count at 2,048. Growth
        // and fading are still evaluated each frame, though their values hardly move from the
        // first key.
        constant(l.life, 1.0e9f);
        constant(l.speed, 40.0f);
        constant(l.spin, 0.5f);
        constant(l.weight, 0.001f);
        constant(l.sizeX, 0.25f);
        ramp(l.sizeXOverLife, 1.0f, 2.0f);
        ramp(l.visibilityOverLife, 1.0f, 0.0f);
        // The hand-written update interpolates between the first and last key only, so a key added
        // between these two would be missed there.
        l.color.m_Keys = {{0.0f, 1.0f, 0.8f, 0.2f, 1.0f}, {1.0f, 0.2f, 0.1f, 1.0f, 0.0f}};
        l.m_bBurstOnce = true;
        l.m_nBurstCount = kParticles;
        l.m_nRotationMode = SPARK_ROTATION_ALIGNED;
        emitter = std::make_unique<CSparkParticleEmitter>(prototype.get());
        // The first step emits the burst, so the callers' loops begin with all particles alive.
        // Nothing is rendered here, which leaves the counting of drawn quads to the measured
        // frames.
        step();
        library->Flush();
        // A smaller burst would still be divided by 2,048 and give a figure that is too low, so
        // the program stops instead.
        if (emitter->GetNumParticles() != kParticles) {
            std::fprintf(stderr, "expected %d particles, have %d\n", kParticles, emitter->GetNumParticles());
            std::exit(1);
        }
    }
    // Each object goes before the one it was built from: emitter, prototype, file, library. The
    // device is a plain member and outlives them all.
    ~sScene()
    {
        emitter.reset();
        prototype.reset();
        file.reset();
        library.reset();
    }

    // Prepares the frame at the current time and advances the clock afterwards, so the first call
    // runs at 0 and a finished constructor leaves time at one step.
    void step()
    {
        emitter->Prepare(time, kDt, 160.0f, 120.0f, 0.0f, true);
        time += kDt;
    }
};

// Both loops start their scene again every 10 s of effect time (outside the
// timing), so that both time the same frames however many they run.
constexpr int kFramesPerRun = 600;

// Times a frame of the kit as step, Render and Flush together, and checks at the end that each
// frame drew the whole burst.
void BM_ParticleFrame(benchmark::State& state)
{
    auto scene = std::make_unique<sScene>();
    int64_t drawn = 0;
    int frames = 0;
    for (auto _ : state) {
        // Passes 1 to 600 see 0 to 599. Pass 601 sees 600, builds a new scene and sets the count
        // to 1, since it goes on to run the first frame of that scene; the next restart is at pass
        // 1,201.
        if (frames++ == kFramesPerRun) {
            state.PauseTiming();
            // The count lives in the scene's device, so it has to be saved before the scene is
            // destroyed.
            drawn += scene->device.quads;
            scene.reset();
            scene = std::make_unique<sScene>();
            frames = 1;
            state.ResumeTiming();
        }
        scene->step();
        // Using the result keeps the compiler from treating the call as dead work.
        benchmark::DoNotOptimize(scene->emitter->Render());
        scene->library->Flush();
    }
    drawn += scene->device.quads;
    // An exact comparison: 700 iterations need 1,433,600 quads, and a single skipped particle
    // marks the run as failed, since the time per particle would no longer be true.
    if (drawn != int64_t(state.iterations()) * kParticles)
        state.SkipWithError("not every particle was drawn");
    // The rate is particles per second, and inverting it gives seconds per particle. A frame of
    // 20.48 us comes out as 10 ns, printed with an n suffix.
    state.counters["ns_per_particle"] = benchmark::Counter(
        double(state.iterations()) * kParticles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond);

// The same effect written by hand over structure-of-arrays particles: the
// layer's keyed curves read by a small inline evaluator, the one-key curves
// read once a frame, then the same update and the same quads written into a
// batch of the same vertex format and uploaded to the same kind of buffer.
// Update and drawing stay two passes, as the game calls them.
struct sCurve {
    // Keys after the eighth are dropped when the curve is copied, so a longer curve would end
    // early.
    static constexpr size_t kMaxKeys = 8;
    float times[kMaxKeys], values[kMaxKeys];
    size_t n = 0;
    // Copies the keys into local arrays once per frame, so that reading a value for each particle
    // makes no calls into the kit.
    explicit sCurve(const CSparkParticleParam& c)
    {
        for (int32_t i = 0; i < c.GetNumKeys() && n < kMaxKeys; ++i, ++n) {
            times[n] = c.GetKey(i).time;
            values[n] = c.GetKey(i).value;
        }
    }
    // Holds the first and last value outside the keys and interpolates linearly between them; an
    // empty curve gives 0. The size ramp from 1 to 2 read at 0.25 gives 1.25.
    float at(float x) const
    {
        if (n == 0)
            return 0.0f;
        if (n == 1 || x <= times[0])
            return values[0];
        if (x >= times[n - 1])
            return values[n - 1];
        // The checks above leave x strictly between the first and last time, so the search ends
        // with times[i - 1] < x <= times[i] and the division below cannot be by zero.
        size_t i = 1;
        while (i < n - 1 && times[i] < x)
            ++i;
        const float s = (x - times[i - 1]) / (times[i] - times[i - 1]);
        return values[i - 1] + s * (values[i] - values[i - 1]);
    }
};

// Three floats, a packed colour and two floats make 24 bytes without padding. sameFirstFrame
// copies the kit's batch into this type byte by byte, so the order of the fields matters as well
// as the size.
struct sPlainVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(sPlainVertex) == 24, "the kit's vertex without w");

// Turns a 0 to 1 colour value into a rounded byte: 0.5 gives 128. Writing the first test as a
// negation also sends NaN to 0, because converting NaN or a negative number to unsigned is
// undefined.
uint32_t plainChannel(float c)
{
    if (!(c > 0.0f))
        return 0;
    if (c >= 1.0f)
        return 255;
    return static_cast<uint32_t>(c * 255.0f + 0.5f);
}

// The vectors run in parallel: index i is the same particle in each of them. The constructor
// copies the state of a scene that has already emitted, update advances it, and draw turns the
// results of update into quads.
struct sPlainLayer {
    // Per particle.
    std::vector<float> x, y, z, dx, dy, rotation, birth, life, speed, spin, sizeX, sizeY, visibility, weight, scale;
    // Written by the update, read by the drawing.
    std::vector<float> curSizeX, curSizeY, curVisibility, r, g, b, a;
    std::vector<sPlainVertex> batch;
    std::unique_ptr<sg::IVertexBuffer2> buffer;
    // This pointer and the next lead into the scene the layer was built from, so the scene has to
    // outlive the layer.
    sg::IDevice* device = nullptr;
    const CSparkParticleLayerPrototype* layer = nullptr;

    // The live particles of the scene's layer, oldest first (the drawing order).
    explicit sPlainLayer(sScene& scene)
    {
        const CSparkParticleLayer& l = *scene.emitter->GetLayer(0);
        layer = l.GetPrototype();
        for (const CSparkParticleLayer::CParticle* p = l.GetOldest(); p != nullptr; p = p->m_pNewer) {
            x.push_back(p->m_Position[0]);
            y.push_back(p->m_Position[1]);
            z.push_back(p->m_Position[2]);
            dx.push_back(p->m_Direction[0]);
            dy.push_back(p->m_Direction[1]);
            rotation.push_back(p->m_Rotation);
            birth.push_back(p->m_BirthTime);
            life.push_back(p->m_Birth.life);
            speed.push_back(p->m_Birth.speed);
            spin.push_back(p->m_Birth.spin);
            sizeX.push_back(p->m_Birth.sizeX);
            sizeY.push_back(p->m_Birth.sizeY);
            visibility.push_back(p->m_Birth.visibility);
            weight.push_back(p->m_Birth.weight);
            scale.push_back(p->m_ParticleScale);
        }
        const size_t n = x.size();
        for (auto* v : {&curSizeX, &curSizeY, &curVisibility, &r, &g, &b, &a})
            v->resize(n);
        // Four vertices per particle, sized once. The number of particles can only fall after
        // this, so draw never outgrows the batch or the buffer.
        batch.resize(n * 4);
        device = &scene.device;
        sg::IVertexBuffer2* made = nullptr;
        scene.device.CreateVertexBuffer2(&made, uint32_t(n * 4), sizeof(sPlainVertex), 0, 0);
        // The device hands over a newly allocated buffer, and from here this object owns it.
        buffer.reset(made);
    }

    // Removes a particle in constant time by moving the last one into its place, so the order of
    // the rest changes. A vector added to the struct per particle has to be added to this list
    // too, or its indices no longer match the others.
    void kill(size_t i)
    {
        for (auto* v : {&x, &y, &z, &dx, &dy, &rotation, &birth, &life, &speed, &spin, &sizeX, &sizeY, &visibility,
                        &weight, &scale, &curSizeX, &curSizeY, &curVisibility, &r, &g, &b, &a}) {
            (*v)[i] = v->back();
            v->pop_back();
        }
    }

    // Moves each particle on by one frame and stores the sizes, visibility and colour that draw
    // reads. Values that are the same for all particles are worked out before the loop.
    void update(float time, float dt)
    {
        const CSparkParticleLayerPrototype& l = *layer;
        // Birth, life and the pull of weight count in ticks of 1/50 second, while movement and
        // spin below use seconds. A frame of 1/60 s is about 0.83 ticks.
        const float ticks = time * 50.0f, dticks = dt * 50.0f;
        const sCurve sizeLife(l.sizeXOverLife), visibilityLife(l.visibilityOverLife);
        // Valid as a single read per frame because these curves have one key, as the scene sets
        // them up.
        const float speedLife = l.speedOverLife.GetKey(0).value;
        const float spinLife = l.spinOverLife.GetKey(0).value;
        const float weightLife = l.weightOverLife.GetKey(0).value;
        const auto& colour = l.color.m_Keys;
        const CSparkParticleColorParam::SKey k0 = colour.front(), k1 = colour.back();
        const float dr = k1.r - k0.r, dg = k1.g - k0.g, db = k1.b - k0.b, da = k1.a - k0.a;
        // The size is read again on each pass because kill shortens the vectors.
        for (size_t i = 0; i < x.size(); ++i) {
            const float g01 = (ticks - birth[i]) / life[i];
            if (g01 >= 1.0f) {
                // Stepping back makes the loop visit the particle just moved into this slot. At i
                // = 0 the index wraps around, which is defined for size_t, and the loop's
                // increment brings it back to 0.
                kill(i--);
                continue;
            }
            const float sl = sizeLife.at(g01);
            const float particleScale = scale[i];
            // One curve, sizeXOverLife, scales both sides, so a particle keeps its proportions as
            // it grows.
            curSizeX[i] = sl * sizeX[i] * particleScale;
            curSizeY[i] = sl * sizeY[i] * particleScale;
            curVisibility[i] = visibilityLife.at(g01) * visibility[i];
            // The division is reached only when the age lies strictly between the two key times,
            // so equal times cannot make it divide by zero.
            const float s = g01 <= k0.time ? 0.0f : g01 >= k1.time ? 1.0f : (g01 - k0.time) / (k1.time - k0.time);
            r[i] = k0.r + s * dr;
            g[i] = k0.g + s * dg;
            b[i] = k0.b + s * db;
            a[i] = k0.a + s * da;
            // The pull is added to the direction and kept there, so the fall gets faster from
            // frame to frame. With a weight of 0.001 it adds 0.001 * 25 * 0.83, about 0.021, per
            // frame.
            const float fall = dy[i] + weightLife * weight[i] * 25.0f * dticks;
            dy[i] = fall;
            const float v = speedLife * speed[i] * particleScale * dt;
            x[i] += dx[i] * v;
            // Uses the direction already changed in this frame, not the previous one. Swapping the
            // two steps would shift y away from the kit's result.
            y[i] += fall * v;
            rotation[i] += spinLife * spin[i] * dt;
        }
    }

    // Writes a rotated quad for each visible particle from the values of the last update, uploads
    // them in one piece and returns the number of quads. The emitter supplies only its colour,
    // scale and position.
    int32_t draw(CSparkParticleEmitter& emitter)
    {
        const float* colour = emitter.GetColorValues();
        const float er = colour[0], eg = colour[1], eb = colour[2], ea = colour[3];
        // w and h are half extents, since the corners lie at plus and minus the axes. A size of
        // 0.25 gives 16, a quad 32 units wide before the emitter's scale.
        const float w = 64.0f, h = 64.0f, u0 = 0.0f, u1 = 1.0f, v0 = 0.0f, v1 = 1.0f;
        const float px = layer->m_Pivot[0], py = layer->m_Pivot[1];
        const float s = emitter.GetScale();
        const float Dx = emitter.GetPosition()[0], Dy = emitter.GetPosition()[1], Dz = emitter.GetPosition()[2];
        const float *X = x.data(), *Y = y.data(), *Z = z.data(), *R = r.data(), *G = g.data(), *B = b.data(),
                    *A = a.data(), *SX = curSizeX.data(), *SY = curSizeY.data(), *VIS = curVisibility.data(),
                    *ROT = rotation.data();
        const size_t n = x.size();
        sPlainVertex* out = batch.data();
        for (size_t i = 0; i < n; ++i) {
            const float visible = VIS[i];
            // A skipped particle does not advance out, so the quads stay packed without gaps and a
            // vertex's position in the batch need not match its particle's index.
            if (!(visible > 0.01f))
                continue;
            // Red takes the lowest byte and alpha the highest. Visibility scales alpha alone:
            // alpha 1 at visibility 0.5 gives 128 in the top byte.
            const uint32_t word = plainChannel(R[i] * er) | plainChannel(G[i] * eg) << 8 |
                                  plainChannel(B[i] * eb) << 16 | plainChannel(A[i] * ea * visible) << 24;
            const float W = w * SX[i], H = h * SY[i];
            const float c = std::cos(ROT[i]), sn = std::sin(ROT[i]);
            // U and V are the quad's half axes turned by the rotation. At angle 0 they are (W, 0)
            // and (0, H); a quarter turn makes them (0, W) and (-H, 0).
            const float Ux = W * c, Uy = W * sn, Vx = -H * sn, Vy = H * c;
            // Moves the centre by the pivot, measured in half extents along the turned axes, so
            // the offset rotates with the particle.
            const float ox = X[i] - px * Ux - py * Vx, oy = Y[i] - px * Uy - py * Vy;
            const float vz = s * Z[i] + Dz;
            // The corners go round the edge from -U-V. sameFirstFrame compares vertex by vertex,
            // so this order is part of what has to agree with the kit.
            out[0] = {s * (ox - Ux - Vx) + Dx, s * (oy - Uy - Vy) + Dy, vz, word, u0, v0};
            out[1] = {s * (ox + Ux - Vx) + Dx, s * (oy + Uy - Vy) + Dy, vz, word, u1, v0};
            out[2] = {s * (ox + Ux + Vx) + Dx, s * (oy + Uy + Vy) + Dy, vz, word, u1, v1};
            out[3] = {s * (ox - Ux + Vx) + Dx, s * (oy - Uy + Vy) + Dy, vz, word, u0, v1};
            out += 4;
        }
        // Counts what was written rather than what is alive, so that vertices left over from an
        // earlier frame are not uploaded.
        const uint32_t vertices = uint32_t(out - batch.data());
        buffer->SetData(batch.data(), 0, vertices * uint32_t(sizeof(sPlainVertex)), 1);
        device->RenderQuads2(buffer.get(), 0, vertices / 4, 0);
        return int32_t(vertices / 4);
    }
};

// Both loops from the same state for one frame: the hand-written loop must
// write the kit's vertices, or it is not the same work.
bool sameFirstFrame()
{
    sScene kit;
    // The copy is taken before the kit steps, and the time is saved on the next line because step
    // advances it. Otherwise the hand-written loop would start one frame ahead.
    sPlainLayer plain(kit);
    const float time = kit.time;
    kit.step();
    kit.emitter->Render();
    kit.library->Flush();
    const auto* kitBatch = static_cast<const CSparkParticleLibrary*>(kit.library.get())->m_pBatchMemory.get();
    plain.update(time, kDt);
    plain.draw(*kit.emitter);
    // Covers the whole batch, so it expects neither loop to have skipped a particle in this frame.
    for (size_t i = 0; i < plain.batch.size(); ++i) {
        sPlainVertex k;
        std::memcpy(&k, kitBatch + i * sizeof(k), sizeof(k));
        const sPlainVertex& p = plain.batch[i];
        const float position[3][2] = {{k.x, p.x}, {k.y, p.y}, {k.z, p.z}};
        // The tolerance is absolute near zero and relative further out: at a coordinate of 160 it
        // is about 0.16. It leaves room for rounding where the two sides order their arithmetic
        // differently.
        for (const auto& pair : position)
            if (std::fabs(pair[0] - pair[1]) > 1e-3f * (1.0f + std::fabs(pair[0])))
                return false;
        if (k.u != p.u || k.v != p.v)
            return false;
        // Each channel is compared by itself and may differ by 1, the step that rounding to a byte
        // can cause.
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(int((k.colour >> shift) & 255u) - int((p.colour >> shift) & 255u)) > 1)
                return false;
    }
    return true;
}

void BM_PlainLoop(benchmark::State& state)
{
    // Runs before the timed loop, so a mismatch ends the benchmark without a figure and the check
    // itself costs no measured time.
    if (!sameFirstFrame()) {
        state.SkipWithError("the hand-written loop does not write the kit's vertices");
        return;
    }
    auto scene = std::make_unique<sScene>();
    auto plain = std::make_unique<sPlainLayer>(*scene);
    int64_t drawn = 0;
    int frames = 0;
    for (auto _ : state) {
        if (frames++ == kFramesPerRun) {
            state.PauseTiming();
            // The layer holds pointers into the scene and goes first. The new one is built from
            // the new scene, right after its burst.
            plain.reset();
            scene.reset();
            scene = std::make_unique<sScene>();
            plain = std::make_unique<sPlainLayer>(*scene);
            frames = 1;
            state.ResumeTiming();
        }
        // Uses the time before advancing it, as sScene::step does. The scene's own particles are
        // not stepped here; its emitter only supplies colour, scale and position to draw.
        plain->update(scene->time, kDt);
        scene->time += kDt;
        drawn += plain->draw(*scene->emitter);
        // Makes the compiler treat memory as read here, so the stores into the buffer are not
        // dropped.
        benchmark::ClobberMemory();
    }
    if (drawn != int64_t(state.iterations()) * kParticles)
        state.SkipWithError("not every particle was drawn");
    state.counters["ns_per_particle"] = benchmark::Counter(
        double(state.iterations()) * kParticles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

// The two side by side: a frame of the kit, then the same frame of the
// hand-written loop, each timed on the thread's processor clock, so that both
// see the same machine. Reports both costs and their ratio.
double ThreadSeconds()
{
    // This clock advances only while the thread runs, so time spent waiting for the processor is
    // left out of both sums.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Keeps two scenes built from the same seed: the kit steps one, and the other is the source of the
// hand-written layer. They start alike and advance by the same step, so both sides work on the
// same frame.
void BM_KitAgainstPlainLoop(benchmark::State& state)
{
    auto kit = std::make_unique<sScene>();
    auto scene = std::make_unique<sScene>();
    auto plain = std::make_unique<sPlainLayer>(*scene);
    double kitSeconds = 0.0, plainSeconds = 0.0;
    int frames = 0;
    for (auto _ : state) {
        if (frames++ == kFramesPerRun) {
            state.PauseTiming();
            kit = std::make_unique<sScene>();
            // Released ahead of the scene it points into; assigning the new scene first would
            // leave it with dangling pointers.
            plain.reset();
            scene = std::make_unique<sScene>();
            plain = std::make_unique<sPlainLayer>(*scene);
            frames = 1;
            state.ResumeTiming();
        }
        // Taken after a possible restart, so rebuilding the scenes enters neither sum.
        const double t0 = ThreadSeconds();
        kit->step();
        benchmark::DoNotOptimize(kit->emitter->Render());
        kit->library->Flush();
        // Ends the kit's share and starts the other, so the two sums cover the frame without a
        // gap.
        const double t1 = ThreadSeconds();
        plain->update(scene->time, kDt);
        scene->time += kDt;
        benchmark::DoNotOptimize(plain->draw(*scene->emitter));
        benchmark::ClobberMemory();
        const double t2 = ThreadSeconds();
        kitSeconds += t1 - t0;
        plainSeconds += t2 - t1;
    }
    const double particles = double(state.iterations()) * kParticles;
    // Seconds to nanoseconds, shared over all particles: 0.2048 s in 1,000 iterations is 2,048,000
    // particles at 100 ns each.
    state.counters["kit_ns"] = kitSeconds * 1e9 / particles;
    state.counters["plain_ns"] = plainSeconds * 1e9 / particles;
    state.counters["ratio"] = plainSeconds > 0.0 ? kitSeconds / plainSeconds : 0.0;
}
BENCHMARK(BM_KitAgainstPlainLoop)->Unit(benchmark::kMicrosecond);

// Position and colour integration only, for scale.
struct sPlainParticle {
    // All of a particle's values lie together here, 14 floats, unlike the separate vectors of
    // sPlainLayer.
    float position[3];
    float velocity[3];
    float colour[4];
    float colourRate[4];
};

// Leaves out curves, rotation, expiry and vertices, so its figure shows what plain additions cost
// for the same number of particles.
void BM_PlainIntegration(benchmark::State& state)
{
    std::vector<sPlainParticle> particles(kParticles);
    for (int i = 0; i < kParticles; ++i) {
        sPlainParticle& p = particles[size_t(i)];
        // The velocities repeat every 7 and every 5 particles, so they differ between neighbours
        // without using the random generator.
        p = sPlainParticle{{0, 0, 0}, {float(i % 7), float(i % 5), 0}, {1, 0.8f, 0.2f, 1}, {-0.1f, -0.1f, 0.1f, -0.1f}};
    }
    // Values carry on from one iteration to the next without a reset or clamp; the amount of
    // arithmetic is the same in each.
    for (auto _ : state) {
        for (sPlainParticle& p : particles) {
            for (int k = 0; k < 3; ++k)
                p.position[k] += p.velocity[k] * kDt;
            for (int k = 0; k < 4; ++k)
                p.colour[k] += p.colourRate[k] * kDt;
        }
        // Lets the array's address escape, so that the clobber on the next line forces the updated
        // values to be stored.
        benchmark::DoNotOptimize(particles.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_particle"] = benchmark::Counter(
        double(state.iterations()) * kParticles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainIntegration)->Unit(benchmark::kMicrosecond);

} // namespace
