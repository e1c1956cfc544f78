// The software PVRTC decoder on hand-made blocks whose colours are known.

#include "../resource/TextureFixtures.h"
#include "graphics/PvrtcDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fixtures::makePvrtcData;
using fixtures::sPvrtcBlock;

namespace {

// Colour words: colour A in bits 0-15 (bit 0 the mode), colour B in bits 16-31.
constexpr uint32_t kOpaqueRedA = 0x8000u | (31u << 10);
constexpr uint32_t kOpaqueBlackA = 0x8000u;
constexpr uint32_t kOpaqueBlueB = 0x80000000u | (31u << 16);
constexpr uint32_t kOpaqueWhiteB = 0xFFFF0000u;
constexpr uint32_t kOpaqueBlackB = 0x80000000u;

struct sRGBA8 {
    int r, g, b, a;
};

sRGBA8 at(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y)
{
    const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void expectPixel(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y, sRGBA8 want)
{
    const sRGBA8 got = at(rgba, width, x, y);
    EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a)
        << "pixel " << x << "," << y << ": got " << got.r << "," << got.g << "," << got.b << "," << got.a
        << " want " << want.r << "," << want.g << "," << want.b << "," << want.a;
}

std::vector<uint8_t> decode(const std::string& data, uint32_t width, uint32_t height, bool twoBpp)
{
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(Engine::decodePvrtc(reinterpret_cast<const uint8_t*>(data.data()), data.size(), width, height,
                                    twoBpp, rgba));
    EXPECT_EQ(rgba.size(), size_t(width) * height * 4);
    return rgba;
}

// Every pixel of a 4 bpp block with the same two-bit value.
uint32_t allPixels4(uint32_t value)
{
    uint32_t word = 0;
    for (int i = 0; i < 16; ++i)
        word |= value << (2 * i);
    return word;
}

} // namespace

TEST(PvrtcDecoder, DataSizesCoverAtLeastTwoByTwoBlocks)
{
    struct Case {
        uint32_t width, height;
        bool twoBpp;
        size_t bytes;
    } cases[] = {
        {8, 8, false, 32},  {4, 4, false, 32},   {1, 1, false, 32},   {32, 16, false, 256},
        {16, 8, true, 32},  {8, 8, true, 32},    {64, 32, true, 512}, {1024, 1024, false, 524288},
        {12, 8, false, 0},  {0, 8, false, 0},    {8, 6, true, 0},     {1u << 17, 8, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Engine::pvrtcDataSize(c.width, c.height, c.twoBpp), c.bytes)
            << c.width << "x" << c.height << (c.twoBpp ? " 2bpp" : " 4bpp");
}

TEST(PvrtcDecoder, ShortDataAndBadSizesAreRefused)
{
    const std::string data(31, '\0');
    std::vector<uint8_t> rgba(5);
    EXPECT_FALSE(Engine::decodePvrtc(reinterpret_cast<const uint8_t*>(data.data()), data.size(), 8, 8, false, rgba));
    EXPECT_TRUE(rgba.empty());
    const std::string enough(32, '\0');
    EXPECT_FALSE(Engine::decodePvrtc(reinterpret_cast<const uint8_t*>(enough.data()), enough.size(), 6, 8, false, rgba));
    EXPECT_FALSE(Engine::decodePvrtc(nullptr, 32, 8, 8, false, rgba));
}

// Uniform endpoints (red A, blue B) make the modulation weights exact:
// 0 -> A, 1 -> 3/8 of the way to B, 2 -> 5/8, 3 -> B.
TEST(PvrtcDecoder, FourBppModulationWeights)
{
    std::vector<sPvrtcBlock> blocks(4);
    for (uint32_t i = 0; i < 4; ++i)
        blocks[i] = {allPixels4(i), kOpaqueRedA | kOpaqueBlueB};
    const auto rgba = decode(makePvrtcData(2, 2, blocks), 8, 8, false);
    // Blocks row-major: (0,0) value 0, (1,0) value 1, (0,1) value 2, (1,1) value 3.
    expectPixel(rgba, 8, 1, 1, {255, 0, 0, 255});
    expectPixel(rgba, 8, 6, 1, {159, 0, 96, 255});
    expectPixel(rgba, 8, 1, 6, {96, 0, 159, 255});
    expectPixel(rgba, 8, 6, 6, {0, 0, 255, 255});
}

// The modulation bits run row by row from the low bit; the mode bit selects
// punch-through, where value 2 is transparent.
TEST(PvrtcDecoder, FourBppPixelOrderAndPunchThrough)
{
    // Row 0: 0 1 2 3; rows 1-3: 3.
    const uint32_t modulation = (0u << 0) | (1u << 2) | (2u << 4) | (3u << 6) | (allPixels4(3) & ~0xFFu);
    std::vector<sPvrtcBlock> blocks(4, sPvrtcBlock{modulation, kOpaqueBlackA | kOpaqueWhiteB | 1u});
    const auto rgba = decode(makePvrtcData(2, 2, blocks), 8, 8, false);
    expectPixel(rgba, 8, 0, 0, {0, 0, 0, 255});
    expectPixel(rgba, 8, 1, 0, {128, 128, 128, 255});
    expectPixel(rgba, 8, 2, 0, {128, 128, 128, 0});
    expectPixel(rgba, 8, 3, 0, {255, 255, 255, 255});
    expectPixel(rgba, 8, 0, 1, {255, 255, 255, 255});
}

// Translucent endpoints carry 3 bits of alpha (at most 14/15) and 4-4-3
// (A) or 4-4-4 (B) colour bits.
TEST(PvrtcDecoder, TranslucentEndpoints)
{
    const uint32_t a = (7u << 12) | (15u << 8);               // alpha 7, red 15, green 0, blue 0
    const uint32_t b = ((3u << 28) | (15u << 20) | (15u << 16));   // alpha 3, green 15, blue 15
    std::vector<sPvrtcBlock> blocks(4, sPvrtcBlock{allPixels4(0), a | b});
    blocks[3].modulation = allPixels4(3);
    const auto rgba = decode(makePvrtcData(2, 2, blocks), 8, 8, false);
    expectPixel(rgba, 8, 2, 2, {255, 0, 0, 238});
    expectPixel(rgba, 8, 6, 6, {0, 255, 255, 102});
}

// Endpoint colours sit at block centres and blend bilinearly between them,
// wrapping around the image.
TEST(PvrtcDecoder, EndpointsBlendBetweenBlockCentresAndWrap)
{
    // Left column black, right column white (colour A), modulation 0 everywhere.
    std::vector<sPvrtcBlock> blocks(4);
    for (uint32_t y = 0; y < 2; ++y) {
        blocks[y * 2] = {0, kOpaqueBlackA | kOpaqueBlackB};
        blocks[y * 2 + 1] = {0, (0x8000u | 0x7FFEu) | kOpaqueBlackB};
    }
    const auto rgba = decode(makePvrtcData(2, 2, blocks), 8, 8, false);
    expectPixel(rgba, 8, 2, 3, {0, 0, 0, 255});         // centre of the left block
    expectPixel(rgba, 8, 6, 3, {255, 255, 255, 255});   // centre of the right block
    expectPixel(rgba, 8, 4, 3, {128, 128, 128, 255});   // half way
    expectPixel(rgba, 8, 0, 3, {128, 128, 128, 255});   // half way across the wrap
    expectPixel(rgba, 8, 3, 3, {64, 64, 64, 255});      // a quarter
}

// Blocks are stored in Morton order (y in the low bit); a wide grid is a row
// of square tiles.
TEST(PvrtcDecoder, BlocksAreReadInTwiddledOrder)
{
    EXPECT_EQ(fixtures::twiddle(0, 1, 8, 4), 1u);
    EXPECT_EQ(fixtures::twiddle(1, 0, 8, 4), 2u);
    EXPECT_EQ(fixtures::twiddle(5, 2, 8, 4), 22u);
    EXPECT_EQ(fixtures::twiddle(0, 5, 4, 8), 17u);

    for (const auto& grid : {std::pair<uint32_t, uint32_t>{8, 4}, {4, 8}}) {
        const uint32_t bx = grid.first, by = grid.second;
        const uint32_t markX = bx == 8 ? 5 : 2, markY = bx == 8 ? 2 : 5;
        std::vector<sPvrtcBlock> blocks(size_t(bx) * by, sPvrtcBlock{allPixels4(0), kOpaqueBlackA | kOpaqueWhiteB});
        blocks[size_t(markY) * bx + markX].modulation = allPixels4(3);
        const auto rgba = decode(makePvrtcData(bx, by, blocks), bx * 4, by * 4, false);
        for (uint32_t y = 0; y < by * 4; ++y)
            for (uint32_t x = 0; x < bx * 4; ++x) {
                const bool marked = x / 4 == markX && y / 4 == markY;
                const int v = marked ? 255 : 0;
                expectPixel(rgba, bx * 4, x, y, {v, v, v, 255});
            }
    }
}

// 2 bpp, mode bit 0: one modulation bit per pixel of an 8 x 4 block.
TEST(PvrtcDecoder, TwoBppDirectModulation)
{
    // Column 0 of each row set, plus the whole of row 2.
    const uint32_t modulation = 0x01u | 0x0100u | 0xFF0000u | 0x01000000u;
    std::vector<sPvrtcBlock> blocks(4, sPvrtcBlock{modulation, kOpaqueBlackA | kOpaqueWhiteB});
    const auto rgba = decode(makePvrtcData(2, 2, blocks), 16, 8, true);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            const bool set = x % 8 == 0 || y % 4 == 2;
            const int v = set ? 255 : 0;
            expectPixel(rgba, 16, x, y, {v, v, v, 255});
        }
}

// 2 bpp, mode bit 1: two bits for the pixels where x + y is even; the others
// average their neighbours both ways, horizontally only or vertically only.
// Stored rows 0 and 2 are B (3), rows 1 and 3 are A (0).
TEST(PvrtcDecoder, TwoBppInterpolatedModulation)
{
    struct Case {
        const char* name;
        uint32_t modulation;
        int row0Gap;   // pixels (odd x, row 0)
        int row1Gap;   // pixels (even x, row 1)
    } cases[] = {
        // First stored value 2: its low bit (0) picks the two-way mode and is
        // then replaced by its high bit, so it reads as 3.
        {"both", 0x00FF00FEu, 128, 128},
        // First low bit 1: one-way; the centre value's low bit 0 picks horizontal.
        {"horizontal", 0x00EF00FFu, 255, 0},
        {"vertical", 0x00FF00FFu, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<sPvrtcBlock> blocks(4, sPvrtcBlock{c.modulation, kOpaqueBlackA | kOpaqueWhiteB | 1u});
        const auto rgba = decode(makePvrtcData(2, 2, blocks), 16, 8, true);
        for (uint32_t x = 0; x < 8; ++x) {
            expectPixel(rgba, 16, x, 0, x % 2 ? sRGBA8{c.row0Gap, c.row0Gap, c.row0Gap, 255} : sRGBA8{255, 255, 255, 255});
            expectPixel(rgba, 16, x, 1, x % 2 ? sRGBA8{0, 0, 0, 255} : sRGBA8{c.row1Gap, c.row1Gap, c.row1Gap, 255});
            expectPixel(rgba, 16, x, 2, x % 2 == 0 ? sRGBA8{255, 255, 255, 255}
                                                   : sRGBA8{c.row0Gap, c.row0Gap, c.row0Gap, 255});
        }
    }
}

// Images below the 2 x 2 block minimum decode from the padded grid.
TEST(PvrtcDecoder, SmallImagesUseTheMinimumGrid)
{
    std::vector<sPvrtcBlock> blocks(4, sPvrtcBlock{allPixels4(0), kOpaqueRedA | kOpaqueBlueB});
    blocks[0].modulation = allPixels4(3);
    const auto rgba = decode(makePvrtcData(2, 2, blocks), 2, 1, false);
    expectPixel(rgba, 2, 0, 0, {0, 0, 255, 255});
    expectPixel(rgba, 2, 1, 0, {0, 0, 255, 255});
}
