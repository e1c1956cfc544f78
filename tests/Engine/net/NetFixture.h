#pragma once
// Shared by the network tests: a clean main-thread queue, no proxy between
// the tests and 127.0.0.1, and a run loop stand-in that drains the queue.

#include "Platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace nettest {

inline void isolate()
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    setenv("no_proxy", "127.0.0.1", 1);
    Platform::clearMainThreadTasks();
}

// Drains the main-thread queue until done answers true; false after timeoutMs of real time.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Platform::runMainThreadTasks();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Drains the queue for a while of real time (to show that nothing happens).
inline void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

} // namespace nettest

class NetFixture : public ::testing::Test {
protected:
    void SetUp() override { nettest::isolate(); }
    void TearDown() override { Platform::clearMainThreadTasks(); }

    static bool runUntil(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        return nettest::runUntil(done, timeoutMs);
    }
    static void runFor(int ms) { nettest::runFor(ms); }
};
