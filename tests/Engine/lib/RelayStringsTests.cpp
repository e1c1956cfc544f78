// Strings of the realtime client: wide text operations, exact growth, number
// texts in the C locale, and the UTF-8 and ASCII forms.

#include "ANSIString.h"
#include "JString.h"
#include "UTF8String.h"

#include <gtest/gtest.h>

#include <string>

using namespace Relay::Common;

namespace {

// Builds the text from the reported length instead of stopping at the terminator, so a wrong
// length() fails the comparison too.
std::wstring text(const JString& value)
{
    return std::wstring(value.chars(), value.length());
}

// size() counts bytes and length() counts characters, so the byte form has to be taken with
// size().
std::string bytesOf(const UTF8String& value)
{
    return std::string(value.bytes(), value.size());
}

} // namespace

// The end is exclusive, and bounds in the wrong order are swapped: (5, 2) gives the characters 2
// to 4, "llo", just as (2, 5) does. An end beyond the length, such as 12 for 11 characters, gives
// an empty string and is not cut back to the end.
TEST(RelayStrings, Substrings)
{
    const JString hello(L"hello world");
    struct Case {
        unsigned int a;
        unsigned int b;
        const wchar_t* expected;
    };
    const Case cases[] = {{0, 5, L"hello"}, {5, 2, L"llo"}, {2, 5, L"llo"}, {6, 11, L"world"},
                          {0, 12, L""}, {11, 11, L""}, {3, 3, L""}};
    for (const Case& c : cases)
        EXPECT_EQ(text(hello.substring(c.a, c.b)), c.expected) << c.a << "," << c.b;
    EXPECT_EQ(text(hello.substring(6)), L"world");
    EXPECT_EQ(text(hello.substring(20)), L"");
}

// The start position is included in the search, and lastIndexOf walks backwards from it: from 2 it
// finds the 'a' at 0, not the one at 3. A start equal to the length finds nothing.
TEST(RelayStrings, Searching)
{
    const JString s(L"abcabc");
    EXPECT_EQ(s.indexOf(L'b'), 1);
    EXPECT_EQ(s.indexOf(L'b', 2), 4);
    EXPECT_EQ(s.indexOf(L'a', 6), -1);
    EXPECT_EQ(s.indexOf(L'z'), -1);
    EXPECT_EQ(s.indexOf(JString(L"ca")), 2);
    EXPECT_EQ(s.indexOf(JString(L"abcabcd")), -1);
    EXPECT_EQ(s.indexOf(JString(L"bc"), 6), -1);
    EXPECT_EQ(s.lastIndexOf(L'a'), 3);
    EXPECT_EQ(s.lastIndexOf(L'a', 2), 0);
    EXPECT_EQ(s.lastIndexOf(L'c', 1), -1);
    EXPECT_EQ(JString().lastIndexOf(L'a'), -1);
}

// Matches are taken from the left without overlap and the inserted text is not searched again. In
// "aaa-aa" the first two letters become "b" and the third stays, giving "ba-b"; replacing "a" by
// "aa" ends after five matches. An empty search text changes nothing.
TEST(RelayStrings, Replace)
{
    const JString s(L"aaa-aa");
    EXPECT_EQ(text(s.replace(JString(L"aa"), JString(L"b"))), L"ba-b");
    EXPECT_EQ(text(s.replace(JString(L"a"), JString(L"aa"))), L"aaaaaa-aaaa");
    EXPECT_EQ(text(s.replace(JString(L"x"), JString(L"y"))), L"aaa-aa");
    EXPECT_EQ(text(s.replace(JString(), JString(L"y"))), L"aaa-aa");
}

// Leading spaces and a sign are accepted, and reading stops at the first character that is no
// digit. Values beyond the int range are held at its ends. The smallest int is written as a
// subtraction because 2147483648 itself does not fit an int.
TEST(RelayStrings, ToInt)
{
    const std::pair<const wchar_t*, int> cases[] = {
        {L"42", 42}, {L"  -17x", -17}, {L"+8", 8}, {L"x1", 0}, {L"", 0},
        {L"2147483647", 2147483647}, {L"99999999999", 2147483647}, {L"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases)
        EXPECT_EQ(JString(c.first).toInt(), c.second) << std::wstring(c.first).size();
}

TEST(RelayStrings, GrowsToExactlyTheNewLength)
{
    // The unsigned argument reserves room for five characters and leaves the string empty, so the
    // first append must fit without a new buffer.
    JString s(5u);
    const wchar_t* buffer = s.chars();
    s += L"abcde";
    EXPECT_EQ(s.capacity(), 5u);
    EXPECT_EQ(s.chars(), buffer);
    s += L"f";
    EXPECT_EQ(s.capacity(), 6u);
    EXPECT_EQ(text(s), L"abcdef");
    // The source is the string's own buffer, so its six characters must be read before that buffer
    // is given up.
    s += s;
    EXPECT_EQ(text(s), L"abcdefabcdef");
    EXPECT_EQ(s.capacity(), 12u);
    s = L"xy";
    EXPECT_EQ(s.capacity(), 2u);
    // The source points into the string's own buffer here as well, this time past its start;
    // releasing or overwriting it too early would lose the "y".
    s = s.chars() + 1;
    EXPECT_EQ(text(s), L"y");
}

// The argument type selects the form: integers in decimal, bools as words, and float and double
// with six decimals. The largest double has 309 digits, a point and six decimals, which makes 316
// characters, and the minus sign brings it to 317.
TEST(RelayStrings, NumberTexts)
{
    struct Case {
        JString value;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {JString().assign(static_cast<unsigned char>(255)), L"255"},
        {JString().assign(short(-32768)), L"-32768"},
        {JString().assign(-2147483647 - 1), L"-2147483648"},
        {JString().assign(4294967295u), L"4294967295"},
        {JString().assign(-9223372036854775807LL - 1), L"-9223372036854775808"},
        {JString().assign(0.5f), L"0.500000"},
        {JString().assign(-1.25), L"-1.250000"},
        {JString().assign(true), L"true"},
        {JString().assign(false), L"false"},
        {JString(L"n=") + 5, L"n=5"},
        {5 + JString(L"=n"), L"5=n"},
        {JString(L"x") + L"y" + "z" + 1.5, L"xyz1.500000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.value), c.expected);
    JString s;
    s = 12;
    EXPECT_EQ(text(s), L"12");
    // "%f" of the largest doubles runs to 316 characters.
    EXPECT_EQ(JString().assign(-1.7976931348623157e308).length(), 317u);
}

TEST(RelayStrings, Utf8RoundTrip)
{
    // Two-byte, three-byte and four-byte characters beside ASCII.
    const JString wide(L"a\u00e9\u20ac\U0001F600z");
    const UTF8String utf8(wide);
    EXPECT_EQ(utf8.length(), 5u);
    EXPECT_EQ(utf8.size(), 1u + 2u + 3u + 4u + 1u);
    EXPECT_EQ(bytesOf(utf8), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z");
    EXPECT_EQ(utf8.toJString(), wide);
    EXPECT_EQ(JString(utf8.bytes()), wide);
    EXPECT_EQ(UTF8String(utf8.bytes()).length(), 5u);
    EXPECT_EQ(wide.toUTF8().size(), utf8.size());
}

// A faulty lead byte and the continuation bytes taken with it give one U+FFFD, so the three bytes
// of the surrogate become a single character. An ASCII byte that cuts a character short is kept.
// The literals are split before "A" and "b" because these are hex digits and would otherwise join
// the escape.
TEST(RelayStrings, InvalidUtf8DecodesToReplacementCharacters)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring expected;
    };
    const Case cases[] = {
        {"lone F0 at the end", "ab\xf0", L"ab\ufffd"},
        {"truncated three-byte character", "\xe2\x82", L"\ufffd"},
        {"lead cut short by ASCII", "\xf0" "A", L"\ufffdA"},
        {"continuation in lead position", "\x80x", L"\ufffdx"},
        {"overlong", "\xc0\x80", L"\ufffd"},
        {"surrogate", "\xed\xa0\x80", L"\ufffd"},
        {"above the last code point", "\xf4\x90\x80\x80", L"\ufffd"},
        {"F8 lead", "\xf8\x80\x80\x80" "b", L"\ufffdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UTF8String utf8(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(utf8.length(), c.expected.size());
        EXPECT_EQ(text(utf8.toJString()), c.expected);
    }
    // Characters outside Unicode encode as U+FFFD.
    const wchar_t bad[] = {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), 0};
    // Each of the two characters becomes its own three-byte U+FFFD. The second needs a wchar_t
    // wider than 16 bits; cut to 16 bits, 0x110000 would be 0 and end the string.
    EXPECT_EQ(bytesOf(UTF8String(JString(bad))), "\xef\xbf\xbd\xef\xbf\xbd");
}

// Characters beyond ASCII turn into '?' in both directions, one for each, so "tower_" and one
// accented letter have a size of 7.
TEST(RelayStrings, AnsiForm)
{
    const ANSIString ansi(JString(L"tower_\u00e9"));
    EXPECT_STREQ(ansi.bytes(), "tower_?");
    EXPECT_EQ(ansi.size(), 7u);
    EXPECT_EQ(text(ANSIString("tower_added").toJString()), L"tower_added");
    EXPECT_EQ(text(ANSIString("\xe9").toJString()), L"?");
    EXPECT_EQ(text(ANSIString(L"fight").toJString()), L"fight");
    EXPECT_EQ(ANSIString(L"fight").toString(), JString(L"fight"));
}
