/*
 * Compares the partner's money with a fixed sum on each update until the sum is there or the time
 * runs out. cBotsManager polls the outcome and then completes the postponed operation or lets the
 * wait go.
 */
#include "cBotMoneyCollecting.h"

#include "cBotTowerOperation.h"

#include "shell/cApp.h"
#include "state/cGameState.h"

#include "EngineAssert.h"
#include "iXML.h"

namespace {

// Indexed by tower kind, so the order must follow kinds 0 to 3.
const char* const kTowerElements[] = {"tower_a", "tower_b", "tower_c", "tower_d"};

} // namespace

cBotMoneyCollecting::cBotMoneyCollecting(const Engine::iXML* document, int requiredMoney, int towerKind)
    : m_state(NEW), m_requiredMoney(requiredMoney)
{
    Engine::iXML* collecting = nullptr;
    if (document)
        document->getChild(Engine::cString("collecting_by_bot"), collecting);
    float timeout = 0.0f;
    if (towerKind >= 0 && towerKind < 4)
        timeout = bot::readFloat(collecting, kTowerElements[towerKind], "timeout");
    else
        Engine::softAssert("Tower type is invalid.", "src/game/cooperation/bot_money_collecting", 34);
    m_countDown.setDuration(timeout);
    m_countDown.restart();
}

void cBotMoneyCollecting::update(float dt)
{
    const cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    const bool expired = m_countDown.tick(dt);
    // No return here: the first update goes straight on to the money check and can already end the
    // wait.
    if (m_state == NEW)
        m_state = WAITING;
    if (m_state != WAITING)
        return;
    // The money is looked at before the time-out: a wait of 0 seconds still
    // sees money that is there.
    if (state->getMoney(true) >= m_requiredMoney)
        m_state = REACHED;
    else if (expired)
        m_state = TIMED_OUT;
}
