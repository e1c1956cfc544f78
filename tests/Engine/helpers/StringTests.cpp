/*
 * Tests the narrow and wide string classes, their UTF-8 conversions, token replacement, XML
 * escaping and the string stream. Narrow strings hold UTF-8 bytes, while wide strings hold one
 * code point per wchar_t, so the tables need a wchar_t of 32 bits. Many tables also pin down
 * results for malformed input, which callers would see change if the converters became stricter.
 * Tests that switch the C or C++ locale restore it, since it is shared by the whole process.
 */
#include "cBasicStringStream.h"
#include "cString.h"

#include "GlobalLocaleGuard.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

using Engine::cBasicStringStream;
using Engine::cString;
using Engine::cWString;

namespace {

// Builds a string from byte values, zero bytes included, which a C literal would end at. Separate
// numbers also avoid hex escapes that swallow the characters behind them.
cString bytes(std::initializer_list<int> list)
{
    cString s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

std::string hex(const std::string& s)
{
    std::string out;
    char buf[4];
    // The bytes are read as unsigned char because a negative char would be widened with its sign
    // and print as FFFFFFC3 instead of C3. The buffer just holds two digits, a space and the
    // terminator.
    for (unsigned char c : s) {
        snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

} // namespace

// ---- number constructors --------------------------------------------------------

TEST(StringNumbers, DecimalTextInClassicLocale)
{
    // With this guard a conversion that follows the global locale would give "1.234.567" for
    // 1234567.
    GlobalLocaleGuard locale;
    const struct { long value; const char* text; } cases[] = {
        {-42, "-42"}, {0, "0"}, {7, "7"}, {1234567, "1234567"},
        {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cString(c.value), c.text) << c.value;
        EXPECT_EQ(cWString(c.value), cWString(cString(c.text))) << c.value;
    }
    EXPECT_EQ(cString(-42), "-42");   // the int overload
}

// ---- lower-casing -----------------------------------------------------------------

TEST(StringLower, NarrowIsAsciiOnly)
{
    // The literal is split because "\x84BC" would be read as one long hex escape.
    cString text = "\xC3\x84" "BC";   // "ÄBC" in UTF-8
    EXPECT_EQ(text.toLower(), "\xC3\x84" "bc");

    // Runs through all byte values: 'A' to 'Z' move up by 32, and everything else, zero and the
    // bytes of multibyte characters included, must stay.
    for (int b = 0; b < 256; ++b) {
        cString one(1, static_cast<char>(b));
        one.toLower();
        const int expected = (b >= 'A' && b <= 'Z') ? b + 32 : b;
        EXPECT_EQ(static_cast<unsigned char>(one[0]), expected) << "byte " << b;
    }
}

TEST(StringLower, NarrowIgnoresCLocale)
{
    // Even with a multibyte C locale active, bytes above 0x7F stay as they are.
    const std::string previous = setlocale(LC_CTYPE, nullptr);
    // The previous locale name was copied into a string first, because a later setlocale call may
    // overwrite the text it returned.
    if (!setlocale(LC_CTYPE, "C.UTF-8"))
        GTEST_SKIP() << "no C.UTF-8 locale";
    cString text = bytes({0xC0, 0xC9, 0xDE, 'Q'});
    text.toLower();
    // Restored before the check, so that a failure cannot leave the changed locale behind.
    setlocale(LC_CTYPE, previous.c_str());
    EXPECT_EQ(hex(text), hex(bytes({0xC0, 0xC9, 0xDE, 'q'})));
}

TEST(StringLower, WideUsesTheCLibraryMapping)
{
    cWString text = L"HeLLo 1-Z";
    EXPECT_EQ(text.toLower(), L"hello 1-z");

    const std::string previous = setlocale(LC_CTYPE, nullptr);
    // Letters outside ASCII need a locale that knows them, so this part runs only where C.UTF-8
    // can be set; the ASCII check above runs in any case.
    if (setlocale(LC_CTYPE, "C.UTF-8")) {
        cWString umlaut = L"\u00C4\u0416";
        umlaut.toLower();
        setlocale(LC_CTYPE, previous.c_str());
        EXPECT_EQ(umlaut, L"\u00E4\u0436");
    }
}

// ---- split ---------------------------------------------------------------------------

TEST(StringSplit, PiecesLikeGetline)
{
    // A separator ends a piece, as a newline ends a line. So "a," gives one piece and not a
    // trailing empty one, "," gives one empty piece, and empty text gives none.
    const struct { const char* text; char sep; std::vector<cString> pieces; } cases[] = {
        {"a,b", ',', {"a", "b"}},
        {"a,,b", ',', {"a", "", "b"}},
        {"a,", ',', {"a"}},
        {",a", ',', {"", "a"}},
        {",", ',', {""}},
        {",,", ',', {"", ""}},
        {"", ',', {}},
        {"abc", ',', {"abc"}},
        {"x y", ' ', {"x", "y"}},
    };
    for (const auto& c : cases) {
        std::vector<cString> out;
        cString(c.text).split(c.sep, out);
        EXPECT_EQ(out, c.pieces) << '"' << c.text << '"';
    }
}

TEST(StringSplit, AppendsWithoutClearing)
{
    // Split adds to what the vector already holds, so a caller that reuses a vector must clear it
    // first.
    std::vector<cString> out = {"old"};
    cString("x;;y;").split(';', out);
    EXPECT_EQ(out, (std::vector<cString>{"old", "x", "", "y"}));
}

// ---- UTF-8 decoding ------------------------------------------------------------------

TEST(Utf8Decode, ByteVectors)
{
    // Following bytes are not checked; the results match adding each byte less 0x80. For C3 41
    // that is 3 * 64 + (0x41 - 0x80) = 192 - 63 = 0x81, and for C0 00 it is 0 - 128, which is out
    // of range and becomes "?". A sequence cut off by the end of the text yields nothing, while a
    // complete one above 0x10FFFF yields one "?" for all its bytes.
    const struct { cString in; std::wstring out; } cases[] = {
        {bytes({0x41, 0x62}), L"Ab"},
        {bytes({0xEF, 0xBB, 0xBF, 0x41}), L"A"},                         // BOM skipped
        {bytes({0xEF, 0xBB, 0xBF}), L""},
        {bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF}), L"\uFEFF"},        // only one BOM dropped
        {bytes({0xF0, 0x8F, 0xBB, 0xBF, 0x41}), L"A"},                   // first character U+FEFF dropped
        {bytes({0x41, 0xEF, 0xBB, 0xBF}), L"A\uFEFF"},                   // not first: kept
        {bytes({0xE2, 0x82}), L""},                                      // incomplete, dropped
        {bytes({0x41, 0xE2, 0x82}), L"A"},
        {bytes({0xE2, 0x82, 0xAC}), L"\u20AC"},
        {bytes({0xC3, 0x84}), L"\u00C4"},
        {bytes({0xF0, 0x90, 0x80, 0x80}), std::wstring(1, wchar_t(0x10000))},
        {bytes({0xF4, 0x8F, 0xBF, 0xBF}), std::wstring(1, wchar_t(0x10FFFF))},
        {bytes({0xF4, 0x90, 0x80, 0x80}), L"?"},                         // 0x110000
        {bytes({0xF8, 0x88, 0x80, 0x80, 0x80, 0x41}), L"?A"},            // five-byte form
        {bytes({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80, 0x42}), L"?B"},      // six-byte form
        {bytes({0xFC, 0x84, 0x80}), L""},                                // incomplete six-byte form
        {bytes({0xED, 0xA0, 0x80}), std::wstring(1, wchar_t(0xD800))},   // surrogate kept
        {bytes({0x80, 0xBF}), std::wstring{wchar_t(0x80), wchar_t(0xBF)}},  // stray continuation bytes
        {bytes({0xC1, 0x81}), L"A"},                                     // overlong form accepted
        {bytes({0xC3, 0x41}), std::wstring(1, wchar_t(0x81))},           // following byte taken as it comes
        {bytes({0xC0, 0x00}), L"?"},                                     // wraps below zero
        {bytes({0x41, 0x00, 0x42}), std::wstring(L"A\0B", 3)},
    };
    for (const auto& c : cases) {
        // The length is passed along, so the zero byte inside the last case does not end the text.
        EXPECT_EQ(Engine::utf8ToWide(c.in.data(), c.in.size()), c.out) << hex(c.in);
        EXPECT_EQ(cWString(c.in), c.out) << hex(c.in);
    }
}

TEST(Utf8Decode, CTextStopsAtZero)
{
    EXPECT_EQ(cWString("\xE2\x82\xAC" "x"), L"\u20ACx");
    cWString out = L"previous";
    // The converter replaces the old content of its output, and empty input leaves it empty.
    Engine::convertString2WString("\xC3\x84", out);
    EXPECT_EQ(out, L"\u00C4");
    Engine::convertString2WString("", out);
    EXPECT_TRUE(out.empty());
}

// ---- UTF-8 encoding ------------------------------------------------------------------

TEST(Utf8Encode, CharacterValues)
{
    // The values sit on both sides of each length limit, such as 0x7FF with two bytes and 0x800
    // with three. The encoder goes on to five and six bytes above 0x10FFFF, although the decoder
    // answers "?" for those forms.
    const struct { int32_t c; cString out; } cases[] = {
        {0x41, bytes({0x41})},
        {0x7F, bytes({0x7F})},
        {0x80, bytes({0xC2, 0x80})},
        {0x7FF, bytes({0xDF, 0xBF})},
        {0x800, bytes({0xE0, 0xA0, 0x80})},
        {0x20AC, bytes({0xE2, 0x82, 0xAC})},
        {0xD800, bytes({0xED, 0xA0, 0x80})},
        {0xFFFF, bytes({0xEF, 0xBF, 0xBF})},
        {0x10000, bytes({0xF0, 0x90, 0x80, 0x80})},
        {0x1FFFFF, bytes({0xF7, 0xBF, 0xBF, 0xBF})},
        {0x200000, bytes({0xF8, 0x88, 0x80, 0x80, 0x80})},
        {0x3FFFFFF, bytes({0xFB, 0xBF, 0xBF, 0xBF, 0xBF})},
        {0x4000000, bytes({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80})},
        {0x7FFFFFFF, bytes({0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF})},
        {-1, bytes({0xFF})},                       // negative: low 8 bits
        {-0x100 + 0x41, bytes({0x41})},
        {0, cString()},                            // zero contributes nothing
    };
    for (const auto& c : cases) {
        // A single character without a terminator is enough, because the length is given as 1.
        // Negative values reach the encoder as their 32-bit pattern, so -0x100 + 0x41 keeps 0x41
        // in its low byte.
        const wchar_t w = static_cast<wchar_t>(c.c);
        EXPECT_EQ(hex(Engine::wideToUtf8(&w, 1)), hex(c.out)) << std::hex << c.c;
    }
}

TEST(Utf8Encode, StringsAndZeroCharacters)
{
    // The explicit length keeps the zero in the wide string; encoding then drops it, whereas
    // decoding keeps zero bytes.
    const std::wstring withZero(L"a\0b", 3);
    EXPECT_EQ(cString(cWString(withZero)), "ab");
    // A surrogate pair held in a wide string becomes two three-byte sequences.
    const cWString pair{wchar_t(0xD83D), wchar_t(0xDE00)};
    // The halves are not joined into one code point: D83D is encoded as ED A0 BD and DE00 as ED B8
    // 80.
    EXPECT_EQ(hex(cString(pair)), hex(bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})));
    EXPECT_EQ(cString(L"\u00C4x"), "\xC3\x84x");

    cString out = "previous";
    Engine::convertWString2String(L"\u20AC", out);
    EXPECT_EQ(out, "\xE2\x82\xAC");
    Engine::convertWString2String(L"", out);
    EXPECT_TRUE(out.empty());
}

TEST(Utf8RoundTrip, EveryCharacterSurvives)
{
    // Every value up to 0x10FFFF (surrogates included) comes back unchanged,
    // except U+FEFF as the first character, which reads as a byte order mark.
    for (int32_t c = 1; c <= 0x10FFFF; ++c) {
        // The leading x keeps U+FEFF away from the first place, where it would be dropped. The
        // loop starts at 1 because a zero character is not encoded at all.
        const wchar_t text[2] = {L'x', static_cast<wchar_t>(c)};
        const cString utf8 = Engine::wideToUtf8(text, 2);
        const cWString back = Engine::utf8ToWide(utf8.data(), utf8.size());
        ASSERT_EQ(back, std::wstring(text, 2)) << std::hex << c;
    }
    // Alone and first, the same character is taken as a byte order mark, so the round trip ends in
    // an empty string.
    const wchar_t bom = 0xFEFF;
    const cString utf8 = Engine::wideToUtf8(&bom, 1);
    EXPECT_TRUE(Engine::utf8ToWide(utf8.data(), utf8.size()).empty());
}

// ---- replacement and escaping --------------------------------------------------------------

TEST(StringReplace, TokensAreNotRescanned)
{
    // The search goes on behind the inserted text. Otherwise replacing "a" with "ab" would find
    // its own "a" again and never end. An empty token leaves the text as it is.
    const struct { const char* text; const char* token; const char* put; const char* result; } cases[] = {
        {"aaa", "a", "ab", "ababab"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"abcabc", "bc", "", "aa"},
        {"abc", "", "x", "abc"},
        {"abc", "zz", "x", "abc"},
        {"%1 and %1", "%1", "N", "N and N"},
        {"", "a", "b", ""},
    };
    for (const auto& c : cases) {
        cString narrow = c.text;
        Engine::replaceTokens(narrow, cString(c.token), cString(c.put));
        EXPECT_EQ(narrow, c.result) << c.text << " / " << c.token;

        cWString wide = cWString(cString(c.text));
        Engine::replaceTokens(wide, cWString(cString(c.token)), cWString(cString(c.put)));
        EXPECT_EQ(wide, cWString(cString(c.result))) << c.text << " / " << c.token;
    }
}

TEST(StringReplace, Characters)
{
    cString path = "a\\b\\c.xml";
    Engine::replaceTokens(path, '\\', '/');
    EXPECT_EQ(path, "a/b/c.xml");
}

TEST(StringXml, EscapeAndUnescape)
{
    const struct { const char* plain; const char* escaped; bool roundTrips; } cases[] = {
        {"<", "&lt;", true},
        {"&", "&amp;", true},
        {"\"", "&quot;", true},
        {"'>", "&apos;&gt;", true},
        {"a<b & c>\"d\"", "a&lt;b &amp; c&gt;&quot;d&quot;", true},
        {"plain", "plain", true},
        // Unescaping resolves "&amp;" first, so an escaped entity text does not come back.
        {"&lt;", "&amp;lt;", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Engine::xmlEscape(c.plain), c.escaped) << c.plain;
        // Escaping "&lt;" gives "&amp;lt;"; unescaping turns that into "&lt;" and then, in a later
        // pass, into "<".
        EXPECT_EQ(Engine::xmlUnescape(Engine::xmlEscape(c.plain)) == c.plain, c.roundTrips) << c.plain;
    }
    // The ampersand entity is resolved first and the search goes on behind each replacement.
    const struct { const char* escaped; const char* plain; } unescapes[] = {
        {"&amp;lt;", "<"},
        {"&amp;amp;", "&amp;"},
        {"&lt;&gt;&apos;&quot;&amp;", "<>'\"&"},
        {"&unknown;", "&unknown;"},
    };
    // In "&amp;amp;" the first entity becomes "&" and the search continues at "amp;", so the
    // result "&amp;" is not resolved again.
    for (const auto& c : unescapes) {
        EXPECT_EQ(Engine::xmlUnescape(cString(c.escaped)), c.plain) << c.escaped;
        EXPECT_EQ(Engine::xmlUnescape(cWString(cString(c.escaped))), cWString(cString(c.plain))) << c.escaped;
    }
}

// ---- shared empties and the stream -----------------------------------------------------------

TEST(StringEmpty, OneSharedEmptyString)
{
    // Addresses are compared, since equal text alone would not show that both calls return the
    // same object.
    EXPECT_EQ(&cString::emptyStr(), &cString::emptyStr());
    EXPECT_EQ(&cWString::emptyStr(), &cWString::emptyStr());
    EXPECT_TRUE(cString::emptyStr().empty());
    EXPECT_TRUE(cWString::emptyStr().empty());
}

TEST(StringStream, FormatsAndReadsInClassicLocale)
{
    GlobalLocaleGuard locale;
    // A stream takes the global locale when it is constructed, so it must come after the guard. It
    // proves that the guard works; without that the checks below would mean little.
    std::ostringstream plain;
    plain << 1234567;
    ASSERT_EQ(plain.str(), "1.234.567") << "the guard's locale is not in effect";

    cBasicStringStream out;
    out << 1234567 << ' ' << 1.5;
    EXPECT_EQ(out.str(), "1234567 1.5");

    cBasicStringStream in(std::string("2.25 1000"), std::ios_base::in);
    double d = 0;
    int i = 0;
    in >> d >> i;
    EXPECT_DOUBLE_EQ(d, 2.25);
    EXPECT_EQ(i, 1000);
}
