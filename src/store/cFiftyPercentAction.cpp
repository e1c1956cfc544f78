/*
 * Restarts the sale whenever its availability is asked for while inactive, and pauses it on
 * destruction.
 */
#include "cFiftyPercentAction.h"

cFiftyPercentAction::cFiftyPercentAction() : cKeyedBonusAction("fifty_percent", "fifty_percent_action")
{
    loadFile(kFileName);
}

cFiftyPercentAction::~cFiftyPercentAction()
{
    pause();
}

bool cFiftyPercentAction::isAvailable()
{
    if (!m_active)
        start();
    return true;
}
