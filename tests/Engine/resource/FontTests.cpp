// Engine font files through the resource manager: ranges keyed by their last
// code, glyph records as they are, and the one error text.

#include "Engine/resource/MeshFileWriter.h"

#include "file/cFileManager.h"
#include "resource/cFont.h"
#include "resource/cResourceManager.h"
#include "support/ResourceFixture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using Engine::cFont;
using Engine::cString;
using meshtest::Bytes;

namespace {

// Written little-endian, the low byte comes first, so the file begins with "tnof", as the first
// test confirms.
constexpr uint32_t kFontSignature = 0x666F6E74u;

// Stored as three 16-bit numbers, so a range takes 6 bytes.
struct sRange {
    uint16_t first, last, third;
};

// Lays out signature, range count, ranges, glyph count and then 20 bytes of floats per glyph.
// Value i of glyph g is g × 10 + i, so a checked number tells which glyph and which place it came
// from.
Bytes fontFile(const std::vector<sRange>& ranges, uint32_t glyphs)
{
    Bytes b;
    b.u32(kFontSignature).u32(static_cast<uint32_t>(ranges.size()));
    for (const sRange& r : ranges)
        b.u16(r.first).u16(r.last).u16(r.third);
    b.u32(glyphs);
    for (uint32_t g = 0; g < glyphs; ++g)
        for (int i = 0; i < 5; ++i)
            b.f32(static_cast<float>(g * 10 + i));
    return b;
}

class FontTest : public ResourceFixture {
protected:
    void put(const std::string& name, const Bytes& bytes) const { putDocument(name, bytes.str()); }
    // Called once the font files are in place and before the first getFont.
    void start()
    {
        startStores();
        cFont::registerWithResourceManager();
    }
};

} // namespace

TEST_F(FontTest, RangesAreKeyedByTheirLastCodeAndGlyphsKeptInOrder)
{
    // The third range has the last code of the first and replaces it.
    put("fonts/ui.fnt", fontFile({{32, 126, 0}, {1024, 1105, 95}, {48, 126, 7}}, 3));
    ASSERT_EQ(readWholeFile(folders.documents() + "/fonts/ui.fnt").substr(0, 4), "tnof");
    start();
    cFont* font = manager->getFont("Fonts/UI.fnt");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getType(), Engine::iResource::RT_FONT);
    EXPECT_EQ(manager->getFont("fonts/ui.fnt"), font);

    const auto& ranges = font->getRanges();
    // Three ranges were written, but two share the last code 126. The later one wins, so that key
    // holds 48 and 7, not 32 and 0.
    ASSERT_EQ(ranges.size(), 2u);
    ASSERT_EQ(ranges.count(126), 1u);
    EXPECT_EQ(ranges.at(126).first, 48);
    EXPECT_EQ(ranges.at(126).third, 7);
    ASSERT_EQ(ranges.count(1105), 1u);
    EXPECT_EQ(ranges.at(1105).first, 1024);
    EXPECT_EQ(ranges.at(1105).third, 95);

    const auto& coords = font->getCoords();
    ASSERT_EQ(coords.size(), 3u);
    EXPECT_EQ(coords[0].values[0], 0.0f);
    // Glyph 2, value 4: 2 × 10 + 4.
    EXPECT_EQ(coords[2].values[4], 24.0f);
}

TEST_F(FontTest, WithoutRangesTheGlyphCountIsAtOffsetEight)
{
    const Bytes file = fontFile({}, 2);
    // Signature, range count and glyph count make 12 bytes, and two glyphs add 2 × 20.
    ASSERT_EQ(file.size(), 12u + 2 * 20);
    uint32_t count = 0;
    // Copied out byte by byte, since the data pointer is to plain bytes and gives no promise of
    // alignment for a 32-bit read.
    std::memcpy(&count, file.data() + 8, 4);
    ASSERT_EQ(count, 2u);
    put("fonts/plain.fnt", file);
    start();
    cFont* font = manager->getFont("fonts/plain.fnt");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->getRanges().empty());
    ASSERT_EQ(font->getCoords().size(), 2u);
    EXPECT_EQ(font->getCoords()[1].values[2], 12.0f);
}

TEST_F(FontTest, AnythingButAWholeFontFileIsNotAFont)
{
    // The good file is 58 bytes: the glyph count sits at offset 14, between the ranges and the
    // glyphs, which is why the cases below patch and cut there.
    const Bytes good = fontFile({{32, 126, 0}}, 2);  // 14 bytes of ranges, 40 of glyphs
    auto changed = [&good](size_t offset, uint32_t value) {
        Bytes b = good;
        std::memcpy(&b.str()[offset], &value, sizeof value);
        return b;
    };
    auto cut = [&good](size_t size) {
        Bytes b = good;
        b.str().resize(size);
        return b;
    };
    struct sCase {
        const char* name;
        Bytes file;
    };
    // The cuts fall inside a field: 6 is halfway through the range count, 12 is before the range's
    // third number, 16 is halfway through the glyph count. The wrong signature is the right one
    // with its bytes reversed. 0x20000000 glyphs of 20 bytes exceed 32 bits, so the size has to be
    // checked without wrapping.
    const std::vector<sCase> cases {
        {"empty", cut(0)},
        {"short", cut(3)},
        {"badsig", changed(0, 0x746E6F66u)},
        {"nocount", cut(6)},
        {"rangecut", cut(8 + 4)},
        {"hugeranges", changed(4, 0xFFFFFFFFu)},
        {"noglyphcount", cut(14 + 2)},
        {"hugeglyphs", changed(14, 0x20000000u)},
        {"glyphcut", cut(good.size() - 1)},
    };
    for (const sCase& c : cases)
        put(std::string("fonts/") + c.name + ".fnt", c.file);
    put("fonts/good.fnt", good);
    start();

    // The undamaged file must load first; otherwise the errors below could come from the setup
    // rather than from the damage.
    ASSERT_NE(manager->getFont("fonts/good.fnt"), nullptr);
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("fonts/") + c.name + ".fnt";
        // Whatever is wrong, the same engine text is thrown, with the requested name in it. It is
        // compared in full, so any change of wording shows here.
        EXPECT_EQ(meshtest::thrownBy<cString>([&] { manager->getFont(name); }),
                  "text:Specified resourse (" + name + ") is not font.");
        // The failed font must not stay registered, or the next request would find it instead of
        // reporting the error.
        EXPECT_EQ(manager->findResource(name), nullptr);
    }
    EXPECT_EQ(meshtest::thrownBy<cString>([&] { manager->getFont("fonts/none.fnt"); }),
              "text:Specified resourse (fonts/none.fnt) is not font.");
}
