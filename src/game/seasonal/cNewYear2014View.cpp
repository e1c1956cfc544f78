/*
 * Shows a gift bubble loaded from XML, with an apply button and a text describing the running
 * bonus action. The constructor fills that text from the action found under kActionName, and
 * applyGift() looks the action up again when the button is pressed. processInput() links the two:
 * it runs the base dialog, advances the appear effect and hides the bubble once the gift has been
 * taken.
 */
#include "cNewYear2014View.h"

#include "cNewYear2014AppearEffect.h"

#include "notifications/cNotification.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "store/cBonusActions.h"
#include "store/cChristmasAction2013To2014.h"
#include "system/XmlChild.h"
#include "system/buttons/guiButtonEx.h"
#include "system/drawing/gfxRenderer.h"
#include "system/cXmlHolder.h"
#include "system/widgets/guiText.h"

#include "Platform.h"
#include "iXML.h"

#include <string>

namespace {

// The marker must be two characters long, as exactly two are replaced. Returns false and leaves
// the text alone if it is not found.
bool replaceFirst(Engine::cWString& text, const wchar_t* what, const Engine::cWString& with)
{
    const size_t at = text.find(what);
    if (at == Engine::cWString::npos)
        return false;
    text.replace(at, 2, with);
    return true;
}

} // namespace

// The "%t" marker decides: without it the text comes back unchanged, even if it holds "%p" or
// "%s". With duration "3 h", 20 percent and 5 stars, "%t, %p, %s" becomes "3 h, 20, 5".
Engine::cWString cNewYear2014View::fillCostText(Engine::cWString text, const Engine::cWString& duration, int percent,
                                                int stars)
{
    if (!replaceFirst(text, L"%t", duration))
        return text;
    replaceFirst(text, L"%p", Engine::cWString(std::to_wstring(percent).c_str()));
    replaceFirst(text, L"%s", Engine::cWString(std::to_wstring(stars).c_str()));
    return text;
}

cNewYear2014View::cNewYear2014View() : cAppearingDialog(std::make_unique<cNewYear2014AppearEffect>())
{
    const cXmlHolder document{Engine::cString(kFileName)};
    const Engine::iXML* bubble = childOf(childOf(document.get(), "view"), "bubble_view");
    if (!bubble) {
        Platform::log("(WW) cNewYear2014View: no view/bubble_view in %s", kFileName);
        return;
    }
    load(bubble);
    if (childOf(bubble, "apply_btn"))
        addObject(new guiButtonEx(kApplyId, bubble, "apply_btn"));
    if (childOf(bubble, "cost_txt")) {
        auto* cost = new guiText(kCostId, bubble, "cost_txt");
        // The cast gives null both for a missing action and for one of another type; the text then
        // keeps its markers.
        if (auto* action = dynamic_cast<cChristmasAction2013To2014*>(findBonusAction(kActionName)))
            cost->setText(
                fillCostText(cost->getText(), action->getDurationText(), action->getPercent(), action->getBonusStars()));
        addObject(cost);
    }
    appearEffect().load(bubble, "appearing_effect");
}

cNewYear2014AppearEffect* cNewYear2014View::getAppearEffect() const
{
    // Valid because the constructor handed the base class an effect of this type.
    return static_cast<cNewYear2014AppearEffect*>(&appearEffect());
}

bool cNewYear2014View::processInput(float frameTime)
{
    const bool fired = cDialog::processInput(frameTime);
    if (m_shown && m_visible)
        appearEffect().update(frameTime);
    if (!fired || m_result == 0)
        return false;
    // If applyGift() fails the bubble stays open, yet the press still counts as handled.
    if (m_result == kApplyId && applyGift())
        show(false);
    return true;
}

bool cNewYear2014View::applyGift()
{
    cGameState* state = cApp::m_gameState;
    cNotification* notifications = cApp::getNotification();
    // Checked before anything is granted, so a failed call leaves the stars untouched and can be
    // repeated.
    if (!state || !notifications)
        return false;
    if (cBonusActionBase* action = findBonusAction(kActionName)) {
        cGameState::addStars(action->getBonusStars());
        action->start();
    }
    notifications->show(kGiftNotification);
    // Saved last, so that the stars added above are part of the saved state.
    state->save();
    Platform::log("(II) cNewYear2014View: the gift is taken");
    return true;
}
