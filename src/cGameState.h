#pragma once
// The player's state. For now only what the effects read of it: the world
// being played, the speed-up and the pause of the level.

#include <cstdint>

class cGameState {
public:
    virtual ~cGameState() = default;

    // The game-time multiplier used while speed-up is on.
    int32_t getSpeedUpFactor() const { return m_speedUpFactor; }
    bool isSpeedUp() const { return m_speedUp; }
    void setPaused(bool paused) { m_paused = paused; }

    // Index of the world being played (0-based).
    int32_t m_lastWorld = 0;
    int32_t m_speedUpFactor = 6;
    bool m_speedUp = false;
    bool m_paused = false;
};
