#pragma once
// Texts of the level dialogs: layout formats printed with their numbers
// into buffers of the computed size, and placeholders replaced once.

#include "cString.h"
#include "iXML.h"

#include <cstdio>
#include <string>
#include <vector>

namespace dialog_text {

// Whether every printf conversion of format, in order, takes the argument
// kind of kinds at its place ('d' an int, 's' a text) and there are no
// more conversions than kinds. "%%" is text; flags, width and precision
// digits are allowed; '*', length modifiers and positions are not.
bool formatFits(const std::string& format, const char* kinds);
// The "(WW)" line of a format that does not fit.
void logMismatch(const char* where, const std::string& format);

// format printed with the arguments (of the kinds given) when it fits them;
// otherwise the format as it is, with a "(WW)" line naming where.
template <class... Args>
std::string print(const char* where, const std::string& format, const char* kinds, Args... args)
{
    if (!formatFits(format, kinds)) {
        logMismatch(where, format);
        return format;
    }
#if defined(__clang__) || defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif
    const int size = std::snprintf(nullptr, 0, format.c_str(), args...);
    if (size < 0)
        return format;
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    std::snprintf(buffer.data(), buffer.size(), format.c_str(), args...);
#if defined(__clang__) || defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return std::string(buffer.data(), static_cast<size_t>(size));
}

// The "string_one" attribute of element's child tag: the text a layout gives
// for a count of one ("1 star"); empty when there is none.
std::string singularOf(const Engine::iXML* element, const char* tag);
// The format a count reads in: the singular one for 1 when there is one.
inline const std::string& formatFor(long count, const std::string& format, const std::string& one)
{
    return count == 1 && !one.empty() ? one : format;
}

// Replaces the first occurrence of token in text; false when there is none.
bool replaceFirst(Engine::cWString& text, const Engine::cWString& token, const Engine::cWString& value);

} // namespace dialog_text
