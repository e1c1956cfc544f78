// The caption banner: built hidden from its layout, the ribbon and its
// caption drawn on the headless frame relative to the anchored image, the
// widget colour fading both, the widget offset moving both, the banner
// keeping no time of its own, and layouts without its parts.
#include "src/system/HudFixture.h"

#include "system/widgets/cBanner.h"
#include "system/drawing/gfxFont.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// A 160 x 32 ribbon anchored to the top centre of a 192 x 64 screen (so at
// x 16 to 176, y 10 to 42) and its caption centred 80 units into it, on a
// baseline 24 units down.
const char* const kLayout =
    "<layout><banner deep=\"0.5\" texture=\"hud/banner\" rect=\"0,224,160,32\" position=\"-80,10\" anchor=\"5\">"
    "<caption texture=\"fonts/sans16.png\" font=\"fonts/sans16.fnt\" localized=\"0\" string=\"WAVE\" "
    "position=\"80,24\"/>"
    "<particle name=\"sparkle\" delta=\"10,0\"/>"
    "<particle2 name=\"stars\" delta=\"-10,4\"/>"
    "</banner></layout>";

class Banners : public HudFixture {
protected:
    Banners()
    {
        m_width = 192;
        m_height = 64;
    }

    std::unique_ptr<cBanner> make(const std::string& layout = kLayout, const char* tag = "banner")
    {
        auto xml = parse(layout);
        return std::make_unique<cBanner>(3, xml.get(), tag);
    }

    // Pixels in the box whose every channel is above the level.
    int whitePixels(int x0, int y0, int x1, int y1, int level)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const sRGBA c = pixel(x, y);
                n += c.r > level && c.g > level && c.b > level ? 1 : 0;
            }
        return n;
    }
};

} // namespace

TEST_F(Banners, BuiltHiddenThenDrawsTheRibbonAndItsCaption)
{
    auto banner = make();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_FLOAT_EQ(banner->m_depth, 0.5f);
    ASSERT_NE(banner->getCaption(), nullptr);
    EXPECT_EQ(banner->getCaption()->getText(), L"WAVE");
    EXPECT_FLOAT_EQ(banner->getDelta().x, 10.0f);
    EXPECT_FLOAT_EQ(banner->getDelta2().y, 4.0f);
    EXPECT_EQ(banner->getParticle(), nullptr) << "no particle manager";
    EXPECT_EQ(banner->getParticle2(), nullptr);

    banner->m_visible = true;
    drawFrame([&] { banner->draw(); });
    const sRGBA ribbon = atlasPixel(30, 224 + 16);
    EXPECT_PRED3(nearColor, pixel(16 + 30, 10 + 16), ribbon, 4);
    EXPECT_PRED3(nearColor, pixel(16 + 120, 10 + 16), ribbon, 4);
    EXPECT_EQ(pixel(8, 26), (sRGBA{0, 0, 0, 255})) << "left of the ribbon";
    EXPECT_EQ(pixel(184, 26), (sRGBA{0, 0, 0, 255})) << "right of the ribbon";
    EXPECT_EQ(pixel(96, 50), (sRGBA{0, 0, 0, 255})) << "below it";
    // The caption is centred on x 96 of the anchored ribbon.
    EXPECT_GT(whitePixels(70, 14, 122, 40, 200), 20);
    EXPECT_EQ(whitePixels(16, 10, 64, 42, 200), 0);
    EXPECT_EQ(whitePixels(128, 10, 176, 42, 200), 0);
}

TEST_F(Banners, WidgetColourFadesRibbonAndCaptionAndTheOffsetMovesThem)
{
    auto banner = make();
    drawFrame([&] { banner->draw(); });
    const int caption = whitePixels(70, 14, 122, 40, 200);

    banner->setColor(0x80FFFFFFu);
    banner->setOffset(Engine::cVector2(-10, 12));
    drawFrame([&] { banner->draw(); });
    const sRGBA ribbon = atlasPixel(30, 224 + 16);
    sRGBA seen = pixel(6 + 30, 22 + 16);
    seen.a = 255;
    EXPECT_PRED3(nearColor, seen,
                 (sRGBA{static_cast<uint8_t>(ribbon.r * 128 / 255), static_cast<uint8_t>(ribbon.g * 128 / 255),
                        static_cast<uint8_t>(ribbon.b * 128 / 255), 255}),
                 4);
    EXPECT_EQ(pixel(170, 20), (sRGBA{0, 0, 0, 255})) << "moved left and down";
    EXPECT_EQ(whitePixels(60, 26, 112, 52, 200), 0) << "a half-transparent caption is no longer white";
    EXPECT_GT(whitePixels(60, 26, 112, 52, 100), caption / 2) << "but still there, moved with the ribbon";
}

TEST_F(Banners, KeepsNoTimeOfItsOwn)
{
    auto banner = make();
    drawFrame([&] { banner->draw(); });
    const std::vector<uint8_t> before = frame();
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(banner->update(1.0f / 30.0f), 3);
    banner->reset();
    drawFrame([&] { banner->draw(); });
    EXPECT_TRUE(frame() == before) << "four seconds later it looks the same";
}

TEST_F(Banners, LayoutsWithoutItsParts)
{
    auto missing = make(kLayout, "no_such_banner");
    EXPECT_EQ(missing->getSprite(), nullptr);
    EXPECT_EQ(missing->getCaption(), nullptr);
    missing->m_visible = true;
    missing->reset();
    drawFrame([&] { missing->draw(); });
    EXPECT_EQ(whitePixels(0, 0, 192, 64, 8), 0);

    auto plain = make("<layout><b texture=\"hud/banner\" rect=\"0,224,160,32\" position=\"16,10\"/></layout>", "b");
    EXPECT_EQ(plain->getCaption(), nullptr);
    drawFrame([&] { plain->draw(); });
    EXPECT_PRED3(nearColor, pixel(46, 26), atlasPixel(30, 240), 4);
}
