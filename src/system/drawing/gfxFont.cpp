/*
 * Draws text as one textured quad per glyph, from a texture and a glyph file named by a layout
 * element. load takes the texture first, then the glyph table, then the text, because advances are
 * scaled by the texture's size and measuring needs the table. Fonts using the same glyph file
 * share one table through a counted cache. setText and setMultiplier store the measured width and
 * height, which drawing uses for alignment, and measuring and drawing wrap lines by the same rule.
 */
#include "gfxFont.h"
#include "LayoutTexture.h"

#include "gfxRenderer.h"
#include "gfxSprite.h"

#include "Conversions.h"
#include "Platform.h"
#include "cTexture.h"
#include "iFile.h"
#include "iFileManager.h"
#include "iResourceManager.h"
#include "iStringManager.h"
#include "iXML.h"

#include <GLES/gl.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kSignature = 0x666F6E74u;
// Three 16-bit values.
constexpr size_t kRangeSize = 6;
// Five 32-bit floats: two texture corners and the advance.
constexpr size_t kGlyphSize = 20;

// The glyph files read so far, by name; the tables still held when the
// process ends go with it.
struct FontCache : std::map<Engine::cString, gfxFont::sSymbolData> {
    ~FontCache()
    {
        for (auto& entry : *this)
            delete entry.second.symbols;
    }
};

FontCache& fontCache()
{
    static FontCache cache;
    return cache;
}

// Code 160, the no-break space, counts as a plain blank, so lines can wrap at it too.
bool isBlank(wchar_t ch) { return ch == 32 || ch == 160; }

// Assembles little-endian bytes one at a time, so neither the alignment of p nor the host's byte
// order matters.
uint32_t readU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

float readF32(const uint8_t* p)
{
    const uint32_t bits = readU32(p);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Fills the table from a glyph file; false when the file is not one or
// ends before its declared ranges and glyphs.
bool parseGlyphFile(const std::vector<uint8_t>& bytes, float textureWidth, float textureHeight,
                    gfxFont::SymbolTable& table, float& lineHeight, bool& badSignature)
{
    badSignature = bytes.size() < 4 || readU32(bytes.data()) != kSignature;
    if (badSignature || bytes.size() < 8)
        return false;
    const uint32_t rangeCount = readU32(bytes.data() + 4);
    size_t offset = 8;
    // Dividing the bytes left avoids the overflow that multiplying a huge count could cause. With
    // 12 bytes left, at most 2 ranges are accepted.
    if (rangeCount > (bytes.size() - offset) / kRangeSize)
        return false;
    std::map<uint16_t, gfxFont::sRange> ranges;
    for (uint32_t i = 0; i < rangeCount; ++i, offset += kRangeSize) {
        gfxFont::sRange range;
        range.first = readU16(bytes.data() + offset);
        range.last = readU16(bytes.data() + offset + 2);
        range.third = readU16(bytes.data() + offset + 4);
        // Keyed by the last code, so the ranges are walked in ascending order whatever their order
        // in the file; a second range with the same last code replaces the first.
        ranges[range.last] = range;
    }
    if (bytes.size() - offset < 4)
        return false;
    const uint32_t glyphCount = readU32(bytes.data() + offset);
    offset += 4;
    if (glyphCount > (bytes.size() - offset) / kGlyphSize)
        return false;
    // Glyph records carry no character code; it comes from walking the ranges in step with them.
    // Ranges 65..67 and 97..98 give five glyphs the codes 65, 66, 67, 97 and 98. Once the last
    // range is used up the code stays put, so surplus glyphs overwrite that final entry.
    auto range = ranges.begin();
    uint32_t code = range != ranges.end() ? range->second.first : 0;
    lineHeight = 0;
    for (uint32_t i = 0; i < glyphCount; ++i, offset += kGlyphSize) {
        const uint8_t* p = bytes.data() + offset;
        const float vA = readF32(p + 4);
        const float vB = readF32(p + 12);
        gfxFont::sSymbol symbol;
        symbol.uA = readF32(p);
        // The file counts v from the opposite edge, so 0.9 becomes 0.1.
        symbol.vA = 1.0f - vA;
        symbol.uB = readF32(p + 8);
        symbol.vB = 1.0f - vB;
        // The file gives the advance as a fraction of the texture width: 0.0625 of 256 is 16
        // texels.
        symbol.advance = readF32(p + 16) * textureWidth;
        table[static_cast<wchar_t>(code)] = symbol;
        // The tallest glyph sets the line height; the absolute value makes the order of the two v
        // values irrelevant.
        lineHeight = std::max(lineHeight, std::fabs(textureHeight * (vA - vB)));
        if (range == ranges.end())
            continue;
        if (code < range->second.last) {
            ++code;
        } else {
            auto next = std::next(range);
            if (next != ranges.end()) {
                range = next;
                code = range->second.first;
            }
        }
    }
    return true;
}

} // namespace

gfxFont::gfxFont(const Engine::iXML* element)
{
    if (element)
        load(element);
}

gfxFont::gfxFont(const Engine::iXML* parent, const char* tag)
{
    Engine::iXML* child = nullptr;
    if (parent && tag && parent->getChild(Engine::cString(tag), child) && child)
        load(child);
}

gfxFont::~gfxFont()
{
    releaseTexture();
    releaseFontFile();
}

// Drops the font's one use and deletes the texture when release returns true. The pointer is
// cleared so that a second call does nothing.
void gfxFont::releaseTexture()
{
    if (m_texture && m_texture->isUsed() && m_texture->release())
        delete m_texture;
    m_texture = nullptr;
}

void gfxFont::releaseFontFile()
{
    // A table is owned by this font alone while its file has not been parsed successfully;
    // otherwise it belongs to the cache, which deletes it when the last font using it lets go. The
    // pointer comparison keeps the count of an entry holding a different table from being lowered.
    if (m_ownsSymbols) {
        delete m_symbols;
    } else if (m_symbols) {
        auto& cache = fontCache();
        auto entry = cache.find(m_fontFile);
        if (entry != cache.end() && entry->second.symbols == m_symbols && --entry->second.count <= 0) {
            delete entry->second.symbols;
            cache.erase(entry);
        }
    }
    m_symbols = nullptr;
    m_ownsSymbols = false;
}

Engine::cVector2 gfxFont::getPosition() const { return m_position; }
void gfxFont::setPosition(const Engine::cVector2& position) { m_position = position; }
bool gfxFont::getFilter() const { return m_filter; }
void gfxFont::setFilter(bool filter) { m_filter = filter; }
uint32_t gfxFont::getColor() const { return m_color; }
void gfxFont::setColor(uint32_t color) { m_color = color; }
float gfxFont::getAlpha() const { return static_cast<float>(m_color >> 24) / 255.0f; }

void gfxFont::setAlpha(float alpha)
{
    // Clamping keeps the product within the 8 bits of the alpha channel. The cast truncates, so
    // 0.5 is stored as 127.
    const float clamped = std::min(1.0f, std::max(0.0f, alpha));
    m_color = (m_color & 0x00FFFFFFu) | static_cast<uint32_t>(clamped * 255.0f) << 24;
}

void gfxFont::reloadTexture()
{
    if (m_texture)
        m_texture->reload();
}

void gfxFont::setMultiline(bool multiline) { m_multiline = multiline; }
void gfxFont::setSize(const Engine::cVector2& size) { m_size = size; }
Engine::cVector2 gfxFont::getSize() const { return m_size; }
void gfxFont::setAngle(float radians) { m_angle = radians; }
float gfxFont::getAngle() const { return m_angle; }
bool gfxFont::getAutoScale() const { return m_autoScale; }
void gfxFont::setAutoScale(bool autoScale) { m_autoScale = autoScale; }

void gfxFont::load(const Engine::iXML* element)
{
    Engine::iResourceManager* resources = Engine::iResourceManager::m_this;
    if (!resources || !element)
        return;
    m_spaceWidth << element->getAttribute("spacewidth");
    m_multiplier << element->getAttribute("multiplier");
    m_interSymbol << element->getAttribute("intersymbol");
    m_interLinear << element->getAttribute("interlinear");
    // The factor is pi / 180, so 90 degrees become about 1.5708. The angle is written back only
    // when the attribute is present, which spares the stored value a rounding trip through
    // degrees.
    float degrees = m_angle / 0.017453292f;
    const Engine::cWString& angle = element->getAttribute("angle");
    if (!angle.empty()) {
        degrees << angle;
        m_angle = degrees * 0.017453292f;
    }
    int flag = m_localized ? 1 : 0;
    flag << element->getAttribute("localized");
    m_localized = flag != 0;

    m_position << element->getAttribute("position");
    m_align << element->getAttribute("align");
    m_alignVertical << element->getAttribute("align_vertical");
    // Starts from opaque white, not from the current colour, on every load.
    Engine::cColor color(1, 1, 1, 1);
    color << element->getAttribute("color");
    m_color = color.toABGR();
    const Engine::cWString& outline = element->getAttribute("outline");
    // The presence of the attribute switches the outline, so loading an element without it turns
    // the outline off.
    m_outline = !outline.empty();
    if (m_outline) {
        Engine::cColor rim(0, 0, 0, 1);
        rim << outline;
        m_outlineColor = rim.toABGR();
    }
    m_multiline << element->getAttribute("multiline");
    m_size << element->getAttribute("size");
    m_autoReduce << element->getAttribute("auto_reduce");
    m_autoScale << element->getAttribute("auto_scale");
    unsigned anchor = getAnchor();
    anchor << element->getAttribute("anchor");
    setAnchor(anchor);
    bool relative = getAnchorRelativeParent();
    relative << element->getAttribute("anchor_relative_parent");
    setAnchorRelativeParent(relative);

    Engine::cString textureName;
    textureName << element->getAttribute("texture");
    releaseTexture();
    // No use is added here: the pointer is held as one use, which releaseTexture later drops.
    m_texture = layoutTexture(resources, textureName);
    if (m_texture) {
        // Wrap parameters act on the bound texture, hence the bind first. Clamping keeps filtering
        // at the border from blending in texels from the opposite edge.
        gfxRenderer::getInstance()->bindTexture(m_texture->getGLName());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    int useFilter = 1;
    useFilter << element->getAttribute("use_filter");
    setFilter(useFilter != 0);

    Engine::cString fontName;
    fontName << element->getAttribute("font");
    resources->getFontName(textureName, fontName);
    loadFontFile(fontName);

    const Engine::cWString& text = element->getAttribute("string");
    setText(text);
}

// Shares the cached table when the file was read before, otherwise reads and parses it. On failure
// the font keeps an empty table of its own, so measuring and drawing still work but no glyph
// appears. Cached advances are in texels of the texture they were parsed with, so fonts sharing a
// file rely on textures of equal size.
bool gfxFont::loadFontFile(const Engine::cString& name)
{
    // Must come before the name changes, because the cache entry to let go of is looked up by the
    // old m_fontFile.
    releaseFontFile();
    m_fontFile = name;
    auto& cache = fontCache();
    auto entry = cache.find(name);
    if (entry != cache.end()) {
        m_symbols = entry->second.symbols;
        m_lineHeight = entry->second.lineHeight;
        ++entry->second.count;
        return true;
    }
    m_symbols = new SymbolTable;
    m_ownsSymbols = true;
    m_lineHeight = 0;

    Engine::iFileManager* files = Engine::iFileManager::m_this;
    uint32_t access = 0;
    Engine::iFile* file = nullptr;
    if (files && !name.empty()) {
        try {
            file = files->open(name, access);
        } catch (...) {
            // A manager that throws is handled like a missing file.
            file = nullptr;
        }
    }
    if (!file) {
        Platform::log("(WW) Specified font '%s' not found.", name.c_str());
        return false;
    }
    std::vector<uint8_t> bytes(file->getSize());
    const size_t got = bytes.empty() ? 0 : file->read(bytes.data(), bytes.size());
    // Cut to what was really read, so that the parser's length checks also catch a short read.
    bytes.resize(got);
    file->close();
    delete file;

    // Without a texture the advances and the line height all come out as 0.
    const float textureWidth = m_texture ? static_cast<float>(m_texture->getTextureWidth()) : 0.0f;
    const float textureHeight = m_texture ? static_cast<float>(m_texture->getTextureHeight()) : 0.0f;
    SymbolTable table;
    float lineHeight = 0;
    bool badSignature = false;
    // Parsing fills a local table, so a file that breaks off halfway leaves no partial glyphs in
    // m_symbols.
    if (!parseGlyphFile(bytes, textureWidth, textureHeight, table, lineHeight, badSignature)) {
        Platform::log("(WW) Specified font '%s' is not valid.", name.c_str());
        return false;
    }
    *m_symbols = std::move(table);
    m_lineHeight = lineHeight;
    // From here the cache owns the table, with this font as its first user.
    m_ownsSymbols = false;
    cache[name] = sSymbolData{m_symbols, m_lineHeight, 1};
    if (m_autoScale)
        autoScale();
    return true;
}

Engine::cWString gfxFont::getLocalizedString(const Engine::cWString& text) const
{
    if (m_localized && Engine::iStringManager::m_this)
        return Engine::iStringManager::m_this->translate(text);
    return text;
}

void gfxFont::setText(const Engine::cWString& text)
{
    Engine::cWString result = getLocalizedString(text);
    // Turns the two characters "/n" into one line break, so "A/nB" becomes three characters. This
    // runs after translation, so translated texts can use it as well.
    for (size_t at = result.find(L"/n"); at != Engine::cWString::npos; at = result.find(L"/n", at + 1))
        result.replace(at, 2, 1, L'\n');
    m_text = result;
    // Scaling may change the multiplier, so the final measurements come after it.
    if (m_autoScale)
        autoScale();
    m_textWidth = measureWidth(m_text);
    m_textHeight = measureHeight(m_text);
}

void gfxFont::setMultiplier(float multiplier)
{
    if (multiplier == m_multiplier)
        return;
    m_multiplier = multiplier;
    m_textWidth = measureWidth(m_text);
    m_textHeight = measureHeight(m_text);
}

void gfxFont::autoScale()
{
    // Never below the smallest multiplier: a box side of 0 (or one too small
    // for any text) leaves the text small but readable.
    float width = measureWidth(m_text);
    while (width > m_size.x && m_multiplier - 0.01f >= kMinMultiplier) {
        m_multiplier -= 0.01f;
        width = measureWidth(m_text);
    }
    float height = measureHeight(m_text);
    // Measured afresh at each step, since a smaller multiplier can also change where lines wrap.
    while (height > m_size.y && m_multiplier - 0.01f >= kMinMultiplier) {
        m_multiplier -= 0.01f;
        height = measureHeight(m_text);
    }
    m_textWidth = measureWidth(m_text);
    m_textHeight = measureHeight(m_text);
}

// Blanks use the layout's space width and need no glyph table. A character missing from the table
// has no width, matching drawStringOnce, which skips it. With multiplier 0.5, space width 8 and
// symbol gap 2, a blank advances 5.
float gfxFont::glyphAdvance(wchar_t ch) const
{
    if (isBlank(ch))
        return m_multiplier * (m_spaceWidth + m_interSymbol);
    if (!m_symbols)
        return 0.0f;
    auto found = m_symbols->find(ch);
    return found == m_symbols->end() ? 0.0f : m_multiplier * (found->second.advance + m_interSymbol);
}

// Width of the run from index up to the next blank, line break or end; an index at or past the end
// gives 0. The wrap tests use it to look ahead from a blank.
float gfxFont::wordWidth(const Engine::cWString& text, size_t index) const
{
    float width = 0;
    for (; index < text.size(); ++index) {
        const wchar_t ch = text[index];
        if (ch == 0 || ch == 10 || isBlank(ch))
            break;
        width += glyphAdvance(ch);
    }
    return width;
}

// Measures the first line only, ending at a line break or at the blank where the text would wrap.
// The test leaves out the blank's own width and wraps on equality: with a box 100 wide, 70 used
// and a next word of 30, the line ends at 70. Words are not split, so one wider than the box
// sticks out.
float gfxFont::measureWidth(const Engine::cWString& text, int) const
{
    float width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t ch = text[i];
        if (ch == 0 || ch == 10)
            break;
        if (isBlank(ch) && m_multiline && m_size.x <= width + wordWidth(text, i + 1))
            break;
        width += glyphAdvance(ch);
    }
    return width;
}

// Counts lines with the same wrap test as measureWidth; the blank that causes a wrap adds no width
// to the new line. Three lines of height 20 with a gap of 4 at multiplier 0.5 give 0.5 * (60 + 8)
// = 34.
float gfxFont::measureHeight(const Engine::cWString& text, int) const
{
    if (text.empty())
        return 0.0f;
    int lines = 1;
    float width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t ch = text[i];
        if (ch == 0)
            break;
        if (ch == 10) {
            ++lines;
            width = 0;
        } else if (isBlank(ch) && m_multiline && m_size.x <= width + wordWidth(text, i + 1)) {
            ++lines;
            width = 0;
        } else {
            width += glyphAdvance(ch);
        }
    }
    return m_multiplier * (m_lineHeight * static_cast<float>(lines) + m_interLinear * static_cast<float>(lines - 1));
}

void gfxFont::draw() { drawString(m_position, m_text); }

void gfxFont::drawAt(const Engine::cVector2& point) { drawString(point, m_text); }

void gfxFont::drawText(const Engine::cVector2& point, const Engine::cWString& text) { drawString(point, text); }

// Draws the outline as eight copies shifted around the point, then the text itself last so that it
// covers their middle. The copies take their colour from m_color, which is swapped for the rim's
// and put back before the final pass.
void gfxFont::drawString(Engine::cVector2 point, const Engine::cWString& source)
{
    if (m_outline) {
        const uint32_t color = m_color;
        // The rim fades with the text.
        m_color = (m_outlineColor & 0x00FFFFFFu) | (color & 0xFF000000u);
        const float d = 2.0f * m_multiplier;
        for (const auto& step : {std::pair<float, float>{-d, 0}, {d, 0}, {0, -d}, {0, d}, {-d, -d}, {d, -d},
                                 {-d, d}, {d, d}})
            drawStringOnce(Engine::cVector2(point.x + step.first, point.y + step.second), source);
        m_color = color;
    }
    drawStringOnce(point, source);
}

// Walks the text with a pen kept in unrotated line coordinates, offset + along across and vertical
// plus the line's advance down, and rotates each glyph's origin about the point. Wrapping,
// alignment and the ellipsis are therefore all decided as if the angle were 0.
void gfxFont::drawStringOnce(Engine::cVector2 point, const Engine::cWString& source)
{
    const float m = m_multiplier;
    const float c = std::cos(m_angle);
    const float s = std::sin(m_angle);
    const float lineAdvance = (m_lineHeight + m_interLinear) * m;
    const float ellipsisWidth = measureWidth(L"...");
    // Compared by address: the stored width and height hold for m_text only, and any other string
    // is measured here.
    const bool own = &source == &m_text;
    const float firstWidth = own ? m_textWidth : measureWidth(source);
    const float height = own ? m_textHeight : measureHeight(source);
    // A copy, because an ellipsis may replace its tail while the source stays whole.
    Engine::cWString text = source;

    if (getAnchor() != 0 && !getAnchorRelativeParent())
        applyAnchor(point.x, point.y);
    // With a box set, the origin moves by one line height along the text's rotated vertical axis.
    if (m_size.x != 0 || m_size.y != 0) {
        point.x += m_lineHeight * m * -s;
        point.y += m_lineHeight * m * c;
    }
    auto offsetOf = [&](float width) {
        if (m_align == 2)
            return m_size.x - width;
        // Centres within the box when rotated or multiline, otherwise on the point itself. A width
        // of 60 in a box of 100 gives an offset of 20 in the first case and -30 in the second.
        if (m_align == 0)
            return (m_angle != 0 || m_multiline) ? (m_size.x - width) / 2 : -width / 2;
        return 0.0f;
    };
    float vertical = 0;
    // Text taller than the box gets a negative offset here, while centring below leaves it
    // starting at 0.
    if (m_alignVertical == 2)
        vertical = m_size.y - height;
    else if (m_alignVertical == 0 && m_size.y > height)
        vertical = (m_size.y - height) / 2;

    int line = 0;
    float offset = offsetOf(firstWidth); // the line's horizontal offset
    float along = 0;                     // pen distance from the line's start
    bool cut = false;
    const float blankAdvance = m * (m_spaceWidth + m_interSymbol);
    const Engine::cWString ellipsis = L"...";
    auto nextLineWontFit = [&]() { return lineAdvance * static_cast<float>(line + 2) > m_size.y; };
    auto newLine = [&](size_t restStart) {
        ++line;
        along = 0;
        // measureWidth stops at the end of the first line, so passing the whole rest yields the
        // width of just the new line.
        offset = offsetOf(measureWidth(text.substr(restStart)));
    };

    for (size_t i = 0; i < text.size(); ++i) {
        if (m_autoReduce && !cut && nextLineWontFit()) {
            const float d = offset + along;
            // On the last line that fits, cuts where the dots still fit but would not after one
            // more blank. With a box 100 wide, dots 12 and a blank 6, that means a pen position
            // above 82 and up to 88. At least four characters must remain, so a short ending is
            // not traded for three dots.
            if (d + ellipsisWidth <= m_size.x && m_size.x < d + ellipsisWidth + blankAdvance && i + 3 < text.size()) {
                text = text.substr(0, i) + ellipsis;
                cut = true;
            }
        }
        const wchar_t ch = text[i];
        if (ch == 0)
            break;
        // Wrapping compares the line's own width, as measureWidth does, so
        // that centred and right-aligned lines wrap where they were measured.
        if (isBlank(ch) && m_multiline && m_size.x <= along + wordWidth(text, i + 1)) {
            if (m_autoReduce && !cut && nextLineWontFit()) {
                // The wrap would need a line that does not fit, so the dots follow this blank and
                // the loop goes on to draw them on the current line.
                text = text.substr(0, i + 1) + ellipsis;
                cut = true;
                continue;
            }
            // The blank is used up by the wrap and does not indent the next line.
            newLine(i + 1);
            continue;
        }
        if (ch == 10) {
            if (cut)
                break;
            newLine(i + 1);
            continue;
        }
        if (isBlank(ch)) {
            along += blankAdvance;
            continue;
        }
        if (!m_symbols)
            continue;
        // Characters without a glyph are skipped without moving the pen.
        auto found = m_symbols->find(ch);
        if (found == m_symbols->end())
            continue;
        const float x0 = offset + along;
        const float y0 = vertical + static_cast<float>(line) * lineAdvance;
        // Rotates (x0, y0) about the point: at 90 degrees c is 0 and s is 1, so a pen at (10, 0)
        // lands 10 further along y.
        drawGlyph(found->second, point.x + x0 * c - y0 * s, point.y + x0 * s + y0 * c, c, s);
        along += m * (found->second.advance + m_interSymbol);
    }
}

// Sizes the quad from the glyph's share of the texture, so a u span of 0.0625 in a texture 256
// wide at multiplier 0.5 is 8 wide. The corners are the origin moved along the rotated width, the
// rotated height and both. Without a texture nothing is drawn.
void gfxFont::drawGlyph(const sSymbol& glyph, float x, float y, float c, float s)
{
    if (!m_texture)
        return;
    const float width = (glyph.uB - glyph.uA) * static_cast<float>(m_texture->getTextureWidth()) * m_multiplier;
    const float height = (glyph.vB - glyph.vA) * static_cast<float>(m_texture->getTextureHeight()) * m_multiplier;
    gfxQuad quad;
    auto set = [&](gfxVertex& v, float vx, float vy, float u, float tv) {
        v.x = vx;
        v.y = vy;
        v.color = m_color;
        v.u = u;
        v.v = tv;
    };
    set(quad.v[0], x, y, glyph.uA, glyph.vA);
    set(quad.v[1], x + width * c, y + width * s, glyph.uB, glyph.vA);
    set(quad.v[2], x - height * s, y + height * c, glyph.uA, glyph.vB);
    set(quad.v[3], x + width * c - height * s, y + width * s + height * c, glyph.uB, glyph.vB);
    quad.texture = m_texture->getGLName();
    // Blends by source alpha, so the alpha in m_color fades text and outline alike.
    quad.blendSrc = GL_SRC_ALPHA;
    quad.blendDst = GL_ONE_MINUS_SRC_ALPHA;
    quad.filter = m_filter;
    gfxRenderer::getInstance()->addQuad(quad);
}
