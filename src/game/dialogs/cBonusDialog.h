#pragma once
// The level's offer of the time-limited bonus action "bonus"
// ("game/confirmation_bonus.xml"): the offer button (102) and the time the
// action has left (103, when the layout has it). 102 runs the left callback
// (the owner starts the purchase) and opens the star-buying dialog; any
// click hides the offer.

#include "system/dialogs/cDialog.h"

class cAnimatedText;

class cBonusDialog : public cDialog {
public:
    static constexpr const char* kFileName = "game/confirmation_bonus.xml";
    static constexpr int kOffer = 102;
    static constexpr int kTime = 103;

    cBonusDialog();

    void draw() override;
    bool processInput(float frameTime) override;
    // Only the shown flag: the widgets are not told.
    void show(bool visible) override { m_shown = visible; }

    cAnimatedText* timeText() const { return m_timeText; }

private:
    cAnimatedText* m_timeText = nullptr;
};
