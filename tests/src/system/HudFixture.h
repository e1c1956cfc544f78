#pragma once
// Drawing tests of the level-display widgets: the sprite fixture's services
// over temporary folders holding the game's own level-display atlas (and its
// map, registered alone), the committed wave-number and sign files and the
// small font.
#include "SpriteFixture.h"

#include "FrameCapture.h"

#include <string>
#include <vector>

class HudFixture : public SpriteFixture {
protected:
    HudFixture()
    {
        m_files["atlases.xml"] =
            "<atlases><atlas><Path>atlases/hud.png</Path><Map>atlases/hud_map.xml</Map></atlas></atlases>";
        for (const char* name : {"atlases/hud.png", "atlases/hud_map.xml", "game/digits.xml",
                                 "game/hard_complexity_sign.xml", "fonts/sans16.fnt", "fonts/sans16.png"})
            m_files[name] = packFile(name);
    }

    // A pixel of the committed atlas image.
    sRGBA atlasPixel(int x, int y)
    {
        if (m_atlas.empty()) {
            const std::string path = std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/atlases/hud.png";
            EXPECT_TRUE(readPng(path, m_atlasWidth, m_atlasHeight, m_atlas)) << path;
        }
        if (x < 0 || y < 0 || x >= m_atlasWidth || y >= m_atlasHeight)
            return sRGBA{};
        const uint8_t* p = &m_atlas[(static_cast<size_t>(y) * m_atlasWidth + x) * 4];
        return sRGBA{p[0], p[1], p[2], p[3]};
    }

    // Whether any channel of the frame's pixel is above 128.
    bool lit(int x, int y)
    {
        const sRGBA c = pixel(x, y);
        return c.r > 128 || c.g > 128 || c.b > 128;
    }

    // The box of the pixels that differ from the clear colour (black);
    // false when there is none.
    bool drawnBounds(int& x0, int& y0, int& x1, int& y1)
    {
        const std::vector<uint8_t> rgba = frame();
        x0 = m_width, y0 = m_height, x1 = -1, y1 = -1;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * m_width + x) * 4];
                if (p[0] > 8 || p[1] > 8 || p[2] > 8) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
                }
            }
        return x1 > 0;
    }

private:
    std::vector<uint8_t> m_atlas;
    int m_atlasWidth = 0;
    int m_atlasHeight = 0;
};
