#pragma once
// The bot waits for the partner's money to reach what a failed operation
// needs, up to the collecting time-out of the tower kind (money that is
// there counts before the time-out). States: 0 new,
// 1 waiting, 2 money reached, 3 timed out.

#include "system/cCountDown.h"

namespace Engine { class iXML; }

class cBotMoneyCollecting {
public:
    enum eState { NEW = 0, WAITING = 1, REACHED = 2, TIMED_OUT = 3 };

    cBotMoneyCollecting(const Engine::iXML* document, int requiredMoney, int towerKind);

    void update(float dt);
    int getState() const { return m_state; }
    bool isFinished() const { return m_state == REACHED || m_state == TIMED_OUT; }
    int getRequiredMoney() const { return m_requiredMoney; }
    float getTimeout() const { return m_countDown.getDuration(); }

private:
    cCountDown m_countDown;
    int m_state = NEW;
    int m_requiredMoney = 0;
};
