// The pack offer over the game's own layout: what it shows of the pack, the
// buy button while a request is pending, a bought pack reported after the
// dispatcher stopped its action, and the offer without its layout.

#include "src/MenuFixture.h"

#include "cInAppPurchase.h"
#include "store/cBonusActionBase.h"
#include "store/cBonusActions.h"
#include "store/cPaymentGroupDialog.h"
#include "store/cPrices.h"
#include "store/cTransactions.h"
#include "system/buttons/guiButton.h"
#include "system/widgets/guiText.h"

#include "src/shop/ShopFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Buys packs through the offer by tapping it and checks what comes back. PackStore counts buy
// requests and gives preset answers, so an accepted purchase stays pending until a test delivers
// its outcome with setStatusFeature. The fixture puts the real layout, a price list, the bonus
// actions and a transactions object around each dialog. A tap goes through processInput to
// buyFeature, and the outcome then shows in the button, the stars, the reports and the dialog's
// visibility.
class PackStore : public Engine::cInAppPurchase {
public:
    bool accept = true;
    bool payments = true;
    // Counts refused requests too, so it tells whether a tap reached the store, not whether it
    // succeeded.
    int buys = 0;
    void requestProducts() override {}
    void restorePurchases() override {}
    bool buyFeature(const Engine::cString&) override
    {
        ++buys;
        return accept;
    }
    bool canMakePayments() override { return payments; }
};

class PaymentGroupDialog : public MenuFixture {
protected:
    // The same object as g_in_app_purchase, kept under its own type so that tests can change its
    // answers and read its count.
    PackStore* store = nullptr;
    shoptest::ParamReports* params = nullptr;
    std::unique_ptr<cTransactions> transactions;

    void SetUp() override
    {
        // The files are listed before the base SetUp runs, because the price list, actions and
        // dialogs built later depend on them.
        for (const char* name :
             {"actions/payment_group_dialog.xml", "atlases/store.png", "atlases/store_map.xml", "atlases/notify.png",
              "atlases/notify_map.xml", "common/purchases.xml", "common/purchasesnotenable.xml",
              "common/suppliescontrol.xml", "actions/beginners_pack_action.xml",
              "actions/returners_pack_action.xml"})
            m_files[name] = packFile(name);
        MenuFixture::SetUp();
        params = new shoptest::ParamReports();
        // The global and the fixture's own pointer both move to the new collector, so reports are
        // counted in one place.
        g_report_system = params;
        reports = params;
        network->up = true;
        cApp::m_prices = new cPrices();
        createBonusActions();
        store = new PackStore();
        g_in_app_purchase = store;
        transactions = std::make_unique<cTransactions>();
    }
    void TearDown() override
    {
        // Teardown reverses SetUp: the transactions go first, while the store, actions and prices
        // still exist.
        transactions.reset();
        g_in_app_purchase = nullptr;
        destroyBonusActions();
        delete cApp::m_prices;
        cApp::m_prices = nullptr;
        MenuFixture::TearDown();
    }
    static std::string text(cDialog& dialog, int id)
    {
        // The cast yields null for a missing object as well as for one that is no text, and both
        // read "(none)" instead of crashing the test.
        auto* widget = dynamic_cast<guiText*>(dialog.getObject(id));
        return widget ? std::string(Engine::cString(widget->getText()).c_str()) : std::string("(none)");
    }
    // The dialog is 640 x 400, centred in the 1024 x 768 frame.
    void tapBuy(cPaymentGroupDialog& dialog)
    {
        // The margins are (1024 - 640) / 2 = 192 and (768 - 400) / 2 = 184, so the tap lands at
        // (696, 528).
        tap(192 + 440 + 64, 184 + 320 + 24, [&] { dialog.processInput(kDt); });
    }
    static bool buyEnabled(cPaymentGroupDialog& dialog)
    {
        auto* buy = dynamic_cast<guiButton*>(dialog.getObject(cPaymentGroupDialog::ID_BUY));
        // A missing button counts as disabled.
        return buy && buy->m_enabled;
    }
};

} // namespace

TEST_F(PaymentGroupDialog, NumbersPrintWithTwoSignificantDigitsAndNamesMapToTypes)
{
    EXPECT_EQ(cPaymentGroupDialog::formatValue(0.5f), Engine::cWString(L"0.5"));
    EXPECT_EQ(cPaymentGroupDialog::formatValue(0.333f), Engine::cWString(L"0.33"));
    EXPECT_EQ(cPaymentGroupDialog::formatValue(33.3f), Engine::cWString(L"33"));
    // Two significant digits turn a float of 150 into exponent form; the integer overload on the
    // next line prints it whole.
    EXPECT_EQ(cPaymentGroupDialog::formatValue(150.0f), Engine::cWString(L"1.5e+02"));
    EXPECT_EQ(cPaymentGroupDialog::formatValue(150), Engine::cWString(L"150"));
    EXPECT_EQ(cPaymentGroupDialog::groupTypeByName("second_group"), 5);
    EXPECT_EQ(cPaymentGroupDialog::groupTypeByName("bonus"), 0);
}

TEST_F(PaymentGroupDialog, ShowsThePacksStarsSuppliesSavingAndPrice)
{
    cPaymentGroupDialog dialog(1);
    ASSERT_TRUE(dialog.isShown());
    EXPECT_EQ(dialog.getPurchaseId(), "BeginnersPack");
    EXPECT_EQ(text(dialog, 6), "50");
    EXPECT_EQ(text(dialog, 7), "60");
    EXPECT_EQ(text(dialog, 8), "2");
    EXPECT_EQ(text(dialog, 11), "1");
    auto* buy = dynamic_cast<guiButton*>(dialog.getObject(cPaymentGroupDialog::ID_BUY));
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->getCaption(0)->getText(), Engine::cWString(L"$0.99"));
    drawFrame([&] { dialog.draw(); });
    savePng();

    // An unknown group: the frame and an empty price, nothing to buy.
    cPaymentGroupDialog unknown(9);
    EXPECT_TRUE(unknown.isShown());
    // The pack's texts are not created at all for an unknown group, rather than left blank.
    EXPECT_EQ(unknown.getObject(6), nullptr);
    EXPECT_TRUE(unknown.getPurchaseId().empty());
}

TEST_F(PaymentGroupDialog, BuyIsDisabledWhilePendingAndACancelEnablesItAgain)
{
    cPaymentGroupDialog dialog(1);
    tapBuy(dialog);
    EXPECT_EQ(store->buys, 1);
    EXPECT_FALSE(buyEnabled(dialog));
    tapBuy(dialog);
    EXPECT_EQ(store->buys, 1) << "disabled while pending";
    store->setStatusFeature("BeginnersPack", Engine::cInAppPurchase::eStatusCancelled, 0);
    // No frame runs between the status and this check: the dialog hears of the cancel inside
    // setStatusFeature.
    EXPECT_TRUE(buyEnabled(dialog));
    EXPECT_TRUE(dialog.isShown());
    // Refused by the store: stays enabled, a warning.
    store->accept = false;
    tapBuy(dialog);
    EXPECT_TRUE(buyEnabled(dialog));
    EXPECT_TRUE(log.contains("(WW) Feature BeginnersPack not available."));
    // No network: the notice, nothing bought.
    network->up = false;
    tapBuy(dialog);
    EXPECT_NE(dialog.messageDialog(), nullptr);
    // The count is 2 from the first tap and the refused one; the tap without a network never got
    // as far as buyFeature.
    EXPECT_EQ(store->buys, 2);
    // Payments off: the other notice, nothing bought.
    network->up = true;
    store->payments = false;
    // A fresh dialog is needed because the first one still holds its network notice.
    cPaymentGroupDialog other(1);
    tapBuy(other);
    EXPECT_NE(other.messageDialog(), nullptr);
    EXPECT_EQ(store->buys, 2);
    EXPECT_TRUE(other.isShown());
}

TEST_F(PaymentGroupDialog, ABoughtReturnersPackIsReportedAfterTheDispatcherStoppedIt)
{
    cBonusActionBase* returners = findBonusAction("returners");
    ASSERT_NE(returners, nullptr);
    // The action must be running first, or its being inactive after the purchase would prove
    // nothing.
    returners->start();
    cPaymentGroupDialog dialog(3);
    EXPECT_EQ(dialog.getPurchaseId(), "ReturnersPack");
    const int before = cApp::m_gameState->getStars();
    tapBuy(dialog);
    // This single call credits the stars, stops the action and hides the dialog, and the report
    // must still name the pack although its action is no longer active.
    store->setStatusFeature("ReturnersPack", Engine::cInAppPurchase::eStatusPurchased, 0);
    EXPECT_FALSE(returners->isActive());
    EXPECT_EQ(cApp::m_gameState->getStars() - before, returners->getBonusStars());
    EXPECT_EQ(params->count("action_pack_bought", "pack", "returners"), 1);
    EXPECT_FALSE(dialog.isShown());
    EXPECT_TRUE(dialog.processInput(kDt)) << "hidden: its owner may delete it";
}

TEST_F(PaymentGroupDialog, WithoutItsLayoutTheOfferStaysHidden)
{
    m_files.erase("actions/payment_group_dialog.xml");
    // The layout has to be gone before the dialog is constructed, since a dialog that finds it is
    // shown straight from its constructor.
    Engine::iFileManager::m_this->remove(Engine::cString("actions/payment_group_dialog.xml"));
    cPaymentGroupDialog dialog(1);
    EXPECT_FALSE(dialog.isShown());
    EXPECT_TRUE(dialog.processInput(kDt));
}
