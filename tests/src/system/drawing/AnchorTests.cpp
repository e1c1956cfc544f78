// The nine anchor modes: the table on the virtual screen (integer halves),
// the box alignment, the camera added by the free helpers, and one frame with
// a sprite anchored in each mode.
#include "src/system/SpriteFixture.h"

#include "system/drawing/gfxObject.h"

using namespace spritetest;

namespace {

struct sAnchorCase {
    unsigned int mode;
    float x, y;  // expected on a 1025 x 769 screen for (10, 20)
};

// (10, 20) on W = 1025, H = 769: W/2 = 512, H/2 = 384 (integer halves).
const sAnchorCase kScreenCases[] = {
    {0, 10, 20}, {1, 1015, 20}, {2, 1015, 749}, {3, 10, 749}, {4, 522, 404},
    {5, 522, 20}, {6, 1015, 404}, {7, 522, 749}, {8, 10, 404}, {9, 10, 20},
};

class AnchorTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedW = screenWidth;
        m_savedH = screenHeight;
        screenWidth = 1025;
        screenHeight = 769;
    }
    void TearDown() override
    {
        gfxRenderer::destroyInstance();
        screenWidth = m_savedW;
        screenHeight = m_savedH;
    }
    int m_savedW = 0, m_savedH = 0;
};

} // namespace

TEST_F(AnchorTable, ScreenModesUseIntegerHalvesAndAddTheCameraOnlyInTheFreeHelper)
{
    gfxRenderer::getInstance()->setCameraPosition(3, -5);
    gfxSprite object;
    for (const sAnchorCase& c : kScreenCases) {
        SCOPED_TRACE(c.mode);
        object.setAnchor(c.mode);
        Engine::cVector2 p(10, 20);
        object.applyAnchor(p);
        EXPECT_FLOAT_EQ(p.x, c.x);
        EXPECT_FLOAT_EQ(p.y, c.y);

        float x = 10, y = 20;
        applyScreenAnchor(&c.mode, x, y);
        EXPECT_FLOAT_EQ(x, c.x + 3);
        EXPECT_FLOAT_EQ(y, c.y - 5);
    }
    float x = 10, y = 20;
    applyScreenAnchor(nullptr, x, y);
    EXPECT_FLOAT_EQ(x, 13);
    EXPECT_FLOAT_EQ(y, 15);
}

TEST_F(AnchorTable, BoxModesAlignInsideTheBox)
{
    gfxRenderer::getInstance()->setCameraPosition(1, 2);
    // Box centred at (100, 50), 41 x 21: a = 20.5, b = 10.5.
    const Engine::cVector2 c(100, 50);
    const Engine::cPoint size(41, 21);
    const sAnchorCase cases[] = {
        {0, 100 - 20.5f + 4, 50 - 10.5f + 6}, {1, 100 + 20.5f - 4, 50 - 10.5f + 6},
        {2, 100 + 20.5f - 4, 50 + 10.5f - 6}, {3, 100 - 20.5f + 4, 50 + 10.5f - 6},
        {4, 104, 56}, {5, 104, 50 - 10.5f + 6}, {6, 100 + 20.5f - 4, 56},
        {7, 104, 50 + 10.5f - 6}, {8, 100 - 20.5f + 4, 56}, {12, 4, 6},
    };
    for (const sAnchorCase& k : cases) {
        SCOPED_TRACE(k.mode);
        float x = 4, y = 6;
        applyBoxAnchor(&k.mode, c, size, x, y);
        EXPECT_FLOAT_EQ(x, k.x + 1);
        EXPECT_FLOAT_EQ(y, k.y + 2);
    }
}

namespace {

class AnchorRender : public SpriteFixture {};

struct sPlaced {
    unsigned int mode;
    const char* color;
    sRGBA rgba;
    int cx, cy;  // expected centre on the 128 x 128 screen
};

} // namespace

TEST_F(AnchorRender, NineModesPlaceTheSpriteAtTheirEdgeOrCentre)
{
    // An 8 x 8 white sprite with its centre as hotspot, at (8, 8), tinted per mode.
    const sPlaced placed[] = {
        {0, "FF0000", {255, 0, 0, 255}, 8, 8},       {1, "00FF00", {0, 255, 0, 255}, 120, 8},
        {2, "0000FF", {0, 0, 255, 255}, 120, 120},   {3, "FFFF00", {255, 255, 0, 255}, 8, 120},
        {4, "FFFFFF", {255, 255, 255, 255}, 72, 72}, {5, "FF00FF", {255, 0, 255, 255}, 72, 8},
        {6, "00FFFF", {0, 255, 255, 255}, 120, 72},  {7, "808080", {128, 128, 128, 255}, 72, 120},
        {8, "FF8000", {255, 128, 0, 255}, 8, 72},
    };
    std::vector<gfxSprite*> sprites;
    for (const sPlaced& p : placed)
        sprites.push_back(&sprite("<s texture=\"tex/white.raw\" rect=\"0,0,8,8\" hotspot=\"4,4\" position=\"8,8\" "
                                  "anchor=\"" + std::to_string(p.mode) + "\" color=\"" + p.color + "\"/>"));
    drawFrame([&] {
        for (gfxSprite* s : sprites)
            s->draw();
    });
    for (const sPlaced& p : placed) {
        SCOPED_TRACE(p.mode);
        EXPECT_PRED3(nearColor, pixel(p.cx, p.cy), p.rgba, 2);
        EXPECT_PRED3(nearColor, pixel(p.cx - 4, p.cy - 4), p.rgba, 2);  // top-left texel
        EXPECT_PRED3(nearColor, pixel(p.cx + 3, p.cy + 3), p.rgba, 2);  // bottom-right texel
    }
    // Outside the sprites the frame stays black.
    EXPECT_EQ(pixel(40, 40), kBlack);
    EXPECT_EQ(pixel(72 + 5, 72), kBlack);
    EXPECT_EQ(pixel(8, 8 + 5), kBlack);
}
