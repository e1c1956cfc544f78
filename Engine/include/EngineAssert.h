#pragma once
// Soft assertions: log the failed condition and go on.

#include "Platform.h"

namespace Engine {

inline void softAssert(const char* message, const char* file, int line)
{
    Platform::log("Assert Message('%s') at %s:%d", message, file, line);
}

} // namespace Engine

#define ENGINE_SOFT_ASSERT(cond, message)                          \
    do {                                                           \
        if (!(cond))                                               \
            ::Engine::softAssert((message), __FILE__, __LINE__);   \
    } while (0)
