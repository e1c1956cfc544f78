/*
 * Offers the pack once enough calendar days have passed since the stored "last_visit_date", using
 * the threshold that loadCondition() read from the settings.
 */
#include "cReturnersPackAction.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "system/cXmlHolder.h"

#include "DateTime.h"

#include "Conversions.h"
#include "iXML.h"

cReturnersPackAction::cReturnersPackAction() : cKeyedBonusAction("returners", "returners_action")
{
    loadFile(kFileName);
    // Attributes on the root override those of "condition".
    const cXmlHolder document{Engine::cString(kFileName)};
    if (document)
        loadCondition(document.get());
}

void cReturnersPackAction::loadCondition(const Engine::iXML* condition)
{
    if (!condition)
        return;
    loadPack(condition);
    m_trigger << condition->getAttribute("day_count");
}

bool cReturnersPackAction::isAvailable()
{
    if (!cApp::m_gameState)
        return false;
    const uint32_t last = static_cast<uint32_t>(cGameState::getInt("last_visit_date", 0));
    // No visit is recorded yet, so the player cannot be a returning one.
    if (last == 0)
        return false;
    // Day numbers, so a new year between the visits counts.
    const int32_t today = Engine::countDaysOfDate(Engine::unpackDateTime(Engine::getPackedLocalTime()));
    // Times of day do not count: with a trigger of 3, late on the 10th to early on the 13th is
    // enough.
    const int32_t then = Engine::countDaysOfDate(Engine::unpackDateTime(last));
    return today - then >= m_trigger;
}
