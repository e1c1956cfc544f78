/*
 * Keeps the start as wall-clock milliseconds and works out the remaining seconds on each call, so
 * no frame update is needed.
 */
#include "cRealTimeCountDown.h"

#include "Platform.h"

namespace {

int64_t nowMs()
{
    return Platform::getWallClockMicroseconds() / 1000;
}

} // namespace

void cRealTimeCountDown::start(float duration)
{
    m_start = nowMs();
    m_duration = duration;
}

float cRealTimeCountDown::remaining()
{
    const int64_t now = nowMs();
    if (m_start > now)
        m_start = now;
    return m_duration - static_cast<float>(static_cast<double>(now - m_start) * 0.001);
}
