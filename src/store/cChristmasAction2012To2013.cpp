/*
 * Reads the sale's settings on construction, pauses it on destruction, and offers it while no
 * start time is stored and the achievement is complete.
 */
#include "cChristmasAction2012To2013.h"

#include "shell/cApp.h"

cChristmasAction2012To2013::cChristmasAction2012To2013() : cKeyedBonusAction("christmas2012_to_2013", "christmas_action")
{
    loadFile(kFileName);
}

cChristmasAction2012To2013::~cChristmasAction2012To2013()
{
    pause();
}

bool cChristmasAction2012To2013::isAvailable()
{
    return loadStartTime() == 0 && cApp::isAchievementCompleted(&kAchievementKind);
}
