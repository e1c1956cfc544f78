#pragma once
// Small runtime services of the realtime client: wall-clock milliseconds, the
// thread starter and the integer logarithm.

#include <cstdint>

namespace Relay {
namespace Common {

// Milliseconds of the time of day, wrapping modulo 2^32 (the upper half is 0).
std::int64_t getTimeMillis();

// Runs function(argument) on a new detached thread; each thread gets its own
// copy of both. 0 on success (nothing happens for a null function), else the
// thread-creation error.
int startThread(void (*function)(void*), void* argument);

// floor(log2(x)), -1 for 0.
int floorLog2(std::uint32_t x);

namespace Internal {
// The millisecond clock for a time of day given in seconds and microseconds.
std::int64_t millisFromTimeOfDay(std::int64_t seconds, std::int64_t microseconds);
} // namespace Internal

} // namespace Common
} // namespace Relay
