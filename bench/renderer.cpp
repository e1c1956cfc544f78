// The sprite batch renderer: 10,000 sprite quads over 4 textures queued in
// texture order each frame on a headless GL ES context, against the same
// quads with one draw call each.
#include "system/drawing/gfxRenderer.h"

#include "cHeadlessContext.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSprites = 10000;
constexpr int kTextures = 4;

struct sScene {
    cHeadlessContext context;
    GLuint textures[kTextures] = {};
    std::vector<gfxQuad> quads;
    float side = 0;
    int drawCalls = 0;

    sScene()
    {
        if (!context.create(256, 256)) {
            std::fprintf(stderr, "no headless GL context: %s\n", context.error().c_str());
            std::exit(1);
        }
        glGenTextures(kTextures, textures);
        for (int t = 0; t < kTextures; ++t) {
            // The 0x3F byte moves up one channel per texture: t = 0 gives 0xFF00003F and t = 2
            // gives 0xFF3F0000. At t = 3 it lands in the alpha bits, which are already full, so
            // the last texture is opaque black.
            std::vector<uint32_t> texels(16 * 16, 0xFF000000u | (0x3Fu << (8 * t)));
            glBindTexture(GL_TEXTURE_2D, textures[t]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        gfxRenderer* renderer = gfxRenderer::getInstance();
        renderer->init(5000, 256, 256);
        renderer->setProjection(Engine::cVector2(0, 0), Engine::cVector2(256, 256));
        // The listener holds this scene's address, so the scene must not move while the renderer
        // lives; scene() keeps it in a static.
        renderer->setDrawListener([this](const gfxRenderer::sDrawCall&) { ++drawCalls; });
    }
    ~sScene()
    {
        // Members are destroyed after this body, so the context still exists while the renderer
        // and then the textures go.
        gfxRenderer::destroyInstance();
        glDeleteTextures(kTextures, textures);
    }

    // Sprites of that side in pixels; texture order: the first quarter on
    // texture 0, and so on.
    void build(float size)
    {
        // Reruns with the same side keep the quads they have.
        if (size == side)
            return;
        side = size;
        quads.assign(kSprites, gfxQuad());
        for (int i = 0; i < kSprites; ++i) {
            gfxQuad& q = quads[static_cast<size_t>(i)];
            // Both coordinates stay within 0 to 239, so a 16 pixel sprite ends at 255 at most,
            // inside the 256 pixel projection.
            const float x = static_cast<float>((i * 7) % 240), y = static_cast<float>((i * 13) % 240);
            const float corners[4][4] = {{0, 0, 0, 0}, {size, 0, 1, 0}, {0, size, 0, 1}, {size, size, 1, 1}};
            for (int c = 0; c < 4; ++c) {
                q.v[c].x = x + corners[c][0];
                q.v[c].y = y + corners[c][1];
                q.v[c].u = corners[c][2];
                q.v[c].v = corners[c][3];
                q.v[c].color = 0xFFFFFFFFu;
            }
            // Multiplying before dividing gives the quarter: sprite 2499 gives 9996 / 10000 = 0,
            // sprite 2500 gives 1 and sprite 9999 gives 3.
            q.texture = textures[i * kTextures / kSprites];
        }
    }
};

sScene& scene()
{
    static sScene s;
    return s;
}

void runFrames(benchmark::State& state, bool flushEachQuad)
{
    sScene& s = scene();
    s.build(static_cast<float>(state.range(0)));
    gfxRenderer* renderer = gfxRenderer::getInstance();
    int64_t frames = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        s.drawCalls = 0;
        renderer->beginScene();
        for (const gfxQuad& q : s.quads) {
            renderer->addQuad(q);
            if (flushEachQuad)
                renderer->flush();
        }
        renderer->endScene();
        // Waits until the GL has finished, so the drawing is paid for inside the frame that queued
        // it.
        glFinish();
        calls += s.drawCalls;
        ++frames;
    }
    state.counters["draw_calls_per_frame"] = benchmark::Counter(static_cast<double>(calls) / static_cast<double>(frames));
    // The rate is quads per second of CPU time and the inversion makes it seconds per quad: 10
    // frames in 0.01 s are 1e7 quads per second, shown as 100n.
    state.counters["cpu_ns_per_quad"] = benchmark::Counter(static_cast<double>(frames) * kSprites,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(frames * kSprites);
    // The check is on the total over the run: 50 frames must make exactly 200 calls.
    if (!flushEachQuad && calls != frames * kTextures)
        state.SkipWithError("batched frame did not draw with one call per texture");
}

void BM_BatchedTextureOrder(benchmark::State& state) { runFrames(state, false); }
void BM_OneDrawCallPerQuad(benchmark::State& state) { runFrames(state, true); }

} // namespace

// Argument: the sprite side in pixels (16: a game-like fill; 1: almost no
// rasterising, so the submission cost shows).
BENCHMARK(BM_BatchedTextureOrder)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneDrawCallPerQuad)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond);
