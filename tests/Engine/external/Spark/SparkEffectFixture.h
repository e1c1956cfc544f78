#pragma once
// Effects for the emitter and drawing tests: a description written by the
// effect writer, read through a caller's reader into a library drawing on the
// recording device, and emitters stepped frame by frame.

#include "external/Spark/Particles/CSparkMemoryReader.h"
#include "RecordingDevice.h"
#include "SparkWriter.h"
#include "SparkParticles/SparkParticles.h"
#include "external/Spark/Particles/CRandom.h"
#include "external/Spark/Particles/CSparkParticleEmitter.h"
#include "external/Spark/Particles/CSparkParticleLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sparktest {

using SparkParticles::CSparkParticleEmitter;
using SparkParticles::CSparkParticleLayer;
using Particle = SparkParticles::CSparkParticleLayer::CParticle;

// A caller's reader over bytes in memory.
using MemoryReader = SparkParticles::CSparkMemoryReader;

// One atlas whose images have `frames` frames side by side: frame i spans
// u 0.25 i .. 0.25 (i + 1), v 0 .. 0.5, each 32 x 16 pixels.
class StripAtlas : public SparkParticles::ISparkBitmapsFile {
public:
    explicit StripAtlas(RecordingTexture* texture) : m_texture(texture) {}
    std::map<std::string, int32_t> frames;
    const char* GetName() override { return "strip.atlas"; }
    int32_t GetNumFrames(const char* image) override
    {
        auto it = frames.find(image);
        return it == frames.end() ? 0 : it->second;
    }
    sg::ITexture* GetFrame(const char* image, int32_t frame, int32_t* w, int32_t* h, float* uA, float* vA,
                           float* uB, float* vB) override
    {
        if (frames.find(image) == frames.end())
            return nullptr;
        *w = 32;
        *h = 16;
        *uA = 0.25f * float(frame);
        *vA = 0.0f;
        *uB = 0.25f * float(frame + 1);
        *vB = 0.5f;
        return m_texture;
    }

private:
    RecordingTexture* m_texture;
};

class StripAtlasLoader : public SparkParticles::ISparkBitmapsFileLoader {
public:
    explicit StripAtlasLoader(RecordingTexture* texture) : atlas(texture) {}
    StripAtlas atlas;
    SparkParticles::ISparkBitmapsFile* Load(const char*, const char*) override { return &atlas; }
    void Release(SparkParticles::ISparkBitmapsFile*) override {}
};

// A 2 x 2 uncompressed 32-bit TGA of one colour.
inline std::vector<uint8_t> tinyTga(uint8_t grey)
{
    std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 0x20};
    for (int i = 0; i < 4; ++i)
        b.insert(b.end(), {grey, grey, grey, 255});
    return b;
}

// A point emitter with one layer: particles that live `life` ticks, are born
// at `rate` per second and stand still.
inline sparkwriter::EmitterPrototype pointEmitter(const std::string& name, float rate = 10.0f, float life = 50.0f)
{
    sparkwriter::EmitterPrototype e;
    e.name = name;
    sparkwriter::LayerPrototype layer;
    layer.name = "layer";
    layer.birthRate = rate;
    layer.life = life;
    layer.speed = 0.0f;
    e.layers.push_back(layer);
    return e;
}

inline std::vector<Particle*> particlesOf(const CSparkParticleLayer* layer)
{
    std::vector<Particle*> out;  // newest first
    for (Particle* p = layer->GetNewest(); p != nullptr; p = p->m_pOlder)
        out.push_back(p);
    return out;
}

class SparkEffectTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::GetRandom().Seed(20240611u); }

    // Writes the description, reads it through a caller's reader into a new
    // library (the game's flags by default) and makes the shape textures.
    void load(const sparkwriter::SparkDescription& description, uint32_t flags = 2)
    {
        emitters.clear();
        file.reset();
        library.reset(SparkParticles::createParticleLibrary(SparkParticles::SPARK_SDK_VERSION, flags));
        library->Init(&device, &atlasLoader);
        MemoryReader reader(sparkwriter::writeSpark(description));
        file.reset(library->LoadSparkFile(&reader));
        file->CreateTextures();
        device.clear();
    }
    void load(const sparkwriter::EmitterPrototype& emitter, uint32_t flags = 2)
    {
        sparkwriter::SparkDescription d;
        d.emitters.push_back(emitter);
        load(d, flags);
    }

    CSparkParticleEmitter& create(const char* name)
    {
        SparkParticles::ISparkParticleEmitter* made = file->CreateEmitter(name);
        emitters.emplace_back(static_cast<CSparkParticleEmitter*>(made));
        return *emitters.back();
    }

    // Steps the emitter `steps` times by dt from its own clock.
    void run(CSparkParticleEmitter& emitter, int steps, float dt, bool emit = true, float x = 0.0f, float y = 0.0f)
    {
        float& time = clocks[&emitter];
        for (int i = 0; i < steps; ++i) {
            emitter.Prepare(time, dt, x, y, 0.0f, emit);
            time += dt;
        }
    }

    RecordingDevice device;
    RecordingTexture* atlasTexture = device.makeTexture();
    StripAtlasLoader atlasLoader{atlasTexture};
    std::unique_ptr<SparkParticles::ISparkParticleLibrary> library;
    std::unique_ptr<SparkParticles::ISparkFile> file;
    std::vector<std::unique_ptr<CSparkParticleEmitter>> emitters;
    std::map<CSparkParticleEmitter*, float> clocks;
};

} // namespace sparktest
