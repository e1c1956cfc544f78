/*
 * Offers the bonus while its stored start time is still 0 and the game-state int
 * "is_olympic_bonus_shown" is set, and pauses it on destruction.
 */
#include "cOlympicsBonusAction.h"

#include "state/cGameState.h"
#include "system/XmlChild.h"

#include "Conversions.h"
#include "iXML.h"

cOlympicsBonusAction::cOlympicsBonusAction() : cKeyedBonusAction("olympics", "olympics_bonus_action")
{
    loadFile(kFileName);
}

cOlympicsBonusAction::~cOlympicsBonusAction()
{
    pause();
}

bool cOlympicsBonusAction::isAvailable()
{
    return loadStartTime() == 0 && cGameState::getInt("is_olympic_bonus_shown", 0) != 0;
}

void cOlympicsBonusAction::load(const Engine::iXML* root)
{
    cKeyedBonusAction::load(root);
    // Without an "action" child the stars keep their value.
    if (const Engine::iXML* action = childOf(root, "action"))
        m_bonusStars << action->getAttribute("bonus_stars");
}
