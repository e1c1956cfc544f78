/*
 * Stops subtracting at or below zero, so the remainder may end slightly negative.
 */
#include "cCountDown.h"

bool cCountDown::tick(float dt)
{
    if (m_remaining > 0.0f)
        m_remaining -= dt;
    return m_remaining <= 0.0f;
}
