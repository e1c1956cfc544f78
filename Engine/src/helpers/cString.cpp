// Engine text types: UTF-8 <-> wide conversion, lower-casing, splitting,
// token replacement and XML escaping.

#include "cString.h"

#include <cstdint>
#include <cwctype>
#include <locale>
#include <sstream>

namespace Engine {

namespace {

// The five XML special characters, in the order they are escaped and unescaped.
struct sXmlEntity {
    // Kept in narrow and wide form so that one table serves both text types.
    const char* entity;
    const wchar_t* wideEntity;
    char character;
};

const sXmlEntity kXmlEntities[] = {
    {"&amp;", L"&amp;", '&'},
    {"&apos;", L"&apos;", '\''},
    {"&gt;", L"&gt;", '>'},
    {"&lt;", L"&lt;", '<'},
    {"&quot;", L"&quot;", '"'},
};

// Following bytes of a UTF-8 sequence by lead byte.
int trailingBytes(unsigned char lead)
{
    // Includes 0x80 to 0xBF: a continuation byte without a lead is taken as a character of its
    // own.
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

// Subtracted from the accumulated bytes to remove the lead and continuation marks.
const uint32_t kUtf8Offsets[6] = {
    0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u,
};

const uint32_t kMaxCharacter = 0x10FFFF;
const wchar_t kReplacement = L'?';
const wchar_t kByteOrderMark = 0xFEFF;

template <class String>
void replaceAll(String& text, const String& token, const String& replacement)
{
    // An empty token is found at every position, so the loop below would not end properly.
    if (token.empty())
        return;
    typename String::size_type pos = 0;
    while ((pos = text.find(token, pos)) != String::npos) {
        text.replace(pos, token.size(), replacement);
        // Continues behind the inserted text, so a replacement that contains the token is not
        // replaced again: "a&b" becomes "a&amp;b" and the search goes on at "b".
        pos += replacement.size();
    }
}

size_t wideLength(const wchar_t* text)
{
    // Null counts as an empty text, which lets the pointer constructors and the convert functions
    // accept it.
    size_t n = 0;
    if (text)
        while (text[n] != 0)
            ++n;
    return n;
}

size_t narrowLength(const char* text)
{
    size_t n = 0;
    if (text)
        while (text[n] != 0)
            ++n;
    return n;
}

} // namespace

// ---- cString ------------------------------------------------------------------

cString::cString(long value)
{
    std::ostringstream out;
    // The classic locale keeps digit grouping of the global locale out: 1234567 gives "1234567".
    out.imbue(std::locale::classic());
    out << value;
    assign(out.str());
}

cString::cString(const cWString& wide)
    : std::string(wideToUtf8(wide.data(), wide.size()))
{
}

cString::cString(const wchar_t* wide)
    : std::string(wideToUtf8(wide, wideLength(wide)))
{
}

cString& cString::toLower()
{
    // ASCII only: every byte outside A-Z (UTF-8 sequences included) is kept.
    for (char& c : *this)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return *this;
}

void cString::split(char separator, std::vector<cString>& out) const
{
    size_type pos = 0;
    const size_type n = size();
    // Appends to out without clearing it. Empty parts in the middle are kept but one after a final
    // separator is not: "a,,b" gives "a", "" and "b", "a," gives only "a", and an empty text gives
    // nothing.
    while (pos < n) {
        const size_type next = find(separator, pos);
        if (next == npos) {
            out.emplace_back(substr(pos));
            break;
        }
        out.emplace_back(substr(pos, next - pos));
        pos = next + 1;
    }
}

const cString& cString::emptyStr()
{
    // Lives until the program ends, so callers can return or keep the reference where a temporary
    // would be gone.
    static const cString empty;
    return empty;
}

// ---- cWString -----------------------------------------------------------------

cWString::cWString(long value)
{
    const cString narrow(value);
    // Copies character by character, which is enough because a number holds only ASCII digits and
    // a minus sign.
    assign(narrow.begin(), narrow.end());
}

cWString::cWString(const cString& utf8)
    : std::wstring(utf8ToWide(utf8.data(), utf8.size()))
{
}

cWString::cWString(const char* utf8)
    : std::wstring(utf8ToWide(utf8, narrowLength(utf8)))
{
}

cWString& cWString::toLower()
{
    // Unlike the narrow version this goes beyond ASCII, as far as the current C locale knows the
    // letters.
    for (wchar_t& c : *this)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return *this;
}

const cWString& cWString::emptyStr()
{
    static const cWString empty;
    return empty;
}

// ---- conversions --------------------------------------------------------------

cString wideToUtf8(const wchar_t* text, size_t count)
{
    cString out;
    if (!text)
        return out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const int32_t c = static_cast<int32_t>(text[i]);
        // Zero characters inside the counted range are left out, so the result has no embedded
        // terminator: 'a', 0, 'b' gives "ab".
        if (c == 0)
            continue;
        const uint32_t u = static_cast<uint32_t>(c);
        int trailing;
        unsigned char lead;
        if (c < 0x80) {
            out.push_back(static_cast<char>(u & 0xFF));
            continue;
        } else if (c < 0x800) {
            trailing = 1;
            lead = static_cast<unsigned char>(0xC0 | (u >> 6));
        } else if (c < 0x10000) {
            trailing = 2;
            lead = static_cast<unsigned char>(0xE0 | (u >> 12));
        } else if (c < 0x200000) {
            trailing = 3;
            lead = static_cast<unsigned char>(0xF0 | (u >> 18));
        } else if (c < 0x4000000) {
            // The five- and six-byte forms are for values beyond Unicode; utf8ToWide reads them
            // back as '?'.
            trailing = 4;
            lead = static_cast<unsigned char>(0xF8 | (u >> 24));
        } else {
            trailing = 5;
            lead = static_cast<unsigned char>(0xFC | (u >> 30));
        }
        out.push_back(static_cast<char>(lead));
        // Six bits per byte, highest first. For U+20AC trailing is 2 and the lead is E2; shifts of
        // 6 and 0 then give 82 and AC.
        for (int k = trailing - 1; k >= 0; --k)
            out.push_back(static_cast<char>(0x80 | ((u >> (6 * k)) & 0x3F)));
    }
    return out;
}

cWString utf8ToWide(const char* bytes, size_t count)
{
    cWString out;
    if (!bytes)
        return out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t pos = 0;
    bool bomSkipped = false;
    if (count >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        pos = 3;
        bomSkipped = true;
    }
    out.reserve(count - pos);
    while (pos < count) {
        const int trailing = trailingBytes(p[pos]);
        // A sequence cut off by the end of the input is dropped, along with whatever bytes of it
        // are there; this check also keeps the loop below inside the buffer.
        if (count - pos < static_cast<size_t>(trailing) + 1)
            break;
        uint32_t value = 0;
        for (int k = 0; k <= trailing; ++k) {
            if (k > 0)
                value <<= 6;
            // The bytes are added with their marker bits still in, and the offset removes all of
            // them in one step. For C3 A9 the sum is 0x30C0 + 0xA9 = 0x3169, and less 0x3080 that
            // leaves 0xE9.
            value += p[pos + k];
        }
        pos += static_cast<size_t>(trailing) + 1;
        value -= kUtf8Offsets[trailing];
        // Malformed input also ends here when the subtraction wraps: C0 00 gives 0x3000 - 0x3080,
        // a huge unsigned number, and so becomes '?'.
        if (trailing >= 4 || value > kMaxCharacter)
            out.push_back(kReplacement);
        else
            out.push_back(static_cast<wchar_t>(value));
    }
    // At most one leading mark is removed; a second one after a skipped mark stays as text.
    if (!bomSkipped && !out.empty() && out[0] == kByteOrderMark)
        out.erase(0, 1);
    return out;
}

void convertWString2String(const wchar_t* text, cString& out)
{
    // Earlier content does not survive even when text is null, which gives an empty result.
    out.clear();
    out.assign(wideToUtf8(text, wideLength(text)));
}

void convertString2WString(const char* text, cWString& out)
{
    out.clear();
    out.assign(utf8ToWide(text, narrowLength(text)));
}

// ---- replacement and escaping ---------------------------------------------------

void replaceTokens(cString& text, char find, char put)
{
    for (char& c : text)
        if (c == find)
            c = put;
}

void replaceTokens(cString& text, const cString& token, const cString& replacement)
{
    replaceAll<std::string>(text, token, replacement);
}

void replaceTokens(cWString& text, const cWString& token, const cWString& replacement)
{
    replaceAll<std::wstring>(text, token, replacement);
}

cString xmlEscape(const cString& text)
{
    cString out(text);
    // The ampersand has to come first in the table. If '<' were replaced before it, the "&" of the
    // new "&lt;" would be escaped again, to "&amp;lt;".
    for (const sXmlEntity& e : kXmlEntities)
        replaceTokens(out, cString(1, e.character), cString(e.entity));
    return out;
}

cString xmlUnescape(const cString& text)
{
    cString out(text);
    for (const sXmlEntity& e : kXmlEntities)
        replaceTokens(out, cString(e.entity), cString(1, e.character));
    return out;
}

cWString xmlUnescape(const cWString& text)
{
    cWString out(text);
    for (const sXmlEntity& e : kXmlEntities)
        replaceTokens(out, cWString(e.wideEntity), cWString(1, static_cast<wchar_t>(e.character)));
    return out;
}

} // namespace Engine
