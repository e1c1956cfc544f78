// The price list over "common/purchases.xml": amounts scaled by the
// multiplier and rounded up to tens, the promo code, the store's price
// texts, and the multiplier as sales start and stop.

#include "ActionsFixture.h"

#include "store/cBonusActionBase.h"
#include "store/cKeyedBonusAction.h"

#include "cInAppPurchase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using actions_test::ActionsFixture;

// A store that answers canMakePayments as told.
class PricedStore : public Engine::cInAppPurchase {
public:
    explicit PricedStore(bool payments) : m_payments(payments) {}
    void requestProducts() override {}
    void restorePurchases() override {}
    // Buying is refused outright, as these tests only read prices.
    bool buyFeature(const Engine::cString&) override { return false; }
    bool canMakePayments() override { return m_payments; }

private:
    bool m_payments;
};

class PriceList : public ActionsFixture {
protected:
    void SetUp() override
    {
        ActionsFixture::SetUp();
        // The list must be on disk before a test builds its cPrices. Its eight entries give seven
        // keys: the second Package1 is a duplicate, Package4 counts despite its different tag, and
        // Package6 holds the largest 32-bit amount.
        folders.writeDocumentsFile(cPrices::kFileName,
                                   "<purchases>"
                                   "<p key=\"Package1\" amount=\"0\" default_price=\"$0.49\"/>"
                                   "<p key=\"Package2\" amount=\"1\" default_price=\"$0.99\"/>"
                                   "<p key=\"Package3\" amount=\"10\" default_price=\"$1.99\"/>"
                                   "<other key=\"Package4\" amount=\"25\" default_price=\"$2.99\"/>"
                                   "<p key=\"Package5\" amount=\"100\" default_price=\"4,99 &#8364;\"/>"
                                   "<p key=\"Package1\" amount=\"500\" default_price=\"$9.99\"/>"
                                   "<p key=\"Package6\" amount=\"2147483647\" default_price=\"$99.99\"/>"
                                   "<p key=\"World2 extra\" default_price=\"$1.99\"/>"
                                   "</purchases>");
    }
    void TearDown() override
    {
        g_in_app_purchase = nullptr;
        ActionsFixture::TearDown();
    }
};

TEST_F(PriceList, AmountsAreScaledAndRoundedUpToTensAndAPromoCodeCountsOnlyWithoutASale)
{
    // The promo code is kept through cGameState, so the state has to exist before the rows set it.
    makeState();
    cPrices prices;
    struct Row {
        const char* key;
        float multiplier;
        const char* promo;
        int32_t amount;
    };
    // Package2 shows the rounding, 1 becoming 10, while Package3's 10 is already a multiple and
    // stays. Package4 gives 25, rounded to 30, and with 1.2 exactly 30. The promo code lifts
    // Package5 from 100 to 130 at multiplier 1, but at 1.5 it adds nothing to the 150. Package6
    // times 1.5 would overflow 32 bits and is held at 2000000000.
    const Row rows[] = {
        {"Package1", 1.0f, "", 0},     {"Package2", 1.0f, "", 10},       {"Package3", 1.0f, "", 10},
        {"Package4", 1.0f, "", 30},    {"Package5", 1.5f, "", 150},      {"Package5", 1.0f, "SPRING", 130},
        {"Package5", 1.5f, "SPRING", 150}, {"Package4", 1.2f, "", 30},   {"Unknown", 1.5f, "SPRING", 0},
        {"Package6", 1.5f, "", 2000000000},
    };
    for (const Row& row : rows) {
        prices.setMultiplier(row.multiplier);
        // Set for every row, the empty text included, so that no code carries over from the row
        // before.
        cGameState::setString("promocode", row.promo);
        EXPECT_EQ(prices.getPriceText(row.key).amount, row.amount) << row.key << " x" << row.multiplier << " " << row.promo;
    }
    const cPrices::sPriceInfo unknown = prices.getPriceText("Unknown");
    EXPECT_TRUE(unknown.price.empty());
    EXPECT_TRUE(unknown.defaultPrice.empty());
}

TEST_F(PriceList, KeysKeepTheirFirstEntryInByteOrderAndAreCutAtWhiteSpace)
{
    makeState();
    cPrices prices;
    // The old content must vanish: getKeys replaces the vector's contents and returns the number
    // of keys.
    std::vector<std::string> keys{"stale"};
    EXPECT_EQ(prices.getKeys(keys), 7);
    EXPECT_EQ(keys, (std::vector<std::string>{"Package1", "Package2", "Package3", "Package4", "Package5", "Package6",
                                              "World2"}));
    EXPECT_EQ(prices.getPriceText("Package1").defaultPrice, Engine::cWString(L"$0.49")) << "the first entry stays";
    // The character reference in the file is decoded to the euro sign, and the list's own text
    // serves as the price.
    EXPECT_EQ(prices.getPriceText("Package5").price, Engine::cWString(L"4,99 \u20ac"));
    EXPECT_EQ(prices.getPriceText("World2").amount, 0) << "no amount reads 0";
}

TEST_F(PriceList, AMissingFileLeavesAnEmptyList)
{
    // The file goes before cPrices is constructed; a lookup in the resulting empty list still
    // answers with amount 0.
    std::remove((folders.documents() + "/" + cPrices::kFileName).c_str());
    makeState();
    cPrices prices;
    std::vector<std::string> keys;
    EXPECT_EQ(prices.getKeys(keys), 0);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(log.contains("(EE) Not found purchases.xml")) << log.text();
    EXPECT_EQ(prices.getPriceText("Package1").amount, 0);
}

TEST_F(PriceList, TheStoresPriceShowsOnceItAnsweredAndPaymentsArePossible)
{
    makeState();
    cPrices prices;
    struct Row {
        bool payments;
        const wchar_t* storePrice;
        const wchar_t* shown;
    };
    // The text "unknow" marks a price the store has not supplied yet, so the list's $1.99 shows. A
    // real store text replaces it, but only while payments are possible; the third row falls back
    // to $1.99.
    for (const Row& row : {Row{true, L"unknow", L"$1.99"}, Row{true, L"1,79 \u20ac", L"1,79 \u20ac"},
                           Row{false, L"1,79 \u20ac", L"$1.99"}}) {
        g_in_app_purchase = new PricedStore(row.payments);
        // The feature has to be added before getFeature can hand it out to receive a price.
        g_in_app_purchase->addFeature("Package3");
        g_in_app_purchase->getFeature("Package3")->localizedPrice = row.storePrice;
        const cPrices::sPriceInfo info = prices.getPriceText("Package3");
        EXPECT_EQ(info.price, Engine::cWString(row.shown)) << row.payments;
        // The default stays the list's text even when the store's price is shown.
        EXPECT_EQ(info.defaultPrice, Engine::cWString(L"$1.99"));
    }
}

TEST_F(PriceList, TheMultiplierOnlyRisesAndNeverFallsBelowOne)
{
    cPrices prices;
    // The argument is the sale's fraction on top of one: 0.2 asks for 1.2 and 0.5 for 1.5, and the
    // larger of the old and new value is kept.
    EXPECT_FLOAT_EQ(prices.raiseMultiplier(0.2f), 1.2f);
    EXPECT_FLOAT_EQ(prices.raiseMultiplier(0.5f), 1.5f);
    EXPECT_FLOAT_EQ(prices.raiseMultiplier(0.2f), 1.5f) << "a smaller sale again keeps the larger";
    EXPECT_FLOAT_EQ(prices.raiseMultiplier(-0.5f), 1.5f);
    // Unlike raiseMultiplier, setMultiplier can lower the value, here from 1.5, but it stops at
    // 1.0 when asked for 0.5.
    EXPECT_FLOAT_EQ(prices.setMultiplier(0.5f), 1.0f);
}

TEST_F(PriceList, AStoppedSaleTakesItsBonusAwayAndTheLargestRunningOneHolds)
{
    start();
    auto* bonus = findBonusAction("bonus");
    auto* fifty = findBonusAction("fifty_percent");
    ASSERT_NE(bonus, nullptr);
    ASSERT_NE(fifty, nullptr);
    bonus->setPercent(20);
    bonus->setDuration(3600);
    fifty->setPercent(50);
    fifty->setDuration(3600);
    bonus->start();
    EXPECT_FLOAT_EQ(multiplier(), 1.2f);
    fifty->start();
    EXPECT_FLOAT_EQ(multiplier(), 1.5f);
    fifty->stop();
    // Raising alone could never come down from 1.5, so stopping a sale has to work the multiplier
    // out again from those still running; the 20 percent one leaves 1.2.
    EXPECT_FLOAT_EQ(multiplier(), 1.2f) << "the ended sale's bonus goes";
    bonus->stop();
    EXPECT_FLOAT_EQ(multiplier(), 1.0f);
    // Enabling the stopped action brings its sale back without a call to start, with the 20
    // percent set earlier.
    bonus->enable();
    EXPECT_FLOAT_EQ(multiplier(), 1.2f);
}

} // namespace

namespace {

TEST_F(PriceList, AProfileResetSetsTheMultiplierBackToOne)
{
    start();
    // The application's own list is raised rather than a local one, because that is the list a
    // profile reset acts on.
    cApp::m_prices->raiseMultiplier(0.5f);
    cApp::m_gameState->resetProfile();
    EXPECT_FLOAT_EQ(multiplier(), 1.0f);
}

} // namespace
