/*
 * Supplies a wrapping millisecond clock, a starter for detached threads and a table-based integer
 * logarithm.
 */
#include "Runtime.h"

#include <array>
#include <memory>
#include <pthread.h>
#include <sys/time.h>

namespace Relay {
namespace Common {

namespace Internal {

std::int64_t millisFromTimeOfDay(std::int64_t seconds, std::int64_t microseconds)
{
    // Unsigned arithmetic makes the wrap well defined: 4294968 seconds and 250000 microseconds
    // give 4294968000 + 250 - 4294967296 = 954.
    const std::uint32_t millis = static_cast<std::uint32_t>(seconds) * 1000u
        + static_cast<std::uint32_t>(microseconds / 1000);
    return static_cast<std::int64_t>(millis);
}

} // namespace Internal

std::int64_t getTimeMillis()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return Internal::millisFromTimeOfDay(now.tv_sec, now.tv_usec);
}

namespace {

struct ThreadStart {
    void (*function)(void*);
    void* argument;
};

void* threadEntry(void* start)
{
    // Takes ownership, so the start record is freed on the new thread once the function returns.
    std::unique_ptr<ThreadStart> own(static_cast<ThreadStart*>(start));
    own->function(own->argument);
    return nullptr;
}

constexpr std::array<signed char, 256> makeLogTable()
{
    std::array<signed char, 256> table{};
    table[0] = -1;
    for (int i = 1; i < 256; ++i) {
        int log = 0;
        while ((i >> (log + 1)) != 0)
            ++log;
        table[i] = static_cast<signed char>(log);
    }
    return table;
}

constexpr std::array<signed char, 256> LOG_TABLE = makeLogTable();

} // namespace

int startThread(void (*function)(void*), void* argument)
{
    if (!function)
        return 0;
    auto start = std::make_unique<ThreadStart>(ThreadStart{function, argument});
    pthread_t thread;
    const int result = pthread_create(&thread, nullptr, threadEntry, start.get());
    if (result != 0)
        return result;
    // Only a successful start passes ownership on; on failure the unique_ptr frees the record. The
    // thread may already have deleted it, so it must not be read from here on.
    start.release();
    // Nobody waits for the thread; its resources go when it ends.
    pthread_detach(thread);
    return 0;
}

// Testing from the top byte down keeps each table index below 256. For 1000 the third test finds
// 1000 >> 8 = 3, giving 8 + 1 = 9.
int floorLog2(std::uint32_t x)
{
    if (const std::uint32_t top = x >> 24)
        return 24 + LOG_TABLE[top];
    if (const std::uint32_t upper = x >> 16)
        return 16 + LOG_TABLE[upper];
    if (const std::uint32_t high = x >> 8)
        return 8 + LOG_TABLE[high];
    return LOG_TABLE[x];
}

} // namespace Common
} // namespace Relay
