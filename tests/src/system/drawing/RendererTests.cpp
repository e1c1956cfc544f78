// The batch renderer on the headless context: the draw calls it issues
// (recorded through its draw seam), the batch limit, the particle batch
// flushed ahead of sprites, the camera's projection, the frame bookkeeping.
#include "src/system/SpriteFixture.h"

#include "support/LogCapture.h"

using namespace spritetest;

namespace {

class RendererTest : public SpriteFixture {
protected:
    std::vector<gfxRenderer::sDrawCall> m_calls;

    void record()
    {
        gfxRenderer::getInstance()->setDrawListener(
            [this](const gfxRenderer::sDrawCall& call) { m_calls.push_back(call); });
    }

    static gfxQuad quad(uint32_t texture, int src = GL_SRC_ALPHA, int dst = GL_ONE_MINUS_SRC_ALPHA, bool filter = false)
    {
        gfxQuad q;
        q.texture = texture;
        q.blendSrc = src;
        q.blendDst = dst;
        q.filter = filter;
        return q;
    }
};

class CountingBatch : public iParticleBatch {
public:
    void flush() override { ++flushes; }
    int flushes = 0;
};

} // namespace

TEST_F(RendererTest, EqualQuadsShareADrawCallAndAKeyChangeStartsANewOne)
{
    const uint32_t a = resources->getTexture("tex/red.raw")->getGLName();
    const uint32_t b = resources->getTexture("tex/green.raw")->getGLName();
    ASSERT_NE(a, b);
    struct sRun {
        gfxQuad quad;
        int count;
    };
    // Runs of equal quads; every run differs from the previous one in one part of the key.
    const sRun runs[] = {
        {quad(a), 3},
        {quad(b), 2},                                 // texture
        {quad(b, GL_SRC_ALPHA, GL_ONE), 4},           // blend destination
        {quad(b, GL_ONE, GL_ONE), 1},                 // blend source
        {quad(b, GL_ONE, GL_ONE, true), 2},           // filter
        {quad(a, GL_ONE, GL_ONE, true), 1},           // texture again
    };
    record();
    gfxRenderer* renderer = gfxRenderer::getInstance();
    renderer->beginScene();
    for (const sRun& run : runs)
        for (int i = 0; i < run.count; ++i)
            renderer->addQuad(run.quad);
    renderer->endScene();
    ASSERT_EQ(m_calls.size(), std::size(runs));
    for (size_t i = 0; i < std::size(runs); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_calls[i].mode, static_cast<uint32_t>(GL_TRIANGLES));
        EXPECT_EQ(m_calls[i].count, runs[i].count * 6);
        EXPECT_EQ(m_calls[i].texture, runs[i].quad.texture);
        EXPECT_EQ(m_calls[i].blendSrc, runs[i].quad.blendSrc);
        EXPECT_EQ(m_calls[i].blendDst, runs[i].quad.blendDst);
        EXPECT_EQ(m_calls[i].filter, runs[i].quad.filter);
    }
    // A flush with nothing pending draws nothing.
    renderer->flush();
    EXPECT_EQ(m_calls.size(), std::size(runs));
}

TEST_F(RendererTest, AFullArrayFlushesEightVerticesBeforeItsEnd)
{
    gfxRenderer* renderer = gfxRenderer::getInstance();
    ASSERT_TRUE(renderer->init(8, -1, -1));   // 32 vertices: 6 quads a batch
    EXPECT_EQ(screenWidth, m_width);          // -1 keeps the screen size
    record();
    renderer->beginScene();
    for (int i = 0; i < 7; ++i)
        renderer->addQuad(quad(0));
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].count, 36);
    EXPECT_EQ(renderer->getPendingQuads(), 1);
    renderer->endScene();
    ASSERT_EQ(m_calls.size(), 2u);
    EXPECT_EQ(m_calls[1].count, 6);
}

TEST_F(RendererTest, TheParticleBatchIsDrawnBeforeEachQuadAndEachProjection)
{
    CountingBatch particles;
    gfxRenderer* renderer = gfxRenderer::getInstance();
    renderer->setParticleBatch(&particles);
    renderer->beginScene();
    renderer->addQuad(quad(0));
    renderer->addQuad(quad(0));
    EXPECT_EQ(particles.flushes, 2);
    // The camera turns into a projection once until it moves.
    renderer->setCameraPosition(10, 0);
    renderer->applyCamera();
    renderer->applyCamera();
    EXPECT_EQ(particles.flushes, 3);
    EXPECT_EQ(renderer->getPendingQuads(), 0);   // the projection drew the sprites first
    renderer->setCameraZoom(2);
    renderer->applyCamera();
    EXPECT_EQ(particles.flushes, 4);
    renderer->setParticleBatch(nullptr);
    renderer->endScene();
}

TEST_F(RendererTest, CameraPositionAndZoomMoveWhatIsDrawn)
{
    gfxSprite& s = sprite("<s texture=\"tex/red.raw\" rect=\"0,0,16,16\" position=\"40,40\"/>");
    gfxRenderer* renderer = gfxRenderer::getInstance();
    renderer->beginScene();
    renderer->clear(0, 0, 0, 1);
    // World point P shows at (P - camera) * zoom: the sprite covers 60..92.
    renderer->setCameraPosition(10, 10);
    renderer->setCameraZoom(2);
    renderer->applyCamera();
    s.draw();
    renderer->endScene();
    EXPECT_EQ(pixel(62, 62), kRed);
    EXPECT_EQ(pixel(90, 90), kRed);
    EXPECT_EQ(pixel(58, 62), kBlack);
    EXPECT_EQ(pixel(42, 42), kBlack);
}

TEST_F(RendererTest, ScissorKeepsDrawingInsideItsRectangle)
{
    gfxSprite& s = sprite("<s texture=\"tex/green.raw\" rect=\"0,0,16,16\" sprite_size=\"128,128\"/>");
    gfxRenderer* renderer = gfxRenderer::getInstance();
    renderer->setScissor(nullptr);   // never enabled: switching off is harmless
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    Engine::cRect box;
    box.left = 10; box.top = 20; box.right = 50; box.bottom = 40;
    drawFrame([&] {
        renderer->setScissor(&box);
        s.draw();
        renderer->flush();
        renderer->setScissor(nullptr);
    });
    EXPECT_EQ(pixel(10, 20), kGreen);
    EXPECT_EQ(pixel(49, 39), kGreen);
    EXPECT_EQ(pixel(9, 30), kBlack);
    EXPECT_EQ(pixel(30, 40), kBlack);
    EXPECT_EQ(pixel(30, 19), kBlack);
}

TEST_F(RendererTest, FrameBookkeeping)
{
    gfxRenderer* renderer = gfxRenderer::getInstance();
    EXPECT_FLOAT_EQ(renderer->getFPS(), 21.0f);
    // A virtual size unlike the device's is replaced at the next frame, for that frame.
    ASSERT_TRUE(renderer->init(16, 300, 200));
    EXPECT_EQ(screenWidth, 300);
    EXPECT_FALSE(screenChanged);
    renderer->beginScene();
    EXPECT_TRUE(screenChanged);
    EXPECT_EQ(screenWidth, m_width);
    EXPECT_EQ(screenHeight, m_height);
    renderer->endScene();
    EXPECT_FALSE(screenChanged);
    renderer->beginScene();
    EXPECT_FALSE(screenChanged);

    // GL errors pending at the end of a frame are logged once each.
    LogCapture log;
    glEnable(0x1234);
    renderer->endScene();
    EXPECT_EQ(log.count("(EE) end scene error: 0x500"), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The texture bound for the frame is unbound at its end.
    renderer->beginScene();
    renderer->bindTexture(resources->getTexture("tex/red.raw")->getGLName(), 0);
    renderer->endScene();
    EXPECT_EQ(renderer->getBoundTexture(0), 0u);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

// Other GL users (the device's own drawing, glow, masks) may change the
// client arrays, blending and the bound texture between frames: each scene
// starts from what it sets itself.
TEST_F(RendererTest, ASceneDoesNotTrustStateLeftByOtherGLUsers)
{
    gfxSprite& s = sprite("<s texture=\"tex/red.raw\" rect=\"0,0,16,16\" position=\"8,8\" sprite_size=\"32,32\"/>");
    drawFrame([&] { s.draw(); });
    ASSERT_EQ(pixel(20, 20), kRed);

    // Someone else's arrays, blending and texture.
    static const float stray[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    glVertexPointer(2, GL_FLOAT, 0, stray);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glBlendFunc(GL_ZERO, GL_ONE);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_NEVER, 0);
    glBindTexture(GL_TEXTURE_2D, resources->getTexture("tex/blue.raw")->getGLName());

    drawFrame([&] { s.draw(); });
    EXPECT_EQ(pixel(20, 20), kRed);
    EXPECT_EQ(pixel(4, 4), kBlack);
}
