// The particle runtime: 2,048 live particles (one full batch) stepped and
// written into the batch for one frame, against a plain loop that only
// integrates position and colour for the same number of particles.
#include "SparkParticles/SparkParticles.h"
#include "external/Spark/Particles/CRandom.h"
#include "external/Spark/Particles/CSparkFile.h"
#include "external/Spark/Particles/CSparkParticleEmitter.h"
#include "external/Spark/Particles/CSparkParticleEmitterPrototype.h"
#include "external/Spark/Particles/CSparkParticleLayerPrototype.h"
#include "external/Spark/Particles/CSparkParticleLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kParticles = 2048;
constexpr float kDt = 1.0f / 60.0f;

namespace sg = SparkParticles::SparkGraphics;
using namespace SparkParticles;

// A device that keeps the uploaded vertices in memory, as the GL adapter does.
class MemoryBuffer : public sg::IVertexBuffer2 {
public:
    explicit MemoryBuffer(size_t bytes) : m_memory(bytes) {}
    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override { return 0; }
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

class MemoryDevice : public sg::IDevice {
public:
    int32_t quads = 0;
    int32_t SetRenderState(int32_t, int32_t) override { return 0; }
    int32_t SetBlendFunc(int32_t, int32_t) override { return 0; }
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

void constant(CSparkParticleParam& curve, float value)
{
    curve.FreeKeyList();
    curve.CreateOneKey(value);
}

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
    MemoryDevice device;
    std::unique_ptr<ISparkParticleLibrary> library;
    std::unique_ptr<CSparkFile> file;
    std::unique_ptr<CSparkParticleEmitterPrototype> prototype;
    std::unique_ptr<CSparkParticleEmitter> emitter;
    float time = 0.0f;

    sScene()
    {
        Engine::GetRandom().Seed(1);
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
        constant(e.emissionSpread, 6.283f);
        e.m_Name = "bench";
        e.m_Layers.Create(1, &e, file.get());
        CSparkParticleLayerPrototype& l = *e.m_Layers.GetObject(0);
        for (CSparkParticleParam* c :
             {&l.lifeVar, &l.sizeXVar, &l.rateVar, &l.motionRandVar, &l.speedVar, &l.sizeY, &l.sizeYVar,
              &l.sizeYOverLife, &l.weightVar, &l.forceInfluence, &l.forceInfluenceVar, &l.visibilityVar, &l.extra,
              &l.extraVar, &l.spareOverLife, &l.elevationMin, &l.elevationMax, &l.orbit, &l.attraction, &l.spare1,
              &l.spare2, &l.spinVar, &l.meshSpin, &l.meshSpinVar, &l.motionRand, &l.birthRate})
            constant(*c, 0.0f);
        for (CSparkParticleParam* c : {&l.motionRandOverLife, &l.speedOverLife, &l.spinOverLife, &l.weightOverLife,
                                       &l.forceInfluenceOverLife, &l.orbitOverLife, &l.attractionOverLife,
                                       &l.meshSpinOverLife, &l.visibility})
            constant(*c, 1.0f);
        constant(l.life, 1.0e9f);
        constant(l.speed, 40.0f);
        constant(l.spin, 0.5f);
        constant(l.weight, 0.001f);
        constant(l.sizeX, 0.25f);
        ramp(l.sizeXOverLife, 1.0f, 2.0f);
        ramp(l.visibilityOverLife, 1.0f, 0.0f);
        l.color.m_Keys = {{0.0f, 1.0f, 0.8f, 0.2f, 1.0f}, {1.0f, 0.2f, 0.1f, 1.0f, 0.0f}};
        l.m_bBurstOnce = true;
        l.m_nBurstCount = kParticles;
        l.m_nRotationMode = SPARK_ROTATION_ALIGNED;
        emitter = std::make_unique<CSparkParticleEmitter>(prototype.get());
        step();
        library->Flush();
        if (emitter->GetNumParticles() != kParticles) {
            std::fprintf(stderr, "expected %d particles, have %d\n", kParticles, emitter->GetNumParticles());
            std::exit(1);
        }
    }
    ~sScene()
    {
        emitter.reset();
        prototype.reset();
        file.reset();
        library.reset();
    }

    void step()
    {
        emitter->Prepare(time, kDt, 160.0f, 120.0f, 0.0f, true);
        time += kDt;
    }
};

void BM_ParticleFrame(benchmark::State& state)
{
    sScene scene;
    for (auto _ : state) {
        scene.step();
        benchmark::DoNotOptimize(scene.emitter->Render());
        scene.library->Flush();
    }
    if (scene.device.quads != int32_t(state.iterations()) * kParticles)
        state.SkipWithError("not every particle was drawn");
    state.counters["ns_per_particle"] = benchmark::Counter(
        double(state.iterations()) * kParticles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond);

struct sPlainParticle {
    float position[3];
    float velocity[3];
    float colour[4];
    float colourRate[4];
};

void BM_PlainIntegration(benchmark::State& state)
{
    std::vector<sPlainParticle> particles(kParticles);
    for (int i = 0; i < kParticles; ++i) {
        sPlainParticle& p = particles[size_t(i)];
        p = sPlainParticle{{0, 0, 0}, {float(i % 7), float(i % 5), 0}, {1, 0.8f, 0.2f, 1}, {-0.1f, -0.1f, 0.1f, -0.1f}};
    }
    for (auto _ : state) {
        for (sPlainParticle& p : particles) {
            for (int k = 0; k < 3; ++k)
                p.position[k] += p.velocity[k] * kDt;
            for (int k = 0; k < 4; ++k)
                p.colour[k] += p.colourRate[k] * kDt;
        }
        benchmark::DoNotOptimize(particles.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_particle"] = benchmark::Counter(
        double(state.iterations()) * kParticles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainIntegration)->Unit(benchmark::kMicrosecond);

} // namespace
