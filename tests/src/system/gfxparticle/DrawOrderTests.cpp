// Sprites and particles share the GL state and keep their order: a sprite,
// then particles, then a sprite, drawn over each other in distinct colours.
// Once with a quad through the device, once with a kit emitter whose image
// comes from an atlas file read by the loader.
#include "AtlasBytes.h"
#include "ParticleDeviceFixture.h"

#include "system/gfxparticle/SparkBitmapsFileLoader.h"
#include "system/gfxparticle/cSparkFile.h"

#include "SparkParticles/SparkParticles.h"
#include "SparkWriter.h"

using namespace atlastest;
using namespace particletest;
using namespace spritetest;

namespace {

// The three layers: sprite A (red), particles P (green), sprite B (blue).
struct sProbe {
    const char* where;
    int x, y;
    sRGBA expected;
};

// A at 8..72 square, P at 40..104 square, B at 64..120 x 32..80.
const sProbe kProbes[] = {
    {"A only", 16, 16, kRed},
    {"A under P", 48, 48, kGreen},
    {"P only", 56, 96, kGreen},
    {"A under B", 68, 36, kBlue},
    {"P under B", 96, 56, kBlue},
    {"A under P under B", 68, 60, kBlue},
    {"nothing", 120, 120, kBlack},
};

// Hands the kit's pending batch to the device when the renderer asks.
class KitBatch : public iParticleBatch {
public:
    explicit KitBatch(SparkParticles::ISparkParticleLibrary* library) : m_library(library) {}
    void flush() override { m_library->Flush(); }

private:
    SparkParticles::ISparkParticleLibrary* m_library;
};

} // namespace

class DrawOrderTest : public ParticleDeviceFixture {
protected:
    void checkProbes()
    {
        for (const sProbe& p : kProbes)
            EXPECT_TRUE(nearColor(pixel(p.x, p.y), p.expected)) << p.where << ": " << pixel(p.x, p.y);
    }
};

TEST_F(DrawOrderTest, ADeviceQuadStaysBetweenItsSprites)
{
    sg::IVertexBuffer2* particles = buffer({{40, 40, 104, 104, kGreen}});
    ASSERT_NE(particles, nullptr);
    drawFrame([&] {
        queueSprite(spriteTexture("tex/red.raw"), 8, 8, 72, 72);
        device.SetRenderState(sg::RENDER_STATE_BLEND, 1);
        device.SetBlendFunc(sg::BLEND_SRC_ALPHA, sg::BLEND_ONE_MINUS_SRC_ALPHA);
        device.SetTexture(0, nullptr);
        device.RenderQuads2(particles, 0, 1, 0);
        queueSprite(spriteTexture("tex/blue.raw"), 64, 32, 120, 80);
    });
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].texture, spriteTexture("tex/red.raw"));
    EXPECT_EQ(calls[1].texture, 0u);
    EXPECT_EQ(calls[2].texture, spriteTexture("tex/blue.raw"));
    checkProbes();
}

class KitDrawOrderTest : public DrawOrderTest {
protected:
    void SetUp() override
    {
        // One green 4 x 4 image "dot" filling the atlas.
        m_files["particles/dot.atlas"] =
            header(shapesOf({{"dot", 1}}), {{0, 0, 1, 1}}, 4, 4) +
            pixels(4, 4, [](uint32_t, uint32_t) { return std::vector<uint8_t>{0, 255, 0, 255}; });

        sparkwriter::SparkDescription d;
        sparkwriter::Shape dot;
        dot.name = "dot";
        dot.id = 1;
        dot.atlas = "particles/dot.atlas";
        d.shapes.push_back(dot);
        sparkwriter::EmitterPrototype e;
        e.name = "square";
        sparkwriter::LayerPrototype layer;
        layer.name = "one";
        layer.shapeId = 1;
        layer.additive = false;
        layer.burstOnce = true;
        layer.burstCount = 1;
        layer.birthRate = 0.0f;
        layer.life = 100000.0f;
        layer.speed = 0.0f;
        layer.sizeX = 0.5f;  // a 64-unit square
        e.layers.push_back(layer);
        d.emitters.push_back(e);
        const std::vector<uint8_t> bytes = sparkwriter::writeSpark(d);
        m_files["particles/square.spark"] = std::string(bytes.begin(), bytes.end());

        DrawOrderTest::SetUp();
        loader = std::make_unique<SparkBitmapsFileLoader>(&device);
        library.reset(SparkParticles::createParticleLibrary(SparkParticles::SPARK_SDK_VERSION,
                                                            SparkParticles::SPARK_FLAG_VERTEX_WITHOUT_W));
        device.createQuadIndexBuffer(uint32_t(library->GetMaxParticles()));
        library->Init(&device, loader.get());
        batch = std::make_unique<KitBatch>(library.get());
        gfxRenderer::getInstance()->setParticleBatch(batch.get());
    }
    void TearDown() override
    {
        gfxRenderer::getInstance()->setParticleBatch(nullptr);
        emitter.reset();
        if (file)
            file->DestroyTextures();
        file.reset();
        library.reset();
        batch.reset();
        loader.reset();
        DrawOrderTest::TearDown();
    }

    std::unique_ptr<SparkBitmapsFileLoader> loader;
    std::unique_ptr<SparkParticles::ISparkParticleLibrary> library;
    std::unique_ptr<KitBatch> batch;
    std::unique_ptr<SparkParticles::ISparkFile> file;
    std::unique_ptr<SparkParticles::ISparkParticleEmitter> emitter;
};

TEST_F(KitDrawOrderTest, AnEmitterStaysBetweenItsSprites)
{
    {
        cSparkFile source("particles/square.spark");
        ASSERT_TRUE(source.IsOpen());
        file.reset(library->LoadSparkFile(&source));
    }
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(loader->getLoadedCount(), 1u);
    file->CreateTextures();
    emitter.reset(file->CreateEmitter("square"));
    ASSERT_NE(emitter, nullptr);
    emitter->Prepare(0.0f, 0.02f, 72.0f, 72.0f, 0.0f, true);
    ASSERT_EQ(emitter->GetNumParticles(), 1);
    // The sprite textures are first loaded inside the frame: the texture
    // loader binds each new texture, and the particle device must still bind
    // the atlas after it (all of them share one bind cache).
    drawFrame([&] {
        queueSprite(spriteTexture("tex/red.raw"), 8, 8, 72, 72);
        EXPECT_EQ(emitter->Render(), 1);
        queueSprite(spriteTexture("tex/blue.raw"), 64, 32, 120, 80);
    });
    // The particle went out between the sprites, with the atlas texture.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].texture, spriteTexture("tex/red.raw"));
    EXPECT_EQ(calls[1].count, 6);
    EXPECT_EQ(calls[2].texture, spriteTexture("tex/blue.raw"));
    checkProbes();

    // The file's shapes hold the atlas; it goes when the file does.
    emitter.reset();
    file->DestroyTextures();
    file.reset();
    EXPECT_EQ(loader->getLoadedCount(), 0u);
}
