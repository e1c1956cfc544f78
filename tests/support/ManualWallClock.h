#pragma once
// A wall clock a test moves by hand (microseconds since 1970); installed as
// the platform's wall clock while it lives.

#include "Platform.h"

#include <cstdint>

class ManualWallClock {
public:
    // 2014-03-07 09:00:00 UTC by default.
    explicit ManualWallClock(int64_t startMicros = 1394182800LL * 1000000) : m_now(startMicros)
    {
        Platform::setWallClockSource([this] { return m_now; });
    }
    ~ManualWallClock() { Platform::setWallClockSource(nullptr); }
    ManualWallClock(const ManualWallClock&) = delete;
    ManualWallClock& operator=(const ManualWallClock&) = delete;

    int64_t now() const { return m_now; }
    void advanceSeconds(double seconds) { m_now += static_cast<int64_t>(seconds * 1e6); }

private:
    int64_t m_now;
};
