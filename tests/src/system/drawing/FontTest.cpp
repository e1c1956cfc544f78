// Bitmap-font text: measuring, wrapping, aligning and fitting, drawn with
// the game's baked fonts and checked on the frame.
#include "src/system/FontFixture.h"

#include "system/drawing/gfxFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>

namespace {

// Builds texts from XML on a 160 x 120 frame and owns them for the length of a test. A test takes
// a reference from make, changes or measures the text through it, then draws it with drawFrame and
// looks at the lit pixels.
class Font : public DrawingFixture {
protected:
    void SetUp() override
    {
        // The size goes in before the base SetUp, so whatever that derives from it already sees
        // 160 x 120.
        m_width = 160;
        m_height = 120;
        DrawingFixture::SetUp();
        // The lambda empties the vector through the fixture's hook, so a test need not release its
        // fonts itself.
        m_beforeStop = [this] { fonts.clear(); };
    }

    // A font of sans16 with the given extra attributes.
    gfxFont& make(const std::string& attributes, const std::string& fontFile = "fonts/sans16.fnt")
    {
        // The attributes are pasted in as written, so they must be complete name="value" pairs.
        // The font file has its own parameter because XML forbids giving an attribute twice, so it
        // could not be overridden through attributes.
        auto xml = parse("<text texture=\"fonts/sans16.png\" font=\"" + fontFile + "\" localized=\"0\" " +
                         attributes + "/>");
        fonts.push_back(std::make_unique<gfxFont>(xml.get()));
        return *fonts.back();
    }

    // Held by pointer so that references returned by make stay valid while the vector grows. They
    // end when their element is erased or the vector is cleared.
    std::vector<std::unique_ptr<gfxFont>> fonts;
};

} // namespace

TEST_F(Font, MeasuresLinesBlanksAndLineBreaks)
{
    gfxFont& font = make("string=\"Ab\"");
    const float lineHeight = font.getLineHeight();
    EXPECT_FLOAT_EQ(lineHeight, 19.0f);
    EXPECT_GT(font.getTextWidth(), 10.0f);
    EXPECT_FLOAT_EQ(font.getTextHeight(), lineHeight);
    EXPECT_FLOAT_EQ(font.measureWidth(L"a\u00A0b"), font.measureWidth(L"a b")) << "160 is a blank";
    // Both strings hold the same two glyphs, so the difference is the blank alone.
    EXPECT_FLOAT_EQ(font.measureWidth(L"a b") - font.measureWidth(L"ab"), 10.0f) << "the default space width";
    EXPECT_FLOAT_EQ(font.measureHeight(L""), 0.0f);

    // The line break is written as slash and n, two ordinary characters; setText stores them as
    // one real newline.
    font.setText(L"Ab/nCd");
    EXPECT_EQ(font.getText(), std::wstring(L"Ab\nCd"));
    EXPECT_FLOAT_EQ(font.getTextHeight(), 2 * lineHeight);
    // The width of several lines is that of the widest, here "Ab".
    EXPECT_FLOAT_EQ(font.getTextWidth(), font.measureWidth(L"Ab"));

    font.setMultiplier(2.0f);
    // lineHeight was read at multiplier 1, so two lines at double size make 2 x 19 x 2 = 76, four
    // of the old line heights.
    EXPECT_FLOAT_EQ(font.getTextHeight(), 4 * lineHeight);
}

TEST_F(Font, WrapsInsideItsBox)
{
    // Left and top aligned in a 100 x 80 box at (20, 10).
    gfxFont& font = make("position=\"20,10\" size=\"100,80\" multiline=\"1\" align=\"1\" align_vertical=\"1\" "
                         "string=\"Wrapped words stay inside\"");
    const float lineHeight = font.getLineHeight();
    EXPECT_GE(font.getTextHeight(), 2 * lineHeight) << "the text wraps";
    EXPECT_LE(font.getTextWidth(), 100.0f);

    drawFrame([&] { font.draw(); });
    int x0, y0, x1, y1;
    ASSERT_TRUE(litBounds(x0, y0, x1, y1));
    // The box ends at 20 + 100 = 120 and 10 + 80 = 90. The upper bounds from litBounds are one
    // past the last lit pixel, so equality still means inside.
    EXPECT_GE(x0, 20);
    EXPECT_LE(x1, 120);
    EXPECT_GE(y0, 10);
    EXPECT_LE(y1, 90);
    EXPECT_GT(y1 - y0, static_cast<int>(lineHeight)) << "more than one line is drawn";

    // Without multiline the same text is one line, wider than the box.
    gfxFont& single = make("size=\"100,80\" string=\"Wrapped words stay inside\"");
    EXPECT_FLOAT_EQ(single.getTextHeight(), lineHeight);
    EXPECT_GT(single.getTextWidth(), 100.0f);
}

TEST_F(Font, AlignsToTheSidesOfItsBox)
{
    struct Case {
        const char* attributes;
        const char* name;
        int left;     // expected first lit column, -1 when not checked
        int right;    // expected end of the lit columns, -1 when not checked
        int centre;   // expected middle, -1 when not checked
    };
    // The box is 120 wide from x 20; centre alignment of one unrotated line centres on P.
    const Case cases[] = {
        {"align=\"1\" size=\"120,40\"", "left", 20, -1, -1},
        {"align=\"2\" size=\"120,40\"", "right", -1, 140, -1},
        {"align=\"0\" size=\"120,40\"", "centre", -1, -1, 20},
        {"align=\"0\" size=\"120,40\" multiline=\"1\"", "centre-multiline", -1, -1, 80},
    };
    // With multiline the centre is that of the box, 20 + 120 / 2 = 80. Without it the text is
    // centred on the position itself, x 20, so half of it lies to the left of the box.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfxFont& font = make(std::string("position=\"20,20\" string=\"Mid\" ") + c.attributes);
        drawFrame([&] { font.draw(); });
        savePng(std::string("-") + c.name);
        int x0, y0, x1, y1;
        ASSERT_TRUE(litBounds(x0, y0, x1, y1));
        // A glyph's ink sits a texel or two inside its cell.
        if (c.left >= 0) {
            EXPECT_GE(x0, c.left);
            EXPECT_LE(x0, c.left + 3);
        }
        if (c.right >= 0) {
            EXPECT_LE(x1, c.right);
            EXPECT_GE(x1, c.right - 3);
        }
        if (c.centre >= 0) {
            EXPECT_NEAR((x0 + x1) / 2.0, c.centre, 3.0);
        }
        // No case gives align_vertical, so these two checks hold the default vertical placement to
        // the box's rows, 20 to 20 + 40.
        EXPECT_GE(y0, 20) << "inside the box's top";
        EXPECT_LE(y1, 60) << "inside the box's bottom";
    }
}

TEST_F(Font, RightAlignedLinesAllEndAtTheBoxSide)
{
    gfxFont& font = make("position=\"10,10\" size=\"140,100\" align=\"2\" align_vertical=\"1\" "
                         "string=\"Short/nA longer line\"");
    drawFrame([&] { font.draw(); });
    const int lineHeight = static_cast<int>(font.getLineHeight());
    for (int line = 0; line < 2; ++line) {
        // The box's right side is 10 + 140 = 150. Each line gets a strip of its own height, rows
        // 10 to 29 and then 29 to 48, so a short line cannot pass on the ink of the long one.
        const int top = 10 + line * lineHeight;
        EXPECT_GT(litPixels(140, top, 150, top + lineHeight), 0) << "line " << line << " reaches the right side";
        EXPECT_EQ(litPixels(150, top, 160, top + lineHeight), 0) << "line " << line << " stays inside";
    }
}

TEST_F(Font, AutoScaleShrinksInStepsUntilTheTextFits)
{
    gfxFont& font = make("position=\"10,30\" size=\"80,30\" align=\"1\" auto_scale=\"1\" "
                         "string=\"Much too long for the box\"");
    // The same text without auto_scale gives its natural width. Unless that exceeds the box's 80,
    // nothing would have to shrink and the checks below would prove nothing.
    const float wide = make("string=\"Much too long for the box\"").getTextWidth();
    ASSERT_GT(wide, 80.0f);
    const float m = font.getMultiplier();
    EXPECT_LT(m, 1.0f);
    EXPECT_LE(font.getTextWidth(), 80.0f);
    // One step less and it would not fit: the steps are 0.01.
    font.setMultiplier(m + 0.01f);
    EXPECT_GT(font.measureWidth(font.getText()), 80.0f);
    // The fitted scale is put back before drawing, since the frame is checked against the box's
    // side at 10 + 80 = 90.
    font.setMultiplier(m);

    drawFrame([&] { font.draw(); });
    int x0, y0, x1, y1;
    ASSERT_TRUE(litBounds(x0, y0, x1, y1));
    EXPECT_GE(x0, 10);
    EXPECT_LE(x1, 90);
}

TEST_F(Font, AutoScaleIntoABoxWithoutWidthStopsAtTheSmallestScale)
{
    // No scale makes a text fit a width of 0, so only the lower limit can end the shrinking. The
    // tolerance of 0.011 allows for one 0.01 step plus rounding.
    gfxFont& font = make("size=\"0,30\" auto_scale=\"1\" string=\"Text\"");
    EXPECT_NEAR(font.getMultiplier(), gfxFont::kMinMultiplier, 0.011f);
    EXPECT_GT(font.getTextWidth(), 0.0f) << "the text keeps a size";
}

TEST_F(Font, AutoReduceCutsTheLastLineWithAnEllipsis)
{
    // The box is exactly one line of sans16 high, 19, so the words that wrap past the first line
    // have no room.
    gfxFont& font = make("position=\"10,10\" size=\"70,19\" align=\"1\" align_vertical=\"1\" multiline=\"1\" "
                         "auto_reduce=\"1\" string=\"one two three four five\"");
    drawFrame([&] { font.draw(); });
    int x0, y0, x1, y1;
    ASSERT_TRUE(litBounds(x0, y0, x1, y1));
    EXPECT_LE(y1, 10 + 19 + 1) << "only one line is drawn";
    EXPECT_LE(x1, 80);
}

TEST_F(Font, TwoFontsShareOneGlyphTable)
{
    m_savePng = false;
    make("string=\"A\"");
    gfxFont& second = make("string=\"A\"");
    const float width = second.getTextWidth();
    EXPECT_GT(width, 0.0f);
    // Erasing moves the remaining pointer down but not the font it points to, so the reference
    // second stays valid.
    fonts.erase(fonts.begin());   // the first user goes, the table stays
    second.setText(L"AA");
    // Advances simply add up, with no kerning between the two glyphs.
    EXPECT_FLOAT_EQ(second.getTextWidth(), 2 * width);
    // A font made after both read the file again from the cache's start.
    fonts.clear();
    // After the clear, second no longer refers to a live font; only the saved width may be used.
    EXPECT_FLOAT_EQ(make("string=\"A\"").getTextWidth(), width);
}

namespace {

struct BadFontFile {
    const char* name;
    int keep;   // bytes of the good file kept; -1: all, with a wrong signature
};

// Adds damaged copies of sans16.fnt to the fixture's files. They have to be in m_files before
// Font::SetUp runs.
class FontBadFile : public Font {
protected:
    void SetUp() override
    {
        const std::string good = readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/fonts/sans16.fnt");
        for (const BadFontFile& bad : kBad)
            m_files[std::string("fonts/") + bad.name] =
                bad.keep < 0 ? "font" + good.substr(4) : good.substr(0, static_cast<size_t>(bad.keep));
        Font::SetUp();
    }
    // The cuts fall in different parts of the file. The records start at 8 + 3 x 6 + 4 = 30 and
    // take 20 bytes each, so 1600 ends in the middle of a record, 14 leaves one range of three,
    // and 6 ends inside the range count.
    static constexpr BadFontFile kBad[] = {{"wrong.fnt", -1}, {"half.fnt", 1600}, {"tiny.fnt", 6}, {"ranges.fnt", 14}};
};

} // namespace

TEST_F(FontBadFile, IsLoggedAndLeavesOnlyBlanksTakingSpace)
{
    m_savePng = false;
    for (const BadFontFile& bad : kBad) {
        const std::string name = std::string("fonts/") + bad.name;
        gfxFont& font = make("string=\"A B\"", name);
        EXPECT_TRUE(log.contains("(WW) Specified font '" + name + "' is not valid.")) << name << "\n" << log.text();
        // In half.fnt the record of "A" is still whole, at 30 + 33 x 20 = 690, yet it must take no
        // space: a damaged file is dropped entirely, not used as far as it goes.
        EXPECT_FLOAT_EQ(font.getTextWidth(), 10.0f) << name << ": only the blank takes space";
        drawFrame([&] { font.draw(); });
    }
    make("", "fonts/none.fnt");
    EXPECT_TRUE(log.contains("(WW) Specified font 'fonts/none.fnt' not found.")) << log.text();
}

// An outline colour draws the text's rim in that colour around the glyphs,
// fading with the text; without one there is no rim.
TEST_F(Font, AnOutlineDrawsARimAroundTheGlyphs)
{
    const auto rim = [this](gfxFont& font) {
        drawFrame([&] { font.draw(); });
        int red = 0, white = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const sRGBA p = pixel(x, y);
                // Each comparison adds 0 or 1. The thresholds leave a gap, so blended edge pixels
                // count as neither red nor white.
                red += p.r > 200 && p.g < 60 && p.b < 60;
                white += p.r > 200 && p.g > 200 && p.b > 200;
            }
        return std::pair<int, int>{red, white};
    };
    const auto plain = rim(make("position=\"80,60\" color=\"ffffff\" string=\"Paused\""));
    EXPECT_EQ(plain.first, 0);
    EXPECT_GT(plain.second, 20);
    gfxFont& outlined = make("position=\"80,60\" color=\"ffffff\" outline=\"ff0000\" string=\"Paused\"");
    const auto framed = rim(outlined);
    EXPECT_GT(framed.first, 100) << "the rim";
    EXPECT_GT(framed.second, 20) << "the text over it";
    outlined.setAlpha(0.0f);
    EXPECT_EQ(rim(outlined).first, 0) << "the rim fades with the text";
}

// "=" is the coin that follows the money counts: a round glyph as tall as a
// capital letter, not two bars.
TEST_F(Font, TheEqualsSignIsTheCoin)
{
    for (const char* size : {"16", "32"}) {
        SCOPED_TRACE(size);
        const std::string name = std::string("fonts/sans") + size;
        auto xml = parse("<text texture=\"" + name + ".png\" font=\"" + name +
                         ".fnt\" localized=\"0\" position=\"80,60\" string=\"=\"/>");
        // Built here because make always uses the sans16 texture. The font is local and goes at
        // the end of each pass.
        gfxFont coin(xml.get());
        drawFrame([&] { coin.draw(); });
        int x0, y0, x1, y1;
        ASSERT_TRUE(litBounds(x0, y0, x1, y1));
        const int width = x1 - x0, height = y1 - y0;
        EXPECT_GE(height, static_cast<int>(coin.getLineHeight() * 0.5f)) << width << " x " << height;
        EXPECT_LE(std::abs(width - height), 2) << "round: " << width << " x " << height;
        // The middle of the coin is lit (its inner disc), beside the slot.
        EXPECT_GT(pixel((x0 + x1) / 2 + std::max(1, width / 8), (y0 + y1) / 2).r, 100);
    }
}

// A blank takes the layout's "spacewidth" (10 when absent) however the font
// was baked: every text of every layout is spaced as its font's own space.
TEST(FontLayouts, EveryTextSpacesItsWordsAsItsFontsOwnBlank)
{
    namespace fs = std::filesystem;
    const fs::path pack = fs::path(BRICKGUARD_SOURCE_DIR) / "data" / "pack";
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The advance of the blank in a glyph file, in texels of its texture.
    std::map<std::string, float> blanks;
    // Results are kept by font name, failures too, so each glyph file is read once however many
    // texts use it. A result of -1 means that no blank could be read.
    const auto blankOf = [&](const std::string& font, const std::string& texture) -> float {
        const auto known = blanks.find(font);
        if (known != blanks.end())
            return known->second;
        const std::string file = read(pack / font);
        const std::string png = read(pack / texture);
        // The shortest useful lengths: the signature and range count of the glyph file, and a PNG
        // up to the end of the width and height in its header.
        if (file.size() < 8 || png.size() < 24)
            return blanks[font] = -1.0f;
        const auto u32 = [&](size_t at) {
            uint32_t value = 0;
            std::memcpy(&value, file.data() + at, 4);
            return value;
        };
        // PNG stores its width big-endian at byte 16. Going through uint8_t first keeps a byte
        // above 127 from being sign-extended where char is signed.
        const auto width = static_cast<float>((static_cast<uint32_t>(static_cast<uint8_t>(png[16])) << 24) |
                                              (static_cast<uint32_t>(static_cast<uint8_t>(png[17])) << 16) |
                                              (static_cast<uint32_t>(static_cast<uint8_t>(png[18])) << 8) |
                                              static_cast<uint32_t>(static_cast<uint8_t>(png[19])));
        const uint32_t ranges = u32(4);
        size_t record = 8 + 6 * ranges + 4;
        for (uint32_t i = 0; i < ranges; ++i) {
            uint16_t first = 0, last = 0;
            std::memcpy(&first, file.data() + 8 + 6 * i, 2);
            std::memcpy(&last, file.data() + 10 + 6 * i, 2);
            if (first <= 32 && 32 <= last) {
                // Records follow the order of the codes, so the blank lies 32 - first records into
                // its range; for a range starting at 32 that is the first one.
                record += 20 * (32 - first);
                float advance = 0;
                if (record + 20 > file.size())
                    break;
                std::memcpy(&advance, file.data() + record + 16, 4);
                // The advance is the fifth float of the record, stored as a fraction of the
                // texture's width, hence the multiplication to get texels.
                return blanks[font] = advance * width;
            }
            // Ranges include both ends: 32 to 126 is 95 records, 1900 bytes to skip.
            record += 20 * (last - first + 1);
        }
        return blanks[font] = -1.0f;
    };

    // Excluding angle brackets keeps a match inside a single tag, even one spread over several
    // lines.
    const std::regex tag("<[^<>]*\\bfont=\"([^\"]+)\"[^<>]*>");
    const std::regex texture("\\btexture=\"([^\"]+)\"");
    const std::regex spacewidth("\\bspacewidth=\"([^\"]+)\"");
    int texts = 0;
    for (const auto& entry : fs::recursive_directory_iterator(pack)) {
        if (entry.path().extension() != ".xml")
            continue;
        const std::string xml = read(entry.path());
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator(); ++it) {
            // A named copy is needed because the matches in found point into this string.
            const std::string element = it->str();
            std::smatch found;
            if (!std::regex_search(element, found, texture))
                continue;
            // The texture name is taken out here, before the spacewidth search overwrites found.
            const float blank = blankOf((*it)[1].str(), found[1].str());
            ASSERT_GT(blank, 0.0f) << (*it)[1].str() << " in " << entry.path();
            const float width = std::regex_search(element, found, spacewidth) ? std::stof(found[1].str()) : 10.0f;
            EXPECT_NEAR(width, blank, 1.0f) << entry.path().lexically_relative(pack) << ": " << element;
            ++texts;
        }
    }
    // Guards against passing with nothing checked, as when the expressions stop matching the
    // layouts.
    EXPECT_GT(texts, 300);
}
