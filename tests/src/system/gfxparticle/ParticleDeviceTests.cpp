// The particle device on real GL: it draws the pending sprite batch before
// every GL change, changes state only through the renderer's cache, maps the
// kit's blend factors, draws quad ranges from the shared indices, and makes
// textures from bitmaps.
#include "ParticleDeviceFixture.h"

#include "support/LogCapture.h"

#include <algorithm>
#include <functional>

using namespace particletest;
using namespace spritetest;

namespace {

// Reads one GL state value. A failed query writes nothing, so the -1 remains and does not pass for
// one of the values compared here.
GLint glInteger(GLenum what)
{
    GLint value = -1;
    glGetIntegerv(what, &value);
    return value;
}

// 2 x 2 RGBA, top row red, green; bottom row blue, white.
const std::vector<uint8_t> kFourColours = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

// The same picture as a 24-bit TGA stored bottom row first.
std::vector<uint8_t> fourColoursTga()
{
    // An 18-byte header; with the 12 bytes of pixels added below, the image is 30 bytes long.
    std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x00};
    // Bottom row (blue, white), then top row (red, green), each B, G, R.
    tga.insert(tga.end(), {255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0});
    return tga;
}

} // namespace

class ParticleDeviceTest : public ParticleDeviceFixture {};

TEST_F(ParticleDeviceTest, GLChangesDrawThePendingSpriteBatchFirst)
{
    // Both resources are made before the loop, since making a texture draws the pending batch and
    // would disturb the cases.
    sg::IVertexBuffer2* quads = buffer({{0, 0, 8, 8, kWhite}});
    sg::ITexture* own = texture(2, 2, kFourColours);
    ASSERT_TRUE(quads && own);
    // call must return 0 for the case to pass; drawsSprites tells whether the waiting sprite has
    // to be drawn by it.
    struct sCase {
        const char* what;
        std::function<int32_t()> call;
        bool drawsSprites;
    };
    // Calls that touch GL push the sprite out first; calls that are ignored or refused leave it
    // waiting, so batches are not split for nothing. Out-of-range blend factors still return 0.
    // Stage 1 is expected to give an error, so its lambda turns a negative result into 0 and
    // anything else into -9.
    const sCase cases[] = {
        {"blending on", [&] { return device.SetRenderState(sg::RENDER_STATE_BLEND, 1); }, true},
        {"blending off", [&] { return device.SetRenderState(sg::RENDER_STATE_BLEND, 0); }, true},
        {"another render state", [&] { return device.SetRenderState(7, 1); }, false},
        {"blend pair", [&] { return device.SetBlendFunc(sg::BLEND_ONE, sg::BLEND_ONE); }, true},
        {"blend source out of the table", [&] { return device.SetBlendFunc(9, 0); }, false},
        {"blend destination out of the table", [&] { return device.SetBlendFunc(0, 9); }, false},
        {"negative blend index", [&] { return device.SetBlendFunc(-1, 0); }, false},
        {"texture", [&] { return device.SetTexture(0, own); }, true},
        {"no texture", [&] { return device.SetTexture(0, nullptr); }, true},
        {"texture on stage 1", [&] { return device.SetTexture(1, own) < 0 ? 0 : -9; }, false},
        {"texture creation", [&] { return texture(2, 2, kFourColours) ? 0 : -9; }, true},
        {"quads", [&] { return device.RenderQuads2(quads, 0, 1, 0); }, true},
        {"no quads", [&] { return device.RenderQuads2(quads, 0, 0, 0); }, false},
        {"state query", [&] { return device.QueryState(nullptr); }, false},
    };
    gfxRenderer* renderer = gfxRenderer::getInstance();
    ASSERT_TRUE(renderer->beginScene());
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Forgets the draw calls of the previous case, so that calls[0] below belongs to this one.
        calls.clear();
        queueSprite(spriteTexture("tex/red.raw"));
        // Exactly one quad must be waiting, or the pending counts compared after the call mean
        // nothing.
        ASSERT_EQ(renderer->getPendingQuads(), 1);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(renderer->getPendingQuads(), c.drawsSprites ? 0 : 1);
        // The sprite went out as its own draw call, ahead of any particle draw.
        if (c.drawsSprites) {
            ASSERT_FALSE(calls.empty());
            // Being first in the list is what proves the order: in the "quads" case the particle
            // draw follows the sprite as a second call.
            EXPECT_EQ(calls[0].texture, spriteTexture("tex/red.raw"));
            EXPECT_EQ(calls[0].count, 6);
        }
        // Empties the batch after the cases that left the sprite waiting; otherwise the next one
        // would start with two quads.
        renderer->flush();
    }
    renderer->endScene();
}

TEST_F(ParticleDeviceTest, BlendFactorsFollowTheKitTable)
{
    // The position in this table is the kit's number for the factor, and the entry is the GL
    // factor it must become.
    const GLenum table[9] = {GL_ZERO,      GL_ONE,           GL_DST_COLOR,          GL_ONE_MINUS_DST_COLOR,
                             GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                             GL_SRC_ALPHA_SATURATE};
    // Nine sources with eight destinations make 72 pairs, each read back from GL instead of from
    // the renderer.
    for (int s = 0; s < 9; ++s)
        for (int d = 0; d < 9; ++d) {
            // GL ES 1.1 accepts SRC_ALPHA_SATURATE as a source factor only.
            if (d == 8)
                continue;
            EXPECT_EQ(device.SetBlendFunc(s, d), 0);
            EXPECT_EQ(glInteger(GL_BLEND_SRC), GLint(table[s])) << s << ", " << d;
            EXPECT_EQ(glInteger(GL_BLEND_DST), GLint(table[d])) << s << ", " << d;
        }
    // Shows that GL accepted each of the pairs, since a refused one would have left an error
    // behind.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Pairs outside the table change nothing.
    device.SetBlendFunc(sg::BLEND_DST_COLOR, sg::BLEND_ZERO);
    // The pair set just before differs from GL's initial one, so both a reset and a change show.
    // With {0, 9} or {1, -1} one half is valid, and it must not be applied alone: the source would
    // become GL_ZERO or GL_ONE.
    for (const auto& pair : {std::pair<int, int>{9, 0}, {0, 9}, {9, 9}, {-1, 1}, {1, -1}, {1000, 2}}) {
        EXPECT_EQ(device.SetBlendFunc(pair.first, pair.second), 0);
        EXPECT_EQ(glInteger(GL_BLEND_SRC), GLint(GL_DST_COLOR)) << pair.first << ", " << pair.second;
        EXPECT_EQ(glInteger(GL_BLEND_DST), GLint(GL_ZERO)) << pair.first << ", " << pair.second;
    }

    // Render state 0 switches blending; other states are ignored.
    device.SetRenderState(sg::RENDER_STATE_BLEND, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // The value 1 would switch blending on if the state number were not looked at.
    device.SetRenderState(3, 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Any nonzero value counts as on, not just 1.
    device.SetRenderState(sg::RENDER_STATE_BLEND, 5);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

// Each device call changes GL behind a sprite whose state the renderer has
// cached; the next sprite batch must still go out with its own state, which
// holds only when the device went through the cache.
TEST_F(ParticleDeviceTest, StateChangesGoThroughTheRendererCache)
{
    sg::ITexture* own = texture(2, 2, kFourColours);
    sg::IVertexBuffer2* quads = buffer({{0, 0, 8, 8, kWhite}});
    ASSERT_TRUE(own && quads);
    struct sCase {
        const char* what;
        std::function<void()> call;
    };
    // In the "quads" case the texture is set first, so the draw itself runs with a texture other
    // than the sprite's.
    const sCase cases[] = {
        {"blend pair", [&] { device.SetBlendFunc(sg::BLEND_ONE, sg::BLEND_ONE); }},
        {"blending off", [&] { device.SetRenderState(sg::RENDER_STATE_BLEND, 0); }},
        {"texture", [&] { device.SetTexture(0, own); }},
        {"no texture", [&] { device.SetTexture(0, nullptr); }},
        {"texture creation", [&] { texture(1, 1, {1, 2, 3, 4}); }},
        {"quads", [&] { device.SetTexture(0, own); device.RenderQuads2(quads, 0, 1, 0); }},
    };
    // Loaded ahead of the loop, so that the sprite texture's own binding does not fall between the
    // steps being compared.
    const uint32_t red = spriteTexture("tex/red.raw");
    gfxRenderer* renderer = gfxRenderer::getInstance();
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(renderer->beginScene());
        queueSprite(red);
        // Drawing the sprite once puts its texture and blend state in the renderer's cache.
        renderer->flush();
        c.call();
        // The same sprite again. If the call had changed GL directly, the cache would still hold
        // the sprite's state, the renderer would skip setting it, and the queries below would find
        // the particle's state.
        queueSprite(red);
        renderer->flush();
        EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), GLint(red));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(glInteger(GL_BLEND_SRC), GLint(GL_SRC_ALPHA));
        EXPECT_EQ(glInteger(GL_BLEND_DST), GLint(GL_ONE_MINUS_SRC_ALPHA));
        // Sprites need their texture coordinates, while a particle draw without a texture switches
        // this array off.
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        renderer->endScene();
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Sixteen quads side by side, 8 pixels wide each; a range draws exactly its
// quads, taking its indices from 6 x first on.
TEST_F(ParticleDeviceTest, QuadRangesDrawTheirOwnQuadsOnly)
{
    // Quad i covers x from 8i up to 8i + 8, so the row is 128 pixels wide.
    std::vector<sQuad> row;
    for (int i = 0; i < 16; ++i)
        row.push_back({8.0f * i, 0, 8.0f * i + 8, 32, kWhite});
    sg::IVertexBuffer2* quads = buffer(row);
    ASSERT_NE(quads, nullptr);
    struct sCase {
        uint32_t first, count;
        int indices;     // drawn, 0 for no draw call
        int32_t result;
        int lit0, lit1;  // quads lit: [lit0, lit1)
    };
    // 14 + 4 ends at 18, so the two quads that exist are drawn (12 indices) and the result is
    // still -1. A start at 16 has nothing to draw. 0xFFFFFFFF + 2 wraps to 1, which would pass a
    // plain check of the end. A count of 0 is no error.
    const sCase cases[] = {
        {10, 3, 18, 0, 10, 13},
        {0, 16, 96, 0, 0, 16},
        {0, 1, 6, 0, 0, 1},
        {14, 4, 12, -1, 14, 16},         // past the vertex buffer's 16 quads
        {16, 1, 0, -1, 0, 0},
        {0xFFFFFFFFu, 2, 0, -1, 0, 0},   // the range's end wraps 32 bits
        {5, 0, 0, 0, 0, 0},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "quads " << c.first << " + " << c.count);
        calls.clear();
        // 1 is not among the expected results, so a draw that did not run cannot pass.
        int32_t result = 1;
        drawFrame([&] {
            device.SetTexture(0, nullptr);
            // Cleared again inside the frame, so that just the draws made by RenderQuads2 are
            // counted.
            calls.clear();
            result = device.RenderQuads2(quads, c.first, c.count, 0);
        });
        EXPECT_EQ(result, c.result);
        if (c.indices == 0) {
            EXPECT_TRUE(calls.empty());
        } else {
            // The whole range goes out in one call, not one for each quad.
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].mode, uint32_t(GL_TRIANGLES));
            EXPECT_EQ(calls[0].count, c.indices);
        }
        for (int i = 0; i < 16; ++i) {
            // The unlit quads matter as much as the lit ones: for 10 + 3, quads 10 to 12 cover x
            // 80 to 103, and the rest must stay black.
            const bool lit = i >= c.lit0 && i < c.lit1;
            // Both triangles of a quad: near its top-right and bottom-left corners.
            EXPECT_EQ(pixel(8 * i + 6, 2), lit ? kWhite : kBlack) << "quad " << i;
            EXPECT_EQ(pixel(8 * i + 1, 29), lit ? kWhite : kBlack) << "quad " << i;
        }
    }
    savePng(".ranges");
}

TEST_F(ParticleDeviceTest, WhatCannotBeDrawnIsRefused)
{
    sg::IVertexBuffer2* quads = buffer({{0, 0, 8, 8, kWhite}});
    ASSERT_NE(quads, nullptr);

    // createQuadIndexBuffer was not called on this device, so it has no indices to draw with and
    // must report an error.
    CGraphics_OGL withoutIndices;
    EXPECT_LT(withoutIndices.RenderQuads2(quads, 0, 1, 0), 0);

    // A vertex buffer that implements the kit's interface without being the device's own class.
    // Its 112 bytes are enough for one quad of 4 * 28, so a lack of memory is not the reason for
    // the refusal.
    class ForeignBuffer : public sg::IVertexBuffer2 {
    public:
        int32_t OnDeviceLost() override { return 0; }
        int32_t OnDeviceRestored() override { return 0; }
        int32_t SetData(const void*, uint32_t, uint32_t, int32_t) override { return 0; }
        void* GetData() override { return memory; }
        uint8_t memory[112] = {};
    } foreign;
    EXPECT_LT(device.RenderQuads2(&foreign, 0, 1, 0), 0);
    // Refusing means that no draw call reached the renderer either time.
    EXPECT_TRUE(calls.empty());

    // The shared indices stop where 16-bit indices do.
    CGraphics_OGL large;
    // Asks for far more quads than 16-bit indices can address; the buffer is made smaller instead
    // of the call failing.
    large.createQuadIndexBuffer(100000);
    ASSERT_NE(large.getQuadIndexBuffer(), nullptr);
    const uint32_t count = large.getQuadIndexBuffer()->getIndexCount();
    EXPECT_EQ(count, CGraphics_OGL::kMaxQuads * 6);
    // Steps back six indices from the end, to the first index of the last quad.
    const auto* last = static_cast<const uint16_t*>(large.getQuadIndexBuffer()->GetData()) + count - 6;
    // 4i + 3 = 65535 gives i = 16383, so 16384 quads fit. One more would need vertex 65536, which
    // wraps to 0 in 16 bits.
    EXPECT_EQ(last[2], 65535);  // 4i + 3 of the last quad
}

TEST_F(ParticleDeviceTest, WithoutTextureTheTextureCoordinatesAreLeftOut)
{
    // Magenta texture under yellow vertices: red when textured, yellow when not.
    const std::vector<uint8_t> magenta = {255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255};
    // Texture and vertex colours are multiplied channel by channel: (255, 0, 255) with (255, 255,
    // 0) leaves (255, 0, 0).
    sg::ITexture* own = texture(2, 2, magenta);
    const sRGBA yellow{255, 255, 0, 255};
    // Both quads carry texture coordinates and share one buffer, so the bound texture is the only
    // difference between the two draws.
    sg::IVertexBuffer2* quads = buffer({{0, 0, 32, 32, yellow}, {64, 0, 96, 32, yellow}});
    ASSERT_TRUE(own && quads);
    const uint32_t name = static_cast<CTexture_OGL*>(own)->getGLName();

    // Each flag starts at the opposite of what is expected, so a frame that did not run fails.
    GLboolean texturedArray = GL_FALSE, plainArray = GL_TRUE;
    drawFrame([&] {
        EXPECT_EQ(device.SetTexture(0, own), 0);
        EXPECT_FALSE(device.isTextureless());
        EXPECT_EQ(device.RenderQuads2(quads, 0, 1, 0), 0);
        // Read right after the draw and inside the frame, before later calls can change the array.
        texturedArray = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
        EXPECT_EQ(device.SetTexture(0, nullptr), 0);
        EXPECT_TRUE(device.isTextureless());
        // Starts at quad 1, the one at x 64 to 96, so the first quad's pixels are not drawn over.
        EXPECT_EQ(device.RenderQuads2(quads, 1, 1, 0), 0);
        plainArray = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
    });
    EXPECT_TRUE(texturedArray);
    EXPECT_FALSE(plainArray);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].texture, name);
    EXPECT_EQ(calls[1].texture, 0u);
    EXPECT_EQ(pixel(16, 16), kRed);
    EXPECT_EQ(pixel(80, 16), yellow);
}

TEST_F(ParticleDeviceTest, TexturesAreMadeFromPixelsOrEncodedImages)
{
    // A CBitmap keeps the pointer and copies nothing, so these bytes must live as long as the
    // cases do.
    const std::vector<uint8_t> tga = fourColoursTga();
    struct sCase {
        const char* what;
        sg::CBitmap bitmap;
    };
    // With format 0 the two numbers are width and height in pixels. With format 1 the first is the
    // byte count of an encoded image and the second is unused here.
    const sCase cases[] = {
        {"RGBA pixels", sg::CBitmap(const_cast<uint8_t*>(kFourColours.data()), 2, 2, 0)},
        {"bottom-up 24-bit TGA", sg::CBitmap(const_cast<uint8_t*>(tga.data()), int32_t(tga.size()), 0, 1)},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        // CreateTexture takes a pointer to a bitmap that is not const, so it works on a copy of
        // the case.
        sg::CBitmap bitmap = c.bitmap;
        sg::ITexture* made = nullptr;
        ASSERT_EQ(device.CreateTexture(&made, &bitmap, 0), 0);
        ASSERT_NE(made, nullptr);
        // CreateTexture hands ownership to the caller; the fixture's list frees the texture in
        // TearDown.
        m_textures.emplace_back(made);
        const GLint name = GLint(static_cast<CTexture_OGL*>(made)->getGLName());
        // A new texture is left bound, and the renderer's cache must agree with GL on that. The
        // parameter queries below read whatever is bound, so they rely on it too.
        EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), name);
        EXPECT_EQ(GLint(gfxRenderer::getInstance()->getBoundTexture(0)), name);
        GLint filter = 0, wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(filter, GLint(GL_LINEAR));
        EXPECT_EQ(wrap, GLint(GL_REPEAT));
        // The texture over a 64 x 64 quad: texel centres at 16 and 48
        // (linear filtering mixes in a little of the neighbours).
        sg::IVertexBuffer2* quads = buffer({{0, 0, 64, 64, kWhite}});
        drawFrame([&] {
            device.SetRenderState(sg::RENDER_STATE_BLEND, 0);
            device.SetTexture(0, made);
            device.RenderQuads2(quads, 0, 1, 0);
        });
        // Both inputs must give the same picture, so the TGA's row order and channel order have to
        // be undone. Pixel 16 has its centre at 16.5, 1/64 of a texel past the texel's centre.
        // That mixes in about 4 of 255 on each axis, hence the tolerance of 8.
        EXPECT_TRUE(nearColor(pixel(16, 16), kRed, 8)) << pixel(16, 16);
        EXPECT_TRUE(nearColor(pixel(48, 16), kGreen, 8)) << pixel(48, 16);
        EXPECT_TRUE(nearColor(pixel(16, 48), kBlue, 8)) << pixel(16, 48);
        EXPECT_TRUE(nearColor(pixel(48, 48), kWhite, 8)) << pixel(48, 48);
    }
}

TEST_F(ParticleDeviceTest, BitmapsItCannotUseMakeNoTexture)
{
    // 16 bytes, just enough for 2 x 2 RGBA, so the "unknown format" case has valid pixels and
    // fails on its format.
    std::vector<uint8_t> pixels(4 * 4, 200);
    const std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8};
    // One past the limit of the GL in use, asked at run time because it differs between drivers.
    const int32_t huge = glInteger(GL_MAX_TEXTURE_SIZE) + 1;
    struct sCase {
        const char* what;
        void* data;
        int32_t width, height, format;
    };
    // Sizes have to be checked before any pixel is read: the wide case claims far more pixels than
    // the 16 bytes behind it.
    const sCase cases[] = {
        {"no pixels", nullptr, 2, 2, 0},
        {"no width", pixels.data(), 0, 2, 0},
        {"negative height", pixels.data(), 2, -2, 0},
        {"wider than GL allows", pixels.data(), huge, 1, 0},
        {"unknown format", pixels.data(), 2, 2, 7},
        {"undecodable image", const_cast<uint8_t*>(junk.data()), int32_t(junk.size()), 0, 1},
        {"image bytes without a count", const_cast<uint8_t*>(junk.data()), 0, 0, 1},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        sg::CBitmap bitmap(c.data, c.width, c.height, c.format);
        // Starts as a non-null pointer that is never followed, so the check for null shows that
        // CreateTexture clears the output when it fails.
        sg::ITexture* made = reinterpret_cast<sg::ITexture*>(&bitmap);
        EXPECT_LT(device.CreateTexture(&made, &bitmap, 0), 0);
        EXPECT_EQ(made, nullptr);
    }
    sg::ITexture* made = nullptr;
    EXPECT_LT(device.CreateTexture(&made, nullptr, 0), 0);
    // The refusals must come before GL sees the bad sizes; passing them on would leave an error
    // here.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A deleted texture's name may come back from glGenTextures; binding the
// new texture must not be skipped as already bound.
TEST_F(ParticleDeviceTest, ADeletedTextureLeavesNoStaleBinding)
{
    // Not handed to the fixture's list, because the test deletes this texture itself and the list
    // would delete it a second time.
    sg::ITexture* first = nullptr;
    sg::CBitmap bitmap(const_cast<uint8_t*>(kFourColours.data()), 2, 2, 0);
    ASSERT_EQ(device.CreateTexture(&first, &bitmap, 0), 0);
    ASSERT_EQ(device.SetTexture(0, first), 0);
    const uint32_t firstName = static_cast<CTexture_OGL*>(first)->getGLName();
    delete first;
    // Deleting the device texture must delete the GL texture with it, or its memory would stay in
    // use.
    EXPECT_EQ(glIsTexture(firstName), GL_FALSE);
    // GL fell back to no texture; the cache must not claim the old name.
    EXPECT_NE(gfxRenderer::getInstance()->getBoundTexture(0), firstName);

    sg::ITexture* second = texture(2, 2, kFourColours);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(device.SetTexture(0, second), 0);
    // Asks GL itself, since a cache with a stale name would claim the right binding even when the
    // bind was skipped.
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), GLint(static_cast<CTexture_OGL*>(second)->getGLName()));
    // GetSize leaves its arguments as they were, so callers cannot get a texture's size from it.
    int32_t w = -5, h = -6;
    second->GetSize(&w, &h);
    EXPECT_EQ(w, -5);
    EXPECT_EQ(h, -6);
}

TEST_F(ParticleDeviceTest, BuffersAndBitmapsHoldWhatTheyAreGiven)
{
    struct sFormat {
        uint32_t format, smallestSize;
    };
    // The smallest vertex is the sum of its parts: 16 + 4 + 8 = 28 with w, 12 + 4 + 8 = 24
    // without, 12 + 12 + 8 = 32 with a normal. When both position flags are set there is still one
    // position, the 16-byte one.
    const sFormat formats[] = {
        {kFormatWithW, 28},
        {sg::VERTEX_POSITION | sg::VERTEX_COLOR | sg::VERTEX_TEXCOORD, 24},
        {sg::VERTEX_POSITION | sg::VERTEX_NORMAL | sg::VERTEX_TEXCOORD, 32},
        {sg::VERTEX_POSITION_W | sg::VERTEX_POSITION, 16},
    };
    for (const sFormat& f : formats) {
        SCOPED_TRACE(f.format);
        // A non-null start value that is never followed; the failed call must replace it with
        // null.
        sg::IVertexBuffer2* made = reinterpret_cast<sg::IVertexBuffer2*>(&made);
        EXPECT_LT(device.CreateVertexBuffer2(&made, 4, f.smallestSize - 1, f.format, 0), 0);
        EXPECT_EQ(made, nullptr);
        // The exact size is accepted where one byte less was refused, which pins the limit from
        // both sides.
        ASSERT_EQ(device.CreateVertexBuffer2(&made, 4, f.smallestSize, f.format, 0), 0);
        std::unique_ptr<sg::IVertexBuffer2> owned(made);
        EXPECT_EQ(static_cast<CVertexBuffer_OGL*>(made)->getByteSize(), 4u * f.smallestSize);
    }
    sg::IVertexBuffer2* huge = nullptr;
    // 0x40000000 * 28 is 0x700000000, whose low 32 bits are 0. Computed in 32 bits this would
    // create an empty buffer that claims to hold a billion vertices.
    EXPECT_LT(device.CreateVertexBuffer2(&huge, 0x40000000u, 28, kFormatWithW, 0), 0);
    EXPECT_EQ(huge, nullptr);

    // SetData copies inside the buffer only.
    sg::IVertexBuffer2* made = nullptr;
    // Two vertices of 28 bytes make the 56 bytes that the copies below are measured against.
    ASSERT_EQ(device.CreateVertexBuffer2(&made, 2, 28, kFormatWithW, 0), 0);
    std::unique_ptr<sg::IVertexBuffer2> owned(made);
    const std::vector<uint8_t> bytes(56, 0xAB);
    struct sCopy {
        uint32_t offset, count;
        int32_t result;
    };
    // 50 + 6 ends exactly at 56 and fits; 50 + 7 is refused whole, not cut short. 0xFFFFFFF0 +
    // 0x20 wraps to 0x10 and would look valid in 32 bits. A count of 0 succeeds even at an offset
    // past the end.
    const sCopy copies[] = {{0, 56, 0}, {50, 6, 0}, {50, 7, -1}, {56, 1, -1}, {0xFFFFFFF0u, 0x20, -1}, {60, 0, 0}};
    for (const sCopy& c : copies) {
        // Zeroed before each copy, so the number of 0xAB bytes found afterwards is the number this
        // copy wrote.
        std::memset(made->GetData(), 0, 56);
        EXPECT_EQ(made->SetData(bytes.data(), c.offset, c.count, 0), c.result) << c.offset << " + " << c.count;
        const auto* memory = static_cast<const uint8_t*>(made->GetData());
        const size_t copied = std::count(memory, memory + 56, 0xAB);
        EXPECT_EQ(copied, c.result == 0 ? c.count : 0u) << c.offset << " + " << c.count;
    }

    sg::IIndexBuffer* indices = nullptr;
    ASSERT_EQ(device.CreateIndexBuffer(&indices, 0, 12), 0);
    std::unique_ptr<sg::IIndexBuffer> ownedIndices(indices);
    EXPECT_EQ(static_cast<CIndexBuffer_OGL*>(indices)->getIndexCount(), 12u);
    EXPECT_EQ(indices->Lock(), 0);
    EXPECT_EQ(indices->Unlock(), 0);
    sg::IIndexBuffer* tooMany = nullptr;
    // One index over the limit is refused, and the output stays null.
    EXPECT_LT(device.CreateIndexBuffer(&tooMany, 0, CGraphics_OGL::kMaxIndices + 1), 0);
    EXPECT_EQ(tooMany, nullptr);

    // A single byte stands behind a 3 x 5 bitmap, which works because CreateBitmap stores the
    // pointer and the numbers without reading pixels. The memory stays the caller's and must
    // outlive the bitmap.
    uint8_t pixel = 0;
    sg::CBitmap* bitmap = nullptr;
    ASSERT_EQ(device.CreateBitmap(&bitmap, &pixel, 3, 5, 1), 0);
    std::unique_ptr<sg::CBitmap> ownedBitmap(bitmap);
    EXPECT_EQ(bitmap->m_pPixels, &pixel);
    EXPECT_EQ(bitmap->m_nWidth, 3);
    EXPECT_EQ(bitmap->m_nHeight, 5);
    EXPECT_EQ(bitmap->m_nFormat, 1);
    EXPECT_EQ(device.IsAvailable(), 1);
}
