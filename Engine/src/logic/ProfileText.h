#pragma once
// Texts of the profile files: attribute values escaped once for writing,
// attribute values read back, and strict readers of the value texts.

#include "cColor.h"
#include "cString.h"
#include "cVector2.h"

#include <charconv>
#include <type_traits>

namespace Engine {
namespace profile_text {

// UTF-16 surrogate pairs joined into one character each; other elements unchanged.
cWString joinSurrogates(const cWString& text);

// A value for a double-quoted XML attribute: surrogate pairs joined,
// characters that XML cannot carry replaced by U+FFFD, the five special
// characters and tab, line feed and carriage return escaped, each once.
cString attributeText(const cWString& text);
cString attributeText(const cString& utf8);

// The UTF-8 form of an attribute value read from XML (surrogate pairs joined).
cString utf8Of(const cWString& text);

// The text without leading and trailing blanks, tabs and line breaks.
cString trimmed(const cString& text);

// The whole trimmed text as a decimal integer in the range of Int (or, with
// allowHex, hexadecimal after "0x"); false, out untouched, otherwise.
template <class Int>
bool parseInteger(const cString& text, Int& out, bool allowHex)
{
    static_assert(std::is_integral_v<Int>, "integers only");
    const cString t = trimmed(text);
    const char* begin = t.data();
    const char* end = begin + t.size();
    int base = 10;
    if (allowHex && t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    if (begin == end)
        return false;
    Int value {};
    const auto result = std::from_chars(begin, end, value, base);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    out = value;
    return true;
}

// The whole trimmed text as a float or double ("inf" and "nan" included);
// a value outside the type's range is refused.
template <class Real>
bool parseFloat(const cString& text, Real& out)
{
    static_assert(std::is_floating_point_v<Real>, "floating point only");
    const cString t = trimmed(text);
    if (t.empty())
        return false;
    Real value {};
    const auto result = std::from_chars(t.data(), t.data() + t.size(), value);
    if (result.ec != std::errc() || result.ptr != t.data() + t.size())
        return false;
    out = value;
    return true;
}

// Hexadecimal colour, optionally after "0x", one to eight digits; read by the
// colour rule (fewer than 7 characters set red, green and blue only) from a
// colour of all zero.
bool parseColor(const cString& text, cColor& out);

// Two floats separated by exactly one character.
bool parseVector2(const cString& text, cVector2& out);

} // namespace profile_text
} // namespace Engine
