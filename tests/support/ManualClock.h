#pragma once
// A millisecond clock a test moves by hand; installed as the platform clock
// while it lives.

#include "Platform.h"

#include <cstdint>

class ManualClock {
public:
    explicit ManualClock(uint32_t startMs = 1000) : m_now(startMs)
    {
        Platform::setClockSource([this] { return m_now; });
    }
    ~ManualClock() { Platform::setClockSource(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    uint32_t now() const { return m_now; }
    void set(uint32_t ms) { m_now = ms; }
    void advance(uint32_t ms) { m_now += ms; }

private:
    uint32_t m_now;
};
