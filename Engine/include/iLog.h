#pragma once
// A named log file of the engine: numbered, time-stamped lines.

#include <cstdarg>

#ifndef ENGINE_PRINTF
#if defined(__GNUC__)
#define ENGINE_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define ENGINE_PRINTF(fmt, args)
#endif
#endif

namespace Engine {

class iLog {
public:
    virtual ~iLog() = default;

    // One line from a wide printf-style format.
    virtual void log(const wchar_t* format, ...) = 0;
    // One line from a narrow (UTF-8) printf-style format.
    ENGINE_PRINTF(2, 3) virtual void log(const char* format, ...) = 0;
    ENGINE_PRINTF(2, 0) virtual void vlog(const char* format, va_list args) = 0;
};

} // namespace Engine
