// The shop screen: page restore and storing, the buy-stars banner, the
// pack-offer dialog, closing, and a shop without its layout.

#include "ShopFixture.h"

#include "shop/cShop.h"
#include "state/cProfileProperties.h"
#include "shop/cPageTower.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Holds the page index, 0 to 4, which is the tab's id less 3.
const char* kPageKey = "shop_last_opened_page";

class Shop : public ShopFixture {
protected:
    std::unique_ptr<cShop> shop;

    // The shop must go before the base fixture deletes the towers, perks and star dialog it was
    // opened over.
    void TearDown() override
    {
        shop.reset();
        ShopFixture::TearDown();
    }

    // Loads the shop step by step until loadStep() reports the end. The limit of 1000 turns a load
    // that never ends into a failed check instead of a hang.
    void open(int returnMode = cApp::MODE_SELECTION)
    {
        shop = std::make_unique<cShop>();
        shop->m_returnMode = returnMode;
        shop->precache();
        int steps = 0;
        while (!shop->loadStep() && steps < 1000)
            ++steps;
        ASSERT_TRUE(shop->isShown());
    }

    // One touch frame of the shop; true when it closed.
    bool run()
    {
        touch->frame();
        return shop->processInput(kDt);
    }
    // Takes screen coordinates, so callers add kX and kY to a place in the shop. Once the shop has
    // closed, the || keeps processInput() from being called on it again.
    bool tapShop(float x, float y)
    {
        bool closed = false;
        tap(x, y, [&] { closed = closed || shop->processInput(kDt); });
        return closed;
    }
    // The centre of a page tab (id 3 to 7) on the screen.
    static std::pair<float, float> tab(int id)
    {
        // Tabs are 104 apart. Tab 5 starts at 16 + 2 x 104 = 224, so its centre on the screen is
        // (32 + 224 + 48, 64 + 72 + 20) = (304, 156).
        const float x = id == cShop::ID_PACKS ? 432.0f : 16.0f + static_cast<float>(id - 3) * 104.0f;
        return {kX + x + 48.0f, kY + 72.0f + 20.0f};
    }
};

TEST_F(Shop, StoredPageIsRestoredAndEveryTowerPageIsSelectedOnce)
{
    struct Row {
        int stored;
        unsigned page;
        int storedAfter;
    };
    // Values outside 0 to 4 would select a page the shop does not have.
    const Row rows[] = {{0, 0, 0}, {2, 2, 2}, {4, 4, 4}, {5, 0, 0}, {-3, 0, 0}, {1000, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        cGameState::setInt(kPageKey, row.stored);
        // Without this the tower events of the row before would satisfy the counts below.
        params->withParams.clear();
        open();
        ASSERT_NE(shop->getPages(), nullptr);
        EXPECT_EQ(shop->getPages()->getCurrentPage(), row.page);
        // A value out of range is also replaced in the profile, so 5, -3 and 1000 are all stored
        // as 0 after opening.
        EXPECT_EQ(cGameState::getInt(kPageKey, -1), row.storedAfter);
        for (const char* letter : {"A", "B", "C", "D"})
            EXPECT_GE(params->count("tap_shop_upgrades_page", "tower", letter), 1) << letter;
        // This is the shop's own release(), not the one of unique_ptr. The object itself lives on
        // until the next open() replaces it.
        shop->release();
    }
}

TEST_F(Shop, PageButtonStoresThePageAtOnce)
{
    open();
    // The shop starts on page 0, and each tab here leads away from the page shown before it, so a
    // tap that did nothing would be noticed.
    for (int id : {5, 7, 4, 3}) {
        const auto at = tab(id);
        EXPECT_FALSE(tapShop(at.first, at.second));
        EXPECT_EQ(cGameState::getInt(kPageKey, -1), id - 3) << id;
        EXPECT_EQ(shop->getPages()->getCurrentPage(), static_cast<unsigned>(id - 3));
    }
}

TEST_F(Shop, BuyStarsBannerFollowsTheActiveActions)
{
    // The index in this list ties the rows together: percent[i] and shown both refer to names[i].
    const char* names[] = {"bonus", "christmas2012_to_2013", "christmas2013_to_2014", "olympics", "fifty_percent"};
    struct Row {
        const char* label;
        // percent per action (0: inactive)
        int percent[5];
        // the action whose time left the caption shows (-1: plain caption)
        int shown;
    };
    const Row rows[] = {
        {"none", {0, 0, 0, 0, 0}, -1},
        {"one", {0, 0, 0, 20, 0}, 3},
        {"largest", {10, 0, 30, 20, 0}, 2},
        // A tie goes to the earlier in the order, olympics before fifty_percent.
        {"tie", {0, 0, 0, 40, 40}, 3},
        {"tie at front", {25, 25, 0, 0, 0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The time left differs per action, 3600 s for the first and 4 x 3600 + 3 x 60 = 14580 s
        // for olympics, so the caption tells whose time it shows. Adding an action replaces the
        // one of the same name from the row before.
        for (int i = 0; i < 5; ++i)
            addAction(new shoptest::TestAction(names[i], row.percent[i], row.percent[i] > 0, 3600 * (i + 1) + 60 * i));
        open();
        guiButtonEx* button = shop->getBuyStarsButton();
        ASSERT_NE(button, nullptr);
        ASSERT_GE(button->getCaptionCount(), 2u);
        // The caption and the look are checked after a drawn frame, so that they follow the
        // actions of this row.
        drawFrame([&] { shop->draw(); });
        Engine::cWString expected = L"Buy stars";
        if (row.shown >= 0) {
            expected += L"\n";
            expected += findBonusAction(names[row.shown])->getTimeLeftText();
        }
        // The first caption carries both lines, the label and the time left. The second is checked
        // for its visibility alone.
        EXPECT_EQ(button->getCaption(0)->getText(), expected);
        EXPECT_EQ(button->getCaption(1)->m_visible, row.shown >= 0);
        EXPECT_EQ(button->getState(), row.shown >= 0 ? 1u : 0u);
        shop->release();
    }
}

// The buy-stars button opens the star buying and keeps the sale look it has
// (a plain check box would flip it on the click).
TEST_F(Shop, BuyStarsButtonKeepsItsLookWhenTapped)
{
    // All five have to be registered for the banner to appear, even though olympics alone is
    // active.
    for (const char* name : {"bonus", "christmas2012_to_2013", "christmas2013_to_2014", "olympics", "fifty_percent"})
        addAction(new shoptest::TestAction(name, std::string(name) == "olympics" ? 20 : 0,
                                           std::string(name) == "olympics", 3600));
    open();
    drawFrame([&] { shop->draw(); });
    ASSERT_EQ(shop->getBuyStarsButton()->getState(), 1u);
    EXPECT_FALSE(cApp::m_buyStars->isShown());
    EXPECT_FALSE(tapShop(kX + 780.0f + 80.0f, kY + 580.0f + 22.0f));
    EXPECT_TRUE(cApp::m_buyStars->isShown());
    // The tap spans several touch frames but must be reported once.
    EXPECT_EQ(std::count(params->events.begin(), params->events.end(), std::string("tap_buy_stars_in_shop")), 1);
    // Another frame is drawn so that a look changed by the click, or by the drawing after it,
    // would show.
    drawFrame([&] { shop->draw(); });
    EXPECT_EQ(shop->getBuyStarsButton()->getState(), 1u);
}

TEST_F(Shop, BannerNeedsAllFiveActionsRegistered)
{
    // This action is active with 30 percent, yet the caption stays plain because the other four
    // are not registered.
    addAction(new shoptest::TestAction("bonus", 30, true, 7200));
    open();
    drawFrame([&] { shop->draw(); });
    EXPECT_EQ(shop->getBuyStarsButton()->getCaption(0)->getText(), Engine::cWString(L"Buy stars"));
}

TEST_F(Shop, APendingOfferHoldsTheInputUntilItsCloseButton)
{
    // The commanders' pack waits to be shown again (its second flag).
    struct WaitingPack : shoptest::TestAction {
        // The action is neither active nor given a percent, so it is the flag that brings up the
        // dialog.
        WaitingPack() : TestAction("commanders", 0, false, 600) { m_secondFlag = true; }
    };
    addAction(new WaitingPack());
    open();
    ASSERT_NE(shop->getOfferDialog(), nullptr);
    EXPECT_EQ(shop->getOfferDialog()->getGroupType(), 2);
    EXPECT_TRUE(shop->getOfferDialog()->isShown());

    // A tap on a page tab under it is the offer's: nothing under it moves.
    const auto at = tab(5);
    tapShop(at.first, at.second);
    ASSERT_NE(shop->getOfferDialog(), nullptr);
    EXPECT_EQ(shop->getPages()->getCurrentPage(), 0u);
    // Its close button (640 x 400, centred) closes it; the next tap reaches the tab.
    tapShop(192.0f + 60.0f + 88.0f, 184.0f + 320.0f + 24.0f);
    EXPECT_EQ(shop->getOfferDialog(), nullptr);
    // The tap that closed the offer must not reach the page beneath it as well.
    EXPECT_EQ(shop->getPages()->getCurrentPage(), 0u);
    tapShop(at.first, at.second);
    EXPECT_EQ(shop->getPages()->getCurrentPage(), 2u);
}

TEST_F(Shop, ShownFromALevelOffersThePackAction)
{
    // An offer the rules allow, not running yet: the shop starts it.
    struct AvailablePack : shoptest::TestAction {
        AvailablePack() : TestAction("returners", 0, false, 600) {}
        // Availability is forced here while the action starts inactive, so isActive() being true
        // later shows that the shop started it.
        bool isAvailable() override { return true; }
    };
    // The registry owns the action once it is added. The pointer is kept just to look at its state
    // and must not be deleted here.
    auto* pack = new AvailablePack();
    addAction(pack);
    // The same available pack is not offered when the shop was opened from the selection. The
    // return mode makes the difference.
    open(cApp::MODE_SELECTION);
    EXPECT_EQ(shop->getOfferDialog(), nullptr);
    EXPECT_EQ(params->count("action_pack_showed"), 0);
    shop->release();
    open(cApp::MODE_LEVEL);
    ASSERT_NE(shop->getOfferDialog(), nullptr);
    EXPECT_EQ(shop->getOfferDialog()->getGroupType(), 3);
    EXPECT_TRUE(pack->isActive());
    EXPECT_EQ(params->count("action_pack_showed", "pack", "returners"), 1);
    EXPECT_NE(cGameState::getInt(profilePropertyNames[PP_LAST_VISIT_DATE], 0), 0);
}

TEST_F(Shop, BackAndContinueClose)
{
    // x is the left edge of the tapped button within the shop: 16 for back, 848 for continue.
    struct Row {
        bool showContinue;
        float x;
        bool resume;
    };
    const Row rows[] = {{false, 16.0f, false}, {true, 16.0f, false}, {true, 848.0f, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        // Built by hand and not through open(), because m_showContinue has to be set before
        // precache().
        shop = std::make_unique<cShop>();
        shop->m_showContinue = row.showContinue;
        shop->precache();
        while (!shop->loadStep()) {
        }
        params->events.clear();
        EXPECT_TRUE(tapShop(kX + row.x + 48.0f, kY + 36.0f));
        EXPECT_EQ(shop->m_resumeLevel, row.resume);
        EXPECT_TRUE(params->has("tap_shop_close"));
        shop->release();
    }
}

TEST_F(Shop, ContinueIsOnlyBuiltWhenAsked)
{
    open();
    // The button is missing altogether, not just hidden, so a tap at its place neither closes the
    // shop nor resumes the level.
    EXPECT_EQ(shop->getObject(cShop::ID_CONTINUE), nullptr);
    EXPECT_FALSE(tapShop(kX + 848.0f + 48.0f, kY + 36.0f));
    EXPECT_FALSE(shop->m_resumeLevel);
}

TEST_F(Shop, TooFewStarsOpensTheStarBuyingDialog)
{
    // One star against the price of 3.
    cApp::m_gameState->setStars(1);
    open();
    ASSERT_FALSE(cApp::m_buyStars->isShown());
    // The buy button of the panel under the root of page A (price 3).
    tapShop(kX + 600.0f + 80.0f, kY + 432.0f + 22.0f);
    EXPECT_TRUE(cApp::m_buyStars->isShown());
    EXPECT_EQ(cApp::m_gameState->getStars(), 1);
    // The default of -1 coming back shows that no rank was stored.
    EXPECT_EQ(cGameState::getInt("tower_0_level_0_max_sublevel", -1), -1);
}

class ShopWithoutLayout : public Shop {
protected:
    void SetUp() override
    {
        // Must be set before the base SetUp, which reads it to decide whether shop/shop.xml is
        // among the files.
        m_withLayout = false;
        Shop::SetUp();
    }
};

TEST_F(ShopWithoutLayout, LogsAndWorksAsAnEmptyScreen)
{
    // open() also checks isShown(), so the load must finish and show the shop even without its
    // layout.
    open();
    EXPECT_TRUE(log.contains("(EE) Can't open shop/shop.xml")) << log.text();
    EXPECT_EQ(shop->getPages(), nullptr);
    drawFrame([&] { shop->draw(); });
    EXPECT_FALSE(tapShop(100, 100));
    shop->release();
    EXPECT_FALSE(shop->isShown());
}

} // namespace

#include "map/cSelectionManager.h"

namespace {

// The shell around the real shop: opened by a level's second result
// (continue shown), closed by back or by continue.
TEST_F(Shop, InTheShellBackFromTheContinueCaseGoesToTheMissionSelectionAndContinueToTheLevel)
{
    struct Row {
        float x;
        int mode;
    };
    const Row rows[] = {{16.0f, cApp::MODE_SELECTION}, {848.0f, cApp::MODE_LEVEL}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        auto selection = std::make_unique<cSelectionManager>();
        // Starts at 1 so that the change to 2 on going back can be told from continue, which
        // leaves it alone.
        selection->m_requestedView = 1;
        cApp::m_selection = selection.get();
        shop = std::make_unique<cShop>();
        cApp::m_shop = shop.get();
        // Pretends a level is running, so that setMode() switches to the shop from there.
        cApp::m_mode = cApp::MODE_LEVEL;
        cApp::m_state = cApp::STATE_RUNNING;
        // Back leads to the selection although the return mode is the level, because continue is
        // shown.
        shop->m_returnMode = cApp::MODE_LEVEL;
        shop->m_showContinue = true;
        shop->m_resumeLevel = false;
        cApp::setMode(cApp::MODE_SHOP, 0);
        for (int i = 0; i < 100 && cApp::m_state != cApp::STATE_RUNNING; ++i)
            cApp::loadingStep();
        ASSERT_EQ(cApp::m_mode, cApp::MODE_SHOP);
        ASSERT_TRUE(shop->isShown());
        // The press and the release go through cApp::onUpdate() and not tapShop(), since the mode
        // change after closing is the shell's work.
        touch->press({kX + row.x + 48.0f, kY + 36.0f});
        touch->frame();
        cApp::onUpdate(kDt);
        touch->release();
        touch->frame();
        cApp::onUpdate(kDt);
        EXPECT_EQ(cApp::m_mode, row.mode);
        EXPECT_EQ(selection->m_requestedView, row.mode == cApp::MODE_SELECTION ? 2 : 1);
        EXPECT_FALSE(shop->isShown());
        // cApp holds bare pointers to objects this test owns, so they are cleared before the shop
        // and the selection are destroyed. State and mode are reset for the next row.
        cApp::m_shop = nullptr;
        cApp::m_selection = nullptr;
        cApp::m_state = cApp::STATE_NOT_STARTED;
        cApp::m_mode = -1;
        shop.reset();
    }
}

} // namespace
