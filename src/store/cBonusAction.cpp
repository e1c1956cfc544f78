/*
 * Decides when the level's bonus may start, from the profile's counters, the stored times and the
 * limits its file gives.
 */
#include "cBonusAction.h"

#include "shell/cApp.h"
#include "state/cGameState.h"

#include "Conversions.h"
#include "iXML.h"

cBonusAction::cBonusAction() : cKeyedBonusAction("bonus", "bonus_action")
{
    loadFile(kFileName);
}

cBonusAction::~cBonusAction()
{
    // Must run here: in the base destructor savePauseTime would be pure virtual.
    pause();
}

void cBonusAction::loadCondition(const Engine::iXML* condition)
{
    if (!condition)
        return;
    m_afterMission << condition->getAttribute("after_mission");
    m_afterWave << condition->getAttribute("after_wave");
}

void cBonusAction::loadAction(const Engine::iXML* action)
{
    cKeyedBonusAction::loadAction(action);
    m_coolDown = 10800;
}

bool cBonusAction::isAvailable()
{
    cGameState* state = cApp::m_gameState;
    if (!state || state->m_gameMode == 2 || m_active)
        return false;
    const bool inLevel = cApp::m_mode == cApp::MODE_LEVEL;
    // Start time 0 skips the cool-down; otherwise the stored gone time must exceed 10800 seconds.
    if (loadStartTime() == 0) {
        if (!inLevel)
            return false;
    } else if (!(loadGoneTime() > static_cast<float>(m_coolDown) && inLevel)) {
        return false;
    }
    // Both limits are lowered by one: after_mission 5 is met by 4 finished missions.
    return cGameState::getInt("buy_stars_count", 0) == 0 &&
           cGameState::getInt("finish_missions_count", 0) >= m_afterMission - 1 && state->m_waves >= m_afterWave - 1;
}
