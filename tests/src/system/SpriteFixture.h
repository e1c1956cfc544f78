#pragma once
// Sprite drawing tests: a headless GL frame, the file, resource and graphics
// services over temporary folders with solid and patterned RAW textures, and
// the sprite renderer over a virtual screen of the frame's size.
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"

#include "cTexture.h"
#include "cXML.h"
#include "file/cFileManager.h"
#include "graphics/cGraphics.h"
#include "logic/cConstants.h"
#include "resource/cResourceManager.h"

#include "support/GLTestFixture.h"
#include "support/TempFolders.h"

#include <GLES/gl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace spritetest {

// "RAW" 8-8-8-8 image: format byte 0, 16-bit little-endian sides, RGBA rows.
inline std::string rawImage(int width, int height, const std::function<sRGBA(int, int)>& colourAt)
{
    std::string out = "RAW";
    out.push_back('\0');
    auto put16 = [&out](int v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    put16(width);
    put16(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const sRGBA c = colourAt(x, y);
            out.push_back(static_cast<char>(c.r));
            out.push_back(static_cast<char>(c.g));
            out.push_back(static_cast<char>(c.b));
            out.push_back(static_cast<char>(c.a));
        }
    return out;
}

inline std::string solid(int size, sRGBA c)
{
    return rawImage(size, size, [c](int, int) { return c; });
}

const sRGBA kRed{255, 0, 0, 255};
const sRGBA kGreen{0, 255, 0, 255};
const sRGBA kBlue{0, 0, 255, 255};
const sRGBA kWhite{255, 255, 255, 255};
const sRGBA kBlack{0, 0, 0, 255};

} // namespace spritetest

class SpriteFixture : public GLTestFixture {
protected:
    // A file of our packed content, as the repository holds it.
    static std::string packFile(const std::string& name)
    {
        return readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/" + name);
    }

    TempFolders folders;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<Engine::cConstants> constants;
    std::unique_ptr<Engine::cGraphics> graphics;
    // Documents that the test adds before SetUp.
    std::map<std::string, std::string> m_files;

    void SetUp() override
    {
        using namespace spritetest;
        GLTestFixture::SetUp();
        const std::string size = "width=\"" + std::to_string(m_width) + "\" height=\"" + std::to_string(m_height) + "\"";
        folders.writeDocumentsFile("sys/constants.xml",
                                   "<constants><graphics " + size + " reserve_sprite_count=\"64\"/></constants>");
        folders.writeDocumentsFile("tex/white.raw", solid(16, kWhite));
        folders.writeDocumentsFile("tex/red.raw", solid(16, kRed));
        folders.writeDocumentsFile("tex/green.raw", solid(16, kGreen));
        folders.writeDocumentsFile("tex/blue.raw", solid(16, kBlue));
        // Quadrants red, green / blue, white.
        folders.writeDocumentsFile("tex/quads.raw", rawImage(16, 16, [](int x, int y) {
            return y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite);
        }));
        for (const auto& file : m_files)
            folders.writeDocumentsFile(file.first, file.second);
        files = std::make_unique<Engine::cFileManager>("", "pack");
        resources = std::make_unique<Engine::cResourceManager>();
        constants = std::make_unique<Engine::cConstants>("sys/constants.xml");
        graphics = std::make_unique<Engine::cGraphics>(nullptr, m_width, m_height);
        ASSERT_EQ(graphics->getWidth(), m_width);
        ASSERT_EQ(graphics->getHeight(), m_height);
        ASSERT_TRUE(gfxRenderer::getInstance()->init(1024, m_width, m_height));
    }

    void TearDown() override
    {
        GLTestFixture::TearDown();
        m_sprites.clear();
        gfxRenderer::destroyInstance();
        resources.reset();
        graphics.reset();
        constants.reset();
        files.reset();
    }

    // One frame on opaque black under the projection of the virtual screen.
    void drawFrame(const std::function<void()>& draw)
    {
        gfxRenderer* renderer = gfxRenderer::getInstance();
        ASSERT_TRUE(renderer->beginScene());
        renderer->setProjection(Engine::cVector2(0, 0),
                                Engine::cVector2(static_cast<float>(m_width), static_cast<float>(m_height)));
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        renderer->clear(0, 0, 0, 1);
        draw();
        renderer->endScene();
    }

    static std::unique_ptr<Engine::cXML> parse(const std::string& text)
    {
        return std::make_unique<Engine::cXML>(text.c_str(), static_cast<int>(text.size()));
    }

    // A sprite loaded from one element's text; kept until the test ends.
    gfxSprite& sprite(const std::string& elementText)
    {
        auto xml = parse(elementText);
        m_sprites.push_back(std::make_unique<gfxSprite>(xml.get(), nullptr));
        return *m_sprites.back();
    }

    std::vector<std::unique_ptr<gfxSprite>> m_sprites;
};
