// The shop's tower pages: levels of a fresh profile, buying ranks for stars,
// unlocking children, notifications, the research discount, the panel texts
// and the rank stars.

#include "ShopFixture.h"

#include "notifications/cNotification.h"
#include "state/cProfileProperties.h"
#include "shop/cShop.h"
#include "game/hud/cUpgradeButton.h"
#include "game/towers/cNode.h"
#include "shop/cPageTower.h"
#include "shop/cPageTowerSub.h"
#include "shop/cTowerLevelButton.h"
#include "shop/cTowerStars.h"
#include "store/cConfigureAction.h"
#include "system/particles/cExplodingManager.h"
#include "system/cGameSoundManager.h"
#include "system/widgets/guiText.h"

#include "cXML.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Runs the shop against a profile prepared by the test and checks what its pages then show, charge
// and store. A typical test writes levels and stars, calls open() to build a shop from them, buys
// or taps, and compares widgets, balance and profile keys. The key built here links both ends: a
// level is stored under it and the purchase is read back from it. Global managers a test needs are
// created before open() and deleted by the test or fixture that made them. The discount, star
// layout and text formatting tables call their code directly, without a shop.
std::string levelKey(int kind, int index)
{
    return "tower_" + std::to_string(kind) + "_level_" + std::to_string(index) + "_max_sublevel";
}

class TowerPages : public ShopFixture {
protected:
    std::unique_ptr<cShop> shop;

    // The shop goes first, while everything the base fixture set up still exists for its
    // destructor to use.
    void TearDown() override
    {
        shop.reset();
        ShopFixture::TearDown();
    }

    // Steps the loading until loadStep() reports the end, so the caller gets a finished shop.
    // Stored levels and the page to show must be in the profile before this call. On a repeated
    // call the new shop is constructed before the assignment destroys the previous one.
    void open()
    {
        shop = std::make_unique<cShop>();
        shop->precache();
        while (!shop->loadStep()) {
        }
    }
    cPageTower* pages() const { return shop->getPages(); }
    cPageTowerSub* page(int kind) const { return pages()->getTowerPage(static_cast<size_t>(kind)); }
    cTowerLevelButton* button(int kind, int index) const { return page(kind)->getButton(index); }
    // The results are OR-ed because tap() may run the callback more than once: a true from one run
    // survives a false from a later one.
    bool tapShop(float x, float y)
    {
        bool closed = false;
        tap(x, y, [&] { closed = closed || shop->processInput(kDt); });
        return closed;
    }
    void tapBuy() { tapShop(kX + 600.0f + 80.0f, kY + 432.0f + 22.0f); }
    void tapLevel(int index)
    {
        // Root on top, children below it, in the order of the button indices. The index is not
        // checked and must be 0, 1 or 2.
        const float xs[] = {290.0f, 170.0f, 410.0f};
        const float ys[] = {240.0f, 420.0f, 420.0f};
        tapShop(kX + xs[index], kY + ys[index]);
    }
    // The argument is a notification number, used as the bit position in shownMask(); it is not a
    // tower kind from 0 to 3.
    bool notified(int kind) const { return (cApp::getNotification()->shownMask() >> kind) & 1u; }
};

// With nothing stored, a root counts as rank 1 and its children as -1, which is locked; 0 would be
// unlocked but not yet bought. Buttons and tree nodes must agree on this.
TEST_F(TowerPages, FreshProfileHasEveryRootAtRankOneAndTheRestLocked)
{
    open();
    ASSERT_EQ(pages()->getTowerPageCount(), 4u);
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(page(kind)->getButtonCount(), 3);
        EXPECT_EQ(button(kind, 0)->getLevel(), 1);
        EXPECT_TRUE(button(kind, 0)->isRoot());
        EXPECT_EQ(button(kind, 0)->m_id, 3);
        // Pre-order: the root, then its first and second branch.
        EXPECT_EQ(button(kind, 1)->getNode(), cApp::m_towersHierarchy->getNode(kind)->getChild(0));
        EXPECT_EQ(button(kind, 2)->getNode(), cApp::m_towersHierarchy->getNode(kind)->getChild(1));
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(button(kind, i)->getLevel(), -1);
            EXPECT_EQ(button(kind, i)->getNode()->getShopLevel(), -1);
        }
    }
    pages()->selectPage(0, true);
    // The range excludes its upper end, so 1 to 2 is the single star with index 1, the rank that
    // could be bought next.
    EXPECT_EQ(pages()->getStars()->getFirst(), 1);
    EXPECT_EQ(pages()->getStars()->getLast(), 2);
}

TEST_F(TowerPages, BuyingARankTable)
{
    struct Row {
        const char* label;
        int stored;    // stored level of the root of kind 1 (-2: none)
        int stars;
        int bought;
        int levelAfter;
        int starsAfter;
    };
    // Cannon root prices: 0, 4, 8; the improvement levels from 3 on.
    const Row rows[] = {
        {"fresh root", -2, 40, 1, 2, 36},
        {"rank 2 to 3", 2, 40, 1, 3, 32},
        {"exact stars", 1, 4, 1, 2, 0},
        {"one star short", 1, 3, 0, 1, 3},
        {"nothing", 1, 0, 0, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        profile_test::clearProfileMaps();
        if (row.stored != -2)
            cGameState::setInt(levelKey(1, 0).c_str(), row.stored);
        cApp::m_gameState->setStars(row.stars);
        open();
        pages()->selectPage(1, true);
        // At level 1 the price is 4, so 40 stars become 36; at level 2 it is 8, leaving 32.
        // Exactly 4 stars are enough, while 3 make the purchase return 0 and change nothing.
        EXPECT_EQ(page(1)->buySelected(), row.bought);
        EXPECT_EQ(button(1, 0)->getLevel(), row.levelAfter);
        EXPECT_EQ(cApp::m_gameState->getStars(), row.starsAfter);
        // The default -7 cannot be mistaken for a level, so it reveals a key that was not written.
        // A refused purchase must leave the stored value, such as 1 when one star is short.
        EXPECT_EQ(cGameState::getInt(levelKey(1, 0).c_str(), -7), row.bought ? row.levelAfter : (row.stored == -2 ? -7 : row.stored));
        // The tree takes the level (capped at 2; improvements from 3 on).
        EXPECT_EQ(button(1, 0)->getNode()->getShopLevel(), std::min(row.levelAfter, 2));
        // This is the shop's own release(), not the one of unique_ptr: the object stays owned, and
        // the next open() or TearDown() destroys it.
        shop->release();
    }
}

// The purchase takes the root from 2 to 3, and that step moves both children from -1 to 0, on the
// buttons as well as in the profile.
TEST_F(TowerPages, RankThreeUnlocksBothChildrenWithEffectAndSound)
{
    cApp::m_particles = new cExplodingManager();
    cApp::m_gameSounds = new cGameSoundManager();
    cGameState::setInt(levelKey(0, 0).c_str(), 2);
    open();
    pages()->selectPage(0, true);
    // Adding both counts means an emitter is included whichever of the two lists holds it when the
    // test looks.
    const size_t before = cApp::m_particles->getEmitterCount() + cApp::m_particles->getFreeEmitterCount();
    ASSERT_EQ(page(0)->buySelected(), 1);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(button(0, i)->getLevel(), 0) << i;
        EXPECT_EQ(cGameState::getInt(levelKey(0, i).c_str(), -7), 0) << i;
    }
    EXPECT_GT(cApp::m_particles->getEmitterCount() + cApp::m_particles->getFreeEmitterCount(), before);
    // A sound with a timeout that played is cooling down.
    ASSERT_NE(cApp::m_gameSounds->find("shop_icons"), nullptr);
    EXPECT_GT(cApp::m_gameSounds->find("shop_icons")->getCooldown(), 0.0f);
    EXPECT_GT(cApp::m_gameSounds->find("shop_stars")->getCooldown(), 0.0f);
    // The children of another kind stay locked.
    EXPECT_EQ(button(1, 1)->getLevel(), -1);
    // The shop is destroyed before the managers, so nothing in it can reach a deleted one on the
    // way out.
    shop.reset();
    delete cApp::m_gameSounds;
    cApp::m_gameSounds = nullptr;
    delete cApp::m_particles;
    cApp::m_particles = nullptr;
}

// With all other levels at 3, a single purchase completes kind 2 and with it the whole set. It
// must raise 9 for the kind and 11 for the set, and the purchase after it nothing more.
TEST_F(TowerPages, CompletingAKindAndAllKindsNotifiesOnce)
{
    // Everything researched but the second branch of kind 2 (at rank 2).
    for (int kind = 0; kind < 4; ++kind)
        for (int i = 0; i < 3; ++i)
            cGameState::setInt(levelKey(kind, i).c_str(), kind == 2 && i == 2 ? 2 : 3);
    cApp::m_gameState->setStars(500);
    open();
    // Three kinds are complete as soon as the profile is loaded, but loading must not announce
    // them; the check of 7, 8 and 10 below covers those.
    EXPECT_FALSE(notified(9));
    EXPECT_FALSE(notified(11));
    tapShop(kX + 16.0f + 2 * 104.0f + 48.0f, kY + 92.0f);
    ASSERT_EQ(pages()->getCurrentPage(), 2u);
    tapLevel(2);
    ASSERT_EQ(page(2)->getSelected(), 2);
    tapBuy();
    EXPECT_EQ(button(2, 2)->getLevel(), 3);
    EXPECT_TRUE(notified(9));
    EXPECT_TRUE(notified(11));
    for (int other : {7, 8, 10})
        EXPECT_FALSE(notified(other)) << other;
    // The mask cannot reveal a repeated notification, as its bits are already set, so the length
    // of the queue is compared instead.
    const size_t queued = cApp::getNotification()->queue().size();
    tapBuy();
    EXPECT_EQ(button(2, 2)->getLevel(), 4);
    EXPECT_EQ(cApp::getNotification()->queue().size(), queued);
}

// A discount needs an action that is registered, started and lists the kind's number as a string.
// If one of these is lacking, the full price stands, as the inactive row shows with its 3.
TEST_F(TowerPages, ResearchDiscountTable)
{
    struct Row {
        const char* label;
        bool registered;
        bool active;
        int percent;
        std::vector<std::string> items;
        int kind;
        int level;
        int price;
    };
    // Kind 0 root: level 1 costs 3, level 2 costs 6; kind 1 level 2 costs 8.
    const Row rows[] = {
        {"no action", false, false, 0, {}, 0, 1, 3},
        {"inactive", true, false, 50, {"0"}, 0, 1, 3},
        {"half, truncated", true, true, 50, {"0"}, 0, 1, 1},
        {"other kind listed", true, true, 50, {"1", "research"}, 0, 1, 3},
        {"kind listed", true, true, 25, {"2", "1"}, 1, 2, 6},
        {"below one is free", true, true, 70, {"0"}, 0, 1, 0},
        {"all of it", true, true, 100, {"0"}, 0, 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        bonusActions->clear();
        if (row.registered) {
            auto* action = new cConfigureAction("research", row.percent, row.items);
            if (row.active)
                action->start();
            addAction(action);
        }
        const cNode* node = cApp::m_towersHierarchy->getNode(row.kind);
        // Fractions are cut off: 3 at 50 percent is 1.5 and becomes 1, and at 70 percent it is 0.9
        // and becomes 0, a free rank. 8 at 25 percent is exactly 6.
        EXPECT_EQ(cPageTowerSub::priceFor(node, row.level, row.kind), row.price);
    }
}

TEST_F(TowerPages, PricesTurnGreenWhileResearchRuns)
{
    auto* action = new cConfigureAction("research", 50, {"0"});
    action->start();
    addAction(action);
    open();
    pages()->selectPage(0, true);
    EXPECT_EQ(pages()->getBuyButton()->getPrice(), 1);
    EXPECT_EQ(pages()->getBuyButton()->getCaption(0)->m_color, cPageTower::kPriceActionColor);
    action->stop();
    // Selecting a page refreshes price and colour, so it follows the stop. Kind 1 is not listed in
    // the action and would cost 4 in any case.
    pages()->selectPage(1, true);
    EXPECT_EQ(pages()->getBuyButton()->getPrice(), 4);
    EXPECT_EQ(pages()->getBuyButton()->getCaption(0)->m_color, cPageTower::kPriceColor);
}

// Takes one child through its states: -1 locked, 0 open for purchase, 1 and 2 with a rank text
// each, 3 and above endless while the text of rank 2 stays. The stored child level counts even
// though the root has no stored level and stands at rank 1.
TEST_F(TowerPages, PanelTextsAndRankStarsPerLevel)
{
    struct Row {
        int level;
        const wchar_t* description;
        bool endless;
        bool unavailable;
        bool buyEnabled;
        int first;
        int last;
    };
    const Row rows[] = {
        {-1, L"Research the machinegun twin", false, true, false, 0, 1},
        {0, L"Research the machinegun twin", false, false, true, 0, 1},
        {1, L"Rank 1: the tower can be built", false, false, true, 1, 2},
        {2, L"Rank 2: one upgrade opens", false, false, true, 2, 3},
        {3, L"Rank 2: one upgrade opens", true, false, true, 3, 3},
        {5, L"Rank 2: one upgrade opens", true, false, true, 5, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        cGameState::setInt(levelKey(0, 1).c_str(), row.level);
        open();
        pages()->selectPage(0, true);
        tapLevel(1);
        ASSERT_EQ(page(0)->getSelected(), 1);
        EXPECT_EQ(pages()->getText("info_title")->getText(), Engine::cWString(L"Machinegun twin"));
        EXPECT_EQ(pages()->getText("info_description")->getText(), Engine::cWString(row.description));
        EXPECT_EQ(pages()->getText("info_endless_description")->getText().empty(), !row.endless);
        EXPECT_EQ(pages()->getText("info_unavailable")->m_visible, row.unavailable);
        EXPECT_FALSE(pages()->getText("info_supplies_title")->m_visible);
        EXPECT_EQ(pages()->getBuyButton()->isEnabled(), row.buyEnabled);
        EXPECT_EQ(pages()->getStars()->getFirst(), row.first);
        // Up to level 2 the range spans one star; from level 3 on both ends are equal, so no
        // further star is offered.
        EXPECT_EQ(pages()->getStars()->getLast(), row.last);
        EXPECT_FALSE(pages()->getBuySecondButton()->m_visible);
        shop->release();
    }
}

// The base point is x 100 + 5 = 105 and y 40 + 2 = 42. Align 0 centres: two stars with a step of
// 10 take 20, so the first stands at 105 - 10 = 95. Align 1 runs to the right from 105. Align 2
// reverses the order, falling from 135 for rank 0 to 115 for rank 2. The upper end is excluded, so
// 3 to 3 yields no stars.
TEST(TowerStars, AlignmentTable)
{
    struct Row {
        unsigned align;
        int first;
        int last;
        std::vector<std::pair<int, float>> expected;  // rank, x
    };
    // Position x 100, delta 10, offset x 5.
    const Row rows[] = {
        {0, 1, 3, {{1, 95.0f}, {2, 105.0f}}},
        {1, 0, 3, {{0, 105.0f}, {1, 115.0f}, {2, 125.0f}}},
        {2, 0, 3, {{0, 135.0f}, {1, 125.0f}, {2, 115.0f}}},
        {0, 3, 3, {}},
    };
    const std::string text = "<p><info_stars position=\"100,40\" delta=\"10\" align=\"0\"/></p>";
    Engine::cXML xml(text.c_str(), static_cast<int>(text.size()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.align);
        cTowerStars stars(1, &xml, "info_stars");
        stars.m_align = row.align;
        stars.setOffset(Engine::cVector2(5, 2));
        stars.setRange(row.first, row.last);
        const auto layout = stars.layout();
        ASSERT_EQ(layout.size(), row.expected.size());
        for (size_t i = 0; i < layout.size(); ++i) {
            EXPECT_EQ(layout[i].first, row.expected[i].first);
            EXPECT_FLOAT_EQ(layout[i].second.x, row.expected[i].second);
            EXPECT_FLOAT_EQ(layout[i].second.y, 42.0f);
        }
    }
}

// Values are filled in when the format has exactly as many plain integer placeholders; otherwise
// the text comes back unchanged with a warning, so formatting does not read arguments that were
// not passed. An escaped percent sign is no placeholder, and %*d is refused even with two values,
// since its star would take one as the width.
TEST(SuppliesText, FormattingTable)
{
    struct Row {
        const char* format;
        std::vector<long> values;
        const char* expected;
        bool warned;
    };
    const std::string wide(300, 'x');
    const Row rows[] = {
        {"Available after mission %d", {12}, "Available after mission 12", false},
        {"Unlock now for %d stars: +%d", {250, 3}, "Unlock now for 250 stars: +3", false},
        {"%05d%%", {42}, "00042%", false},
        {"%-4d|", {7}, "7   |", false},
        {"%s after mission", {3}, "%s after mission", true},
        {"%d and %d", {1}, "%d and %d", true},
        {"no numbers", {1}, "no numbers", true},
        {"%d", {}, "%d", true},
        {"%f", {2}, "%f", true},
        {"%*d", {2, 3}, "%*d", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        LogCapture log;
        EXPECT_EQ(formatSuppliesText(row.format, row.values), row.expected);
        EXPECT_EQ(log.contains("(WW)"), row.warned);
    }
    // Longer than the format plus 64: sized to fit.
    const std::string longer = formatSuppliesText("%0200d", {1});
    // The format has 6 characters, so a buffer of that plus 64 would hold 70 and cut the 200
    // digits short. The length and the final 1 show that nothing was lost.
    EXPECT_EQ(longer.size(), 200u);
    EXPECT_EQ(longer.back(), '1');
    EXPECT_EQ(formatSuppliesText(wide + "%d", {9}), wide + "9");
}

} // namespace

class TowerPagesRender : public TowerPages {
protected:
    // Pixels near a colour in the square of that half size about a point.
    int countNear(const Engine::cVector2& at, int half, const sRGBA& colour)
    {
        // The square excludes its right and lower edges: a half size of 10 covers 20 by 20 pixels
        // of the last drawn frame.
        int n = 0;
        for (int y = static_cast<int>(at.y) - half; y < static_cast<int>(at.y) + half; ++y)
            for (int x = static_cast<int>(at.x) - half; x < static_cast<int>(at.x) + half; ++x)
                if (nearColor(pixel(x, y), colour, 24))
                    ++n;
        return n;
    }
};

// Compares frames before and after buying rank 2. More than 4 gold pixels count as a star, so its
// exact shape does not matter, while an absent star must give 0. The test has to draw again before
// reading the new state.
TEST_F(TowerPagesRender, PageAShowsTheRootsRankStarsAndItsChildrenGrayed)
{
    const sRGBA gold{240, 200, 64, 255};
    const sRGBA green{90, 200, 90, 255};
    const sRGBA gray{110, 110, 110, 255};
    open();
    ASSERT_EQ(pages()->getCurrentPage(), 0u);
    drawFrame([&] { shop->draw(); });
    savePng("_rank1");
    cTowerLevelButton* root = button(0, 0);
    EXPECT_GT(countNear(root->getRankStarPosition(0), 10, gold), 4);
    EXPECT_EQ(countNear(root->getRankStarPosition(1), 10, gold), 0);
    EXPECT_TRUE(nearColor(pixel(static_cast<int>(kX + 290 + 20), static_cast<int>(kY + 240)), green, 24));
    for (float x : {170.0f, 410.0f})
        EXPECT_TRUE(nearColor(pixel(static_cast<int>(kX + x + 20), static_cast<int>(kY + 420)), gray, 24)) << x;

    tapBuy();
    EXPECT_EQ(cApp::m_gameState->getStars(), 37);
    EXPECT_EQ(cGameState::getInt("tower_0_level_0_max_sublevel", -1), 2);
    drawFrame([&] { shop->draw(); });
    for (int i = 0; i < 2; ++i)
        EXPECT_GT(countNear(root->getRankStarPosition(i), 10, gold), 4) << i;
    EXPECT_EQ(countNear(root->getRankStarPosition(2), 10, gold), 0);
    EXPECT_GE(params->count("tap_shop_upgrades_page", "tower", "A"), 1);
}

#include "game/supplies/cSuppliesControl.h"
#include "notifications/cToolTip.h"
#include "game/cTutorialManager.h"
#include "system/drawing/cGlow.h"

// The balance must exceed a threshold that depends on the page: 45 is too few and 46 enough on
// page 0, 100 too few and 101 enough on page 4. The tip is raised by update() once the stars have
// changed.
TEST_F(TowerPages, BuyTipAboveTheStarThresholdOfThePage)
{
    struct Row {
        int stars;
        unsigned page;
        bool tip;
    };
    // The shop opens with 0 stars; the balance then changes on that page.
    const Row rows[] = {{45, 0, false}, {46, 0, true}, {46, 2, true}, {100, 4, false}, {101, 4, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.stars) + " on page " + std::to_string(row.page));
        profile_test::clearProfileMaps();
        // Reloaded after the profile is emptied, so the tutorial counts as not shown; otherwise a
        // tip in one row could suppress the next.
        cApp::getTutorialManager()->reload();
        cApp::m_toolTip = new cToolTip();
        // With no stars, opening and selecting the page cannot raise the tip early, which the
        // empty queue confirms.
        cApp::m_gameState->setStars(0);
        open();
        pages()->selectPage(row.page, true);
        EXPECT_TRUE(cApp::m_toolTip->queue().empty());
        cApp::m_gameState->setStars(row.stars);
        pages()->update(kDt);
        EXPECT_EQ(cApp::getTutorialManager()->isShown(cPageTower::kBuyTutorial), row.tip);
        EXPECT_EQ(cApp::m_toolTip->queue().size(), row.tip ? 1u : 0u);
        if (row.tip) {
            EXPECT_EQ(cApp::m_toolTip->queue().front().tip, 2);
            EXPECT_TRUE(pages()->getBuyButton()->m_glow->isEnabled());
        }
        // Started once: not again.
        pages()->update(kDt);
        EXPECT_EQ(cApp::m_toolTip->queue().size(), row.tip ? 1u : 0u);
        shop->release();
        delete cApp::m_toolTip;
        cApp::m_toolTip = nullptr;
    }
}

// The expected strings are put together from the control's own settings, so other numbers in the
// supplies data do not break the test.
TEST_F(TowerPages, LockedSupplyPanelPrintsItsSettings)
{
    cApp::m_suppliesControl = new cSuppliesControl();
    cGameState::setInt("shop_last_opened_page", 4);
    open();
    ASSERT_TRUE(pages()->onSuppliesPage());
    EXPECT_FALSE(pages()->getText("info_title")->m_visible);
    EXPECT_TRUE(pages()->getText("info_supplies_unavailable")->m_visible);
    EXPECT_TRUE(pages()->getText("info_unlock_supplies")->m_visible);
    const cSuppliesControl::sSettings settings = cApp::m_suppliesControl->getSettings(0);
    EXPECT_EQ(pages()->getText("info_pack")->getText(),
              Engine::cWString(("+" + std::to_string(settings.startingValue)).c_str()));
    EXPECT_EQ(pages()->getText("info_supplies_unavailable")->getText(),
              Engine::cWString(("Available after mission " + std::to_string(settings.availableAfterMission)).c_str()));
    EXPECT_EQ(pages()->getText("info_unlock_supplies")->getText(),
              Engine::cWString(("Unlock now for " + std::to_string(settings.priceUnlockNow) + " stars: +" +
                                std::to_string(settings.startingValue))
                                   .c_str()));
    EXPECT_EQ(pages()->getStars()->getLast(), 0);
    delete cApp::m_suppliesControl;
    cApp::m_suppliesControl = nullptr;
}

// The first supply unlocks at once for one star.
class TowerPagesOneStarUnlock : public TowerPages {
protected:
    // The replacement file has to be in m_files before the base SetUp runs, or the fixture would
    // start with its usual supplies data.
    void SetUp() override
    {
        m_files["common/suppliescontrol.xml"] = R"(<supplies>
  <supply available_after_mission="2" price_unlock_now="1" starting_value="3"/>
  <supply available_after_mission="3" price_unlock_now="30" starting_value="2"/>
  <supply available_after_mission="4" price_unlock_now="40" starting_value="2"/>
  <supply available_after_mission="5" price_unlock_now="50" starting_value="1"/>
</supplies>)";
        TowerPages::SetUp();
    }
};

TEST_F(TowerPagesOneStarUnlock, AnUnlockPriceOfOneStarReadsInTheSingular)
{
    cApp::m_suppliesControl = new cSuppliesControl();
    // Guards the premise: with another price the singular wording would not be tested at all.
    ASSERT_EQ(cApp::m_suppliesControl->getSettings(0).priceUnlockNow, 1u);
    cGameState::setInt("shop_last_opened_page", 4);
    open();
    ASSERT_TRUE(pages()->onSuppliesPage());
    EXPECT_TRUE(pages()->getText("info_unlock_supplies")->m_visible);
    EXPECT_EQ(pages()->getText("info_unlock_supplies")->getText(), Engine::cWString("Unlock now for 1 star: +3"));
    delete cApp::m_suppliesControl;
    cApp::m_suppliesControl = nullptr;
}

// Levels outside the range move to its nearest end. The lowest is 1 for a root and -1 for a child,
// so -5 ends differently for the two; the highest is kMaxLevel for both, and there buying is
// disabled.
TEST_F(TowerPages, StoredLevelsFromTheProfileAreKeptInRange)
{
    struct Row {
        int index;
        int stored;
        int level;
        bool buyEnabled;
    };
    const Row rows[] = {
        {0, -5, 1, true},
        {1, -5, -1, false},
        {1, 7, 7, true},
        {1, 2147483647, cPageTowerSub::kMaxLevel, false},
        {0, cPageTowerSub::kMaxLevel, cPageTowerSub::kMaxLevel, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        profile_test::clearProfileMaps();
        cGameState::setInt(levelKey(0, row.index).c_str(), row.stored);
        // Enough stars that the price cannot be what blocks a purchase: a disabled button then
        // follows from the level alone.
        cApp::m_gameState->setStars(100000);
        open();
        pages()->selectPage(0, true);
        tapLevel(row.index);
        EXPECT_EQ(button(0, row.index)->getLevel(), row.level);
        EXPECT_EQ(pages()->getBuyButton()->isEnabled(), row.buyEnabled);
        tapBuy();
        EXPECT_EQ(button(0, row.index)->getLevel(), row.buyEnabled ? row.level + 1 : row.level);
        EXPECT_FALSE(cApp::m_buyStars->isShown());
        shop->release();
    }
}

// The purchase takes 50 of 120 stars and leaves 70. At level 6 the same rule gives 20 + 10 x 4 =
// 60.
TEST_F(TowerPages, AnEndlessLevelIsPricedByItsIndexAndReportedAsSpent)
{
    // Machine gun root at level 5: 20 + 10 x (5 - 2) stars.
    cGameState::setInt(levelKey(0, 0).c_str(), 5);
    // The stored payment becomes part of the event name, so pack_a leads to spent_pack_a.
    cGameState::setString(profilePropertyName(PP_LAST_PAYMENTS), "pack_a");
    cApp::m_gameState->setStars(120);
    open();
    pages()->selectPage(0, true);
    EXPECT_EQ(pages()->getBuyButton()->getPrice(), 50);
    tapBuy();
    EXPECT_EQ(button(0, 0)->getLevel(), 6);
    EXPECT_EQ(cApp::m_gameState->getStars(), 70);
    EXPECT_EQ(params->count("spent_pack_a", "where", "cSurvivalOver"), 1);
    EXPECT_EQ(params->count("spent_pack_a", "what", "machinegun"), 1);
    EXPECT_EQ(params->count("spent_pack_a", "sum", "50"), 1);
    // The next level costs one step more.
    EXPECT_EQ(pages()->getBuyButton()->getPrice(), 60);
    EXPECT_EQ(pages()->getText("info_endless_description")->getText(),
              Engine::cWString(L"Every further level makes it stronger"));
}

#include "shop/cPageSuppliesSub.h"

namespace {

// Page 4 of the shop with a supplies control of its own.
class SuppliesShopPage : public TowerPages {
protected:
    void SetUp() override
    {
        TowerPages::SetUp();
        cApp::m_suppliesControl = new cSuppliesControl();
    }
    // The base destroys the shop first; the control that its supplies page uses is deleted after
    // that.
    void TearDown() override
    {
        TowerPages::TearDown();
        delete cApp::m_suppliesControl;
        cApp::m_suppliesControl = nullptr;
    }
    // The supply is chosen through the profile, so its stock must be stored before this call. A
    // failed ASSERT leaves this helper but not the calling test, which then carries on.
    void openSupply(int index)
    {
        cGameState::setInt("shop_last_opened_page", cShop::kSuppliesPage);
        cGameState::setInt("shop_opened_bonus", index);
        open();
        ASSERT_TRUE(pages()->onSuppliesPage());
        ASSERT_NE(pages()->getSuppliesPage(), nullptr);
        ASSERT_TRUE(pages()->getSuppliesPage()->isActive());
    }
    Engine::cWString text(const char* tag) const { return pages()->getText(tag)->getText(); }
    bool shown(const char* tag) const { return pages()->getText(tag)->m_visible; }
    void tapSecond() { tapShop(kX + 600.0f + 80.0f, kY + 372.0f + 22.0f); }
};

// An unlocked supply offers two packs; a locked one offers its unlock price and starting pack,
// without a second button. A stock of 0 still counts as unlocked: it is the absent key that locks
// a supply.
TEST_F(SuppliesShopPage, ThePanelShowsTheSelectedSupplyUnlockedOrLocked)
{
    struct Row {
        int index;
        const char* key;
        int stored;   // -1: absent (locked)
        const wchar_t* title;
        int price, secondPrice;   // secondPrice -1: no second button
        const wchar_t* pack;
        const wchar_t* packSecond;
    };
    // The temporary control is gone after this statement, so its settings are held as a copy.
    const cSuppliesControl::sSettings god = cSuppliesControl().getSettings(3);
    // Must outlive the rows, because the last one keeps a pointer into this string.
    const std::wstring godPack = L"+" + std::to_wstring(god.startingValue);
    const Row rows[] = {
        {0, "autorepairs", 4, L"Auto repair", 10, 25, L"+3", L"+8"},
        {2, "securitystrikes", 0, L"Security strike", 20, 50, L"+2", L"+6"},
        {3, "godhands", -1, L"God hand", static_cast<int>(god.priceUnlockNow), -1, godPack.c_str(), L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        profile_test::clearProfileMaps();
        cApp::m_gameState->setStars(40);
        if (row.stored >= 0)
            cGameState::setInt(row.key, row.stored);
        openSupply(row.index);
        EXPECT_EQ(pages()->m_selectedSupply, row.index);
        EXPECT_TRUE(shown("info_supplies_title"));
        EXPECT_FALSE(shown("info_title"));
        EXPECT_EQ(text("info_supplies_title"), Engine::cWString(row.title));
        EXPECT_EQ(text("info_supplies_description"), pages()->getSuppliesPage()->getDescription());
        EXPECT_EQ(pages()->getBuyButton()->getPrice(), row.price);
        EXPECT_TRUE(pages()->getBuyButton()->m_visible);
        EXPECT_EQ(text("info_pack"), Engine::cWString(row.pack));
        EXPECT_EQ(text("info_pack_second"), Engine::cWString(row.packSecond));
        EXPECT_EQ(pages()->getBuySecondButton()->m_visible, row.secondPrice >= 0);
        if (row.secondPrice >= 0) {
            EXPECT_EQ(pages()->getBuySecondButton()->getPrice(), row.secondPrice);
        }
        EXPECT_EQ(shown("info_supplies_unavailable"), row.stored < 0);
        EXPECT_EQ(shown("info_unlock_supplies"), row.stored < 0);
        EXPECT_EQ(pages()->getStars()->getLast(), 0) << "no rank stars";
        shop->release();
    }
}

TEST_F(SuppliesShopPage, SelectingAnotherSupplyRefreshesThePanel)
{
    // A stored count unlocks this supply, so the tap brings up its pack and price instead of an
    // unlock offer.
    cGameState::setInt("ressurections", 1);
    openSupply(0);
    ASSERT_EQ(text("info_supplies_title"), Engine::cWString(L"Auto repair"));
    // The resurrection button at its layout place.
    tapShop(kX + 230.0f + 28.0f, kY + 130.0f + 28.0f);
    EXPECT_EQ(pages()->m_selectedSupply, 1);
    EXPECT_EQ(text("info_supplies_title"), Engine::cWString(L"Resurrection"));
    EXPECT_EQ(pages()->getBuyButton()->getPrice(), 15);
    EXPECT_EQ(text("info_pack"), Engine::cWString(L"+2"));
}

// From 40 stars the second pack takes 25 and leaves 15, and its 8 pieces raise the stock from 4 to
// 12. The next tap needs 25 again, so it changes neither and reports no second purchase.
TEST_F(SuppliesShopPage, BuyingAPackSpendsTheStarsAndTooFewOpenTheStarBuying)
{
    cGameState::setInt("autorepairs", 4);
    openSupply(0);
    tapSecond();
    EXPECT_EQ(cApp::m_gameState->getStars(), 15) << "the second pack costs 25";
    cSuppliesControl::sSupplyState state;
    cApp::m_suppliesControl->readSupply(state, 0);
    EXPECT_TRUE(state.unlocked);
    EXPECT_EQ(state.count, 12);
    EXPECT_EQ(params->count("buy_supply", "supply", "auto_repair"), 1);
    EXPECT_FALSE(cApp::m_buyStars->isShown());

    tapSecond();
    EXPECT_EQ(cApp::m_gameState->getStars(), 15) << "too few stars: nothing changes";
    cApp::m_suppliesControl->readSupply(state, 0);
    EXPECT_EQ(state.count, 12);
    EXPECT_TRUE(cApp::m_buyStars->isShown()) << "the shop opens the star buying";
    EXPECT_EQ(params->count("buy_supply"), 1);
}

// Five stars beyond the unlock price make the remainder show exactly what was charged. Afterwards
// the same button sells the normal pack instead of the unlocking.
TEST_F(SuppliesShopPage, BuyingALockedSupplyUnlocksItAtItsUnlockPrice)
{
    const cSuppliesControl::sSettings settings = cApp::m_suppliesControl->getSettings(3);
    cApp::m_gameState->setStars(static_cast<int32_t>(settings.priceUnlockNow) + 5);
    openSupply(3);
    tapBuy();
    EXPECT_EQ(cApp::m_gameState->getStars(), 5);
    cSuppliesControl::sSupplyState state;
    cApp::m_suppliesControl->readSupply(state, 3);
    EXPECT_TRUE(state.unlocked);
    EXPECT_EQ(state.count, static_cast<int32_t>(settings.startingValue));
    EXPECT_EQ(params->count("unlock_supply", "supply", "god_hand"), 1);
    // Refreshed as an unlocked supply: its own pack and price.
    EXPECT_FALSE(shown("info_unlock_supplies"));
    EXPECT_EQ(pages()->getBuyButton()->getPrice(), 25);
    EXPECT_EQ(text("info_pack"), Engine::cWString(L"+2"));
}

} // namespace
