/*
 * Offers the pack only to players in money group 0, from the third day after install, once
 * m_trigger seconds have passed since the stored period time.
 */
#include "cFirstMoneyGroupAction.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "system/cXmlHolder.h"
#include "cStoreOverlays.h"

#include "Conversions.h"
#include "iXML.h"

#include <algorithm>

cFirstMoneyGroupAction::cFirstMoneyGroupAction() : cKeyedBonusAction("first_group", "first_money_group_action")
{
    loadFile(kFileName);
    // Attributes on the root override those of "condition".
    const cXmlHolder document{Engine::cString(kFileName)};
    if (document)
        loadCondition(document.get());
}

void cFirstMoneyGroupAction::loadCondition(const Engine::iXML* condition)
{
    if (!condition)
        return;
    loadPack(condition);
    m_trigger << condition->getAttribute("period");
}

int64_t cFirstMoneyGroupAction::loadPeriodTime()
{
    return loadTimeKey(kPeriodKey);
}

void cFirstMoneyGroupAction::savePeriodTime(int64_t seconds)
{
    saveTimeKey(kPeriodKey, seconds);
}

bool cFirstMoneyGroupAction::isAvailable()
{
    // Refusing here leaves m_periodTime untouched, so it is corrected only for eligible players.
    if (Engine::updateMoneyGroup() != 0 || Engine::getDaysSinceInstall() < 3)
        return false;
    // A period after now (the clock set back) counts from now on.
    const int64_t now = nowSeconds();
    m_periodTime = std::min(m_periodTime, now);
    // With a period of 600, the offer is off at 599 seconds and on at 600.
    return now - m_periodTime >= m_trigger;
}
