#pragma once
// A text that blinks: its alpha falls and rises at "speed" per second.

#include "guiText.h"

class guiTextUrgent : public guiText {
public:
    guiTextUrgent(int id, const Engine::iXML* parent, const char* tag);

    int update(float frameTime) override;
    void reset() override;

    float getPhase() const { return m_phase; }
    bool isRising() const { return m_rising; }

protected:
    float m_speed = 1.0f;
    float m_phase = 1.0f;
    bool m_rising = true;
    uint32_t m_urgentColor = 0xFFFFFFFFu;
};
