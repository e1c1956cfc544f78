#pragma once
// The bot repairs one tower of its side whose health fell below the
// threshold, paying the repair cost from the partner's money (never
// below 0). States: 1 a tower needs a cure, 2 nothing to do or done.

#include "system/cCountDown.h"

namespace Engine { class iXML; }

class cBotTowerCuring {
public:
    enum eState { NEEDS_CURE = 1, DONE = 2 };

    // Reads "cure_by_bot" and checks the towers at once.
    explicit cBotTowerCuring(const Engine::iXML* document);

    void update(float dt);
    int getState() const { return m_state; }
    bool isFinished() const { return m_state == DONE; }
    float getThreshold() const { return m_threshold; }

private:
    cCountDown m_timeout;
    cCountDown m_cureTime;
    int m_state = DONE;
    float m_threshold = 0.0f;
};
