/*
 * Builds exception messages from printf-style arguments, measuring the text first and then
 * formatting it into a string of that size.
 */
#include "SparkParticles/CSparkException.h"

#include <cstdarg>
#include <cstdio>

namespace SparkParticles {

namespace {

std::string formatV(const char* format, va_list args)
{
    // The measuring pass uses up its va_list, so it works on a copy and leaves args for the second
    // pass.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0)
        return std::string();
    // The extra byte takes the terminator and is then cut off: "id 7" needs 4, gets 5 and ends at
    // 4.
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<size_t>(needed));
    return text;
}

} // namespace

CSparkException::CSparkException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_Message = formatV(format, args);
    va_end(args);
}

namespace SparkGraphics {

CSparkGraphicsException::CSparkGraphicsException(int32_t code, const char* format, ...) : m_nCode(code)
{
    va_list args;
    va_start(args, format);
    m_Message = formatV(format, args);
    va_end(args);
}

} // namespace SparkGraphics
} // namespace SparkParticles
