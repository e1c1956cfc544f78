// The stencil mask confines drawing to the mask sprite's pixels with alpha
// above 0.53; the mask itself leaves no colour.
#include "src/system/SpriteFixture.h"

#include "system/drawing/cStencilMask.h"

using namespace spritetest;

namespace {

class MaskTest : public SpriteFixture {
protected:
    MaskTest()
    {
        // Left half opaque, right half at alpha 0.5 (too faint to mask).
        m_files["tex/mask.raw"] = rawImage(16, 16, [](int x, int) {
            return x < 8 ? sRGBA{255, 255, 255, 255} : sRGBA{255, 255, 255, 128};
        });
    }
};

} // namespace

TEST_F(MaskTest, NothingIsDrawnOutsideTheMask)
{
    // The mask covers 32..96 square; its opaque half is 32..64 wide.
    gfxSprite& mask = sprite("<s texture=\"tex/mask.raw\" rect=\"0,0,16,16\" sprite_size=\"64,64\" position=\"32,32\"/>");
    gfxSprite& fill = sprite("<s texture=\"tex/red.raw\" rect=\"0,0,16,16\" sprite_size=\"128,128\"/>");
    gfxSprite& later = sprite("<s texture=\"tex/green.raw\" rect=\"0,0,16,16\" position=\"100,100\"/>");
    cStencilMask stencil;
    drawFrame([&] {
        stencil.clear();
        stencil.beginMask();
        mask.draw();
        stencil.endMask();
        stencil.beginMasked();
        fill.draw();
        stencil.endMasked();
        later.draw();
    });
    EXPECT_EQ(pixel(33, 33), kRed);
    EXPECT_EQ(pixel(61, 93), kRed);   // linear filtering blurs the very edge
    for (auto p : {std::pair<int, int>{31, 40}, {40, 31}, {40, 96}, {67, 40}, {90, 60}, {5, 5}, {120, 10}})
        EXPECT_EQ(pixel(p.first, p.second), kBlack) << p.first << "," << p.second;
    EXPECT_EQ(pixel(104, 104), kGreen);   // after endMasked drawing is free again
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
}

TEST_F(MaskTest, ADisabledMaskChangesNoState)
{
    gfxSprite& fill = sprite("<s texture=\"tex/red.raw\" rect=\"0,0,16,16\" sprite_size=\"128,128\"/>");
    cStencilMask stencil;
    stencil.setEnabled(false);
    drawFrame([&] {
        stencil.clear();
        stencil.beginMask();
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        stencil.endMask();
        stencil.beginMasked();
        fill.draw();
        stencil.endMasked();
    });
    EXPECT_EQ(pixel(5, 5), kRed);
}
