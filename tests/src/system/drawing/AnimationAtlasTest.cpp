// The content atlas of data/pack/: its map reads through the resource
// manager and each entry's region of the atlas texture holds its sprite.
#include "src/system/FontFixture.h"

#include "system/drawing/gfxSprite.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ContentAtlas : public DrawingFixture {
protected:
    // The frame size and the pack files are filled in before the base SetUp, which is called last
    // so that it starts with them.
    void SetUp() override
    {
        m_width = 64;
        m_height = 64;
        const std::string pack = std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/";
        for (const char* name : {"atlases.xml", "atlases/sprites.png", "atlases/sprites_map.xml"})
            m_files[name] = readWholeFile(pack + name);
        DrawingFixture::SetUp();
    }
};

} // namespace

TEST_F(ContentAtlas, EntriesDrawTheirSprites)
{
    struct Entry {
        const char* name;
        float x, y;
        sRGBA centre;
    };
    const Entry entries[] = {
        {"sprites/red_square", 0, 0, {255, 0, 0, 255}},
        {"sprites/green_disc", 32, 0, {0, 255, 0, 255}},
        {"sprites/blue_triangle", 0, 32, {0, 0, 255, 255}},
        {"sprites/white_frame", 32, 32, {0, 0, 0, 255}},   // an outline: hollow in the middle
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        // The assertion ends the test at a missing name, so the map entry below is only read for a
        // sprite that exists.
        ASSERT_TRUE(resources->hasSubtexture(e.name));
        const auto info = resources->getSubtextureInfo(e.name);
        EXPECT_EQ(info.position.x, e.x);
        EXPECT_EQ(info.position.y, e.y);
        EXPECT_EQ(info.size.x, 32.0f);
        EXPECT_EQ(info.size.y, 32.0f);
        // The rectangle is built from the expected table, not from the map entry just read. For
        // the green disc it is "32,0,32,32", so the drawing checks the pixels of the atlas texture
        // independently of the lookup.
        const std::string rect = std::to_string(static_cast<int>(e.x)) + "," + std::to_string(static_cast<int>(e.y)) +
                                 ",32,32";
        auto xml = parse("<s texture=\"atlases/sprites.png\" rect=\"" + rect + "\"/>");
        gfxSprite sprite(xml.get());
        // Drawn at (16, 16), the 32 x 32 sprite covers 16 to 47 on both axes. Pixel (32, 34) is
        // therefore close to its middle and (2, 2) lies outside it.
        drawFrame([&] { sprite.draw(16, 16); });
        EXPECT_TRUE(nearColor(pixel(32, 34), e.centre, 8)) << pixel(32, 34);
        EXPECT_TRUE(nearColor(pixel(2, 2), sRGBA{0, 0, 0, 255}, 8)) << "outside the sprite";
    }
    savePng();
}
