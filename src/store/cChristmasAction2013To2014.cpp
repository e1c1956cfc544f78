/*
 * Loads the sale's file on construction and pauses the sale on destruction; a stored start time or
 * an incomplete achievement makes it unavailable.
 */
#include "cChristmasAction2013To2014.h"

#include "shell/cApp.h"
#include "system/XmlChild.h"

#include "Conversions.h"
#include "iXML.h"

cChristmasAction2013To2014::cChristmasAction2013To2014() : cKeyedBonusAction("christmas2013_to_2014", "christmas_action_2013_2014")
{
    loadFile(kFileName);
}

cChristmasAction2013To2014::~cChristmasAction2013To2014()
{
    pause();
}

bool cChristmasAction2013To2014::isAvailable()
{
    return loadStartTime() == 0 && cApp::isAchievementCompleted(&kAchievementKind);
}

void cChristmasAction2013To2014::load(const Engine::iXML* root)
{
    // The base reads its settings first; without an "action" element m_bonusStars keeps the value
    // it had.
    cKeyedBonusAction::load(root);
    if (const Engine::iXML* action = childOf(root, "action"))
        m_bonusStars << action->getAttribute("bonus_stars");
}
