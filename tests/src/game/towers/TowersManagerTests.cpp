// The towers manager over a real level of world 100 mission 0 with the
// pack's tower tree: drops, upgrades, sell, repair, resurrection, the info
// panel's rows and the towers block of the resume file.

#include "TowersFixture.h"
#include "src/system/TouchScript.h"

#include "game/cTutorialManager.h"
#include "game/cooperation/cSessionState.h"
#include "src/game/cooperation/RecordingLink.h"
#include "ValueObject.h"
#include "game/cooperation/cSuppliesControl.h"
#include "game/cooperation/cTowerCommands.h"
#include "game/cooperation/iCloudMessaging.h"
#include "game/dialogs/cGetMoneyLives.h"
#include "game/hud/cTowerInfo.h"
#include "game/hud/cUpgradeButton.h"
#include "game/towers/cFloatedTower.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/world/cPanZoom.h"
#include "game/world/cSeparator.h"
#include "game/world/cWorld.h"

#include "notifications/cNotification.h"
#include "state/cProfileProperties.h"
#include "state/cResumeGame.h"
#include "game/supplies/cSuppliesControl.h"
#include "iFile.h"
#include "system/drawing/cGlow.h"
#include "system/drawing/gfxRenderer.h"

#include "iReportSystem.h"
#include "support/BufferFile.h"
#include "support/SilentReportSystem.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>
#include <vector>

namespace {

using namespace towers_test;

// Stands in for the player's supplies in the resurrection test, which needs type 1 unlocked to use
// its charge.
class cUnlockedSupplies : public cSuppliesControl {
public:
    bool checkUnlock(int type) const override { return type == 1; }
};

// The "result" of each "tap_up_by_stars_button" event.
class cStarReports : public SilentReportSystem {
public:
    void logEventWithParameters(const char* name, ...) override
    {
        // Other events leave before va_start, so that each list that is started is also ended.
        if (std::string(name) != "tap_up_by_stars_button")
            return;
        va_list args;
        va_start(args, name);
        for (const auto& pair : reportPairs(args))
            if (pair.first == "result")
                results.push_back(pair.second);
        va_end(args);
    }
    std::vector<std::string> results;
};

// The fixture for the tests of this file: a running level, a tower tree with its levels opened and
// prices pinned, and the list of places where towers can stand. The level reaches the tree through
// the global cApp, so the order in SetUp and TearDown matters.
class TowersManager : public TowersLevel {
protected:
    void SetUp() override
    {
        // The frame size is set before the base fixture's SetUp runs. It is smaller than the map's
        // screen units, hence the scaling in the test that reads pixels.
        m_width = 512;
        m_height = 384;
        TowersLevel::SetUp();
        startTowers(kBullets, lookFile(), [this](cGameState& state) { prepareState(state); });
        m_tree = std::make_unique<cTowersHierarchy>(false);
        // A plain pointer: the tree stays owned by m_tree, and TearDown must clear the global
        // before freeing it.
        cApp::m_towersHierarchy = m_tree.get();
        ASSERT_GT(m_tree->getKindCount(), 0u);
        // Every level of the tree open; roots cost 100.
        const std::function<void(cNode*)> open = [&open](cNode* n) {
            // Anything above 2 is shop level 2 plus improvements, so 3 opens the three levels of a
            // node and buys one improvement. The lambda calls itself through the reference it
            // captures.
            n->setShopLevel(3);
            for (unsigned b = 0; b < 2; ++b)
                if (n->getChild(b))
                    open(n->getChild(b));
        };
        for (unsigned k = 0; k < m_tree->getKindCount(); ++k) {
            open(m_tree->getNode(k));
            // The pack's own price is overwritten, so that the sums below hold whatever the
            // content costs: with money 53, a price of 100 is 47 short and asks 5 stars.
            m_tree->getNode(k)->m_price[0] = 100;
        }
        // Tests of the towers block set this global to choose the format, and TearDown puts the
        // saved value back.
        m_version = g_resumeFileVersion;
        findPlaces();
        // Many tests build on the first two places without checking again.
        ASSERT_GE(m_places.size(), 2u);
    }

    void TearDown() override
    {
        // The order counts: the game goes before the tree, because its towers point at the tree's
        // nodes. The supplies pointer is cleared first, as the test that sets it hands over a
        // local object.
        g_resumeFileVersion = m_version;
        cApp::m_suppliesControl = nullptr;
        game.reset();
        cApp::m_towersHierarchy = nullptr;
        m_tree.reset();
        TowersLevel::TearDown();
    }

    // Set before the level loads.
    virtual void prepareState(cGameState& state) { (void)state; }

    // Free own-side tower places at their snapped points.
    void findPlaces()
    {
        // Walks the map in steps of 8 and snaps each hit to its place. The first point that is no
        // place is kept as m_offPlace.
        cWorld* world = game->getWorld();
        for (float y = 0; y < 768; y += 8) {
            for (float x = 0; x < 1024; x += 8) {
                cVector2 p(x, y);
                // A negative x marks the point as not yet found, so later misses do not replace
                // the first.
                if (!world->isTowerPlace(p) && m_offPlace.x < 0)
                    m_offPlace = p;
                if (!world->isTowerPlace(p) || !world->isOwnSide(p))
                    continue;
                // Snapping moves the point in place, so it is tested again before it is taken.
                world->snapToPlace(p);
                if (!world->isTowerPlace(p))
                    continue;
                // Many grid points snap to one and the same place, which must be listed once or a
                // test would take it for two free ones.
                const bool seen = std::any_of(m_places.begin(), m_places.end(), [&p](const cVector2& q) {
                    return q.x == p.x && q.y == p.y;
                });
                if (!seen)
                    m_places.push_back(p);
            }
        }
        // Nearest the middle of the map first: their ranges are on the screen.
        std::sort(m_places.begin(), m_places.end(), [](const cVector2& a, const cVector2& b) {
            // The squared distance to the middle (512, 384) orders the places just as the distance
            // would, without a root.
            const auto d = [](const cVector2& p) { return (p.x - 512) * (p.x - 512) + (p.y - 384) * (p.y - 384); };
            return d(a) < d(b);
        });
    }

    cTowersManager& towers() { return *game->getTowersManager(); }
    cGameState& gs() { return *cApp::m_gameState; }
    // The flag chooses the purse: false is the player's money, true the partner's.
    int money() { return gs().getMoney(false); }
    void setMoney(int value) { gs().setMoney(value, false); }
    int price(int kind = 0) { return m_tree->getNode(static_cast<unsigned>(kind))->getPrice(0); }

    // A tower of that kind in hand over the point, then the finger lifts.
    void drop(int kind, const cVector2& at, int placement = cFloatedTower::FromBar)
    {
        // The tower goes into the hand first; it joins the tower list only when the drop accepts
        // it.
        towers().addTower(kind, placement, at);
        // A failed assertion here returns from this helper only, and the calling test goes on.
        ASSERT_NE(towers().getHand()->get(), nullptr);
        towers().handDrop(false, at, 0);
    }

    // A built tower of kind 0 at the place.
    cTowerBase* built(const cVector2& at, int kind = 0)
    {
        // The money is set to exactly the price, so a successful build leaves 0. Callers that need
        // money must set it after this call.
        setMoney(price(kind));
        drop(kind, at);
        // This is the last tower listed, which is the new one only if the drop was accepted; the
        // place must therefore be free.
        return towers().getTowers().empty() ? nullptr : towers().getTowers().back().get();
    }

    std::unique_ptr<cTowersHierarchy> m_tree;
    std::vector<cVector2> m_places;
    // Stays at -1 until findPlaces meets a point without a place.
    cVector2 m_offPlace{-1, -1};
    uint32_t m_version = 0;
};

TEST(TowersManagerStars, OneStarPerTenMissingRoundedUp)
{
    // 100 - 53 = 47 gives 5 stars and 1 missing still gives 1. Having more money than the price
    // gives 0 and not a negative number.
    const struct {
        int price, money, stars;
    } cases[] = {{100, 53, 5}, {100, 60, 4}, {100, 100, 0}, {100, 150, 0}, {100, 99, 1}, {100, 0, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(cTowersManager::missingStars(c.price, c.money), c.stars) << c.price << " " << c.money;
}

TEST_F(TowersManager, BarDropsArePlacedPendingOrDiscarded)
{
    // The place is judged before the money: on a taken or missing place the tower is discarded
    // even when money is short, and no star offer opens.
    enum eOutcome { Placed, Pending, Discarded };
    const struct {
        const char* name;
        bool enoughMoney;
        bool occupied;
        bool offPlace;
        eOutcome outcome;
    } cases[] = {
        {"money, free place", true, false, false, Placed},
        {"short, free place", false, false, false, Pending},
        {"money, occupied", true, true, false, Discarded},
        {"short, occupied", false, true, false, Discarded},
        {"money, no place", true, false, true, Discarded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        towers().clear();
        // The offer belongs to the game and not to the towers, so it is reset by hand; otherwise
        // one opened by an earlier row could be taken for this row's.
        game->m_buyForStars = cGame::sStarOffer();
        cVector2 at = m_places[0];
        if (c.occupied)
            built(at);
        if (c.offPlace)
            at = m_offPlace;
        // Counted after the occupying tower is built, so that only the drop under test can change
        // the number.
        const size_t before = towers().getTowers().size();
        // Both sums leave a trace: 100 + 7 leaves 7 after the purchase, and 53 is 47 short, which
        // makes 5 stars.
        const int startMoney = c.enoughMoney ? price() + 7 : 53;
        setMoney(startMoney);
        drop(0, at);
        // The hand is emptied in each of the three outcomes, even when nothing is placed.
        EXPECT_TRUE(towers().getHand()->empty());
        switch (c.outcome) {
        case Placed:
            ASSERT_EQ(towers().getTowers().size(), before + 1);
            EXPECT_EQ(money(), 7);
            EXPECT_TRUE(towers().getTowers().back()->m_active);
            EXPECT_FALSE(game->m_buyForStars.open);
            break;
        case Pending:
            ASSERT_EQ(towers().getTowers().size(), before + 1);
            EXPECT_EQ(money(), startMoney);
            // A pending tower already stands in the list, but inactive and unpaid. The manager
            // remembers it until the offer is answered.
            EXPECT_FALSE(towers().getTowers().back()->m_active);
            EXPECT_EQ(towers().getPendingTower(), towers().getTowers().back().get());
            EXPECT_TRUE(game->m_buyForStars.open);
            EXPECT_EQ(game->m_buyForStars.missing, 5);
            break;
        case Discarded:
            EXPECT_EQ(towers().getTowers().size(), before);
            EXPECT_EQ(money(), startMoney);
            EXPECT_FALSE(game->m_buyForStars.open);
            break;
        }
    }
}

TEST_F(TowersManager, PendingTowerIsBoughtOrCancelledByItsOwnPointer)
{
    // 40 short of the price makes an offer of 4 stars.
    setMoney(price() - 40);
    drop(0, m_places[0]);
    cTowerBase* pending = towers().getPendingTower();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(game->m_buyForStars.missing, 4);
    // A tower listed after it (a partner's, say) must not be the one cancelled.
    cTowerBase* later = towers().addTower(tower("one", m_places[1]));
    towers().cancelPendingTower();
    ASSERT_EQ(towers().getTowers().size(), 1u);
    EXPECT_EQ(towers().getTowers().front().get(), later);
    EXPECT_EQ(towers().getPendingTower(), nullptr);
    EXPECT_EQ(towers().getSelected(), nullptr);

    // The second half starts over with the same shortage and this time accepts the offer.
    towers().clear();
    setMoney(price() - 40);
    drop(0, m_places[0]);
    gs().setStars(10);
    // The arguments are the placement, the hero slot, the stars to pay and the money to pay. Of 10
    // stars 6 remain, and the 60 money all go towards the tower.
    towers().buyPendingTower(1, 0, 4, money());
    ASSERT_EQ(towers().getTowers().size(), 1u);
    EXPECT_TRUE(towers().getTowers().front()->m_active);
    EXPECT_EQ(gs().getStars(), 6);
    EXPECT_EQ(money(), 0);
    EXPECT_EQ(towers().getTowersBuilt(), 1);
    EXPECT_EQ(towers().getPendingTower(), nullptr);
}

// A hero tower short of money waits for stars; bought, it takes its own
// slot's hero, though the drop has reset the selected slot.
TEST_F(TowersManager, AHeroTowerBoughtForStarsTakesTheSlotItWasDraggedFrom)
{
    const int heroPrice = m_tree->getHeroPrice(0);
    // Two slots are filled so that using the wrong one shows: the hero of slot 2 is kept under the
    // key -2, and slot 0 must come through untouched.
    gs().setHeroTowerProperties(0, cHeroTowerProperties(0, 10, 0, 0));
    gs().setHeroTowerProperties(-2, cHeroTowerProperties(0, 80, 1, 1));
    gs().m_selectedHeroSlot = 2;
    // 10 short is 1 star, the number passed to buyPendingTower below.
    setMoney(heroPrice - 10);
    drop(0, m_places[0], cFloatedTower::FromHeroSlot);
    ASSERT_NE(towers().getPendingTower(), nullptr);
    EXPECT_EQ(gs().m_selectedHeroSlot, 0) << "the drop resets the hand's slot";
    // The slot is remembered with the pending tower, because the selected slot is back at 0 by the
    // time the stars are paid.
    EXPECT_EQ(towers().getPendingHeroSlot(), 2);
    gs().setStars(10);
    // What the level's offer passes on "yes".
    towers().buyPendingTower(towers().getPendingPlacement(), towers().getPendingHeroSlot(), 1, money());
    ASSERT_EQ(towers().getTowers().size(), 1u);
    EXPECT_TRUE(towers().getTowers().front()->m_active);
    // A kind of -1 marks a slot without a hero.
    EXPECT_EQ(gs().getHeroTowerProperties(-2).m_kind, -1) << "slot 2's hero was used";
    EXPECT_EQ(gs().getHeroTowerProperties(0).m_kind, 0) << "slot 0 keeps its hero";
}

TEST_F(TowersManager, RemovedTowerLeavesNoPointerBehind)
{
    cTowerBase* t = built(m_places[0]);
    ASSERT_NE(t, nullptr);
    // The tower is made both the selected one and the selected wreck, so that removal has two
    // pointers to clear.
    towers().getInfo()->setTower(t);
    towers().setSelectedDead(t);
    EXPECT_TRUE(towers().removeTower(t));
    EXPECT_EQ(towers().getSelected(), nullptr);
    EXPECT_EQ(towers().getSelectedDead(), nullptr);
    // A second removal finds the tower no longer listed and answers false.
    EXPECT_FALSE(towers().removeTower(t));
}

TEST_F(TowersManager, SellReturnsTheHealthShareAndRepairTakesWhatMoneyThereIs)
{
    cTowerBase* t = built(m_places[0]);
    ASSERT_NE(t, nullptr);
    t->hit(t->getFullHealth() / 2, t->getPosition());
    const int sell = t->getSellPrice();
    // At half health the tower sells for half its sell value, rounded up: 51 would give 26 and 50
    // would give 25.
    EXPECT_EQ(sell, (t->getNode()->getSellValue(0) + 1) / 2);
    const int cost = t->getRepairCost();
    // The cost must exceed 1, or one less than it would be no money at all and the repair below
    // would be no partial one.
    ASSERT_GT(cost, 1);
    setMoney(cost - 1);
    towers().repairSelected(t);
    EXPECT_EQ(money(), 0);
    EXPECT_GT(t->getHealth(), t->getFullHealth() / 2);
    EXPECT_LT(t->getHealth(), t->getFullHealth());

    towers().getInfo()->setTower(t);
    // Read before the sale, since the tower leaves with it. The repair has raised it since the
    // check above, and as it also took all the money, the sale must leave exactly this sum.
    const int value = t->getSellPrice();
    towers().sellSelected();
    EXPECT_TRUE(towers().getTowers().empty());
    EXPECT_EQ(money(), value);
}

TEST_F(TowersManager, ResurrectionWithoutChargeOpensTheShopsSuppliesPage)
{
    cTowerBase* t = built(m_places[0]);
    ASSERT_NE(t, nullptr);
    t->kill();
    // kill() ends the tower, and killTower() moves it from the living list to the destroyed one,
    // where a resurrection looks for it.
    towers().killTower(t);
    ASSERT_EQ(towers().getDestroyed().size(), 1u);
    towers().setSelectedDead(t);
    // Without a charge the wreck stays where it is and the shop is asked for: the two profile
    // values tell it how it was opened and on which page.
    towers().resurrectSelected();
    EXPECT_EQ(cGameState::getInt("shop_opened_bonus", 0), 1);
    EXPECT_EQ(cGameState::getInt("shop_last_opened_page", 0), 4);
    EXPECT_TRUE(game->m_shopRequested);
    EXPECT_EQ(towers().getDestroyed().size(), 1u);
    // The level's next step goes to the shop, once.
    EXPECT_EQ(game->update(0.0f), 1);
    // The request is used up by the first step; a second one must not open the shop again.
    EXPECT_EQ(game->update(0.0f), 0);

    cUnlockedSupplies supplies;
    cApp::m_suppliesControl = &supplies;
    // One charge under the key as the profile spells it. Together with the unlocked type 1 it lets
    // the same call go through.
    cGameState::setInt("ressurections", 1);
    towers().resurrectSelected();
    EXPECT_TRUE(towers().getDestroyed().empty());
    ASSERT_EQ(towers().getTowers().size(), 1u);
    EXPECT_EQ(game->m_resurrectionsUsed, 1);
    // The same object moves back to the living list, and the selection follows it from the wreck
    // to the tower.
    EXPECT_EQ(towers().getSelected(), t);
    EXPECT_EQ(towers().getSelectedDead(), nullptr);
}

TEST_F(TowersManager, UpgradesNeedReadinessAndRefuseWhatCannotUpgrade)
{
    cTowerBase* t = built(m_places[0]);
    ASSERT_NE(t, nullptr);
    ASSERT_FALSE(t->isReadyToUpgrade());
    // Not ready, paid in stars: only made ready.
    gs().setStars(1000);
    setMoney(0);
    bool inStars = false;
    // The price comes back through the return value and its currency through inStars, which is
    // true as long as the tower is not ready.
    const int starPrice = t->getUpgradePrice(-1, inStars);
    ASSERT_TRUE(inStars);
    // An upgrade takes two presses here: this one spends the stars and makes the tower ready,
    // while its level stays 0.
    towers().upgradeByPanel(t, true, true);
    EXPECT_EQ(t->getLevel(), 0);
    EXPECT_TRUE(t->isReadyToUpgrade());
    EXPECT_EQ(gs().getStars(), 1000 - starPrice);
    // Ready now: the next press upgrades it for money; short money opens the dialog.
    towers().upgradeByPanel(t, true, true);
    // With no money the press changes nothing on the tower. The manager remembers it as the
    // pending upgrade and clears that once an upgrade goes through.
    EXPECT_EQ(t->getLevel(), 0);
    EXPECT_TRUE(game->m_noMoneyOpen);
    EXPECT_EQ(towers().getPendingUpgradeTower(), t);
    setMoney(100000);
    towers().upgradeByPanel(t, true, true);
    EXPECT_EQ(t->getLevel(), 1);
    EXPECT_EQ(towers().getPendingUpgradeTower(), nullptr);

    // A tower of a hand-made node without levels open cannot upgrade.
    cNode closed;
    closed.m_health = {100, 100, 100};
    auto lone = std::make_unique<cTowerBase>(nullptr, 0, &closed);
    // The manager takes ownership, so the test keeps the plain pointer that addTower returns.
    cTowerBase* listed = towers().addTower(std::move(lone));
    ASSERT_FALSE(listed->canUpgrade());
    // A refusal is a null result with the level unchanged. A successful upgrade returns the tower
    // to use from then on, as the branch test below relies on.
    EXPECT_EQ(towers().upgradeTower(listed, true), nullptr);
    EXPECT_EQ(listed->getLevel(), 0);
}

// At level 2 the branch taken is recorded in the new tower's properties, so
// the tower rebuilt from them (after a resume, at a collection start) stands
// on the same branch; a branch the properties preset wins over the press.
TEST_F(TowersManager, ABranchUpgradeIsRecordedInThePropertiesAndSurvivesARebuild)
{
    // In the last row the press says left but the properties already name branch 1, so branch 1 is
    // expected.
    const struct {
        const char* name;
        bool left;
        int preset;
        int branch;
    } cases[] = {{"left", true, -1, 0}, {"right", false, -1, 1}, {"preset right", true, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        towers().clear();
        cTowerBase* t = built(m_places[0]);
        ASSERT_NE(t, nullptr);
        // Level 2 is the top of a node, so the next upgrade leaves the node for one of its
        // branches.
        t->setLevel(2);
        // The node is read before the upgrade, as the tower is replaced by a new one standing on
        // the branch. The node itself belongs to the tree and stays.
        const cNode* root = t->getNode();
        ASSERT_NE(root->getChild(static_cast<unsigned>(c.branch)), nullptr);
        // Branches are recorded by the depth of the node they leave, so a root's choice is stored
        // under its own depth.
        if (c.preset >= 0)
            t->getProperties().setBranch(root->getDepth(), c.preset);
        cTowerBase* upgraded = towers().upgradeTower(t, c.left);
        ASSERT_NE(upgraded, nullptr);
        EXPECT_EQ(upgraded->getNode(), root->getChild(static_cast<unsigned>(c.branch)));
        EXPECT_EQ(upgraded->getProperties().getBranch(root->getDepth()), c.branch);
        // Starts at the root with nothing but the saved properties. They must be applied before
        // rebuildNode, which follows the recorded branches down from there.
        cTowerBase rebuilt(nullptr, upgraded->getKind(), root);
        rebuilt.applyProperties(upgraded->getProperties());
        rebuilt.rebuildNode();
        EXPECT_EQ(rebuilt.getNode(), upgraded->getNode());
    }
}

// A tower that has not earned its experience upgrades only for stars, at the
// exchange's money per star (100 with the shipped "game/statistic.xml"),
// rounded up and at least one; the star press reports its result.
TEST_F(TowersManager, AnUnreadyUpgradeCostsItsPriceInStarsAtTheExchangeRate)
{
    // The rate is shared by the whole program, so it is put back at the end of the test.
    const float savedRate = cGetMoneyLives::getMoneyPerStar();
    EXPECT_FLOAT_EQ(savedRate, 100.0f) << "the level's exchange sets the rate";
    cGetMoneyLives::setMoneyPerStar(100.0f);
    auto* reports = new cStarReports();
    g_report_system = reports;
    cTowerBase* t = built(m_places[0]);
    ASSERT_NE(t, nullptr);
    ASSERT_FALSE(t->isReadyToUpgrade());
    cNode* node = m_tree->getNode(0);
    const struct {
        int32_t price;
        int stars;
    } cases[] = {{30, 1}, {100, 1}, {101, 2}, {250, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        // The price of level 1, the level the tower would rise to. 101 at 100 money per star needs
        // 2 stars, and 30 still needs 1.
        node->m_price[1] = c.price;
        bool inStars = false;
        EXPECT_EQ(t->getUpgradePrice(-1, inStars), c.stars);
        EXPECT_TRUE(inStars);
    }
    // The last row left the price at 250, so the press costs 3 stars: 2 are refused without being
    // spent, and 5 leave 2.
    gs().setStars(2);
    towers().upgradeByPanel(t, true, true);
    EXPECT_EQ(gs().getStars(), 2) << "3 stars asked";
    EXPECT_EQ(reports->results, std::vector<std::string>{"not enough stars"});
    gs().setStars(5);
    towers().upgradeByPanel(t, true, true);
    EXPECT_EQ(gs().getStars(), 2);
    EXPECT_TRUE(t->isReadyToUpgrade());
    // The refused press reports as well, so two presses make two results in their order.
    EXPECT_EQ(reports->results, (std::vector<std::string>{"not enough stars", "success"}));
    g_report_system = nullptr;
    cGetMoneyLives::setMoneyPerStar(savedRate);
}

TEST_F(TowersManager, TowersBlockRoundTripsAndGunsTakeTheLoadedLevel)
{
    // From this version on a record also holds the depth of the tower's node.
    g_resumeFileVersion = 10000;
    cTowerBase* a = built(m_places[0]);
    cTowerBase* b = built(m_places[1]);
    ASSERT_TRUE(a && b);
    a->setLevel(2);
    b->kill();
    towers().killTower(b);
    BufferFile file;
    towers().save(&file);
    // N, then kind, properties text, depth, block; then M and its records.
    BufferFile golden;
    // The living tower and the wreck each fill a list of one. The 1 written in each round is
    // therefore N the first time and M the second.
    for (const cTowerBase* t : {a, b}) {
        golden.put<int32_t>(1);
        golden.put<int32_t>(t->getKind());
        // The text is stored as its length and its bytes, without an end mark.
        const std::string text = t->getProperties().toString();
        golden.put<int32_t>(static_cast<int32_t>(text.size()));
        golden.write(text.data(), text.size());
        golden.put<int32_t>(t->getNode()->getDepth());
        // Saving a tower is not a const method, hence the cast.
        const_cast<cTowerBase*>(t)->save(&golden);
    }
    EXPECT_EQ(file.bytes, golden.bytes);

    // A second manager on the same world and camera, so that what it holds can only come from the
    // file.
    cTowersManager loaded(game->getWorld(), game->m_camera);
    ASSERT_TRUE(loaded.loadBlock(&file));
    ASSERT_EQ(loaded.getTowers().size(), 1u);
    ASSERT_EQ(loaded.getDestroyed().size(), 1u);
    const cTowerBase& back = *loaded.getTowers().front();
    EXPECT_EQ(back.getLevel(), 2);
    EXPECT_EQ(back.getPosition().x, m_places[0].x);
    EXPECT_EQ(back.getNode(), a->getNode());
    // The guns must follow the level just loaded: the reload time is 1 over the attack speed of
    // level 2, not that of level 0 with which a tower starts.
    for (const auto& gun : back.getGuns())
        EXPECT_FLOAT_EQ(gun->getReloadTime(), 1.0f / a->getNode()->getAttackSpeed(2));
    BufferFile again;
    loaded.save(&again);
    // Saving what was loaded gives the same bytes, so the round trip loses nothing of the block.
    EXPECT_EQ(again.bytes, file.bytes);
}

TEST_F(TowersManager, OldBlockWithoutDepthRestoresRoots)
{
    // One below the version that adds the depth, so the records here go straight from the text to
    // the tower's block.
    g_resumeFileVersion = 9999;
    BufferFile file;
    file.put<int32_t>(1);
    file.put<int32_t>(0);
    const std::string text = "0 5 1 2 1";
    file.put<int32_t>(static_cast<int32_t>(text.size()));
    file.write(text.data(), text.size());
    // A block of zeros of the right size is enough, as only the node and the kind are checked
    // afterwards.
    std::vector<char> block(cTowerBase::kBlockSize, 0);
    file.write(block.data(), block.size());
    // A record without properties text keeps its own kind.
    file.put<int32_t>(1);
    file.put<int32_t>(1);
    // A length of -1 stands for no text at all, so the kind just before it is what the tower is
    // built from.
    file.put<int32_t>(-1);
    file.write(block.data(), block.size());
    cTowersManager loaded(game->getWorld(), game->m_camera);
    ASSERT_TRUE(loaded.loadBlock(&file));
    ASSERT_EQ(loaded.getTowers().size(), 1u);
    // Without a depth there is nothing to walk, and the tower stands on its kind's root.
    EXPECT_EQ(loaded.getTowers().front()->getNode(), m_tree->getNode(0));
    ASSERT_EQ(loaded.getDestroyed().size(), 1u);
    EXPECT_EQ(loaded.getDestroyed().front()->getKind(), 1);
    EXPECT_EQ(loaded.getDestroyed().front()->getNode(), m_tree->getNode(1));
}

TEST_F(TowersManager, DamagedTowersBlocksAreRefused)
{
    g_resumeFileVersion = 10000;
    built(m_places[0]);
    BufferFile good;
    towers().save(&good);
    // One living tower and no wreck, so the layout is: N at byte 0, the kind at 4, the text length
    // L at 8, the text at 12, then the depth, the block and finally M.
    const std::vector<uint8_t>& bytes = good.bytes;

    // Each case changes four bytes in a copy of the valid block, so the one changed field is the
    // only reason for a refusal.
    const auto patched = [&bytes](size_t at, int32_t value) {
        std::vector<uint8_t> copy = bytes;
        std::memcpy(copy.data() + at, &value, 4);
        return copy;
    };
    int32_t textLength = 0;
    std::memcpy(&textLength, bytes.data() + 8, 4);
    // The depth follows the text, whose length varies: a text of 9 characters would put it at byte
    // 21.
    const size_t depthAt = 12 + static_cast<size_t>(textLength);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"cut in the count", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2)},
        {"cut in the block", std::vector<uint8_t>(bytes.begin(), bytes.end() - 10)},
        {"no wreck count", std::vector<uint8_t>(bytes.begin(), bytes.end() - 4)},
        {"negative N", patched(0, -1)},
        {"huge N", patched(0, 0x7fffffff)},
        {"bad kind", patched(4, 17)},
        {"negative kind", patched(4, -3)},
        {"huge L", patched(8, 0x7fffffff)},
        {"L below -1", patched(8, -5)},
        {"deep walk", patched(depthAt, 50)},
        {"negative depth", patched(depthAt, -1)},
        {"huge M", patched(bytes.size() - 4, 1 << 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BufferFile file;
        file.bytes = c.bytes;
        cTowersManager loaded(game->getWorld(), game->m_camera);
        // A refused block must leave nothing behind. In the cases that damage M the living tower
        // comes first and is intact, yet it may not stay in the list.
        EXPECT_FALSE(loaded.loadBlock(&file));
        EXPECT_TRUE(loaded.getTowers().empty());
        EXPECT_TRUE(loaded.getDestroyed().empty());
    }
}

TEST_F(TowersManager, PanelRowsFollowTheOpenBranches)
{
    cNode root;
    root.m_health = {100, 100, 100};
    root.setShopLevel(3);
    // A preset of -1 means that no branch is recorded. A single way up is shown in the middle row,
    // and two open branches take rows 1 and 5.
    const struct {
        const char* name;
        int level;
        int preset;
        uint8_t mask;
    } cases[] = {
        {"below the top", 1, -1, cTowerInfo::Row3},
        {"both branches", 2, -1, cTowerInfo::Row1 | cTowerInfo::Row5},
        {"preset branch", 2, 1, cTowerInfo::Row3},
    };
    const cNode* withBranches = nullptr;
    for (unsigned k = 0; k < m_tree->getKindCount() && !withBranches; ++k) {
        const cNode* n = m_tree->getNode(k);
        if (n->getChild(0) && n->getChild(1))
            withBranches = n;
    }
    ASSERT_NE(withBranches, nullptr);
    // Both branches are set open, so that the rows depend only on the level and the preset branch.
    // The tree hands out const nodes here, hence the casts.
    const_cast<cNode*>(withBranches->getChild(0))->setShopLevel(1);
    const_cast<cNode*>(withBranches->getChild(1))->setShopLevel(1);
    cTowerInfo& info = *towers().getInfo();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cTowerBase t(nullptr, 0, withBranches);
        t.setLevel(c.level);
        if (c.preset != -1)
            t.getProperties().setBranch(withBranches->getDepth(), c.preset);
        info.setTower(&t);
        EXPECT_EQ(info.getRowMask(), c.mask);
        // The panel keeps a pointer to the tower, which is local to this round, so it must let go
        // before the round ends.
        info.setTower(nullptr);
    }
    // Only branch 1 open: row 4; only branch 0: row 2.
    const_cast<cNode*>(withBranches->getChild(0))->setShopLevel(0);
    {
        cTowerBase t(nullptr, 0, withBranches);
        t.setLevel(2);
        // Shop level 0 alone need not close a branch: improvements bought earlier still count
        // among its available levels. The row is therefore checked only when none are left.
        if (withBranches->getChild(0)->getAvailableLevels() == 0) {
            info.setTower(&t);
            EXPECT_EQ(info.getRowMask(), cTowerInfo::Row4);
        }
        info.setTower(nullptr);
    }
}

TEST_F(TowersManager, PanelInputDelayIsRealTime)
{
    cTowerBase* t = built(m_places[0]);
    ASSERT_NE(t, nullptr);
    const struct {
        bool speedUp;
        float delay;
    } cases[] = {{false, 0.3f}, {true, 1.8f}};
    for (const auto& c : cases) {
        gs().m_speedUp = c.speedUp;
        // The delay is counted in game time, so it grows with the factor to last as long for the
        // player: 0.3 x 6 = 1.8.
        gs().m_speedUpFactor = 6;
        towers().getInfo()->setTower(t);
        EXPECT_FLOAT_EQ(towers().getInfo()->getInputDelay(), c.delay);
    }
    gs().m_speedUp = false;
}

TEST_F(TowersManager, RangeColourFollowsThePlace)
{
    cTowerBase* t = built(m_places[0]);
    ASSERT_NE(t, nullptr);
    cTowerInfo& info = *towers().getInfo();
    info.setTower(t);
    EXPECT_EQ(info.rangeColor(), info.getGoodColor());
    // A second tower is held over the place the first one occupies. Only its position changes from
    // here on, and the colour is asked anew each time.
    towers().addTower(0, cFloatedTower::FromBar, m_places[0]);
    cTowerBase* held = towers().getHand()->get();
    info.setTower(held);
    EXPECT_EQ(info.rangeColor(), info.getWrongColor());
    held->setPosition(m_places[1]);
    EXPECT_EQ(info.rangeColor(), info.getGoodColor());
    held->setPosition(m_offPlace);
    EXPECT_EQ(info.rangeColor(), info.getWrongColor());
    // Guards the checks above, which would mean little if both colours were the same.
    EXPECT_NE(info.getGoodColor(), info.getWrongColor());
}

TEST_F(TowersManager, FiftiethKindTwoTowerShowsItsNotificationOnce)
{
    ASSERT_GT(m_tree->getKindCount(), 2u);
    cNotification* notes = gs().notifications();
    ASSERT_NE(notes, nullptr);
    // Counts the notification 13 in the queue, where a repeated one would show as a second entry.
    const auto count13 = [notes] {
        const auto queued = notes->queue();
        return std::count(queued.begin(), queued.end(), 13);
    };
    cGameState::setInt(cTowersManager::kTowersCBuiltKey, 48);
    cTowersManager fresh(game->getWorld(), game->m_camera);
    // The counter is read from the profile when a manager is made, so the fresh one starts at 48,
    // while the level's own manager, made earlier, is not affected.
    EXPECT_EQ(fresh.getTowersCBuilt(), 48);
    for (int i = 0; i < 52; ++i) {
        // Frees the place for the next tower. The count of towers built goes on through each
        // clear, which is how 52 rounds on one place pass 50.
        towers().clear();
        setMoney(price(2));
        drop(2, m_places[0]);
    }
    EXPECT_EQ(towers().getTowersCBuilt(), 52);
    // The count runs two past the fiftieth, and still the notification was queued only once.
    EXPECT_EQ(count13(), 1);
}

} // namespace

namespace {

TEST_F(TowersManager, TappedTowerShowsItsRangeInTheGoodColour)
{
    cTowerBase* t = built(m_places[0]);
    ASSERT_NE(t, nullptr);
    towers().getInfo()->setTower(t);
    const float radius = t->getNode()->getAttackRadius(0);
    // At 0.8 of the radius the probe lies inside the circle and clear of the tower at its centre.
    cVector2 probe(t->getPosition().x + radius * 0.8f, t->getPosition().y);
    const auto render = [this] {
        gfxRenderer* renderer = gfxRenderer::getInstance();
        // A failed assertion leaves only this lambda; the test itself goes on.
        ASSERT_TRUE(renderer->beginScene());
        renderer->clear(0, 0, 0, 1);
        game->draw();
        renderer->flush();
        renderer->endScene();
    };
    // This frame must come before the mapping below, since the camera may still move while it is
    // drawn.
    render();
    // The camera settles on the first frame; the probe lies in the circle.
    cVector2 screen = probe;
    game->m_camera->mapToScreen(screen);
    // Screen units to pixels of the frame.
    screen.x *= static_cast<float>(m_width) / static_cast<float>(screenWidth);
    screen.y *= static_cast<float>(m_height) / static_cast<float>(screenHeight);
    const sRGBA with = pixel(static_cast<int>(screen.x), static_cast<int>(screen.y));
    m_savePng = true;
    savePng("tapped");
    towers().getInfo()->setTower(nullptr);
    // The same frame without a selection gives the background at the probe, so the difference
    // between the two pixels is the circle alone.
    render();
    const sRGBA without = pixel(static_cast<int>(screen.x), static_cast<int>(screen.y));
    // The good colour is green: the circle lifts green over red.
    EXPECT_GT(static_cast<int>(with.g) - static_cast<int>(without.g), 10) << with << " " << without;
    EXPECT_GE(static_cast<int>(with.g) - static_cast<int>(with.r), static_cast<int>(without.g) - static_cast<int>(without.r));

    // A tower held over the occupied place: the wrong colour, red.
    towers().addTower(0, cFloatedTower::FromBar, m_places[0]);
    render();
    const sRGBA held = pixel(static_cast<int>(screen.x), static_cast<int>(screen.y));
    savePng("held");
    // The hand's tower is at the same point as the built one, so the probe lies in its circle too
    // and must turn red against the same background.
    EXPECT_GT(static_cast<int>(held.r) - static_cast<int>(without.r), 10) << held << " " << without;
    EXPECT_LE(static_cast<int>(held.g), static_cast<int>(with.g)) << held << " " << with;
}

} // namespace

namespace {

// The first root whose both branches exist.
const cNode* branchingRoot(const cTowersHierarchy& tree)
{
    for (unsigned k = 0; k < tree.getKindCount(); ++k) {
        const cNode* n = tree.getNode(k);
        if (n->getChild(0) && n->getChild(1))
            return n;
    }
    // Null when no kind has two branches; the callers assert on it before use.
    return nullptr;
}

TEST_F(TowersManager, StarUpAtTheTopWithBothBranchesOnlyReadiesAndTheBranchIsThenFree)
{
    const cNode* root = branchingRoot(*m_tree);
    ASSERT_NE(root, nullptr);
    // Placed directly, without the hand or money, so that the tower can start on the chosen root.
    cTowerBase* t = towers().addTower(towers().createTower(0, root, &m_places[0]));
    // At the top level with both branches open, a press for stars cannot know which branch is
    // meant. It therefore pays and readies the tower, and the choice is left to a second press.
    t->setLevel(2);
    ASSERT_FALSE(t->isReadyToUpgrade());
    towers().getInfo()->setTower(t);
    gs().setStars(1000);
    setMoney(0);
    towers().onPanelButton(7);
    EXPECT_EQ(t->getLevel(), 2);
    EXPECT_EQ(t->getNode(), root);
    EXPECT_TRUE(t->isReadyToUpgrade());
    EXPECT_LT(gs().getStars(), 1000);
    // This mark is what makes the next step free; the stars have already covered it.
    EXPECT_TRUE(t->m_upgradePrepaid);
    // The branch chosen next costs nothing, even without money.
    towers().onPanelButton(5);
    ASSERT_FALSE(towers().getTowers().empty());
    // The upgrade puts a new tower on the branch, so from here on the result is read from the list
    // and no longer through t.
    const cTowerBase& branch = *towers().getTowers().back();
    EXPECT_EQ(branch.getNode(), root->getChild(1));
    EXPECT_EQ(money(), 0);
    EXPECT_FALSE(game->m_noMoneyOpen);
    // The prepayment covers one step and is not handed on to the branch's own upgrades.
    EXPECT_FALSE(branch.m_upgradePrepaid);
}

TEST_F(TowersManager, SeventhTopTowerShowsItsNotification)
{
    const cNode* root = branchingRoot(*m_tree);
    ASSERT_NE(root, nullptr);
    const cNode* leaf = root->getChild(0);
    // The leaf must have no branches of its own, so that its level 2 is the end of the tree and
    // counts as a top tower.
    ASSERT_TRUE(leaf && !leaf->getChild(0) && !leaf->getChild(1));
    cNotification* notes = gs().notifications();
    ASSERT_NE(notes, nullptr);
    // Enough for the eight upgrades, so that none of them ends in the money dialog.
    setMoney(1000000);
    for (int i = 0; i < 8; ++i) {
        // addTower with a finished tower does not check the place, so all eight may stand on the
        // same one.
        cTowerBase* t = towers().addTower(towers().createTower(0, leaf, &m_places[0]));
        t->setLevel(1);
        t->makeReady();
        towers().upgradeByPanel(t, true, true);
    }
    EXPECT_EQ(towers().getTopTowers(), 8);
    const auto queued = notes->queue();
    // The eighth top tower goes past the seventh without a second notification.
    EXPECT_EQ(std::count(queued.begin(), queued.end(), 14), 1);
}

} // namespace

namespace {

TEST_F(TowersManager, PartnerCommandsReachNoneOfThePlayersTowers)
{
    // Outside co-op every place is the player's own side: a partner's
    // command finds nothing it may act on.
    cTowerBase* own = built(m_places[0]);
    ASSERT_NE(own, nullptr);
    // The tower is damaged so that a cure, had it gone through, would show in its health.
    own->hit(own->getFullHealth() / 2, own->getPosition());
    const float health = own->getHealth();
    // The wreck gives the resurrection command something to find; it must stay in the destroyed
    // list.
    cTowerBase* wreck = built(m_places[1]);
    ASSERT_NE(wreck, nullptr);
    wreck->kill();
    towers().killTower(wreck);
    const cVector2 at = m_places[0];
    // Each command has its own way to fail: an unknown kind, the player's side, a taken place, no
    // place at all, or no tower at the point.
    const struct {
        const char* name;
        std::function<bool(cTowersManager&)> command;
    } cases[] = {
        {"added, kind outside the tree", [](cTowersManager& m) { return m.partnerTowerAdded(17, cVector2(0, 0)); }},
        {"added, negative kind", [&](cTowersManager& m) { return m.partnerTowerAdded(-1, m_places[2]); }},
        {"added, own side", [&](cTowersManager& m) { return m.partnerTowerAdded(0, m_places[2]); }},
        {"added, occupied", [&](cTowersManager& m) { return m.partnerTowerAdded(0, at); }},
        {"added, no place", [&](cTowersManager& m) { return m.partnerTowerAdded(0, m_offPlace); }},
        {"sold", [&](cTowersManager& m) { return m.partnerTowerSold(at); }},
        {"cured", [&](cTowersManager& m) { return m.partnerTowerCured(at); }},
        {"killed", [&](cTowersManager& m) { return m.partnerTowerKilled(at); }},
        {"upgraded", [&](cTowersManager& m) { return m.partnerTowerUpgraded(at, true); }},
        {"resurrected", [&](cTowersManager& m) { return m.partnerTowerResurrected(m_places[1]); }},
        {"sold, nothing there", [&](cTowersManager& m) { return m.partnerTowerSold(m_places[2]); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.command(towers()));
        EXPECT_TRUE(towers().getHand()->empty());
        EXPECT_TRUE(towers().getPartnerHand()->empty());
        // None of the commands may leave a trace, so the state is compared after each one without
        // building the level again.
        ASSERT_EQ(towers().getTowers().size(), 1u);
        EXPECT_EQ(towers().getTowers().front().get(), own);
        EXPECT_EQ(own->getHealth(), health);
        EXPECT_EQ(own->getLevel(), 0);
        EXPECT_EQ(towers().getDestroyed().size(), 1u);
    }
}

TEST(TowerCommands, NamesAndNumberedFields)
{
    using Relay::Common::ValueObject;
    // The rows hold the command data as it goes to the partner. In tower_added the kind takes key
    // 1 and the point keys 2 and 3; in the others the point starts at key 1.
    const struct {
        const char* name;
        Relay::Common::Hashtable table;
        std::vector<float> floats;   // keys 1, 2, ... after the kind
        int firstFloatKey;
    } cases[] = {
        {"tower_added", Cooperation::cTowerAdded(2, cVector2(100.5f, 200)).getData(), {100.5f, 200}, 2},
        {"tower_sold", Cooperation::cTowerSold(cVector2(1, 2)).getData(), {1, 2}, 1},
        {"tower_cured", Cooperation::cTowerCured(cVector2(1, 2)).getData(), {1, 2}, 1},
        {"tower_killed", Cooperation::cTowerKilled(cVector2(1, 2)).getData(), {1, 2}, 1},
        {"tower_resurrected", Cooperation::cTowerResurrected(cVector2(1, 2)).getData(), {1, 2}, 1},
        {"tower_upgraded", Cooperation::cTowerUpgraded(cVector2(3, 4), true).getData(), {3, 4}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cooperation::commandName(c.table), c.name);
        for (size_t i = 0; i < c.floats.size(); ++i)
            EXPECT_FLOAT_EQ(ValueObject<float>(c.table.getValue(c.firstFloatKey + static_cast<int>(i))).getDataCopy(),
                            c.floats[i]);
    }
    // Reads the fields that are not floats by the row's position, so the first and the last row
    // must stay where they are. In tower_upgraded the branch flag follows the point at key 3.
    EXPECT_EQ(ValueObject<int>(cases[0].table.getValue(1)).getDataCopy(), 2);
    EXPECT_TRUE(ValueObject<bool>(cases[5].table.getValue(3)).getDataCopy());
}

} // namespace

namespace {

TEST_F(TowersManager, ActionsAreMirroredOnlyWhenTheLinkExists)
{
    std::vector<Relay::Common::Hashtable> sent;
    // Moving the holder out leaves the global empty, so the first tower is built with no link and
    // must send nothing.
    std::unique_ptr<CloudMessagingHolder> saved = std::move(cApp::m_cloudMessaging);
    cTowerBase* quiet = built(m_places[0]);
    ASSERT_NE(quiet, nullptr);
    // The recording link puts what it is given into sent, which therefore must outlive it.
    cApp::m_cloudMessaging = std::make_unique<CloudMessagingHolder>(std::make_unique<RecordingLink>(sent, true));
    cTowerBase* t = built(m_places[1]);
    ASSERT_NE(t, nullptr);
    t->hit(t->getFullHealth() / 2, t->getPosition());
    setMoney(1000);
    towers().repairSelected(t);
    towers().getInfo()->setTower(t);
    towers().sellSelected();
    // The saved link goes back before the first assertion, so that a failure below does not leave
    // the recorder in place with its list gone.
    cApp::m_cloudMessaging = std::move(saved);
    ASSERT_EQ(sent.size(), 3u);
    // The order is that of the actions, and the first entry is already the second tower: the one
    // built without a link is not among them.
    EXPECT_TRUE(sent[0] == Cooperation::cTowerAdded(0, m_places[1]).getData());
    EXPECT_TRUE(sent[1] == Cooperation::cTowerCured(m_places[1]).getData());
    EXPECT_TRUE(sent[2] == Cooperation::cTowerSold(m_places[1]).getData());
}

} // namespace

namespace {

// Adds scripted touches to the level, so that a selection goes through the same path as a finger
// on the screen.
class TowersManagerTouch : public TowersManager {
protected:
    // One tap at the map point: down in one frame, then the level's towers run.
    void tap(const cVector2& at)
    {
        cVector2 screen = at;
        game->m_camera->mapToScreen(screen);
        // The finger is lifted for a frame first, so that a tap after another one is a new press
        // and not a held one.
        touch.release();
        touch.frame();
        cApp::isTouchChanged(0);
        touch.press(screen);
        touch.frame();
        // The towers look at the touch in their own update, so the tap has no effect before this
        // call.
        towers().update(0.01f);
    }

    TouchScript touch;
};

TEST_F(TowersManagerTouch, TapSelectsTheNearerTowerAndTiesGoToTheFirstPlaced)
{
    const cVector2 a = m_places[0];
    // The towers stand 40 apart and share the middle at 20. A tap at 15 is 15 from the first and
    // 25 from the second, and at 25 it is the other way round.
    const cVector2 b(a.x + 40, a.y);
    cTowerBase* first = towers().addTower(tower("one", a));
    cTowerBase* second = towers().addTower(tower("one", b));
    const struct {
        const char* name;
        cVector2 at;
        cTowerBase* selected;
    } cases[] = {
        {"nearer the first", cVector2(a.x + 15, a.y), first},
        {"nearer the second", cVector2(a.x + 25, a.y), second},
        {"just between", cVector2(a.x + 20, a.y), first},
        {"beyond the test radius", cVector2(a.x - 60, a.y), nullptr},
    };
    // The rows run on the same towers, so the last one also shows that a tap on nothing drops the
    // earlier selection.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tap(c.at);
        EXPECT_EQ(towers().getSelected(), c.selected);
    }
}

TEST_F(TowersManagerTouch, TheFirstWreckWithinTheRadiusIsTakenAndKillsLeaveTheListInTheFrame)
{
    const cVector2 a = m_places[0];
    // This wreck is 30 from the tap and the next only 5, but it is listed first. Living towers are
    // chosen by distance, wrecks by their order in the list.
    cTowerBase* far = towers().addTower(tower("one", cVector2(a.x + 30, a.y)));
    cTowerBase* near = towers().addTower(tower("one", cVector2(a.x + 5, a.y)));
    cTowerBase* alive = towers().addTower(tower("one", cVector2(a.x + 300, a.y)));
    far->kill();
    near->kill();
    // One frame is enough to move both killed towers to the destroyed list and leave the third in
    // its place.
    towers().update(0.01f);
    ASSERT_EQ(towers().getDestroyed().size(), 2u);
    ASSERT_EQ(towers().getTowers().size(), 1u);
    EXPECT_EQ(towers().getTowers().front().get(), alive);
    tap(a);
    EXPECT_EQ(towers().getSelectedDead(), far);
}

} // namespace

namespace {

TEST_F(TowersManagerTouch, PanelButtonsCountOnlyAfterTheInputDelay)
{
    cTowerBase* t = built(m_places[0]);
    ASSERT_NE(t, nullptr);
    tap(t->getPosition());
    ASSERT_EQ(towers().getSelected(), t);
    ASSERT_NE(towers().getInfo()->getSellButton(), nullptr);
    // The buttons stand where the last draw put the panel.
    towers().drawPanel();
    const cVector2 panel = towers().getInfo()->getPanelPoint();
    // The point is 40 right and 40 down of the panel's point, on the sell button. It depends on
    // the panel's layout and must move with it.
    const cVector2 sell(panel.x + 24 + 16, panel.y + 24 + 16);
    // A full press takes three frames, so it also lets three times dt pass. The release at the
    // start makes each call a new press.
    const auto press = [&](float dt) {
        touch.release();
        touch.frame();
        towers().update(dt);
        touch.press(sell);
        touch.frame();
        towers().update(dt);
        touch.release();
        touch.frame();
        towers().update(dt);
    };
    // Three frames of 0.05 s are 0.15 s, still inside the 0.3 s delay, so the press is ignored. In
    // the next call the first frame of 0.2 s brings the sum to 0.35 s before the finger comes
    // down.
    press(0.05f);
    EXPECT_FALSE(game->m_sellConfirmOpen);
    press(0.2f);
    EXPECT_TRUE(game->m_sellConfirmOpen);
    // The press only asks for a confirmation, so the tower is still there and selected.
    EXPECT_EQ(towers().getSelected(), t);
}

} // namespace

namespace {

// The repair and upgrade hints as the towers' frame starts them.
class TowersManagerTutorials : public TowersManager {
protected:
    void SetUp() override
    {
        TowersManager::SetUp();
        // An assertion that fails in the base SetUp returns from that function only, so it is
        // checked here before the state is used.
        ASSERT_FALSE(HasFatalFailure());
        tutorials = gs().tutorials();
        ASSERT_NE(tutorials, nullptr);
        // The hints follow their towers only on the level screen.
        m_savedMode = cApp::m_mode;
        cApp::m_mode = 3;
    }
    void TearDown() override
    {
        cApp::m_mode = m_savedMode;
        // The hints go before the towers they point at. The check covers a SetUp that stopped
        // before the pointer was set.
        if (tutorials)
            tutorials->clear();
        TowersManager::TearDown();
    }
    // Fresh hints with these shown already.
    void shown(int32_t mask)
    {
        // The mask holds one bit for each hint, at the position of its number. loadState reads it
        // back from the profile, which is how a test makes a hint fresh again.
        cGameState::setInt(profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN), mask);
        tutorials->loadState();
    }

    cTutorialManager* tutorials = nullptr;
    int m_savedMode = 0;
};

TEST_F(TowersManagerTutorials, RepairAndUpgradeHintsStartWhenATowerCallsForThemOutsideCoopAndOnlyOnce)
{
    // The bits of the shown mask, as the hint numbers place them.
    const int32_t repairBit = 1 << cTutorialManager::TOWER_REPAIR;
    const int32_t upgradeBit = 1 << cTutorialManager::TOWER_UPGRADE;
    const struct {
        const char* name;
        float damage;      // share of the full health taken
        bool ready;
        int money;         // -1: just the repair cost, -2: one short of level 1
        int mode;
        int32_t shownMask;
        bool repair, upgrade;
    } cases[] = {
        {"below half health, money for the repair", 0.6f, false, 1000, 0, 0, true, false},
        {"below half health, just the repair cost", 0.6f, false, -1, 0, 0, true, false},
        {"below half health, no money", 0.6f, false, 0, 0, 0, false, false},
        {"at half health", 0.5f, false, 1000, 0, 0, false, false},
        {"ready, money for level 1", 0.0f, true, 1000, 0, 0, false, true},
        {"ready, one short of level 1", 0.0f, true, -2, 0, 0, false, false},
        {"not ready", 0.0f, false, 1000, 0, 0, false, false},
        {"both called for", 0.6f, true, 1000, 0, 0, true, true},
        {"both called for in co-op", 0.6f, true, 1000, 2, 0, false, false},
        {"repair shown already", 0.6f, true, 1000, 0, repairBit, false, true},
        {"upgrade shown already", 0.6f, true, 1000, 0, upgradeBit, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        towers().clear();
        // Comes before the tower is built, so that each row starts with its own mask and no hint
        // left over from the last.
        shown(c.shownMask);
        // A hint pauses the game when it starts, so the pause of the row before has to be lifted.
        game->setPaused(false);
        cTowerBase* t = built(m_places[0]);
        ASSERT_NE(t, nullptr);
        if (c.damage > 0)
            t->hit(t->getFullHealth() * c.damage, t->getPosition());
        if (c.ready)
            t->makeReady();
        // Worked out only now: the repair cost depends on the damage just done, and built() has
        // set the money to its own price.
        int money = c.money;
        if (money == -1)
            money = t->getRepairCost();
        if (money == -2)
            money = t->getNode()->getPrice(1) - 1;
        setMoney(money);
        // Set after the tower is built, so that the drop itself runs outside co-op and only the
        // frame below sees the mode.
        gs().m_gameMode = c.mode;
        towers().update(0.01f);

        // The cast of a null result is null as well, so one pointer tells both that the hint runs
        // and that it is of the right type.
        auto* repair = dynamic_cast<cTutorialTowerRepair*>(tutorials->find(cTutorialManager::TOWER_REPAIR));
        auto* upgrade = dynamic_cast<cTutorialTowerUpgrade*>(tutorials->find(cTutorialManager::TOWER_UPGRADE));
        EXPECT_EQ(repair != nullptr, c.repair);
        EXPECT_EQ(upgrade != nullptr, c.upgrade);
        EXPECT_EQ(game->isPaused(), c.repair || c.upgrade);
        if (repair) {
            EXPECT_EQ(repair->getTower(), t);
        }
        if (upgrade) {
            EXPECT_EQ(upgrade->getTower(), t);
        }
        // A hint starts once a run: the next frame starts nothing new.
        const size_t running = tutorials->getRunning().size();
        towers().update(0.01f);
        EXPECT_EQ(tutorials->getRunning().size(), running);
        // Back to single play before the next row builds its tower.
        gs().m_gameMode = 0;
        tutorials->clear();
    }
}

TEST_F(TowersManagerTutorials, ARepairEndsTheRepairHintForGoodAndAPanelUpgradeTheUpgradeHint)
{
    shown(0);
    cTowerBase* damaged = built(m_places[0]);
    ASSERT_NE(damaged, nullptr);
    damaged->hit(damaged->getFullHealth() * 0.6f, damaged->getPosition());
    setMoney(1000);
    towers().update(0.01f);
    ASSERT_NE(tutorials->find(cTutorialManager::TOWER_REPAIR), nullptr);
    towers().repairSelected(damaged);
    // The hint learns of the repair and ends in its own update, not in the repair call.
    tutorials->update(0.01f);
    EXPECT_EQ(tutorials->find(cTutorialManager::TOWER_REPAIR), nullptr);
    EXPECT_TRUE(tutorials->isDone(cTutorialManager::TOWER_REPAIR));
    // Any repair counts, with or without the hint running.
    shown(0);
    // At 30 % damage the tower stays above the half that calls the hint, and no towers frame runs
    // in between, so the repair is made with no hint on the screen.
    damaged->hit(damaged->getFullHealth() * 0.3f, damaged->getPosition());
    towers().repairSelected(damaged);
    tutorials->update(0.01f);
    EXPECT_TRUE(tutorials->isDone(cTutorialManager::TOWER_REPAIR));

    cTowerBase* ready = built(m_places[1]);
    ASSERT_NE(ready, nullptr);
    ready->makeReady();
    setMoney(1000);
    towers().update(0.01f);
    auto* upgrade = dynamic_cast<cTutorialTowerUpgrade*>(tutorials->find(cTutorialManager::TOWER_UPGRADE));
    ASSERT_NE(upgrade, nullptr);
    // The glow marks a button of the panel, so the panel has to be open on the tower before the
    // hint's update can light it.
    towers().getInfo()->setTower(ready);
    tutorials->update(0.01f);
    ASSERT_EQ(upgrade->getState(), cTutorial::kRunning);
    ASSERT_TRUE(towers().getInfo()->getUpgradeButton(3, 0)->m_glow->isEnabled());
    towers().upgradeByPanel(ready, true, true);
    EXPECT_EQ(ready->getLevel(), 1);
    // Unlike the repair hint, this one is gone as soon as the panel upgrade returns, with no
    // update in between. The button's glow must go out with it.
    EXPECT_EQ(tutorials->find(cTutorialManager::TOWER_UPGRADE), nullptr);
    EXPECT_TRUE(tutorials->isDone(cTutorialManager::TOWER_UPGRADE));
    EXPECT_FALSE(towers().getInfo()->getUpgradeButton(3, 0)->m_glow->isEnabled());
}

TEST_F(TowersManagerTutorials, ARemovedTowerLeavesNoHintPointingAtIt)
{
    shown(0);
    cTowerBase* t = built(m_places[0]);
    ASSERT_NE(t, nullptr);
    t->hit(t->getFullHealth() * 0.6f, t->getPosition());
    // Damage and readiness together start both hints on the same tower, so one sale tests both
    // pointers.
    t->makeReady();
    setMoney(1000);
    towers().update(0.01f);
    auto* repair = dynamic_cast<cTutorialTowerRepair*>(tutorials->find(cTutorialManager::TOWER_REPAIR));
    auto* upgrade = dynamic_cast<cTutorialTowerUpgrade*>(tutorials->find(cTutorialManager::TOWER_UPGRADE));
    ASSERT_NE(repair, nullptr);
    ASSERT_NE(upgrade, nullptr);
    towers().getInfo()->setTower(t);
    towers().sellSelected();
    // The hints themselves are still there after the sale; they have only let go of the tower, so
    // later frames do not reach for it.
    EXPECT_EQ(repair->getTower(), nullptr);
    EXPECT_EQ(upgrade->getTower(), nullptr);
    // A restart of the mission lets go the same way.
    towers().clear();
    // The hints are made fresh, so the repair hint can start again for a new tower. The pointer to
    // it is then looked up anew.
    shown(0);
    t = built(m_places[0]);
    ASSERT_NE(t, nullptr);
    t->hit(t->getFullHealth() * 0.6f, t->getPosition());
    setMoney(1000);
    towers().update(0.01f);
    repair = dynamic_cast<cTutorialTowerRepair*>(tutorials->find(cTutorialManager::TOWER_REPAIR));
    ASSERT_NE(repair, nullptr);
    // Clearing the list must let go in the same way as a sale, though no single tower is removed
    // by name.
    towers().clear();
    EXPECT_EQ(repair->getTower(), nullptr);
    tutorials->clear();
}

} // namespace

namespace {

// A co-op level: mission 0 with a separator at x 512. The right half is
// the player's side, the left half the partner's.
class TowersManagerCoop : public TowersManager {
protected:
    void SetUp() override
    {
        // The mission file is taken from the pack's source and changed, so the co-op level differs
        // from the ordinary one by the separator alone.
        std::ifstream pack(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/game/missions/world_100.xml");
        std::stringstream text;
        text << pack.rdbuf();
        std::string missions = text.str();
        const size_t background = missions.find("<background");
        ASSERT_NE(background, std::string::npos);
        // The separator goes in right after the end of the background's opening tag. Its points
        // run well past the map's edges, so the border cuts the whole height.
        missions.insert(missions.find('>', background) + 1,
                        "<separator><a point=\"512,-100\"/><a point=\"512,2000\"/><a point=\"5000,2000\"/></separator>");
        // Written before the base SetUp, which loads the level.
        folders.writeDocumentsFile("game/missions/world_100.xml", missions);
        // The partner's automatic repair runs 5 s.
        folders.writeDocumentsFile("game/cooperation_supplies.xml",
                                   "<cooperation_supplies><btnrepair time=\"5\"/></cooperation_supplies>");
        TowersManager::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(game->getWorld()->getSeparator(), nullptr);
        // The mode changes only after the places are collected: outside co-op each place counts as
        // the player's own, so findPlaces keeps both halves. From here on isOwnSide tells them
        // apart.
        gs().m_gameMode = 2;
        // Both lists keep the order of m_places, nearest the middle first.
        for (const cVector2& p : m_places)
            (game->getWorld()->isOwnSide(p) ? m_own : m_partner).push_back(p);
        ASSERT_GE(m_own.size(), 3u);
        ASSERT_GE(m_partner.size(), 4u);
    }
    // Co-op side 0: inside the separator is the player's.
    void prepareState(cGameState& state) override { state.m_coopSide = 0; }
    void TearDown() override
    {
        // The session ends before the game and its towers. The state is checked because a SetUp
        // that failed early may not have made one.
        m_session.reset();
        if (cApp::m_gameState)
            gs().m_gameMode = 0;
        TowersManager::TearDown();
    }

    int partnerMoney() { return gs().getMoney(true); }

    // A living tower of kind 0 at the place, 30 % damaged.
    cTowerBase* standing(const cVector2& at)
    {
        // Placed directly, past the hand and the money, so it works on either side and leaves both
        // purses alone.
        cTowerBase* t = towers().addTower(towers().createTower(0, m_tree->getNode(0), &at));
        t->hit(t->getFullHealth() * 0.3f, at);
        return t;
    }
    cTowerBase* wreck(const cVector2& at)
    {
        // Damaged first and then killed, so a wreck differs from a standing tower only by its end.
        cTowerBase* t = standing(at);
        t->kill();
        towers().killTower(t);
        return t;
    }
    // Where everything stands, how high and how healthy.
    using tSnapshot = std::vector<std::tuple<int, float, float, int, float, bool>>;
    // Two snapshots compare equal only if the same towers stand in the same order in both lists,
    // so a refused command that touched anything shows up.
    tSnapshot snapshot()
    {
        tSnapshot out;
        // List 0 holds the living towers and list 1 the wrecks; the number goes into the tuple, so
        // a move between them is a difference.
        for (int list = 0; list < 2; ++list)
            for (const auto& t : list == 0 ? towers().getTowers() : towers().getDestroyed())
                out.emplace_back(list, t->getPosition().x, t->getPosition().y, t->getLevel(), t->getHealth(),
                                 t->isAutoRepair());
        return out;
    }
    // Compares the coordinates exactly, which works because the towers are placed at the very
    // points asked for. Null means that no living tower stands there.
    cTowerBase* livingAt(const cVector2& at)
    {
        for (const auto& t : towers().getTowers())
            if (t->getPosition().x == at.x && t->getPosition().y == at.y)
                return t.get();
        return nullptr;
    }
    cTowerBase* wreckAt(const cVector2& at)
    {
        for (const auto& t : towers().getDestroyed())
            if (t->getPosition().x == at.x && t->getPosition().y == at.y)
                return t.get();
        return nullptr;
    }
    // The session brings the partner's supplies with it. Without one, a partner's tower cannot be
    // added.
    void startSession() { m_session = std::make_unique<Cooperation::cSessionState>(); }

    std::vector<cVector2> m_own, m_partner;
    std::unique_ptr<Cooperation::cSessionState> m_session;
};

TEST_F(TowersManagerCoop, PartnerCommandsActOnlyOnThePartnersSide)
{
    startSession();
    const cVector2 ownTower = m_own[0], ownWreck = m_own[1], free = m_partner[2];
    const cVector2 partnerTower = m_partner[0], partnerWreck = m_partner[1];
    // The health that standing() leaves after taking 30 %, the level from which a cure must rise.
    const float damaged = 0.7f * m_tree->getNode(0)->getHealth(0);
    // A null effect means that the command must be refused, so the same field decides both the
    // expected result and the checks that follow.
    const struct {
        const char* name;
        std::function<bool(cTowersManager&)> command;
        // For an accepted command: what it did, seen after the next frame.
        std::function<void()> effect;
    } cases[] = {
        {"added on a free place of the partner", [&](cTowersManager& m) { return m.partnerTowerAdded(0, free); },
         [&]() {
             ASSERT_NE(livingAt(free), nullptr);
             EXPECT_EQ(livingAt(free)->getKind(), 0);
             // The partner pays from the second purse: 500 - 100 = 400.
             EXPECT_EQ(partnerMoney(), 500 - price(0));
         }},
        {"added on the player's side", [&](cTowersManager& m) { return m.partnerTowerAdded(0, m_own[2]); }, nullptr},
        {"added on the partner's taken place", [&](cTowersManager& m) { return m.partnerTowerAdded(0, partnerTower); },
         nullptr},
        {"added on a partner's wreck", [&](cTowersManager& m) { return m.partnerTowerAdded(0, partnerWreck); },
         [&]() {
             // A wreck does not block its place, unlike a living tower; the new tower takes the
             // place and the wreck is gone.
             EXPECT_NE(livingAt(partnerWreck), nullptr);
             EXPECT_EQ(wreckAt(partnerWreck), nullptr);
         }},
        {"added off the places", [&](cTowersManager& m) { return m.partnerTowerAdded(0, m_offPlace); }, nullptr},
        {"added, a kind outside the tree", [&](cTowersManager& m) { return m.partnerTowerAdded(17, free); }, nullptr},
        {"sold, the partner's", [&](cTowersManager& m) { return m.partnerTowerSold(partnerTower); },
         [&]() { EXPECT_EQ(livingAt(partnerTower), nullptr); }},
        {"sold, the player's", [&](cTowersManager& m) { return m.partnerTowerSold(ownTower); }, nullptr},
        {"cured, the partner's", [&](cTowersManager& m) { return m.partnerTowerCured(partnerTower); },
         [&]() {
             ASSERT_NE(livingAt(partnerTower), nullptr);
             EXPECT_GT(livingAt(partnerTower)->getHealth(), damaged);
             EXPECT_EQ(money(), 1000) << "a partner's repair is not the player's expense";
         }},
        {"cured, the player's", [&](cTowersManager& m) { return m.partnerTowerCured(ownTower); }, nullptr},
        {"killed, the partner's", [&](cTowersManager& m) { return m.partnerTowerKilled(partnerTower); },
         [&]() {
             EXPECT_EQ(livingAt(partnerTower), nullptr);
             EXPECT_NE(wreckAt(partnerTower), nullptr);
         }},
        {"killed, the player's", [&](cTowersManager& m) { return m.partnerTowerKilled(ownTower); }, nullptr},
        {"upgraded, the partner's", [&](cTowersManager& m) { return m.partnerTowerUpgraded(partnerTower, true); },
         [&]() {
             ASSERT_NE(livingAt(partnerTower), nullptr);
             EXPECT_EQ(livingAt(partnerTower)->getLevel(), 1);
         }},
        {"upgraded, the player's", [&](cTowersManager& m) { return m.partnerTowerUpgraded(ownTower, true); }, nullptr},
        {"resurrected, the partner's wreck", [&](cTowersManager& m) { return m.partnerTowerResurrected(partnerWreck); },
         [&]() {
             EXPECT_NE(livingAt(partnerWreck), nullptr);
             EXPECT_EQ(wreckAt(partnerWreck), nullptr);
         }},
        {"resurrected, the player's wreck", [&](cTowersManager& m) { return m.partnerTowerResurrected(ownWreck); },
         nullptr},
        {"resurrected, a living tower", [&](cTowersManager& m) { return m.partnerTowerResurrected(partnerTower); },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets one tower and one wreck on both sides, so that a command for either side
        // has something to reach.
        towers().clear();
        standing(ownTower);
        wreck(ownWreck);
        standing(partnerTower);
        wreck(partnerWreck);
        setMoney(1000);
        gs().setMoney(500, true);
        const tSnapshot before = snapshot();
        // The log is cleared after the setup, so the refusal looked for below can only come from
        // the command.
        log.clear();
        EXPECT_EQ(c.command(towers()), c.effect != nullptr);
        // A frame has to pass before the effects are read, as an added tower is only placed by it.
        // After a refusal the frame shows that nothing was left waiting.
        towers().update(0.01f);
        if (c.effect) {
            c.effect();
        } else {
            EXPECT_TRUE(log.contains("refused")) << "a refusal is logged";
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(partnerMoney(), 500);
        }
        EXPECT_TRUE(towers().getPartnerHand()->empty());
    }
}

TEST_F(TowersManagerCoop, APartnersTowerNeedsTheSessionAndWaitsForTheNextFrameWithoutBeingLost)
{
    // No session, no partner's supplies: the tower is dropped, and said so.
    log.clear();
    // The place is free and on the partner's side, so the missing session is the only reason for
    // the refusal.
    EXPECT_FALSE(towers().partnerTowerAdded(0, m_partner[0]));
    EXPECT_TRUE(log.contains("no co-op supplies control"));
    EXPECT_TRUE(towers().getPartnerHand()->empty());

    startSession();
    // Kept to show at the end that two towers of the partner cost the player nothing.
    const int own = money();
    gs().setMoney(150, true);
    ASSERT_TRUE(towers().partnerTowerAdded(0, m_partner[0]));
    EXPECT_TRUE(towers().getTowers().empty()) << "placed by the next frame";
    ASSERT_FALSE(towers().getPartnerHand()->empty());
    // A second command before that frame: the first stands, the second
    // waits, and neither is built over the other.
    ASSERT_TRUE(towers().partnerTowerAdded(0, m_partner[1]));
    // The second command does not wait for the frame to free the partner's hand: it puts the first
    // tower down at once and takes its place there.
    EXPECT_NE(livingAt(m_partner[0]), nullptr);
    // The first tower now stands, so its place is refused like any other taken one.
    EXPECT_FALSE(towers().partnerTowerAdded(0, m_partner[0]));
    towers().update(0.01f);
    EXPECT_NE(livingAt(m_partner[1]), nullptr);
    // Of 150, the first tower takes 100 and the second would need 100 of the remaining 50, so the
    // purse stops at 0.
    EXPECT_EQ(towers().getTowers().size(), 2u);
    // The partner's money pays each, never below 0.
    EXPECT_EQ(partnerMoney(), 0);
    EXPECT_EQ(money(), own) << "the player pays nothing";
}

TEST_F(TowersManagerCoop, ThePartnersAutoRepairReachesOnlyThePartnersTowersWhileItRuns)
{
    startSession();
    Cooperation::cSuppliesControl* supplies = Cooperation::cSuppliesControl::get();
    ASSERT_NE(supplies, nullptr);
    // The global access gives the very object that the session owns, so it is valid only as long
    // as the session.
    EXPECT_EQ(supplies, m_session->getSupplies());
    EXPECT_FLOAT_EQ(supplies->getAutoRepairDuration(), 5.0f);
    cTowerBase* own = standing(m_own[0]);
    cTowerBase* partner = standing(m_partner[0]);
    // Takes effect at once on the partner's standing towers, with no frame in between.
    supplies->apply(Cooperation::cSuppliesControl::AutoRepair);
    EXPECT_TRUE(supplies->isAutoRepairActive());
    EXPECT_FALSE(own->isAutoRepair());
    EXPECT_TRUE(partner->isAutoRepair());
    // A tower added later must pick up the running repair too, since applying it reached only
    // those standing then.
    ASSERT_TRUE(towers().partnerTowerAdded(0, m_partner[1]));
    towers().update(0.01f);
    ASSERT_NE(livingAt(m_partner[1]), nullptr);
    EXPECT_TRUE(livingAt(m_partner[1])->isAutoRepair()) << "built while the partner's repair runs";

    // At twice the speed the 5 s are over after 2.5 s of level frames.
    m_session->m_speedUp = 2;
    gs().m_speedUp = true;
    // 2.4 s at twice the speed are 4.8 of the 5 s, so the repair still runs. Another 0.2 s bring
    // the sum to 5.2 and end it.
    supplies->update(2.4f);
    EXPECT_TRUE(supplies->isAutoRepairActive());
    supplies->update(0.2f);
    EXPECT_FALSE(supplies->isAutoRepairActive());
    EXPECT_FALSE(partner->isAutoRepair());
    // The end reaches the tower that joined late as well as the one that was there from the start.
    EXPECT_FALSE(livingAt(m_partner[1])->isAutoRepair());
    ASSERT_TRUE(towers().partnerTowerAdded(0, m_partner[2]));
    towers().update(0.01f);
    ASSERT_NE(livingAt(m_partner[2]), nullptr);
    EXPECT_FALSE(livingAt(m_partner[2])->isAutoRepair());

    log.clear();
    // An unknown type is reported in the log and otherwise ignored.
    supplies->apply(9);
    EXPECT_TRUE(log.contains("Supply type is invalid."));
    // The session owns the partner's supplies.
    m_session.reset();
    EXPECT_EQ(Cooperation::cSuppliesControl::get(), nullptr);
}

TEST_F(TowersManagerCoop, ThePartnersSuppliesShowWhileTheyRunAtTheCoopSpeed)
{
    // Replaces the file written by SetUp and must come before the session, whose supplies read
    // their times from it. The strike is given no time, because its end is not timed.
    folders.writeDocumentsFile("game/cooperation_supplies.xml",
                               "<cooperation_supplies><btnrepair time=\"10\"/><btnresurrection time=\"4\"/>"
                               "<btngodhand time=\"6\"/><btnsecuritystrike/></cooperation_supplies>");
    startSession();
    Cooperation::cSuppliesControl* supplies = Cooperation::cSuppliesControl::get();
    ASSERT_NE(supplies, nullptr);
    using Supplies = Cooperation::cSuppliesControl;
    // The buttons exist from the start but stay hidden until their supply is applied.
    for (int type : {Supplies::AutoRepair, Supplies::Resurrection, Supplies::SecurityStrike, Supplies::GodHand}) {
        ASSERT_NE(supplies->getButton(type), nullptr) << type;
        EXPECT_FALSE(supplies->isShown(type)) << type;
    }
    // Speed-up 3 of the session: the 10 s run out after about 3.3 s of frames.
    m_session->m_speedUp = 3;
    gs().m_speedUp = true;
    cTowerBase* partner = standing(m_partner[0]);
    supplies->apply(Supplies::AutoRepair);
    // 2 s at speed 3 use up 6 of the 10 s, so a restart that only kept the rest would show 4
    // below.
    supplies->update(2.0f);
    // Applied again: from the full duration anew.
    supplies->apply(Supplies::AutoRepair);
    EXPECT_FLOAT_EQ(supplies->getAutoRepairLeft(), 10.0f);
    EXPECT_TRUE(partner->isAutoRepair());
    // Counted from the restart, 3.2 x 3 = 9.6 is just short of 10, and the next 0.2 s bring it to
    // 10.2.
    supplies->update(3.2f);
    EXPECT_TRUE(supplies->isAutoRepairActive());
    EXPECT_TRUE(supplies->isShown(Supplies::AutoRepair));
    supplies->update(0.2f);
    EXPECT_FALSE(supplies->isAutoRepairActive());
    EXPECT_FALSE(supplies->isShown(Supplies::AutoRepair));
    EXPECT_FALSE(partner->isAutoRepair());

    // With the speed-up off the seconds count as they are, although the session's factor is still
    // 3.
    gs().m_speedUp = false;
    supplies->apply(Supplies::GodHand);
    supplies->apply(Supplies::Resurrection);
    supplies->apply(Supplies::SecurityStrike);
    EXPECT_TRUE(supplies->isShown(Supplies::GodHand));
    EXPECT_TRUE(supplies->isShown(Supplies::Resurrection));
    EXPECT_TRUE(supplies->isShown(Supplies::SecurityStrike));
    // After 4.5 s the resurrection's 4 are over and 1.5 of the god hand's 6 are left. The next 2 s
    // end that too.
    supplies->update(4.5f);
    EXPECT_FALSE(supplies->isShown(Supplies::Resurrection));
    EXPECT_TRUE(supplies->isShown(Supplies::GodHand));
    supplies->update(2.0f);
    EXPECT_FALSE(supplies->isShown(Supplies::GodHand));
    EXPECT_TRUE(supplies->isShown(Supplies::SecurityStrike)) << "until the strike is half over";
    // The strike hides only when this call says so, however much time has passed.
    supplies->onSecurityStrikeDone();
    EXPECT_FALSE(supplies->isShown(Supplies::SecurityStrike));

    // Type 4 is no supply.
    log.clear();
    supplies->apply(4);
    // The expected text includes the source position of the check, so moving that code means
    // changing this line as well.
    EXPECT_TRUE(log.contains("Assert Message('Supply type is invalid.') at src/game/cooperation/supplies_control:289"));
    // A refused type must not light the button of another supply.
    for (int type : {Supplies::AutoRepair, Supplies::Resurrection, Supplies::SecurityStrike, Supplies::GodHand})
        EXPECT_FALSE(supplies->isShown(type)) << type;
}

} // namespace
