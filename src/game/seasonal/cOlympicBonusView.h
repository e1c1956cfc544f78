#pragma once
// The Olympic bonus offer of the level: applying it credits the "olympics"
// action's bonus stars, starts the action and opens the star-buying dialog.
// Hiding keeps it shown until its appear effect has played out.

#include "system/dialogs/cDialog.h"

#include <memory>

class cAppearEffect;

class cOlympicBonusView : public cDialog {
public:
    static constexpr const char* kFileName = "game/olympic_bonus.xml";
    static constexpr const char* kActionName = "olympics";
    static constexpr int kApplyId = 1;

    cOlympicBonusView();
    ~cOlympicBonusView() override;

    void draw() override;
    // 1 when a widget fired: apply hides the view, any other id keeps it.
    bool processInput(float frameTime) override;
    void show(bool visible) override;
    bool isShown() override { return m_shown; }

    cAppearEffect* effect() const { return m_effect.get(); }

private:
    void onHidden(void*);
    void applyBonus();

    std::unique_ptr<cAppearEffect> m_effect;
};
