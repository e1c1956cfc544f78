// The glow adds its pulsing colour to the RGB of the sprites drawn between
// begin and end and keeps their alpha; while off it touches nothing.
#include "src/system/SpriteFixture.h"

#include "system/drawing/cGlow.h"

using namespace spritetest;

namespace {

class GlowTest : public SpriteFixture {
protected:
    GlowTest() { m_files["tex/grey.raw"] = solid(16, sRGBA{64, 64, 64, 255}); }
};

} // namespace

TEST_F(GlowTest, AddsThePulseToTheSpritesBetweenBeginAndEnd)
{
    gfxSprite& plain = sprite("<s texture=\"tex/grey.raw\" rect=\"0,0,16,16\" position=\"8,8\"/>");
    gfxSprite& glowing = sprite("<s texture=\"tex/grey.raw\" rect=\"0,0,16,16\" position=\"40,8\"/>");
    gfxSprite& after = sprite("<s texture=\"tex/grey.raw\" rect=\"0,0,16,16\" position=\"72,8\"/>");
    gfxSprite& halfAlpha = sprite("<s texture=\"tex/grey.raw\" rect=\"0,0,16,16\" position=\"40,40\" alpha=\"0.5\"/>");
    cGlow glow(1.0f, 0.5f, 0.0f);
    glow.setEnabled(true);
    drawFrame([&] {
        plain.draw();
        glow.begin();   // phase 0: x = 0.5, adds (128, 64, 0)
        glowing.draw();
        halfAlpha.draw();
        glow.end();
        after.draw();
    });
    EXPECT_PRED3(nearColor, pixel(12, 12), (sRGBA{64, 64, 64, 255}), 2);
    EXPECT_PRED3(nearColor, pixel(44, 12), (sRGBA{192, 128, 64, 255}), 2);
    EXPECT_PRED3(nearColor, pixel(76, 12), (sRGBA{64, 64, 64, 255}), 2);
    // Alpha is unchanged: half of (192, 128, 64) over black.
    sRGBA blended = pixel(44, 44);
    blended.a = 255;   // the frame's alpha follows the blend; compare the colour
    EXPECT_PRED3(nearColor, blended, (sRGBA{96, 64, 32, 255}), 3);

    // A quarter turn later x = 1: the full factors.
    glow.update(3.14159265f / 2 / 3.0f);
    drawFrame([&] {
        plain.draw();
        glow.begin();
        glowing.draw();
        glow.end();
    });
    EXPECT_PRED3(nearColor, pixel(44, 12), (sRGBA{255, 191, 64, 255}), 2);
    EXPECT_FLOAT_EQ(glow.getConstantColor()[0], 1.0f);
    glow.setEnabled(false);
}

TEST_F(GlowTest, SwitchingKeepsOrRestartsThePhaseAndOffChangesNothing)
{
    cGlow glow(1, 1, 1);
    glow.update(1.0f);
    EXPECT_FLOAT_EQ(glow.getPhase(), 0.0f);   // off: no pulse
    glow.setEnabled(true);
    glow.update(0.5f);
    EXPECT_FLOAT_EQ(glow.getPhase(), 1.5f);
    glow.setEnabled(true);
    EXPECT_FLOAT_EQ(glow.getPhase(), 1.5f);
    glow.setEnabled(false);
    glow.setEnabled(true);
    EXPECT_FLOAT_EQ(glow.getPhase(), 0.0f);
    glow.setEnabled(false);

    // While off, begin and end neither flush nor switch unit 1 on.
    gfxSprite& s = sprite("<s texture=\"tex/grey.raw\" rect=\"0,0,16,16\"/>");
    gfxRenderer* renderer = gfxRenderer::getInstance();
    renderer->beginScene();
    s.draw();
    glow.begin();
    EXPECT_EQ(renderer->getPendingQuads(), 1);
    glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glActiveTexture(GL_TEXTURE0);
    glow.end();
    EXPECT_EQ(renderer->getPendingQuads(), 1);
    renderer->endScene();
}
