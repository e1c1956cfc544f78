#pragma once
// A countdown on the wall clock: it runs on while the game is paused or in
// the background, whatever the frame times are.

#include <cstdint>

class cRealTimeCountDown {
public:
    explicit cRealTimeCountDown(float duration = 0.0f) : m_duration(duration) {}
    virtual ~cRealTimeCountDown() = default;

    // Runs from now for that many seconds.
    void start(float duration);
    // Seconds left, below 0 once run out (far below when never started). A
    // clock set back before the start begins the countdown again from now.
    float remaining();
    float getDuration() const { return m_duration; }

private:
    float m_duration = 0.0f;
    int64_t m_start = 0;   // wall clock in milliseconds
};
