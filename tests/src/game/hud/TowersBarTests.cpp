// The tower bar: presses, drags and their tip, the slide, the disabled look
// of a slot the money does not cover, the hero-tower collection with its
// done button, and the price button's caption.

#include "TowersBarFixture.h"

#include "game/hud/cPriceButton.h"
#include "game/hud/cTowerHeroSlot.h"
#include "game/hud/cTowerSlot.h"
#include "game/towers/cNode.h"
#include "system/drawing/gfxFont.h"
#include "system/widgets/guiManager.h"

#include "state/cResumeGame.h"
#include "notifications/cToolTip.h"
#include "cXML.h"
#include "iFileManager.h"


namespace {

using namespace bar_test;

class TowersBar : public BarScreen {};

TEST_F(TowersBar, APressAndReleaseShowsThenHidesTheTipAndTakesNoTower)
{
    cTowersBar& b = makeBar();
    touch->press(slotCentre(1));
    EXPECT_EQ(frame(), -1);
    ASSERT_NE(b.getTip(), nullptr);
    EXPECT_TRUE(b.getTip()->isVisible());
    ASSERT_NE(b.getTip()->text(), nullptr);
    EXPECT_EQ(b.getTip()->text()->getText(), Engine::cWString("kind 1"));
    EXPECT_FALSE(b.isIdle());
    touch->release();
    // Released within the drag length: the tip goes, the bar passes through
    // hiding and showing and no kind comes out.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(frame(), -1) << i;
    EXPECT_FALSE(b.getTip()->isVisible());
    EXPECT_FALSE(b.isTracking());
    EXPECT_EQ(b.getSlideState(), cTowersBar::Shown);
    EXPECT_TRUE(b.isIdle());
}

TEST_F(TowersBar, ADragBeyondTheDragLengthReturnsTheKindAndSlidesTheBarOut)
{
    // A distance of exactly 5 is still within the drag length and gives -1, while 6 is past it;
    // -30 shows that a drag to the left counts as well as one to the right.
    const struct {
        int slot;
        float dx;
        int kind;
    } cases[] = {{0, 5.0f, -1}, {0, 6.0f, 0}, {2, 20.0f, 2}, {3, -30.0f, 3}};
    for (const auto& c : cases) {
        cTowersBar& b = makeBar();
        EXPECT_FLOAT_EQ(b.getDragLength(), 5.0f);
        // Starts as true, so the false expected below can only come from the bar writing it.
        bool fromHero = true;
        EXPECT_EQ(pressAndDrag(slotCentre(c.slot), c.dx, &fromHero), c.kind) << c.slot << " " << c.dx;
        if (c.kind < 0) {
            touch->release();
            continue;
        }
        EXPECT_FALSE(fromHero);
        EXPECT_EQ(state().m_selectedHeroSlot, 0);
        // While the finger stays the bar slides out at 300 units a second up
        // to the hide delta; lifted, it comes back.
        EXPECT_EQ(b.getSlideState(), cTowersBar::Hiding);
        // 300 units a second for 0.1 s gives 30; the next 0.25 s would add 75 and reach 105, which
        // is cut to the layout's hide_delta of 80.
        frame(0.1f);
        EXPECT_NEAR(b.getSlideOffset(), 30.0f, 1e-3f);
        frame(0.25f);
        EXPECT_EQ(b.getSlideState(), cTowersBar::Hidden);
        EXPECT_FLOAT_EQ(b.getSlideOffset(), 80.0f);
        EXPECT_FALSE(b.isIdle());
        touch->release();
        // This frame only turns the bar round and leaves the offset at 80. The next takes off 30,
        // giving 50, and the last would take off 60 and is stopped at 0.
        frame(0.1f);
        EXPECT_EQ(b.getSlideState(), cTowersBar::Showing);
        frame(0.1f);
        EXPECT_NEAR(b.getSlideOffset(), 50.0f, 1e-3f);
        frame(0.2f);
        EXPECT_EQ(b.getSlideState(), cTowersBar::Shown);
        EXPECT_FLOAT_EQ(b.getSlideOffset(), 0.0f);
        EXPECT_TRUE(b.isIdle());
    }
}

TEST_F(TowersBar, AFingerLiftedFarAwayWithinOneFrameTakesNoTower)
{
    cTowersBar& b = makeBar();
    touch->press(slotCentre(0));
    EXPECT_EQ(frame(), -1);
    // Both events fall between two frames, so the bar first meets the distance when the finger is
    // already up; a drag counts only while it is down.
    touch->move(cVector2(400, 400));
    touch->release();
    EXPECT_EQ(frame(), -1);
    EXPECT_FALSE(b.isTracking());
    EXPECT_FALSE(b.getTip()->isVisible());
}

TEST_F(TowersBar, AHeroSlotDragReturnsItsKindWithTheOutFlagSet)
{
    state().setHeroTowerProperties(1, cHeroTowerProperties(2, 0, 0, 0));
    makeBar();
    bool fromHero = false;
    EXPECT_EQ(pressAndDrag(heroCentre(1), 10.0f, &fromHero), 2);
    EXPECT_TRUE(fromHero);
    // A hero drag leaves -1 here, where a drag from a tower slot leaves 0.
    EXPECT_EQ(state().m_selectedHeroSlot, -1);
}

TEST_F(TowersBar, MoneyBelowThePriceGivesTheDisabledLookYetTheDragStarts)
{
    cTowersBar& b = makeBar();
    ASSERT_NE(b.getSlot(3), nullptr);
    EXPECT_EQ(b.getSlot(3)->getPrice(), m_tree->getNode(3)->getPrice(0));
    // Money equal to slot 0's price is enough for it, so this one amount gives an affordable slot
    // and, as asserted next, one that is too dear.
    state().setMoney(b.getSlot(0)->getPrice(), false);
    ASSERT_LT(state().getMoney(false), b.getSlot(3)->getPrice());
    drawBar();
    // Slot 0 on its own face and plate; slot 3 grey on the red plate.
    const int x0 = 8, x3 = 8 + 56 * 3;
    EXPECT_GT(countNear(x0, 8, x0 + 48, 40, 70, 170, 70), 200) << "slot 0's face";
    EXPECT_GT(countNear(x0, 56, x0 + 48, 72, 55, 37, 18), 100) << "slot 0's plate";
    EXPECT_EQ(countNear(x0, 56, x0 + 48, 72, 140, 37, 37), 0);
    EXPECT_GT(countNear(x3, 8, x3 + 48, 40, 115, 115, 115), 200) << "slot 3's disabled face";
    // Grey 115 is within 40 of this colour in red and green, 35 off in each, but 65 off in blue,
    // so the disabled face cannot be counted as the slot's own.
    EXPECT_EQ(countNear(x3, 8, x3 + 48, 40, 150, 80, 180), 0) << "slot 3's own face";
    EXPECT_GT(countNear(x3, 56, x3 + 48, 72, 140, 37, 37), 100) << "slot 3's disabled plate";
    EXPECT_FALSE(b.getSlot(3)->wasAffordable());
    // Drawn disabled, the slot still takes the press and the drag.
    EXPECT_TRUE(b.getSlot(3)->isEnabled());
    EXPECT_EQ(pressAndDrag(slotCentre(3), 10.0f), 3);
}

TEST_F(TowersBar, WhileCollectingTheTowerSlotsAreNeitherDrawnNorUsed)
{
    cTowersBar& b = makeBar();
    b.setHeroPlacement(true);
    EXPECT_TRUE(state().m_collectingHeroes);
    drawBar();
    EXPECT_EQ(countNear(8, 8, 56, 40, 70, 170, 70), 0) << "slot 0 drawn while collecting";
    EXPECT_EQ(pressAndDrag(slotCentre(0), 20.0f), -1);
    EXPECT_FALSE(b.getTip()->isVisible());
    touch->release();
    frame();
    b.setHeroPlacement(false);
    drawBar();
    EXPECT_GT(countNear(8, 8, 56, 40, 70, 170, 70), 200);
}

TEST_F(TowersBar, InCoOpWhileCollectingTheBarTakesNothing)
{
    // The hero slot holds kind 1 in both cases, so only the game mode decides: mode 0 hands the
    // hero out while collecting, mode 2 gives -1.
    const struct {
        int mode;
        int kind;
    } cases[] = {{0, 1}, {2, -1}};
    for (const auto& c : cases) {
        state().m_gameMode = c.mode;
        state().setHeroTowerProperties(1, cHeroTowerProperties(1, 0, 0, 0));
        cTowersBar& b = makeBar();
        b.setHeroPlacement(true);
        EXPECT_EQ(pressAndDrag(heroCentre(1), 20.0f), c.kind) << c.mode;
        touch->release();
        frame();
        b.setHeroPlacement(false);
    }
    state().m_gameMode = 0;
}

TEST_F(TowersBar, TheDoneButtonEndsTheCollectionAndDeletesTheResumeFile)
{
    cTowersBar& b = makeBar();
    b.setHeroPlacement(true);
    ASSERT_NE(b.barWidgets().getObject(cTowersBar::kDoneId), nullptr);
    EXPECT_TRUE(b.barWidgets().getObject(cTowersBar::kDoneId)->isVisible());
    const std::string path = getResumeGamePath();
    ASSERT_FALSE(path.empty());
    writeWholeFile(std::string(Engine::iFileManager::m_this->getCommonPath()) + path, "resume");
    // Resetting first destroys the old manager before the new one is built; a plain assignment
    // would build the new one while the old still lived. The assertion that follows makes sure the
    // file is found, or its absence at the end would prove nothing.
    files.reset();
    files = std::make_unique<Engine::cFileManager>("", "pack");
    ASSERT_TRUE(hasResumeGame());
    state().m_resumeFlag = false;
    // The point lies on the done button, which kDone places at 920, 712 with a size of 96 by 40.
    // Press and release get a frame each.
    touch->press(cVector2(960, 730));
    frame();
    touch->release();
    EXPECT_EQ(frame(), -1);
    EXPECT_FALSE(state().m_collectingHeroes);
    EXPECT_FALSE(b.isCollecting());
    EXPECT_TRUE(state().m_resumeFlag);
    EXPECT_FALSE(hasResumeGame());
    EXPECT_FALSE(b.barWidgets().getObject(cTowersBar::kDoneId)->isVisible());
}

TEST_F(TowersBar, SlotsAndTipsBeyondFourAreLeftOutAndAMissingTipIsEmpty)
{
    cTowersBar& b = makeBar(layout(6, 2));
    EXPECT_EQ(b.slotWidgets().getObjects().size(), 4u);
    for (int kind = 0; kind < 4; ++kind) {
        ASSERT_NE(b.getSlot(kind), nullptr) << kind;
        EXPECT_EQ(b.getSlot(kind)->getKind(), kind);
    }
    EXPECT_EQ(b.getTipTexts().size(), 2u);
    // Slot 3 exists but only texts 0 and 1 were given, so its tip still appears, with an empty
    // text.
    touch->press(slotCentre(3));
    frame();
    EXPECT_TRUE(b.getTip()->isVisible());
    EXPECT_TRUE(b.getTip()->text()->getText().empty());
    Engine::cVector2 point;
    EXPECT_TRUE(b.getSlotPoint(3, point));
    // The point is the middle of the slot's top edge: 8 + 168 + 24 = 200 across and 8 down.
    EXPECT_FLOAT_EQ(point.x, 8 + 56 * 3 + 24);
    EXPECT_FLOAT_EQ(point.y, 8);
    EXPECT_FALSE(b.getSlotPoint(4, point));
}

TEST_F(TowersBar, APriceBelowOneIsZeroAndTheCaptionWrapsTheDigits)
{
    const std::string text = "<root>" + slotXml("slot", 0, 8) + "</root>";
    Engine::cXML xml(text.c_str(), static_cast<int>(text.size()));
    cPriceButton button(1, &xml, "slot");
    ASSERT_NE(button.getPriceFont(), nullptr);
    // -3 and 0 both end as 0, and 1 is the smallest price kept. One button takes all four in turn,
    // so each caption must be built anew from the digits and not added to the last one.
    const struct {
        int price;
        int expected;
        const char* text;
    } cases[] = {{-3, 0, "$0!"}, {0, 0, "$0!"}, {1, 1, "$1!"}, {250, 250, "$250!"}};
    for (const auto& c : cases) {
        button.setPrice(c.price);
        EXPECT_EQ(button.getPrice(), c.expected) << c.price;
        EXPECT_EQ(button.getPriceFont()->getText(), Engine::cWString(c.text)) << c.price;
    }
}

} // namespace
