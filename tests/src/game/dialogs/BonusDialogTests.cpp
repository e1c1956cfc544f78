// The bonus action's offer over its own layout: the time left of the running
// action "bonus", and a press that runs the owner's callback, opens the
// star-buying dialog and hides the offer.

#include "DialogsFixture.h"

#include "game/dialogs/cBonusDialog.h"
#include "store/cBonusActions.h"
#include "store/cKeyedBonusAction.h"
#include "store/cStoreOverlays.h"
#include "system/widgets/cAnimatedText.h"

namespace {

// The data pointer must point to a live int. Counting calls instead of setting a flag lets the
// test catch a callback that runs twice for one press.
void countCall(void* data) { ++*static_cast<int*>(data); }

// A running "bonus" with a fixed time left.
class TimedBonus : public cKeyedBonusAction {
public:
    TimedBonus() : cKeyedBonusAction("bonus", "bonus_action", 20) {}
    // Fixed text keeps the expected label independent of the clock, and it differs from the
    // "00:00" expected while no action runs.
    Engine::cWString getTimeLeftText() const override { return Engine::cWString("05:42"); }
};

class BonusDialog : public DialogsFixture {
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        createBonusActions();
        cApp::m_buyStars = new cBuyStars();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, with the static pointer cleared so that nothing
        // later reaches the deleted dialog.
        delete cApp::m_buyStars;
        cApp::m_buyStars = nullptr;
        destroyBonusActions();
        DialogsFixture::TearDown();
    }
    TimedBonus& addBonus()
    {
        auto action = std::make_unique<TimedBonus>();
        // Taken before the move empties the local pointer. The object itself stays where it is, so
        // the reference holds as long as the entry in bonusActions does.
        TimedBonus& bonus = *action;
        (*bonusActions)["bonus"] = std::move(action);
        return bonus;
    }
};

TEST_F(BonusDialog, TheTimeLeftIsTheRunningActionsOwn)
{
    cBonusDialog dialog;
    ASSERT_NE(dialog.timeText(), nullptr);
    dialog.show(true);
    // The dialog is shown once and stays open through all three stages, so the label has to follow
    // the action from frame to frame.
    drawFrame([&] { dialog.draw(); });
    EXPECT_EQ(dialog.timeText()->getText(), Engine::cWString("00:00")) << "no such action";
    TimedBonus& bonus = addBonus();
    drawFrame([&] { dialog.draw(); });
    EXPECT_EQ(dialog.timeText()->getText(), Engine::cWString("00:00")) << "not running";
    bonus.start();
    drawFrame([&] { dialog.draw(); });
    EXPECT_EQ(dialog.timeText()->getText(), Engine::cWString("05:42"));
}

TEST_F(BonusDialog, ThePressedButtonDecidesWhetherTheStarShopOpens)
{
    // The 440 x 260 offer at (292, 254): "Take it" (102) and "Later" (right).
    const struct {
        // Screen points: 404 and 620 lie 112 and 328 units into the panel, both 200 below its top.
        float x, y;
        int result;
        int taken, later;
        bool starShop;
    } cases[] = {{404, 454, cBonusDialog::kOffer, 1, 0, true}, {620, 454, 2, 0, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // The star shop outlives each round: the first case leaves it open, which would fail the
        // second case's check that it stays closed.
        cApp::m_buyStars->show(false);
        cBonusDialog dialog;
        int taken = 0, later = 0;
        dialog.setLeftButtonCallback(countCall, &taken);
        dialog.setRightButtonCallback(countCall, &later);
        dialog.show(true);
        EXPECT_TRUE(dialog.isShown());
        EXPECT_FALSE(dialog.processInput(kDt)) << "no click";
        bool pressed = false;
        // processInput stands left of the || so that it still runs after a press was seen; an
        // earlier true is kept.
        tap(c.x, c.y, [&] { pressed = dialog.processInput(kDt) || pressed; });
        EXPECT_TRUE(pressed);
        EXPECT_EQ(dialog.getResult(), c.result);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(later, c.later);
        EXPECT_EQ(cApp::m_buyStars->isShown(), c.starShop);
        EXPECT_FALSE(dialog.isShown());
    }
}

} // namespace
