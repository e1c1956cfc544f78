/*
 * Offers a pack when the player's last mission equals the level read from after_level, at most
 * once for each world. The mark that a world had its offer is kept in the stored game settings, so
 * it outlasts this object.
 */
#include "cCommandersPackAction.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "system/cXmlHolder.h"

#include "Conversions.h"
#include "iXML.h"

#include <cstdio>

cCommandersPackAction::cCommandersPackAction() : cKeyedBonusAction("commanders", "commanders_action")
{
    loadFile(kFileName);
    // Attributes on the root override those of "condition".
    const cXmlHolder document{Engine::cString(kFileName)};
    if (document)
        loadCondition(document.get());
}

void cCommandersPackAction::loadCondition(const Engine::iXML* condition)
{
    if (!condition)
        return;
    loadPack(condition);
    m_trigger << condition->getAttribute("after_level");
}

bool cCommandersPackAction::isAvailable()
{
    const cGameState* state = cApp::m_gameState;
    // Tested before the mark is touched, so asking at another mission does not use up the world's
    // offer.
    if (!state || state->m_lastMission != m_trigger)
        return false;
    char key[48];
    std::snprintf(key, sizeof key, "world_%d_commanders_action", state->m_lastWorld);
    if (cGameState::getInt(key, 0) == 1)
        return false;
    // A yes spends the offer: in world 2 the next call finds world_2_commanders_action at 1 and
    // returns false.
    cGameState::setInt(key, 1);
    return true;
}
