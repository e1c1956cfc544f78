// Image widgets on the headless frame: plain images, the fading background
// and the nine-part tiled frame (its texture regions and where each part is
// drawn).
#include "src/system/SpriteFixture.h"

#include "system/widgets/guiImage.h"
#include "system/widgets/guiImageBackground.h"
#include "system/widgets/guiTiledImage.h"

#include "support/LogCapture.h"

#include <string>
#include <vector>

using namespace spritetest;

namespace {

// A 60 x 60 texture of nine 20 x 20 cells, each its own colour.
sRGBA cellColour(int column, int row)
{
    // Columns and rows 0 to 2 give 40, 130 and 220 in red and green, so all nine cells differ by
    // far more than the tolerance of 2 used when pixels are compared.
    return sRGBA{static_cast<uint8_t>(40 + column * 90), static_cast<uint8_t>(40 + row * 90), 200, 255};
}

// Widgets are built from layout text against a texture that exists only in memory, and stay owned
// by the fixture until the test ends.
class ImageWidgets : public SpriteFixture {
protected:
    ImageWidgets()
    {
        // Integer division maps pixels 0 to 19 to cell 0, 20 to 39 to cell 1 and 40 to 59 to cell
        // 2.
        m_files["tex/nine.raw"] = rawImage(60, 60, [](int x, int y) { return cellColour(x / 20, y / 20); });
    }

    // The widgets go before the base class tears down; left to the member destructors they would
    // outlive that step, still holding their sprites and textures.
    void TearDown() override
    {
        m_owned.clear();
        SpriteFixture::TearDown();
    }

    // The widget is built from the root element of the text. The returned reference stays valid
    // when later calls grow the vector, because only the owning pointers move, not the widgets.
    template <class T>
    T& make(int id, const std::string& text)
    {
        auto xml = parse(text);
        auto widget = std::make_unique<T>(id, xml.get());
        T& ref = *widget;
        m_owned.push_back(std::move(widget));
        return ref;
    }

    // For a sprite's region the right and bottom fields carry width and height, which is why the
    // expected strings read "x,y,w,h". Fractions are cut off.
    static std::string regionOf(const Engine::cRect& r)
    {
        return std::to_string(static_cast<int>(r.left)) + "," + std::to_string(static_cast<int>(r.top)) + "," +
               std::to_string(static_cast<int>(r.right)) + "," + std::to_string(static_cast<int>(r.bottom));
    }

    LogCapture log;
    std::vector<std::unique_ptr<guiObject>> m_owned;
};

// ---- guiImage ---------------------------------------------------------------------

TEST_F(ImageWidgets, AnImageDrawsItsSpriteAtItsPositionPlusTheOffset)
{
    guiImage& image = make<guiImage>(1, "<i deep=\"0.3\" texture=\"tex/red.raw\" rect=\"0,0,16,16\" position=\"10,20\"/>");
    EXPECT_FLOAT_EQ(image.m_depth, 0.3f);
    // Position (10,20) plus offset (30,5) puts the 16 x 16 sprite at x 40 to 56, y 25 to 41. The
    // pixel at (11,21) would be red if the offset were ignored.
    image.setOffset(Engine::cVector2(30, 5));
    drawFrame([&] { image.draw(); });
    EXPECT_EQ(pixel(41, 26), kRed);
    EXPECT_EQ(pixel(55, 40), kRed);
    EXPECT_EQ(pixel(39, 26), kBlack);
    EXPECT_EQ(pixel(11, 21), kBlack);
    EXPECT_FALSE(image.hitTest(Engine::cVector2(45, 30))) << "images take no touch";

    // The tint multiplies channel by channel: pure red times pure green leaves nothing in any
    // channel, so the opaque sprite draws black.
    image.setColor(0xFF00FF00u);
    EXPECT_EQ(image.getSprite()->getColor(), 0xFF00FF00u);
    drawFrame([&] { image.draw(); });
    EXPECT_EQ(pixel(41, 26), kBlack) << "red tinted green";
}

TEST_F(ImageWidgets, AMissingChildGivesAnImageWithoutSpriteAndSetSpriteReplacesIt)
{
    auto xml = parse("<d><logo texture=\"tex/green.raw\" rect=\"0,0,16,16\" position=\"4,4\" deep=\"0.7\"/></d>");
    // With a tag the widget is built from the named child, not from the element passed in. A child
    // that isn't there is a normal case: it logs neither an error nor a warning.
    guiImage none(1, xml.get(), "missing");
    EXPECT_EQ(none.getSprite(), nullptr);
    EXPECT_FALSE(log.contains("(EE)")) << log.text();
    EXPECT_FALSE(log.contains("(WW)")) << log.text();
    // Without a sprite there is nothing to hold the position, so the call has no effect and the
    // getter answers zero.
    none.setPosition(Engine::cVector2(3, 3));
    EXPECT_FLOAT_EQ(none.getPosition().x, 0.0f);
    EXPECT_EQ(none.getAnchor(), 0u);
    none.reloadTextures();
    drawFrame([&] { none.draw(); });
    EXPECT_EQ(pixel(5, 5), kBlack);

    guiImage logo(2, xml.get(), "logo");
    ASSERT_NE(logo.getSprite(), nullptr);
    EXPECT_FLOAT_EQ(logo.m_depth, 0.7f);
    gfxSprite& other = sprite("<s texture=\"tex/green.raw\" rect=\"0,0,16,16\"/>");  // keeps the texture alive
    Engine::cTexture* green = logo.getSprite()->getTexture();
    ASSERT_EQ(other.getTexture(), green);
    // The count is compared relative to its current value, since both the logo and the extra
    // sprite use this texture. One use fewer after the swap shows that the old sprite let go of
    // it.
    const int32_t usesBefore = green->getUseCount();
    auto red = parse("<s texture=\"tex/red.raw\" rect=\"0,0,16,16\" position=\"4,4\"/>");
    // The widget takes ownership of the new sprite. Its place comes from the new sprite's own
    // layout, here again (4,4).
    logo.setSprite(new gfxSprite(red.get()));
    EXPECT_EQ(green->getUseCount(), usesBefore - 1) << "the previous sprite is deleted";
    drawFrame([&] { logo.draw(); });
    EXPECT_EQ(pixel(5, 5), kRed);
}

// ---- guiImageBackground -----------------------------------------------------------

TEST_F(ImageWidgets, TheBackgroundFadesInAndOutAtFivePerSecond)
{
    // The alpha of 0.5 in the layout holds only until the first show or hide, which start from 0
    // and 1 whatever it was.
    guiImageBackground& back =
        make<guiImageBackground>(1, "<i texture=\"tex/white.raw\" rect=\"0,0,16,16\" position=\"0,0\" alpha=\"0.5\"/>");
    EXPECT_EQ(back.getFadeState(), 0);
    back.update(1.0f);
    EXPECT_NEAR(back.getSprite()->getAlpha(), 0.5f, 1.0f / 255) << "idle until the first show";

    back.onShow();
    EXPECT_EQ(back.getFadeState(), 1);
    EXPECT_FLOAT_EQ(back.getSprite()->getAlpha(), 0.0f);
    // Each frame adds 5 x 0.05 = 0.25. The state falls back to 0 in the same update that reaches
    // full alpha.
    for (float want : {0.25f, 0.5f, 0.75f, 1.0f}) {
        EXPECT_EQ(back.update(0.05f), 1);
        EXPECT_FLOAT_EQ(back.getSprite()->getAlpha(), want);
    }
    EXPECT_EQ(back.getFadeState(), 0) << "full after four frames of 0.05";

    back.onHide();
    EXPECT_EQ(back.getFadeState(), 2);
    EXPECT_FLOAT_EQ(back.getSprite()->getAlpha(), 1.0f);
    // 1 - 5 x 0.1 = 0.5, so white over the black frame gives about 128. The alpha of the pixel
    // read back is replaced by 255 to compare the colour alone.
    back.update(0.1f);
    drawFrame([&] { back.draw(); });
    const sRGBA half = pixel(8, 8);
    EXPECT_PRED3(nearColor, (sRGBA{half.r, half.g, half.b, 255}), (sRGBA{128, 128, 128, 255}), 2);
    // The step would be 2.5 from an alpha of 0.5; it is clamped at 0 and ends the fade.
    back.update(0.5f);
    EXPECT_FLOAT_EQ(back.getSprite()->getAlpha(), 0.0f) << "a long frame stops at 0";
    EXPECT_EQ(back.getFadeState(), 0);
    drawFrame([&] { back.draw(); });
    EXPECT_EQ(pixel(8, 8), kBlack);

    // Showing again restarts from 0; a long frame stops at 1.
    back.onShow();
    back.update(3.0f);
    EXPECT_FLOAT_EQ(back.getFadeAlpha(), 1.0f);
    EXPECT_EQ(back.getFadeState(), 0);
}

// ---- guiTiledImage ----------------------------------------------------------------

struct TiledCase {
    // Also becomes the suffix of the test's name, so it may hold only letters and digits.
    const char* name;
    std::string attributes;
    // Counts of the repeated middle tiles only; the caps at either end are not included.
    int tilesX, tilesY;
    // Regions of TL, T, TR, L, C, R, BL, B, BR as "x,y,w,h".
    std::vector<std::string> regions;
};

// Found by the test framework through the argument's type, so a failure shows the case's name and
// not a dump of the struct's bytes.
void PrintTo(const TiledCase& c, std::ostream* os) { *os << c.name; }

class TiledRegions : public ImageWidgets, public ::testing::WithParamInterface<TiledCase> {};

TEST_P(TiledRegions, SplitsTheRegionIntoNineParts)
{
    const TiledCase& c = GetParam();
    guiTiledImage& frame = make<guiTiledImage>(1, "<f texture=\"tex/nine.raw\" rect=\"0,0,60,60\" " + c.attributes + "/>");
    EXPECT_EQ(frame.getTilesCount().x, c.tilesX);
    EXPECT_EQ(frame.getTilesCount().y, c.tilesY);
    // Parts are numbered row by row from the top left, in the same order as the expected regions.
    for (int part = 0; part < guiTiledImage::PART_COUNT; ++part) {
        Engine::cRect rect;
        frame.getPart(static_cast<guiTiledImage::ePart>(part))->getRect(rect);
        EXPECT_EQ(regionOf(rect), c.regions[static_cast<size_t>(part)]) << "part " << part;
    }
}

const std::vector<std::string> kThirds = {"0,0,20,20",   "20,0,20,20",  "40,0,20,20",
                                          "0,20,20,20",  "20,20,20,20", "40,20,20,20",
                                          "0,40,20,20",  "20,40,20,20", "40,40,20,20"};

// Caps take half of what the tile leaves of the region: (60 - 20) / 2 = 20, or 10 for a 40 wide
// tile. Counts come from the extents less both caps: (100 - 40) / 20 = 3 and (180 - 20) / 40 = 4.
// When counts and extents are both given, the right and bottom caps take the remainder: 90 - 20 -
// 2 x 20 = 30. A tile as large as the region leaves caps of 0, and extents smaller than the caps
// give a count of 0, not a negative one.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TiledRegions,
    ::testing::Values(
        TiledCase{"countsFromExtents", "tile_size=\"20,20\" extents=\"100,60\"", 3, 1, kThirds},
        TiledCase{"givenCounts", "tile_size=\"20,20\" tiles_count=\"2,1\"", 2, 1, kThirds},
        TiledCase{"capsFromExtents", "tile_size=\"20,20\" tiles_count=\"2,1\" extents=\"90,70\"", 2, 1,
                  {"0,0,20,20", "20,0,20,20", "40,0,30,20", "0,20,20,20", "20,20,20,20", "40,20,30,20",
                   "0,40,20,30", "20,40,20,30", "40,40,30,30"}},
        TiledCase{"wideMiddle", "tile_size=\"40,20\" extents=\"180,60\"", 4, 1,
                  {"0,0,10,20", "10,0,40,20", "50,0,10,20", "0,20,10,20", "10,20,40,20", "50,20,10,20",
                   "0,40,10,20", "10,40,40,20", "50,40,10,20"}},
        TiledCase{"wholeRegionTile", "tile_size=\"60,60\" tiles_count=\"2,1\"", 2, 1,
                  {"0,0,0,0", "0,0,60,0", "0,0,0,0", "0,0,0,60", "0,0,60,60", "0,0,0,60", "0,0,0,0", "0,0,60,0",
                   "0,0,0,0"}},
        TiledCase{"extentsSmallerThanTheCaps", "tile_size=\"20,20\" extents=\"10,10\"", 0, 0, kThirds}),
    [](const ::testing::TestParamInfo<TiledCase>& info) { return std::string(info.param.name); });

TEST_F(ImageWidgets, TheFrameDrawsCornersOnceAndRepeatsEdgesAndCentre)
{
    guiTiledImage& frame = make<guiTiledImage>(
        1, "<f texture=\"tex/nine.raw\" rect=\"0,0,60,60\" tile_size=\"20,20\" extents=\"100,60\" position=\"10,10\"/>");
    frame.setOffset(Engine::cVector2(4, 30));
    drawFrame([&] { frame.draw(); });
    // Columns: left cap, three middles, right cap; rows: top, one middle, bottom.
    const int columnOf[5] = {0, 1, 1, 1, 2};
    for (int row = 0; row < 3; ++row)
        for (int cell = 0; cell < 5; ++cell) {
            // Five columns and three rows of 20 start at position plus offset, (14,40), and so end
            // at x 114, y 100.
            const int x = 14 + cell * 20, y = 40 + row * 20;
            // Sampling near two opposite corners of each cell catches a tile that is shifted or
            // stretched as well as one of the wrong colour.
            EXPECT_PRED3(nearColor, pixel(x + 2, y + 2), cellColour(columnOf[cell], row), 2) << cell << "," << row;
            EXPECT_PRED3(nearColor, pixel(x + 17, y + 17), cellColour(columnOf[cell], row), 2) << cell << "," << row;
        }
    // The four pixels lie just outside the left, right, top and bottom edges.
    EXPECT_EQ(pixel(13, 50), kBlack);
    EXPECT_EQ(pixel(114, 50), kBlack);
    EXPECT_EQ(pixel(50, 39), kBlack);
    EXPECT_EQ(pixel(50, 100), kBlack);
}

TEST_F(ImageWidgets, TheFrameFollowsItsAnchorUnlessRelativeToItsParent)
{
    // Centred: the frame's top-left corner is the screen centre plus (-30, -20).
    guiTiledImage& frame = make<guiTiledImage>(1, "<f texture=\"tex/nine.raw\" rect=\"0,0,60,60\" tile_size=\"20,20\" "
                                                  "tiles_count=\"1,1\" position=\"-30,-20\" anchor=\"4\"/>");
    EXPECT_EQ(frame.getAnchor(), 4u);
    // The anchor belongs to the frame alone. The parts keep anchor and hotspot at zero because the
    // frame places them itself, from their top-left corners.
    for (int part = 0; part < guiTiledImage::PART_COUNT; ++part) {
        EXPECT_EQ(frame.getPart(static_cast<guiTiledImage::ePart>(part))->getAnchor(), 0u);
        EXPECT_EQ(frame.getPart(static_cast<guiTiledImage::ePart>(part))->getHotspot().x, 0);
    }
    const int cx = m_width / 2 - 30, cy = m_height / 2 - 20;
    drawFrame([&] { frame.draw(); });
    EXPECT_PRED3(nearColor, pixel(cx + 1, cy + 1), cellColour(0, 0), 2);
    EXPECT_PRED3(nearColor, pixel(cx + 30, cy + 30), cellColour(1, 1), 2);
    EXPECT_PRED3(nearColor, pixel(cx + 58, cy + 58), cellColour(2, 2), 2);
    EXPECT_EQ(pixel(cx - 1, cy + 1), kBlack);

    // From here the anchor no longer shifts the frame: position (2,3) counts from the screen's
    // top-left corner, and the centred place stays black.
    frame.setAnchorRelativeParent(true);
    EXPECT_TRUE(frame.getAnchorRelativeParent());
    frame.setPosition(Engine::cVector2(2, 3));
    drawFrame([&] { frame.draw(); });
    EXPECT_PRED3(nearColor, pixel(3, 4), cellColour(0, 0), 2);
    EXPECT_EQ(pixel(cx + 58, cy + 58), kBlack);
}

TEST_F(ImageWidgets, ATileSizeOfZeroIsRefused)
{
    // A tile width of 0 leaves caps of (60 - 0) / 2 = 30 and cannot be divided into the extents,
    // so the x count stays 0. The y axis is worked out as usual: (60 - 40) / 20 = 1.
    guiTiledImage& frame = make<guiTiledImage>(1, "<f texture=\"tex/nine.raw\" rect=\"0,0,60,60\" tile_size=\"0,20\" "
                                                  "extents=\"200,60\" position=\"0,0\"/>");
    EXPECT_TRUE(log.contains("(EE) guiTiledImage: tile size x is 0")) << log.text();
    EXPECT_EQ(frame.getTilesCount().x, 0);
    EXPECT_EQ(frame.getTilesCount().y, 1);
    drawFrame([&] { frame.draw(); });
    // Caps of 30 x 20 side by side, nothing between them.
    EXPECT_PRED3(nearColor, pixel(1, 1), cellColour(0, 0), 2);
    // The two caps end at x 60; the extents of 200 do not stretch the frame.
    EXPECT_EQ(pixel(61, 1), kBlack);
}

} // namespace
