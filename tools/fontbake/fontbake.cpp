// Bakes a bitmap font from a TrueType font: a glyph file ("tnof") and an
// 8-bit RGBA PNG holding white glyphs whose alpha is the coverage.
//
//   brickguard_fontbake FONT.ttf PIXELS OUT.fnt OUT.png [FIRST-LAST ...] [coin=CODE]
//
// Without ranges the characters 32-126 and 192-255 are baked. With
// coin=CODE that character is a coin (a ring around a disc with a slot)
// standing on the baseline, as tall as a capital letter. Every glyph
// cell is one line high (ascender to descender) so that glyphs drawn at the
// pen share a baseline; a cell is as wide as the glyph's advance or its ink,
// whichever is wider. The texture is a power of two on both sides.
//
// Glyph file, little-endian: u32 signature 0x666F6E74, u32 range count,
// ranges (u16 first, u16 last, u16 unused), u32 glyph count, glyphs (f32 uA,
// vA, uB, vB, advance) in range order; v is counted from the bottom edge of
// the texture, vA is the cell's bottom and vB its top (the reader draws a
// glyph upwards from the pen, which sits on the cell's bottom), and the
// advance is a fraction of the texture width. A blank is drawn with the
// layout's "spacewidth" (10 when absent), not with its glyph record: the
// summary line gives the blank's advance for the layouts to use.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Range {
    uint16_t first;
    uint16_t last;
};

struct Glyph {
    int code = 0;
    int advance = 0;
    int cellWidth = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<unsigned char> coverage;
    int x = 0;
    int y = 0;
};

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "fontbake: %s\n", what.c_str());
    std::exit(1);
}

int nextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value)
        result *= 2;
    return result;
}

void putU16(std::vector<unsigned char>& out, uint16_t value)
{
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void putU32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

void putF32(std::vector<unsigned char>& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putU32(out, bits);
}

void writeFile(const char* path, const std::vector<unsigned char>& bytes)
{
    FILE* out = std::fopen(path, "wb");
    if (!out)
        fail(std::string("cannot write ") + path);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !ok)
        fail(std::string("cannot write ") + path);
}

void writePng(const char* path, int width, int height, const std::vector<unsigned char>& alpha)
{
    FILE* out = std::fopen(path, "wb");
    if (!out)
        fail(std::string("cannot write ") + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
        fail("libpng set-up failed");
    if (setjmp(png_jmpbuf(png)))
        fail("libpng write failed");
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* pixel = &row[static_cast<size_t>(x) * 4];
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = alpha[static_cast<size_t>(y) * width + x];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(out) != 0)
        fail(std::string("cannot write ") + path);
}

// A coin of the given diameter: coverage of a ring, a gap and an inner disc
// crossed by a vertical slot, smoothed over one pixel at the edges.
std::vector<unsigned char> coinCoverage(int size)
{
    std::vector<unsigned char> coverage(static_cast<size_t>(size) * size, 0);
    const float r = size / 2.0f;
    const auto ramp = [](float inside) { return std::min(1.0f, std::max(0.0f, inside)); };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - r;
            const float dy = y + 0.5f - r;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float ring = std::min(ramp(r - d), ramp(d - (r - 0.18f * size)));
            float disc = ramp(r - 0.28f * size - d);
            if (std::fabs(dx) < 0.07f * size && std::fabs(dy) < 0.2f * size)
                disc = 0.0f;
            coverage[static_cast<size_t>(y) * size + x] =
                static_cast<unsigned char>(std::lround(255.0f * std::max(ring, disc)));
        }
    return coverage;
}

Range parseRange(const char* text)
{
    unsigned first = 0;
    unsigned last = 0;
    if (std::sscanf(text, "%u-%u", &first, &last) != 2 || first > last || last > 0xFFFF)
        fail(std::string("bad range ") + text);
    return {static_cast<uint16_t>(first), static_cast<uint16_t>(last)};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        fail("usage: brickguard_fontbake FONT.ttf PIXELS OUT.fnt OUT.png [FIRST-LAST ...]");
    const int pixels = std::atoi(argv[2]);
    if (pixels < 4 || pixels > 256)
        fail("the pixel size must lie between 4 and 256");

    std::vector<Range> ranges;
    int coin = -1;
    for (int i = 5; i < argc; ++i) {
        if (std::strncmp(argv[i], "coin=", 5) == 0) {
            coin = std::atoi(argv[i] + 5);
            if (coin <= 32 || coin > 0xFFFF)
                fail(std::string("bad coin code ") + argv[i]);
            continue;
        }
        ranges.push_back(parseRange(argv[i]));
    }
    if (ranges.empty())
        ranges = {{32, 126}, {192, 255}};
    // The reader walks the ranges in the order of their last codes.
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.last < b.last; });
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first <= ranges[i - 1].last)
            fail("ranges overlap");

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library))
        fail("FreeType set-up failed");
    if (FT_New_Face(library, argv[1], 0, &face))
        fail(std::string("cannot open ") + argv[1]);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)))
        fail("cannot size the font");
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descender = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    const int lineHeight = ascender + descender;

    std::vector<Glyph> glyphs;
    for (const Range& range : ranges) {
        for (int code = range.first; code <= range.last; ++code) {
            Glyph glyph;
            glyph.code = code;
            if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
                const FT_GlyphSlot slot = face->glyph;
                glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
                glyph.left = std::max(0, static_cast<int>(slot->bitmap_left));
                glyph.top = ascender - slot->bitmap_top;
                glyph.width = static_cast<int>(slot->bitmap.width);
                glyph.rows = static_cast<int>(slot->bitmap.rows);
                glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
                for (int by = 0; by < glyph.rows; ++by)
                    std::memcpy(&glyph.coverage[static_cast<size_t>(by) * glyph.width],
                                slot->bitmap.buffer + by * slot->bitmap.pitch, static_cast<size_t>(glyph.width));
            }
            if (code == coin) {
                int capital = ascender * 3 / 4;
                if (FT_Load_Char(face, 'H', FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0)
                    capital = face->glyph->bitmap_top;
                const int size = std::max(4, capital);
                glyph.left = std::max(1, size / 8);
                glyph.width = glyph.rows = size;
                glyph.top = ascender - size;
                glyph.advance = size + 2 * glyph.left;
                glyph.coverage = coinCoverage(size);
            }
            glyph.cellWidth = std::max(1, std::max(glyph.advance, glyph.left + glyph.width));
            glyphs.push_back(std::move(glyph));
        }
    }

    // Shelf packing with one texel of gap, into the narrowest square-ish
    // power-of-two texture that holds every cell.
    int textureWidth = 64;
    int textureHeight = 0;
    for (;; textureWidth *= 2) {
        int x = 1;
        int y = 1;
        for (Glyph& glyph : glyphs) {
            if (glyph.cellWidth + 2 > textureWidth)
                fail("a glyph is wider than any texture");
            if (x + glyph.cellWidth + 1 > textureWidth) {
                x = 1;
                y += lineHeight + 1;
            }
            glyph.x = x;
            glyph.y = y;
            x += glyph.cellWidth + 1;
        }
        textureHeight = nextPowerOfTwo(y + lineHeight + 1);
        if (textureHeight <= textureWidth)
            break;
        if (textureWidth >= 4096)
            fail("the glyphs do not fit a 4096-texel texture");
    }

    std::vector<unsigned char> alpha(static_cast<size_t>(textureWidth) * textureHeight, 0);
    for (const Glyph& glyph : glyphs) {
        for (int by = 0; by < glyph.rows; ++by) {
            for (int bx = 0; bx < glyph.width; ++bx) {
                const int x = glyph.left + bx;
                const int y = glyph.top + by;
                if (x >= glyph.cellWidth || y < 0 || y >= lineHeight)
                    continue;
                alpha[static_cast<size_t>(glyph.y + y) * textureWidth + glyph.x + x] =
                    glyph.coverage[static_cast<size_t>(by) * glyph.width + bx];
            }
        }
    }

    std::vector<unsigned char> file;
    putU32(file, 0x666F6E74u);
    putU32(file, static_cast<uint32_t>(ranges.size()));
    for (const Range& range : ranges) {
        putU16(file, range.first);
        putU16(file, range.last);
        putU16(file, 0);
    }
    putU32(file, static_cast<uint32_t>(glyphs.size()));
    const float w = static_cast<float>(textureWidth);
    const float h = static_cast<float>(textureHeight);
    for (const Glyph& glyph : glyphs) {
        putF32(file, glyph.x / w);
        putF32(file, 1.0f - (glyph.y + lineHeight) / h);
        putF32(file, (glyph.x + glyph.cellWidth) / w);
        putF32(file, 1.0f - glyph.y / h);
        putF32(file, glyph.advance / w);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    writeFile(argv[3], file);
    writePng(argv[4], textureWidth, textureHeight, alpha);
    // A font draws a blank with its layout's "spacewidth" (10 when absent),
    // not with a glyph: layouts using this font give it the blank's advance.
    int blank = -1;
    for (const Glyph& glyph : glyphs)
        if (glyph.code == 32)
            blank = glyph.advance;
    std::printf("%zu glyphs, line height %d, texture %d x %d, blank advance %d\n", glyphs.size(), lineHeight,
                textureWidth, textureHeight, blank);
    return 0;
}
