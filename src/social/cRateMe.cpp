/*
 * Counts mission medals and opens the rating dialog when a run or the total reaches its mark, then
 * acts on the button clicked. onMissionResult() calls show(), which builds the widgets, and
 * processInput() handles the result and hides the dialog again. Two saved flags, one for yes and
 * one for never, end the counting for good.
 */
#include "cRateMe.h"

#include "Platform.h"
#include "shell/GameHelpers.h"
#include "state/cGameState.h"
#include "system/XmlChild.h"
#include "system/buttons/guiButtonEx.h"
#include "system/cXmlHolder.h"
#include "system/widgets/guiManager.h"

cRateMe::cRateMe() : m_missionCount(cGameState::getInt("remindme_missions_cond_3", 0)) {}

cRateMe::~cRateMe() = default;

void cRateMe::show(bool visible)
{
    if (visible && m_shown)
        return;   // one result can meet two conditions
    cDialog::show(visible);
    if (!visible) {
        // The button pointers are cleared along with the widgets, so that none is left pointing at
        // a dropped button.
        m_widgets.reset();
        m_leftButton = nullptr;
        m_rightButton = nullptr;
        m_loaded = false;
        return;
    }
    reportEvent("show_rateapp");
    const cXmlHolder document{Engine::cString(kFileName)};
    const Engine::iXML* root = document.get();
    if (!root)
        return;
    load(root);
    if (childOf(root, "btnnever"))
        addObject(new guiButtonEx(RESULT_NEVER, root, "btnnever"));
    cGameState::getConfigString(m_rateUrl, "RateMeUrl");
    cDialog::show(true);
}

bool cRateMe::processInput(float frameTime)
{
    cDialog::processInput(frameTime);
    switch (m_result) {
    case 0:
        return false;
    case RESULT_YES: {
        reportEvent("tap_yes_in_rateapp");
        // The stars come once: when the flag is first set.
        const bool first = cGameState::getInt("remindme_never_show", 0) == 0;
        cGameState::setInt("remindme_never_show", 1);
        Platform::openURL(Engine::cString(m_rateUrl.c_str()));
        if (first)
            cGameState::addStars(kReward);
        break;
    }
    case RESULT_LATER:
        reportEvent("tap_later_in_rateapp");
        // The saved count goes back to 0 with the counters, so a restart does not bring the old
        // total back.
        m_goldRun = 0;
        m_goodRun = 0;
        m_missionCount = 0;
        cGameState::setInt("remindme_missions_cond_3", 0);
        break;
    case RESULT_NEVER:
        reportEvent("tap_no_in_rateapp");
        cGameState::setInt("remindme_never_show_by_no", 1);
        break;
    default:
        break;
    }
    show(false);
    return true;
}

void cRateMe::onMissionResult(int medal)
{
    if (cGameState::getInt("remindme_never_show", 0) != 0 || cGameState::getInt("remindme_never_show_by_no", 0) != 0)
        return;
    if (medal == MEDAL_GOLD) {
        // Equality, not >=: a third gold in the same run does not ask again. Silver, silver,
        // silver, gold, gold meets this mark and the one of five on the same result; show()
        // ignores the second request.
        if (++m_goldRun == 2)
            show(true);
    } else {
        m_goldRun = 0;
    }
    if (medal == MEDAL_GOLD || medal == MEDAL_SILVER) {
        if (++m_goodRun == 5)
            show(true);
    } else {
        m_goodRun = 0;
    }
    if (++m_missionCount == 15)
        show(true);
}
