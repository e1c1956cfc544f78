// Textures on the headless GL context: one texture of each format is made
// from a file of the test, drawn as a quad through the graphics device's
// queued path and sampled; plus the failure paths, the size limits and the
// texture memory count.

#include "TextureFixtures.h"
#include "cTexture.h"
#include "file/cFileManager.h"
#include "graphics/cGraphics.h"
#include "logic/cConstants.h"
#include "resource/cResourceManager.h"
#include "support/GLTestFixture.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <GLES/gl.h>

#include <map>
#include <memory>
#include <string>

using namespace fixtures;
using Engine::cTexture;

namespace {

const sPixel kRed{255, 0, 0, 255};
const sPixel kGreen{0, 255, 0, 255};
const sPixel kBlue{0, 0, 255, 255};
const sPixel kClearWhite{255, 255, 255, 0};   // white without alpha
const sPixel kQuadrants[4] = {kRed, kGreen, kBlue, kClearWhite};
const sRGBA kBlack{0, 0, 0, 255};

sRGBA rgba(const sPixel& p) { return sRGBA{p.r, p.g, p.b, 255}; }

class TextureTest : public GLTestFixture {
protected:
    TempFolders folders;
    LogCapture log;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<Engine::cConstants> constants;
    std::unique_ptr<Engine::cGraphics> graphics;

    void TearDown() override
    {
        GLTestFixture::TearDown();
        stop();
    }

    void stop()
    {
        resources.reset();   // deletes the textures while the device exists
        graphics.reset();
        constants.reset();
        files.reset();
    }

    // Writes the files into the writable folder and starts the services over
    // them, with a 128 x 128 virtual screen on the 128 x 128 frame.
    void start(const std::map<std::string, std::string>& content = {})
    {
        folders.writeDocumentsFile("sys/constants.xml", "<constants><graphics width=\"128\" height=\"128\" "
                                                        "reserve_sprite_count=\"64\"/></constants>");
        for (const auto& file : content)
            folders.writeDocumentsFile(file.first, file.second);
        files = std::make_unique<Engine::cFileManager>("", "pack");
        resources = std::make_unique<Engine::cResourceManager>();
        constants = std::make_unique<Engine::cConstants>("sys/constants.xml");
        graphics = std::make_unique<Engine::cGraphics>(nullptr, m_width, m_height);
        ASSERT_EQ(graphics->getWidth(), 128);
        ASSERT_EQ(graphics->getHeight(), 128);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, static_cast<float>(m_width), static_cast<float>(m_height), 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // One frame with the whole texture drawn at (x, y), w x h.
    void draw(cTexture* texture, float x, float y, float w, float h, uint32_t flags = 0)
    {
        Engine::sQuad quad;
        const float xs[4] = {x, x + w, x, x + w};
        const float ys[4] = {y, y, y + h, y + h};
        for (int i = 0; i < 4; ++i) {
            quad.corners[i].x = xs[i];
            quad.corners[i].y = ys[i];
        }
        graphics->beginScene();
        graphics->drawSprite(quad, texture, flags);
        graphics->endScene();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // The centres of the four quadrants of a w x h quad drawn at 0, 0.
    void expectQuadrants(float w, float h, const sRGBA (&want)[4], int tolerance)
    {
        const int xs[2] = {static_cast<int>(w / 4), static_cast<int>(w * 3 / 4)};
        const int ys[2] = {static_cast<int>(h / 4), static_cast<int>(h * 3 / 4)};
        for (int q = 0; q < 4; ++q) {
            const sRGBA got = pixel(xs[q % 2], ys[q / 2]);
            EXPECT_TRUE(nearColor(got, want[q], tolerance)) << "quadrant " << q << ": " << got << " want " << want[q];
        }
    }
};

} // namespace

// The four RAW pixel formats: colours and alpha survive the packed upload.
TEST_F(TextureTest, RawFormats)
{
    const sPicture picture = quadrants(100, 50, kQuadrants);
    const struct {
        uint8_t format;
        uint32_t bpp;
        bool alpha;
    } formats[] = {{1, 2, false}, {2, 2, true}, {3, 2, true}, {4, 4, true}};
    std::map<std::string, std::string> content;
    for (const auto& f : formats)
        content["raw" + std::to_string(f.format) + ".raw"] = makeRaw(picture, f.format);
    start(content);

    for (const auto& f : formats) {
        const std::string name = "raw" + std::to_string(f.format) + ".raw";
        SCOPED_TRACE(name);
        cTexture* texture = resources->getTexture(name);
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(texture->getGLName(), 0u);
        EXPECT_EQ(texture->getImageWidth(), 100u);
        EXPECT_EQ(texture->getImageHeight(), 50u);
        EXPECT_EQ(texture->getTextureWidth(), 128u);
        EXPECT_EQ(texture->getTextureHeight(), 64u);
        EXPECT_EQ(texture->getMemorySize(), 128u * 64 * f.bpp);
        EXPECT_NEAR(texture->getULimit(), 0.78124f, 1e-5);
        EXPECT_NEAR(texture->getVLimit(), 0.78124f, 1e-5);
        EXPECT_FLOAT_EQ(texture->getHalfTexelU(), 0.5f / 128);
        EXPECT_FLOAT_EQ(texture->getHalfTexelV(), 0.5f / 64);
        const std::string line = "(II) Texture load " + name + " [128x64]=" + std::to_string(128 * 64 * f.bpp >> 10) +
                                 "kb (" + std::to_string(f.bpp) + "bppx)";
        EXPECT_TRUE(log.contains(line)) << log.text();

        draw(texture, 0, 0, 100, 50);
        const sRGBA want[4] = {rgba(kRed), rgba(kGreen), rgba(kBlue), f.alpha ? kBlack : sRGBA{255, 255, 255, 255}};
        expectQuadrants(100, 50, want, 8);
        savePng("." + name);
        texture->release();
    }
}

// PVRTC through the software decoder (Mesa has no PVRTC formats): uniform
// endpoints, red A and blue B, and per-quadrant modulation.
TEST_F(TextureTest, PvrtcFourAndTwoBitsPerPixel)
{
    constexpr uint32_t kRedBlue = 0x8000FC00u | 0x801F0000u;
    auto all4 = [](uint32_t v) {
        uint32_t w = 0;
        for (int i = 0; i < 16; ++i)
            w |= v << (2 * i);
        return w;
    };
    // 4 bpp, 16 x 16: 4 x 4 blocks, quadrants of 2 x 2 blocks with values 0, 3, 1, 2.
    std::vector<sPvrtcBlock> four(16);
    const uint32_t values[4] = {0, 3, 1, 2};
    for (uint32_t by = 0; by < 4; ++by)
        for (uint32_t bx = 0; bx < 4; ++bx)
            four[by * 4 + bx] = {all4(values[(bx / 2) + 2 * (by / 2)]), kRedBlue};
    // 2 bpp, 32 x 16: 4 x 4 blocks of 8 x 4 pixels, one bit per pixel: A on the
    // diagonal quadrants, B on the others.
    std::vector<sPvrtcBlock> two(16);
    for (uint32_t by = 0; by < 4; ++by)
        for (uint32_t bx = 0; bx < 4; ++bx)
            two[by * 4 + bx] = {((bx / 2) != (by / 2)) ? 0xFFFFFFFFu : 0u, kRedBlue};
    start({{"four.pvr", makePvr(16, 16, 25, makePvrtcData(4, 4, four))},
           {"two.pvr", makePvr(32, 16, 24, makePvrtcData(4, 4, two))}});

    cTexture* texture = resources->getTexture("four.pvr");
    ASSERT_NE(texture->getGLName(), 0u);
    EXPECT_EQ(texture->getTextureWidth(), 16u);
    EXPECT_EQ(texture->getImageHeight(), 16u);
    EXPECT_EQ(texture->getMemorySize(), 16u * 16 * 4);
    draw(texture, 0, 0, 64, 64);
    const sRGBA want4[4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {159, 0, 96, 255}, {96, 0, 159, 255}};
    expectQuadrants(64, 64, want4, 2);
    savePng(".four");
    texture->release();

    texture = resources->getTexture("two.pvr");
    ASSERT_NE(texture->getGLName(), 0u);
    EXPECT_EQ(texture->getTextureWidth(), 32u);
    EXPECT_EQ(texture->getTextureHeight(), 16u);
    draw(texture, 0, 0, 64, 32);
    const sRGBA want2[4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}};
    expectQuadrants(64, 32, want2, 2);
    savePng(".two");
    texture->release();
}

// JPEG, PNG (RGB and RGBA) and JNG: decoded, padded where needed, drawn.
TEST_F(TextureTest, DecodedFormats)
{
    const struct {
        const char* name;
        std::string bytes;
        uint32_t width, height, textureWidth, textureHeight, bpp;
        bool alpha;
        int tolerance;
    } cases[] = {
        {"a.jpg", encodeJpeg(quadrants(3, 2, kQuadrants)), 3, 2, 4, 2, 4, false, 40},
        {"b.jpg", encodeJpeg(quadrants(32, 32, kQuadrants)), 32, 32, 32, 32, 4, false, 12},
        {"c.png", encodePng(quadrants(64, 64, kQuadrants), true), 64, 64, 64, 64, 4, true, 2},
        {"d.png", encodePng(quadrants(5, 3, kQuadrants), false), 5, 3, 8, 4, 3, false, 2},
        {"e.jng", encodeJng(quadrants(24, 16, kQuadrants)), 24, 16, 32, 16, 3, false, 12},
    };
    std::map<std::string, std::string> content;
    for (const auto& c : cases)
        content[c.name] = c.bytes;
    start(content);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cTexture* texture = resources->getTexture(c.name);
        ASSERT_NE(texture->getGLName(), 0u);
        EXPECT_EQ(texture->getImageWidth(), c.width);
        EXPECT_EQ(texture->getImageHeight(), c.height);
        EXPECT_EQ(texture->getTextureWidth(), c.textureWidth);
        EXPECT_EQ(texture->getTextureHeight(), c.textureHeight);
        EXPECT_EQ(texture->getMemorySize(), c.textureWidth * c.textureHeight * c.bpp);
        EXPECT_NEAR(texture->getULimit(), float(c.width) / float(c.textureWidth) - 0.00001f, 1e-6);
        draw(texture, 0, 0, 64, 64);
        const sRGBA want[4] = {rgba(kRed), rgba(kGreen), rgba(kBlue),
                               c.alpha ? kBlack : sRGBA{255, 255, 255, 255}};
        if (c.width >= 4) {
            expectQuadrants(64, 64, want, c.tolerance);
        } else {
            // 3 x 2: column 0 is the left half of the picture, columns 1-2 the right.
            EXPECT_TRUE(nearColor(pixel(10, 16), want[0], c.tolerance)) << pixel(10, 16);
            EXPECT_TRUE(nearColor(pixel(50, 16), want[1], c.tolerance)) << pixel(50, 16);
            EXPECT_TRUE(nearColor(pixel(10, 48), want[2], c.tolerance)) << pixel(10, 48);
        }
        savePng(std::string(".") + c.name);
        texture->release();
    }
    EXPECT_NEAR(resources->getTexture("c.png")->getULimit(), 0.99999f, 1e-6);
}

// Missing files, unknown data, cut files and sizes outside the context's range.
TEST_F(TextureTest, FailedLoads)
{
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    ASSERT_GT(maxSide, 0);
    const std::string jpeg = encodeJpeg(quadrants(16, 16, kQuadrants));
    const std::string raw = makeRaw(quadrants(8, 8, kQuadrants), 4);
    const std::string pvr = makePvr(8, 8, 25, std::string(32, '\0'));
    std::map<std::string, std::string> refused = {
        {"cut.raw", raw.substr(0, raw.size() - 1)},
        {"cut.pvr", pvr.substr(0, pvr.size() - 1)},
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 2)},
        {"zero.raw", makeRawHeader(0, 8, 4, 64)},
        {"short.pvr", pvr.substr(0, 50)},
    };
    if (maxSide < 65535)
        refused["wide.raw"] = makeRawHeader(static_cast<uint32_t>(maxSide) + 1, 1, 1, 2 * (size_t(maxSide) + 1));
    if (maxSide < (1 << 30))
        refused["wide.pvr"] = makePvr(static_cast<uint32_t>(maxSide) * 2, 8, 25, std::string(32, '\0'));
    std::map<std::string, std::string> content = refused;
    content["picture.gif"] = "GIF89a\x01\x00\x01\x00\x00\x00\x00";
    start(content);

    // A missing file: logged, registered, without GL texture.
    cTexture* missing = resources->getTexture("nothere.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(log.contains("Texture 'nothere.png' not found"));
    EXPECT_EQ(missing->getGLName(), 0u);
    EXPECT_EQ(missing->getTextureWidth(), 0u);
    EXPECT_EQ(missing->getULimit(), 0.0f);

    // Data of no known kind throw through the request.
    try {
        resources->getTexture("picture.gif");
        ADD_FAILURE() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Unknown texture format.");
    }

    for (const auto& file : refused) {
        SCOPED_TRACE(file.first);
        log.clear();
        cTexture* texture = resources->getTexture(file.first);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getGLName(), 0u);
        EXPECT_EQ(texture->getImageWidth(), 0u);
        EXPECT_EQ(texture->getTextureHeight(), 0u);
        EXPECT_EQ(texture->getMemorySize(), 0u);
        EXPECT_TRUE(log.contains("(EE) Create texture: ")) << log.text();
        EXPECT_FALSE(log.contains("(II) Texture load")) << log.text();
        texture->release();
    }
    EXPECT_EQ(graphics->getTextureMemory(), 0u);
    m_savePng = false;
}

// The device's memory count follows creation, unload, reload and deletion.
TEST_F(TextureTest, MemoryCount)
{
    start({{"a.raw", makeRaw(quadrants(16, 16, kQuadrants), 1)}, {"b.png", encodePng(quadrants(8, 8, kQuadrants), true)}});
    EXPECT_EQ(graphics->getTextureMemory(), 0u);
    cTexture* a = resources->getTexture("a.raw");
    cTexture* b = resources->getTexture("b.png");
    EXPECT_NE(b->getGLName(), 0u);
    EXPECT_EQ(graphics->getTextureMemory(), 16u * 16 * 2 + 8 * 8 * 4);

    const uint32_t name = a->getGLName();
    log.clear();
    a->unload();
    EXPECT_TRUE(log.contains("glDeleteTextures: " + std::to_string(name))) << log.text();
    EXPECT_EQ(a->getGLName(), 0u);
    EXPECT_EQ(a->getMemorySize(), 0u);
    EXPECT_EQ(a->getTextureWidth(), 16u);   // the sizes stay
    EXPECT_EQ(graphics->getTextureMemory(), 8u * 8 * 4);
    EXPECT_EQ(glIsTexture(name), static_cast<GLboolean>(GL_FALSE));

    // A second unload has nothing to do.
    log.clear();
    a->unload();
    EXPECT_TRUE(log.lines().empty()) << log.text();
    EXPECT_EQ(graphics->getTextureMemory(), 8u * 8 * 4);

    a->reload();
    EXPECT_NE(a->getGLName(), 0u);
    EXPECT_EQ(graphics->getTextureMemory(), 16u * 16 * 2 + 8 * 8 * 4);
    // reload with a GL texture does nothing.
    const uint32_t reloaded = a->getGLName();
    a->reload();
    EXPECT_EQ(a->getGLName(), reloaded);
    EXPECT_EQ(graphics->getTextureMemory(), 16u * 16 * 2 + 8 * 8 * 4);

    // The last release deletes the texture and returns its memory, unlogged.
    log.clear();
    resources->release("b.png");
    EXPECT_FALSE(log.contains("glDeleteTextures")) << log.text();
    EXPECT_EQ(graphics->getTextureMemory(), 16u * 16 * 2);

    // Giving back more than is counted stops at 0.
    graphics->releaseTextureMemory(1u << 30);
    EXPECT_EQ(graphics->getTextureMemory(), 0u);
    a->release();
    m_savePng = false;
}

// Textures made from bytes in memory, the bind cache after a deletion, and
// the atlas flag seen through the resource manager.
TEST_F(TextureTest, MemoryTexturesAndTheBindCache)
{
    start();
    const std::string png = encodePng(quadrants(4, 4, kQuadrants), true);
    auto first = std::make_unique<cTexture>(png.data(), static_cast<uint32_t>(png.size()));
    EXPECT_TRUE(first->getName().empty());
    ASSERT_NE(first->getGLName(), 0u);
    EXPECT_EQ(graphics->getBoundTexture(), first->getGLName());
    const uint32_t firstName = first->getGLName();
    first.reset();
    EXPECT_NE(graphics->getBoundTexture(), firstName);
    EXPECT_EQ(graphics->getTextureMemory(), 0u);

    // GL hands the deleted name out again; the new texture must really be bound.
    const std::string raw = makeRaw(quadrants(4, 4, kQuadrants), 4);
    cTexture second(raw.data(), static_cast<uint32_t>(raw.size()));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), second.getGLName());
    draw(&second, 0, 0, 64, 64);
    const sRGBA want[4] = {rgba(kRed), rgba(kGreen), rgba(kBlue), kBlack};
    expectQuadrants(64, 64, want, 2);

    EXPECT_FALSE(resources->isAtlasTexture(&second));
    second.setAtlas();
    EXPECT_TRUE(resources->isAtlasTexture(&second));
    // A texture from memory has no file to reload from.
    second.unload();
    second.reload();
    EXPECT_EQ(second.getGLName(), 0u);
}
