#pragma once
// The new-year 2014 speech bubble of the level ("view"/"bubble_view" of
// "game/new_year_2014_view.xml"): its gift grants the bonus stars of the
// "christmas2013_to_2014" sale and starts it. It zooms in from a point
// while Santa's particle sequence plays.

#include "system/dialogs/cAppearingDialog.h"

#include "cString.h"

#include <memory>

class cNewYear2014AppearEffect;

class cNewYear2014View : public cAppearingDialog {
public:
    static constexpr const char* kFileName = "game/new_year_2014_view.xml";
    static constexpr const char* kActionName = "christmas2013_to_2014";
    static constexpr int kApplyId = 1;
    static constexpr int kCostId = 2;
    static constexpr int kGiftNotification = 26;

    cNewYear2014View();

    bool processInput(float frameTime) override;
    bool isShown() override { return m_visible; }

    cNewYear2014AppearEffect* getAppearEffect() const;
    // The cost text with the action's duration, percent and stars: "%t"
    // first; only with it "%p" and "%s".
    static Engine::cWString fillCostText(Engine::cWString text, const Engine::cWString& duration, int percent,
                                         int stars);

private:
    // The gift: false (the view stays) without a game state or notification queue.
    bool applyGift();
};
