/*
 * Feeds tables of texts to the << conversions and compares the target with the expected value, for
 * numbers, booleans, strings, vectors, points, rectangles, arrays and colours. Targets mostly
 * start at a value such as 7 or 9 that the text would not produce, so a target left alone can be
 * told from one set to 0. For numbers, blank text leaves the target as it was, text without a
 * number gives 0, and values out of range stop at the limit of the type. Scalar tables run through
 * the fixture's check helpers, while composites have loops of their own.
 */
#include "Conversions.h"

#include "GlobalLocaleGuard.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

using Engine::cColor;
using Engine::cPoint;
using Engine::cRect;
using Engine::cString;
using Engine::cVector2;
using Engine::cVector3;
using Engine::cWString;

namespace {

// The text is a std::wstring with its own length, so a row can hold embedded zero characters.
template <class T>
struct Case {
    std::wstring text;
    T initial;
    T expected;
};

// Every table runs under a global locale with a decimal comma, which the
// conversions must ignore.
class Conversion : public ::testing::Test {
protected:
    // The operator must return the target itself, not a copy, which the address comparison checks.
    // The narrow string is built only for the failure message.
    template <class T>
    void checkWide(const std::vector<Case<T>>& cases)
    {
        for (const auto& c : cases) {
            T target = c.initial;
            T& result = (target << cWString(c.text));
            EXPECT_EQ(&result, &target);
            EXPECT_EQ(target, c.expected) << "text \"" << cString(cWString(c.text)) << '"';
        }
    }

    // Runs the same rows through the narrow overload, so that both text types follow one set of
    // rules.
    template <class T>
    void checkNarrow(const std::vector<Case<T>>& cases)
    {
        for (const auto& c : cases) {
            T target = c.initial;
            target << cString(cWString(c.text));
            EXPECT_EQ(target, c.expected) << "narrow text \"" << cString(cWString(c.text)) << '"';
        }
    }

    // As a member of the fixture it is in place before the test body starts and stays until the
    // body has ended.
    GlobalLocaleGuard m_locale;
};

// Maps 0 to 255 onto 0 to 1, as the colour conversion does: 0x80 is 128 / 255, about 0.502.
float byte(int b) { return static_cast<float>(b) / 255.0f; }

} // namespace

// Reading skips leading white space and stops at the first character that does not fit, so "1.9"
// and "1,000" both give 1, and "0x10" gives the 0 before the x.
TEST_F(Conversion, Int)
{
    const std::vector<Case<int>> cases = {
        {L"", 7, 7},
        {L"   ", 7, 7},
        {L"abc", 7, 0},
        {L" 12xyz", 7, 12},
        {L"\t\n42", 7, 42},
        {L"-5", 7, -5},
        {L"+3", 7, 3},
        {L"1.9", 7, 1},
        {L"1,000", 7, 1},
        {L"0x10", 7, 0},
        {L"-", 7, 0},
        {L"99999999999", 7, INT_MAX},
        {L"-99999999999", 7, INT_MIN},
    };
    checkWide(cases);
    checkNarrow(cases);
}

// A long is held to 32 bits even where the type is wider: 99999999999 becomes 2147483647. The same
// text fits a long long and arrives unchanged.
TEST_F(Conversion, OtherSignedIntegers)
{
    checkWide(std::vector<Case<long>>{
        {L"", 7, 7},
        {L"12", 7, 12},
        {L"-3", 7, -3},
        {L"x", 7, 0},
        {L"99999999999", 7, INT32_MAX},     // read in the 32-bit range
        {L"-99999999999", 7, INT32_MIN},
    });
    checkWide(std::vector<Case<long long>>{
        {L"", 7, 7},
        {L"99999999999", 7, 99999999999LL},
        {L"-99999999999999999999", 7, LLONG_MIN},
        {L"z", 7, 0},
    });
}

// 4294967296 is one more than the largest 32-bit value and would wrap to 0 if it were merely cut;
// 70000 cut to 16 bits would be 4464. Both must give the maximum instead, and so must -1.
TEST_F(Conversion, UnsignedIntegers)
{
    const std::vector<Case<unsigned int>> uints = {
        {L"", 7, 7},
        {L"42", 7, 42},
        {L"abc", 7, 0},
        {L"-1", 7, UINT_MAX},
        {L"4294967296", 7, UINT_MAX},
        {L"0x1F", 7, 0},
    };
    checkWide(uints);
    checkNarrow(uints);
    checkWide(std::vector<Case<unsigned short>>{
        {L"", 7, 7},
        {L"12", 7, 12},
        {L"70000", 7, 65535},
        {L"-1", 7, 65535},
        {L"q", 7, 0},
    });
}

// An empty rest behind the prefix counts as empty text and keeps 7, whereas "zz" is text without
// digits and gives 0.
TEST_F(Conversion, UnsignedLongReadsLowerCaseHexPrefix)
{
    checkWide(std::vector<Case<unsigned long>>{
        {L"", 7, 7},
        {L"0x1F", 7, 31},
        {L"0xff", 7, 255},
        {L"31", 7, 31},
        {L"0X1F", 7, 0},                   // upper-case X: decimal 0
        {L"1F", 7, 1},
        {L"0x", 7, 7},                     // nothing behind the prefix
        {L"0xzz", 7, 0},
        {L"0xFFFFFFFF", 7, 0xFFFFFFFFul},
        {L"0x1FFFFFFFF", 7, 0xFFFFFFFFul}, // 32-bit range
        {L"-1", 7, 0xFFFFFFFFul},
        {L" 0x1F", 7, 0},                  // prefix only at the very start
    });
}

// The text is read as a number and anything but 0 is true. The word "true" holds no number, so it
// gives false.
TEST_F(Conversion, Bool)
{
    checkWide(std::vector<Case<bool>>{
        {L"", true, true},
        {L"", false, false},
        {L"true", true, false},
        {L"2", false, true},
        {L"-1", false, true},
        {L"0", true, false},
        {L"1x", false, true},
    });
}

// "1,5" must stop at the comma; a reader that followed the global locale would return 1.5.
// Overflow gives the largest finite value rather than infinity, and "nan" gives 0.
TEST_F(Conversion, FloatingPoint)
{
    const std::vector<Case<float>> floats = {
        {L"", 7, 7},
        {L"  ", 7, 7},
        {L"1.5", 7, 1.5f},
        {L"-2.5e2", 7, -250.0f},
        {L".5", 7, 0.5f},
        {L"3.25xyz", 7, 3.25f},
        {L"1,5", 7, 1.0f},
        {L"abc", 7, 0.0f},
        {L"1e39", 7, FLT_MAX},
        {L"-1e39", 7, -FLT_MAX},
    };
    checkWide(floats);
    checkNarrow(floats);
    const std::vector<Case<double>> doubles = {
        {L"", 7, 7},
        {L"0.1", 7, 0.1},
        {L"1e308", 7, 1e308},
        {L"1e400", 7, DBL_MAX},
        {L"nan", 7, 0},
    };
    checkWide(doubles);
    checkNarrow(doubles);
}

// A zero character ends the text, so "ab" remains of the five characters, and a leading one leaves
// nothing and keeps the target. The explicit lengths are needed because the constructor would
// otherwise stop at that zero itself. In the last row "b" is a separate literal, or it would be
// read as part of the hex escape.
TEST_F(Conversion, NarrowStringTakesFirstWord)
{
    checkWide(std::vector<Case<cString>>{
        {L"hello world", "keep", "hello"},
        {L"  x\ty", "keep", "x"},
        {L"", "keep", "keep"},
        {L" \t ", "keep", "keep"},
        {std::wstring(L"ab\0cd", 5), "keep", "ab"},
        {std::wstring(L"\0ab", 3), "keep", "keep"},
        {L"\u00C4b c", "keep", "\xC3\x84" "b"},
    });
}

// After each number one character is skipped, whatever it is. In "1,,2" the second component
// starts at ",2", finds no number and becomes 0. Such a component also ends the reading, so "abc"
// and ",2" set x to 0 and leave y at 9.
TEST_F(Conversion, Vector2ConsumesOneSeparatorPerComponent)
{
    const struct { std::wstring text; float x, y; } cases[] = {
        {L"", 9, 9},
        {L"1", 1, 9},
        {L"1,2", 1, 2},
        {L"1, 2", 1, 2},
        {L"1,,2", 1, 0},
        {L"1 2", 1, 2},
        {L"1;2", 1, 2},
        {L"1.5,-2.5", 1.5f, -2.5f},
        {L"1,2,3", 1, 2},
        {L"abc", 0, 9},
        {L",2", 0, 9},
        {L"1,", 1, 9},
    };
    for (const auto& c : cases) {
        cVector2 v(9, 9);
        v << cWString(c.text);
        EXPECT_EQ(v.x, c.x) << cString(cWString(c.text));
        EXPECT_EQ(v.y, c.y) << cString(cWString(c.text));
    }
}

TEST_F(Conversion, OtherComposites)
{
    const struct { std::wstring text; float x, y, z; } vectors[] = {
        {L"1,2,3", 1, 2, 3},
        {L"1,2", 1, 2, 9},
        {L"1,,2", 1, 0, 9},
        {L"", 9, 9, 9},
    };
    for (const auto& c : vectors) {
        cVector3 v(9, 9, 9);
        v << cWString(c.text);
        EXPECT_EQ(v.x, c.x);
        EXPECT_EQ(v.y, c.y);
        EXPECT_EQ(v.z, c.z);
    }

    const struct { std::wstring text; int32_t x, y; } points[] = {
        {L"3,4", 3, 4},
        {L"-1 -2", -1, -2},
        {L"3.7,4", 3, 7},     // the dot is the separator, "7" the second number
        {L"5", 5, 9},
    };
    for (const auto& c : points) {
        cPoint p(9, 9);
        p << cWString(c.text);
        EXPECT_EQ(p.x, c.x) << cString(cWString(c.text));
        EXPECT_EQ(p.y, c.y) << cString(cWString(c.text));
    }

    cRect r;
    // Only these two need a marker value, because the first text sets left and top and must leave
    // right and bottom alone.
    r.right = r.bottom = 9;
    r << cWString(L"1,2");
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 9);
    EXPECT_EQ(r.bottom, 9);
    r << cWString(L"-1 -2 3.5 4.5");
    EXPECT_EQ(r.left, -1);
    EXPECT_EQ(r.top, -2);
    EXPECT_EQ(r.right, 3.5f);
    EXPECT_EQ(r.bottom, 4.5f);
}

// Surplus numbers are ignored, a trailing separator does no harm, and elements beyond the last
// number read keep their values. In "1,,3" the missing number gives 0 and ends the reading, so the
// third element stays 5.
TEST_F(Conversion, ArrayElementsEachTakeOneSeparator)
{
    const struct { std::wstring text; std::vector<int> initial, expected; } cases[] = {
        {L"1,2", {0, 0, 0}, {1, 2, 0}},
        {L"1,2,3,4", {0, 0, 0}, {1, 2, 3}},
        {L"", {5, 5, 5}, {5, 5, 5}},
        {L"1,,3", {5, 5, 5}, {1, 0, 5}},
        {L"7 8 9 ", {5, 5, 5}, {7, 8, 9}},
    };
    for (const auto& c : cases) {
        cArray<int, 3> a;
        std::copy(c.initial.begin(), c.initial.end(), a.begin());
        a << cWString(c.text);
        EXPECT_EQ(std::vector<int>(a.begin(), a.end()), c.expected) << cString(cWString(c.text));
    }

    cArray<float, 4> f;
    f << cWString(L"0.5 1.5,2.5;3.5");
    EXPECT_EQ(std::vector<float>(f.begin(), f.end()), (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));

    cArray<unsigned int, 12> u;
    EXPECT_EQ(u.size(), 12u);
    u << cWString(L"-1,2");
    EXPECT_EQ(u[0], UINT_MAX);
    EXPECT_EQ(u[1], 2u);
    // No text reached this element, so its 0 comes from the array's own initial state.
    EXPECT_EQ(u[2], 0u);
}

// The text is read as one hexadecimal number whose lowest byte is blue, then green, then red.
// "FFF" is 0x000FFF, which gives green 15 and blue 255. Alpha comes from the top byte only when
// the text has more than six characters, counted with any prefix or sign; shorter texts keep the
// old alpha. "0xFF0000" has eight, so its alpha becomes 0.
TEST_F(Conversion, ColourFromHexText)
{
    const float a0 = 0.5f;   // not a byte value, so "kept" is visible
    const struct { std::wstring text; float r, g, b, a; } cases[] = {
        {L"", 0.1f, 0.2f, 0.3f, a0},               // unchanged
        {L"FF0000", 1, 0, 0, a0},
        {L"ff8000", 1, byte(0x80), 0, a0},
        {L"FFFF0000", 1, 0, 0, 1},
        {L"80808080", byte(0x80), byte(0x80), byte(0x80), byte(0x80)},
        {L"#FF0000", 0, 0, 0, 0},                  // no digits, 7 characters
        {L"FFF", 0, byte(15), 1, a0},
        {L"0xFF0000", 1, 0, 0, 0},                 // 8 characters: alpha from the number
        {L"0X00FF00", 0, 1, 0, 0},
        {L"  FF", 0, 0, 1, a0},
        {L"zz", 0, 0, 0, a0},
        {L"1FFFFFFFF", 1, 1, 1, 1},                // beyond 32 bits: the largest value
    };
    for (const auto& c : cases) {
        cColor colour(0.1f, 0.2f, 0.3f, a0);
        colour << cWString(c.text);
        const std::string label = cString(cWString(c.text));
        EXPECT_FLOAT_EQ(colour.red, c.r) << label;
        EXPECT_FLOAT_EQ(colour.green, c.g) << label;
        EXPECT_FLOAT_EQ(colour.blue, c.b) << label;
        EXPECT_FLOAT_EQ(colour.alpha, c.a) << label;
    }
}
