#pragma once
// Drawing tests of the text and animated sprites: a headless GL frame, the
// file, resource and graphics services over temporary folders holding the
// game's baked fonts, and the sprite renderer over a virtual screen of the
// frame's size.
#include "system/drawing/gfxRenderer.h"

#include "cXML.h"
#include "file/cFileManager.h"
#include "graphics/cGraphics.h"
#include "logic/cConstants.h"
#include "resource/cResourceManager.h"

#include "support/GLTestFixture.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>

class DrawingFixture : public GLTestFixture {
protected:
    // Extra files for the documents folder, set before SetUp.
    std::map<std::string, std::string> m_files;

    void SetUp() override
    {
        GLTestFixture::SetUp();
        const std::string fonts = std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/fonts/";
        for (const char* name : {"sans16.fnt", "sans16.png", "sans32.fnt", "sans32.png"})
            folders.writeDocumentsFile(std::string("fonts/") + name, readWholeFile(fonts + name));
        const std::string size = "width=\"" + std::to_string(m_width) + "\" height=\"" + std::to_string(m_height) + "\"";
        folders.writeDocumentsFile("sys/constants.xml",
                                   "<constants><graphics " + size + " reserve_sprite_count=\"64\"/></constants>");
        for (const auto& file : m_files)
            folders.writeDocumentsFile(file.first, file.second);
        files = std::make_unique<Engine::cFileManager>("", "pack");
        resources = std::make_unique<Engine::cResourceManager>();
        constants = std::make_unique<Engine::cConstants>("sys/constants.xml");
        graphics = std::make_unique<Engine::cGraphics>(nullptr, m_width, m_height);
        ASSERT_TRUE(gfxRenderer::getInstance()->init(1024, m_width, m_height));
    }

    void TearDown() override
    {
        if (m_beforeStop)
            m_beforeStop();
        gfxRenderer::destroyInstance();
        resources.reset();
        graphics.reset();
        constants.reset();
        files.reset();
        GLTestFixture::TearDown();
    }

    // One frame on black: the drawing, then the batch drawn out.
    void drawFrame(const std::function<void()>& draw)
    {
        gfxRenderer* renderer = gfxRenderer::getInstance();
        ASSERT_TRUE(renderer->beginScene());
        renderer->setProjection(Engine::cVector2(0, 0), Engine::cVector2(static_cast<float>(m_width), static_cast<float>(m_height)));
        renderer->clear(0, 0, 0, 1);
        draw();
        renderer->endScene();
    }

    static std::unique_ptr<Engine::cXML> parse(const std::string& text)
    {
        return std::make_unique<Engine::cXML>(text.c_str(), static_cast<int>(text.size()));
    }

    // Whether the pixel at (x, y) of a frame read with frame() is bright.
    bool lit(const std::vector<uint8_t>& rgba, int x, int y) const
    {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * m_width + x) * 4];
        return p[0] > 128 || p[1] > 128 || p[2] > 128;
    }

    // Bright pixels (any channel above 128) inside [x0, x1) x [y0, y1).
    int litPixels(int x0, int y0, int x1, int y1)
    {
        const std::vector<uint8_t> rgba = frame();
        int count = 0;
        for (int y = std::max(0, y0); y < std::min(m_height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(m_width, x1); ++x)
                count += lit(rgba, x, y) ? 1 : 0;
        return count;
    }

    // The box holding every bright pixel; false when there is none.
    bool litBounds(int& x0, int& y0, int& x1, int& y1)
    {
        const std::vector<uint8_t> rgba = frame();
        x0 = m_width, y0 = m_height, x1 = -1, y1 = -1;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (lit(rgba, x, y)) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
                }
        return x1 > 0;
    }

    TempFolders folders;
    LogCapture log;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<Engine::cConstants> constants;
    std::unique_ptr<Engine::cGraphics> graphics;
    // Runs before the services stop (drawing objects that hold textures).
    std::function<void()> m_beforeStop;
};
