// The shop's supplies page over the game's own page layout: locked supplies
// grayed until their missions are finished, buying a locked supply as its
// unlock, buying packs, the action's discount and extra amount, the count
// captions and the selection by tap.

#include "src/MenuFixture.h"
#include "shop/cPageSuppliesSub.h"
#include "state/cProfileProperties.h"
#include "game/supplies/cSuppliesButton.h"
#include "game/supplies/cSuppliesControl.h"
#include "store/cBonusActions.h"
#include "store/cConfigureAction.h"
#include "system/cXmlHolder.h"
#include "system/widgets/guiText.h"

#include "iXML.h"

#include <cstdarg>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Keeps the parameterised events with their parameters.
class ParameterReports : public menutest::RecordingReports {
public:
    // Names and values follow each other in params, as in {"supply", "god_hand",
    // "finished_mission_count", "0"}.
    struct sEvent {
        std::string name;
        std::vector<std::string> params;
    };
    std::vector<sEvent> withParams;
    // The arguments carry no count, so they are read up to the null pointer that ends them. A null
    // value in the middle would cut the event short.
    void logEventWithParameters(const char* name, ...) override
    {
        sEvent event{name, {}};
        va_list args;
        va_start(args, name);
        while (const char* text = va_arg(args, const char*))
            event.params.emplace_back(text);
        va_end(args);
        withParams.push_back(event);
    }
};

class PageSupplies : public MenuFixture {
protected:
    void SetUp() override
    {
        for (const char* name : {"shop/shop.xml", "common/suppliescontrol.xml", "atlases/hud_supplies.png",
                                 "atlases/hud_supplies_map.xml"})
            m_files.emplace(name, packFile(name));
        MenuFixture::SetUp();
        // The global pointer owns the service: the fixture's one goes.
        reports = new ParameterReports();
        g_report_system = reports;
        cApp::m_suppliesControl = new cSuppliesControl();
        // Expected balances count from here: 500 - 50 = 450 after the unlock, 500 - 20 = 480 after
        // the first pack.
        cApp::m_gameState->setStars(500);
    }
    void TearDown() override
    {
        // The page was made last, over the control and the base fixture's state, so it goes first.
        page.reset();
        delete cApp::m_suppliesControl;
        cApp::m_suppliesControl = nullptr;
        destroyBonusActions();
        MenuFixture::TearDown();
    }
    // Stores the selection before the page is built, so that the page starts with it. The document
    // is a local, so the page outlives it.
    cPageSuppliesSub& open(int selected = 0)
    {
        cGameState::setInt("shop_opened_bonus", selected);
        const cXmlHolder document{Engine::cString("shop/shop.xml")};
        Engine::iXML* pages = nullptr;
        Engine::iXML* element = nullptr;
        // An ASSERT cannot be used here because it returns without a value. A failed EXPECT goes
        // on, and the && keeps a null pointer from being followed.
        EXPECT_TRUE(document && document.get()->getChild(Engine::cString("page_towers"), pages));
        EXPECT_TRUE(pages && pages->getChild(Engine::cString(cPageSuppliesSub::kPageElement), element));
        page = std::make_unique<cPageSuppliesSub>(element, Engine::cVector2(0, 0));
        page->setActive(true);
        return *page;
    }
    // Writes the mission states straight into the profile, so the control has to recount
    // afterwards. Call it before open().
    static void finishMissions(int count)
    {
        for (int m = 0; m < count; ++m)
            cGameState::setInt(formatProfileProperty2(PP_WORLD_MISSION_STATE, 100, m), 3);
        cSuppliesControl::recountFinishedMissions();
    }
    std::wstring caption(int index) const
    {
        guiText* text = page->getButton(index)->getCaption(0);
        return text ? std::wstring(text->getText()) : std::wstring();
    }
    // Gives the first event of that name, or null. The pointer goes into withParams, so a later
    // logged event may invalidate it.
    const ParameterReports::sEvent* event(const char* name) const
    {
        for (const auto& e : static_cast<ParameterReports*>(reports)->withParams)
            if (e.name == name)
                return &e;
        return nullptr;
    }
    std::unique_ptr<cPageSuppliesSub> page;
};

TEST_F(PageSupplies, LockedSuppliesAreGrayedUntilTheirMissionsAreFinished)
{
    finishMissions(3);
    cPageSuppliesSub& p = open();
    ASSERT_EQ(p.getButtonCount(), 4);
    const bool grayed[] = {false, false, true, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.getButton(i)->isGrayed(), grayed[i]) << i;
    EXPECT_EQ(cGameState::getInt("autorepairs", -1), 3);
    EXPECT_EQ(cGameState::getInt("ressurections", -1), 2);
    // Getting the default 12 back shows that nothing was stored for the locked supply, while its
    // caption still reads 0.
    EXPECT_EQ(cGameState::getInt("godhands", 12), 12);
    EXPECT_EQ(caption(0), L"3");
    EXPECT_EQ(caption(3), L"0");
}

TEST_F(PageSupplies, BuyingALockedSupplyPaysTheUnlockAndGrantsStartPlusTheKeptCount)
{
    // The top bit is set over a kept count of 2. The unlock adds its one ("+1"), so a plain 3 is
    // stored, without that bit.
    cGameState::setInt("godhands", static_cast<int32_t>(0x80000002u));
    cPageSuppliesSub& p = open(3);
    ASSERT_TRUE(p.getButton(3)->isGrayed());
    EXPECT_EQ(p.getPrice(0), 50);
    EXPECT_EQ(p.getPackText(0), L"+1");
    EXPECT_EQ(p.buy(false), 1);
    EXPECT_EQ(cApp::m_gameState->getStars(), 450);
    EXPECT_EQ(cGameState::getInt("godhands", 0), 3);
    EXPECT_FALSE(p.getButton(3)->isGrayed());
    EXPECT_EQ(caption(3), L"3");
    const ParameterReports::sEvent* unlock = event("unlock_supply");
    ASSERT_NE(unlock, nullptr);
    EXPECT_EQ(unlock->params, (std::vector<std::string>{"supply", "god_hand", "finished_mission_count", "0"}));
    // An unlock is reported as such and not also as a purchase.
    EXPECT_EQ(event("buy_supply"), nullptr);
}

TEST_F(PageSupplies, BuyingAPackOfAnUnlockedSupplyAddsItsAmount)
{
    cGameState::setInt("securitystrikes", 1);
    cPageSuppliesSub& p = open(2);
    // The steps build on each other: 500 - 20 = 480 stars and 1 + 2 = 3 strikes, then 480 - 50 =
    // 430 and 3 + 6 = 9.
    const struct {
        bool second;
        int32_t stars;
        int32_t count;
    } steps[] = {{false, 480, 3}, {true, 430, 9}};
    for (const auto& s : steps) {
        EXPECT_EQ(p.buy(s.second), 1);
        EXPECT_EQ(cApp::m_gameState->getStars(), s.stars);
        EXPECT_EQ(cGameState::getInt("securitystrikes", 0), s.count);
    }
    EXPECT_EQ(caption(2), L"9");
    const ParameterReports::sEvent* bought = event("buy_supply");
    ASSERT_NE(bought, nullptr);
    EXPECT_EQ(bought->params, (std::vector<std::string>{"supply", "security_strike", "from", "unknown"}));
}

TEST_F(PageSupplies, TooFewStarsBuyNothing)
{
    cGameState::setInt("autorepairs", 4);
    // One star short of the first pack's price of 10.
    cApp::m_gameState->setStars(9);
    cPageSuppliesSub& p = open(0);
    EXPECT_EQ(p.buy(false), 0);
    EXPECT_EQ(cApp::m_gameState->getStars(), 9);
    EXPECT_EQ(cGameState::getInt("autorepairs", 0), 4);
}

TEST_F(PageSupplies, TheSupplyActionLowersPricesOrRaisesAmountsByItsSign)
{
    cGameState::setInt("autorepairs", 0);
    createBonusActions();
    auto* supply = dynamic_cast<cConfigureAction*>(findBonusAction("supply"));
    ASSERT_NE(supply, nullptr);
    supply->setPercent(50);
    supply->setDuration(3600);
    supply->start();
    cPageSuppliesSub& p = open(0);
    // At 50 percent "-" halves the price, 10 to 5, and "+" raises the amount by half with the
    // fraction dropped, 3 to 4.5 to 4. The last case names another supply, so this one keeps its
    // price and amount.
    const struct {
        std::set<std::string> items;
        int32_t price;
        int32_t amount;
    } cases[] = {
        {{}, 10, 3},
        {{"-", "auto_repair"}, 5, 3},
        {{"+", "auto_repair"}, 10, 4},
        {{"-", "+", "god_hand"}, 10, 3},
    };
    // The page stays open while the items change, so price and amount must be worked out on each
    // call and not kept from opening.
    for (const auto& c : cases) {
        supply->setItems(std::vector<std::string>(c.items.begin(), c.items.end()));
        EXPECT_EQ(p.getPrice(0), c.price);
        EXPECT_EQ(p.getPackAmount(0), c.amount);
    }
    // The supply has packs 0 and 1. An index outside them gives zero or an empty text.
    EXPECT_EQ(p.getPrice(2), 0);
    EXPECT_EQ(p.getPackAmount(-1), 0);
    EXPECT_EQ(p.getPackText(2), L"");
}

TEST_F(PageSupplies, CountsAboveNineHundredNinetyNineShowInThousands)
{
    // Thousands are cut, not rounded: 1500 shows as 1K. 999 is the last count shown in full.
    const struct {
        int32_t count;
        const wchar_t* text;
    } cases[] = {{0, L"0"}, {999, L"999"}, {1000, L"1K"}, {1500, L"1K"}, {25000, L"25K"}};
    for (const auto& c : cases)
        EXPECT_EQ(cPageSuppliesSub::countText(c.count), c.text);
}

TEST_F(PageSupplies, ATappedSupplyBecomesTheSelection)
{
    cPageSuppliesSub& p = open(0);
    const cPageSuppliesSub::sSuppliesIconInfo* info = p.getInfo(2);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->type, 2);
    EXPECT_EQ(info->packCount, 2);
    int selected = 0;
    // update() stands on the left of || so that it runs on each touch frame, even after the
    // selection was reported. The other way round, the first success would stop the updates.
    tap(info->selectionPos.x + 10, info->selectionPos.y + 10, [&] { selected = p.update(kDt) || selected; });
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(p.getSelected(), 2);
    EXPECT_EQ(p.getTitle(), L"Security strike");
}

} // namespace
