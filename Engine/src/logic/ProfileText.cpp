/*
 * Prepares texts for the attributes of profile files and turns attribute values back into UTF-8.
 * Writing goes through attributeText, which joins surrogates, replaces what XML cannot hold and
 * then escapes; its UTF-8 overload decodes first and uses the same path. Reading goes through
 * utf8Of, which only joins and encodes, as the values are already unescaped.
 */
#include "logic/ProfileText.h"

#include "Conversions.h"

#include <cstdint>

namespace Engine {
namespace profile_text {

namespace {

bool isHighSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Characters of XML 1.0 documents.
bool isXmlCharacter(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

cWString joinSurrogates(const cWString& text)
{
    cWString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t c = static_cast<uint32_t>(text[i]);
        // A surrogate without its partner falls to the else branch and is copied as it is;
        // attributeText later turns it into U+FFFD.
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(static_cast<uint32_t>(text[i + 1]))) {
            const uint32_t low = static_cast<uint32_t>(text[i + 1]);
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The result needs a wchar_t
            // wider than 16 bits.
            out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00)));
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

cString attributeText(const cWString& text)
{
    cWString clean;
    clean.reserve(text.size());
    for (const wchar_t element : joinSurrogates(text)) {
        const uint32_t c = static_cast<uint32_t>(element);
        // Zero elements are dropped, not replaced, so the text becomes shorter.
        if (c == 0)
            continue;
        clean.push_back(isXmlCharacter(c) ? element : static_cast<wchar_t>(0xFFFD));
    }
    // Escaping must come before the replacements below: run afterwards, it would turn the
    // ampersand of "&#9;" into "&amp;" and the reader would get the literal text.
    cString out = xmlEscape(wideToUtf8(clean.data(), clean.size()));
    // Attribute-value normalisation would turn these into blanks.
    replaceTokens(out, cString("\t"), cString("&#9;"));
    replaceTokens(out, cString("\n"), cString("&#10;"));
    replaceTokens(out, cString("\r"), cString("&#13;"));
    return out;
}

cString attributeText(const cString& utf8)
{
    // The decoder drops a leading byte order mark; a text may start with one.
    const bool mark = utf8.size() >= 3 && static_cast<unsigned char>(utf8[0]) == 0xEF &&
                      static_cast<unsigned char>(utf8[1]) == 0xBB && static_cast<unsigned char>(utf8[2]) == 0xBF;
    cWString wide = utf8ToWide(utf8.data(), utf8.size());
    if (mark)
        wide.insert(wide.begin(), static_cast<wchar_t>(0xFEFF));
    return attributeText(wide);
}

cString utf8Of(const cWString& text)
{
    const cWString joined = joinSurrogates(text);
    return wideToUtf8(joined.data(), joined.size());
}

cString trimmed(const cString& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace profile_text
} // namespace Engine
