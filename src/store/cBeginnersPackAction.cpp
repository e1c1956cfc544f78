/*
 * Offers the pack while the last mission played in world 0 equals the file's after_level.
 */
#include "cBeginnersPackAction.h"

#include "shell/cApp.h"
#include "state/cGameState.h"

#include "Conversions.h"
#include "iXML.h"

cBeginnersPackAction::cBeginnersPackAction() : cKeyedBonusAction("beginners", "beginners_action")
{
    loadFile(kFileName);
}

void cBeginnersPackAction::loadCondition(const Engine::iXML* condition)
{
    if (!condition)
        return;
    loadPack(condition);
    m_trigger << condition->getAttribute("after_level");
}

bool cBeginnersPackAction::isAvailable()
{
    const cGameState* state = cApp::m_gameState;
    if (!state)
        return false;
    // The default -1 marks a start key never written; a stored 0 already counts as used and blocks
    // the offer.
    return state->m_lastWorld == 0 && state->m_lastMission == m_trigger &&
           cGameState::getTime(startKey().c_str(), -1) == -1;
}
