// The game's baked fonts: each glyph file reads with the engine's font
// reader, and its glyph cells land on the ink of its texture.
#include "resource/cFont.h"

#include "FrameCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct BakedFont {
    const char* name;
    int lineHeight;   // the cell height in texels, as baked
};

class BakedFontFile : public ::testing::TestWithParam<BakedFont> {};

// Largest alpha inside a glyph record's cell (v counted from the bottom edge).
int inkInCell(const Engine::cFont::COORD& c, int width, int height, const std::vector<uint8_t>& rgba)
{
    const int x0 = static_cast<int>(c.values[0] * width + 0.5f);
    const int x1 = static_cast<int>(c.values[2] * width + 0.5f);
    const int yTop = static_cast<int>((1.0f - c.values[3]) * height + 0.5f);
    const int yBottom = static_cast<int>((1.0f - c.values[1]) * height + 0.5f);
    int ink = 0;
    for (int y = yTop; y < yBottom; ++y)
        for (int x = x0; x < x1; ++x)
            ink = std::max<int>(ink, rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]);
    return ink;
}

} // namespace

TEST_P(BakedFontFile, ReadsAndMatchesItsTexture)
{
    const std::string base = std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/fonts/" + GetParam().name;
    const std::vector<uint8_t> bytes = readBytes(base + ".fnt");
    ASSERT_FALSE(bytes.empty());
    const Engine::cFont font("font", bytes.data(), bytes.size());

    // ASCII 32-126, Latin-1 192-255 and Cyrillic 1025-1105, one record per code.
    ASSERT_EQ(font.getRanges().size(), 3u);
    EXPECT_EQ(font.getRanges().at(126).first, 32);
    EXPECT_EQ(font.getRanges().at(255).first, 192);
    EXPECT_EQ(font.getRanges().at(1105).first, 1025);
    ASSERT_EQ(font.getCoords().size(), 95u + 64u + 81u);

    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(readPng(base + ".png", width, height, rgba));
    EXPECT_EQ(width & (width - 1), 0) << "power-of-two width";
    EXPECT_EQ(height & (height - 1), 0) << "power-of-two height";

    auto record = [&](int code) {
        return font.getCoords().at(code < 192 ? code - 32 : code < 1025 ? 95 + code - 192 : 159 + code - 1025);
    };
    for (int code : {int('A'), int('g'), int('W'), int('0'), int('~'), 0xC9 /* E acute */, 0xFC /* u diaeresis */,
                     0x414 /* De */, 0x451 /* io */}) {
        const Engine::cFont::COORD c = record(code);
        EXPECT_GT(inkInCell(c, width, height, rgba), 200) << "glyph " << code;
        EXPECT_NEAR((c.values[3] - c.values[1]) * height, GetParam().lineHeight, 0.01) << "glyph " << code;
        EXPECT_GT(c.values[4] * width, 1.0f) << "advance of " << code;
    }
    EXPECT_EQ(inkInCell(record(' '), width, height, rgba), 0);
    EXPECT_GT(record('W').values[4], record('i').values[4]) << "proportional advances";
}

INSTANTIATE_TEST_SUITE_P(Fonts, BakedFontFile, ::testing::Values(BakedFont{"sans16", 19}, BakedFont{"sans32", 38}),
                         [](const auto& info) { return std::string(info.param.name); });
