// The star-buying dialog over the game's own layout: what a row shows is
// what the dispatcher credits, the badge and headers of the promotions, the
// buying taps (pending, refused, no network, payments off) and the report
// of a bought package.

#include "src/MenuFixture.h"

#include "cInAppPurchase.h"
#include "store/cBonusActionBase.h"
#include "store/cBonusActions.h"
#include "store/cBuyStars.h"
#include "store/cConfigureAction.h"
#include "store/cPrices.h"
#include "store/cTransactions.h"
#include "system/buttons/guiButton.h"
#include "system/lists/guiList.h"
#include "system/lists/guiSlider.h"
#include "system/widgets/guiObject.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A store that answers buy requests as set and counts them.
class CountingStore : public Engine::cInAppPurchase {
public:
    // The answer of canMakePayments; the dialog must show its message and send no request while
    // this is false.
    bool payments = true;
    // What both buy calls return. A refused request is still recorded, so a test can tell "asked
    // and refused" from "not asked".
    bool accept = true;
    int buys = 0;
    // Product name and price fraction of each request that came through buy(), kept apart from the
    // buyFeature() count.
    std::vector<std::pair<std::string, float>> smsBuys;
    void requestProducts() override {}
    void restorePurchases() override {}
    bool buyFeature(const Engine::cString&) override
    {
        // Counted before the answer is given, so buys goes up even when accept is false.
        ++buys;
        return accept;
    }
    bool buy(const Engine::cString& name, float fraction) override
    {
        smsBuys.emplace_back(name.c_str(), fraction);
        return accept;
    }
    bool canMakePayments() override { return payments; }
};

// Keeps every event with its type and parameters.
class ParameterReports : public menutest::RecordingReports {
public:
    struct sEvent {
        std::string name;
        int type;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    std::vector<sEvent> all;
    void logEventWithParameters(const char* name, ...) override
    {
        va_list args;
        va_start(args, name);
        // Untyped events are kept as type 0, so find(name, 0) reaches them too.
        keep(name, 0, args);
        va_end(args);
    }
    void logEventWithParametersAndType(const char* name, int type, ...) override
    {
        va_list args;
        // va_start needs the last named parameter, which is type here and name in the untyped
        // call; naming the wrong one is undefined behaviour.
        va_start(args, type);
        keep(name, type, args);
        va_end(args);
    }
    // A negative type, the default, matches events of any type; otherwise the type must be equal
    // as well.
    int count(const std::string& name, int type = -1) const
    {
        int n = 0;
        for (const sEvent& e : all)
            if (e.name == name && (type < 0 || e.type == type))
                ++n;
        return n;
    }
    // Gives the first match, or null. The pointer goes into the vector all, so it may dangle as
    // soon as another event is logged.
    const sEvent* find(const std::string& name, int type) const
    {
        for (const sEvent& e : all)
            if (e.name == name && e.type == type)
                return &e;
        return nullptr;
    }

private:
    void keep(const char* name, int type, va_list args)
    {
        // Once the pairs have been read from args, the caller may do nothing with its list but end
        // it, which is what both callers do.
        all.push_back(sEvent{name, type, reportPairs(args)});
    }
};

// Fixture that puts its own store, event recorder, prices and promotions behind the game's globals
// and opens nothing by itself: a test sets its conditions first and then calls show(true).
class BuyStarsDialog : public MenuFixture {
protected:
    CountingStore* store = nullptr;
    ParameterReports* events = nullptr;
    std::unique_ptr<cTransactions> transactions;
    std::unique_ptr<cBuyStars> dialog;

    void SetUp() override
    {
        for (const char* name :
             {"shop/buystars.xml", "atlases/store.png", "atlases/store_map.xml", "common/purchases.xml",
              "common/purchasesnotenable.xml", "common/bonusaction.xml", "actions/fifty_percent_action.xml",
              "actions/christmas_action.xml", "actions/olympics_bonus_action.xml"})
            m_files[name] = packFile(name);
        // Runs after the pack's files are in the map and before the base set-up, so an override
        // can replace an entry and have the base class start with the replacement.
        adjustFiles();
        MenuFixture::SetUp();
        // The base set-up comes first, so this recorder is the one left in g_report_system when
        // the test body runs.
        events = new ParameterReports();
        g_report_system = events;
        network->up = true;
        cApp::m_prices = new cPrices();
        createBonusActions();
        store = new CountingStore();
        g_in_app_purchase = store;
        // The dispatcher and the dialog are made last, with the store, prices and promotions
        // already in place; TearDown takes them away in the opposite order.
        transactions = std::make_unique<cTransactions>();
        dialog = std::make_unique<cBuyStars>();
    }
    void TearDown() override
    {
        dialog.reset();
        transactions.reset();
        g_in_app_purchase = nullptr;
        destroyBonusActions();
        delete cApp::m_prices;
        // Cleared after the delete so that nothing can reach the freed prices through the global
        // between tests.
        cApp::m_prices = nullptr;
        MenuFixture::TearDown();
    }
    // A derived fixture may replace files of the pack.
    virtual void adjustFiles() {}
    // An unknown name fails the test but does not stop it, and null comes back.
    static cBonusActionBase* action(const char* name)
    {
        cBonusActionBase* found = findBonusAction(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Sets the percent before starting, so the promotion already has its new value when start()
    // runs. An unknown name is skipped after action() has recorded the failure.
    static void startAt(const char* name, int percent)
    {
        if (cBonusActionBase* a = action(name)) {
            a->setPercent(percent);
            a->start();
        }
    }
    // False both for a hidden widget and for one that does not exist; a test that cares about the
    // difference has to compare findWidget with null.
    bool visible(int id) { return dialog->findWidget(id) && dialog->findWidget(id)->m_visible; }
    // The dialog is centred: 900 x 600 in the 1024 x 768 frame.
    void tapAt(float x, float y)
    {
        // The offsets are half of the space left around the dialog: (1024 - 900) / 2 = 62 and (768
        // - 600) / 2 = 84.
        tap(62 + x, 84 + y, [this] { dialog->processInput(kDt); });
    }
    // Package i's buy button: rows 64 apart in the list at (42, 130), the
    // button 128 x 48 at (680, 8) of its row.
    void tapPackage(int i) { tapAt(42 + 680 + 64, 130 + i * 64 + 8 + 24); }
    void tapClose() { tapAt(450, 560); }
    void tapSms() { tapAt(40 + 88, 536 + 24); }
    // Adds up the two halves of a row's text: "250+80" gives 330, and "250" without a plus gives
    // 250. std::stoi throws if either half does not begin with a number.
    static int shownTotal(const Engine::cWString& text)
    {
        const std::string s = Engine::cString(text).c_str();
        const size_t plus = s.find('+');
        return plus == std::string::npos ? std::stoi(s) : std::stoi(s.substr(0, plus)) + std::stoi(s.substr(plus + 1));
    }
};

} // namespace

TEST_F(BuyStarsDialog, EveryRowShowsWhatTheDispatcherCredits)
{
    struct Row {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture anything; they get by with
        // startAt and action because both are static.
        void (*setUp)();
        const char* package3;   // the row's text
    };
    const Row rows[] = {
        {"no promotion", [] {}, "250"},
        {"promo code only", [] { cGameState::setString("promocode", "GIFT"); }, "250+80"},
        {"fifty percent at 50", [] { startAt("fifty_percent", 50); }, "250+130"},
        {"a 20 percent sale", [] { startAt("bonus", 20); }, "250+50"},
        {"a sale that stopped",
         [] {
             // Started and stopped again. The null text leaves out the fixed wording for this row,
             // but the shown total must still equal the credit.
             startAt("bonus", 20);
             action("bonus")->stop();
         },
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Promo code, promotions and price multiplier outlive a row of the table, so all of them
        // are put back before the next row sets its own; otherwise a row would be tested with its
        // predecessor's bonus.
        cGameState::setString("promocode", "");
        for (const char* name : {"bonus", "fifty_percent"})
            action(name)->stop();
        cApp::m_prices->setMultiplier(1.0f);
        row.setUp();
        for (const char* key : {"Package1", "Package3", "Package6"}) {
            SCOPED_TRACE(key);
            // The text is formatted before the credit, as a player would see it before buying.
            const Engine::cWString text = cBuyStars::formatStarsText(0, key);
            if (std::string(key) == "Package3" && row.package3) {
                EXPECT_EQ(std::string(Engine::cString(text).c_str()), row.package3);
            }
            // Credits pile up over keys and rows, so the difference is compared and not the
            // balance. With fifty percent at 50, "250+130" must raise it by 380.
            const int before = cApp::m_gameState->getStars();
            ASSERT_TRUE(transactions->credit(key, 0));
            EXPECT_EQ(cApp::m_gameState->getStars() - before, shownTotal(text));
        }
    }
}

// The game's layout: the list shifts each widget by its own index, so every
// row's widgets must come out at the same place in their row, rows one
// pitch apart, all inside the list (the ribbons' list does not follow a
// scroll), each ribbon on a row's back with its caption on the ribbon.
TEST_F(BuyStarsDialog, TheShippedRowsStackInTheListWithTheirRibbonsOnThem)
{
    dialog->show(true);
    guiList* rows = dialog->packageList();
    ASSERT_NE(rows, nullptr);
    // Items come in fours per row: back at 4 * row, then price, stars and, at 4 * row + 3, the
    // button. All index arithmetic below rests on this order.
    ASSERT_EQ(rows->getItemCount(), 24u) << "back, price, stars and button of six rows";
    ASSERT_NE(rows->getSlider(), nullptr);
    EXPECT_FALSE(rows->getSlider()->isVisible()) << "all rows fit, nothing scrolls";
    // The pitch is measured from the backs of the first two rows, so the layout may change its
    // spacing without breaking the test as long as rows stay 48 or more apart.
    const float pitch = rows->getItem(4)->getPosition().y - rows->getItem(0)->getPosition().y;
    EXPECT_GE(pitch, 48.0f) << "rows must not overlap";
    for (int row = 0; row < 6; ++row) {
        // Button ids run from 106 in row order, so row 5 has id 111 and is item 23.
        EXPECT_EQ(rows->getItem(4 * row + 3), rows->getObject(106 + row)) << "row " << row;
        for (int part = 0; part < 4; ++part) {
            const Engine::cVector2 at = rows->getItem(4 * row + part)->getPosition();
            const Engine::cVector2 first = rows->getItem(part)->getPosition();
            // Each part is held against the same part of row 0: in row 2 it must lie exactly two
            // pitches lower and at the same x.
            EXPECT_FLOAT_EQ(at.y - first.y, pitch * static_cast<float>(row)) << "row " << row << " part " << part;
            EXPECT_FLOAT_EQ(at.x, first.x) << "row " << row << " part " << part;
        }
    }
    // Item 20 is the back of the last row, 4 * 5; its top plus the 48 of its height must not pass
    // the list's lower edge.
    const float lastBack = rows->getItem(20)->getPosition().y;
    EXPECT_GE(rows->getItem(0)->getPosition().y, 0.0f);
    EXPECT_LE(lastBack + 48.0f, rows->getExtents().y);

    guiList* tapes = dialog->tapeList();
    ASSERT_NE(tapes, nullptr);
    ASSERT_GE(tapes->getItemCount(), 4u) << "at least two ribbons";
    // Ribbons are stored as sprite and caption in turn; an odd count would shift every later pair.
    ASSERT_EQ(tapes->getItemCount() % 2, 0u);
    for (int i = 0; i + 1 < static_cast<int>(tapes->getItemCount()); i += 2) {
        const float sprite = tapes->getItem(i)->getPosition().y;
        const float caption = tapes->getItem(i + 1)->getPosition().y;
        bool onRow = false;
        for (int row = 0; row < 6; ++row) {
            const float back = rows->getItem(4 * row)->getPosition().y;
            // A ribbon 32 high fits on a back 48 high only if it starts 0 to 16 below the back's
            // top. The two lists' positions are compared directly, so both lists have to share one
            // origin.
            onRow = onRow || (sprite >= back && sprite + 32.0f <= back + 48.0f);
        }
        EXPECT_TRUE(onRow) << "ribbon " << i / 2 << " at " << sprite;
        // The caption's top must lie strictly between the ribbon's upper and lower edges.
        EXPECT_GT(caption, sprite) << "ribbon " << i / 2;
        EXPECT_LT(caption, sprite + 32.0f) << "ribbon " << i / 2;
    }
}

TEST_F(BuyStarsDialog, BadgeAndHeadersFollowTheLeadingPromotion)
{
    dialog->show(true);
    ASSERT_TRUE(dialog->isLoaded());
    // The keys are expected in row order, the order tapPackage counts in.
    EXPECT_EQ(dialog->productKeys(),
              (std::vector<std::string>{"Package1", "Package2", "Package3", "Package4", "Package5", "Package6"}));
    EXPECT_TRUE(visible(cBuyStars::ID_INFO_BUY));
    EXPECT_FALSE(visible(cBuyStars::ID_INFO_BUY_BONUS));
    EXPECT_FALSE(visible(cBuyStars::ID_BONUS_ICON));
    // Without a promotion the badge is not there at all, whereas the headers and the icon are only
    // asked to be not visible.
    EXPECT_EQ(dialog->findWidget(cBuyStars::ID_BADGE), nullptr);
    // Hiding unloads the dialog, so the promotions set next are picked up when it is loaded again
    // by show(true).
    dialog->show(false);
    EXPECT_FALSE(dialog->isLoaded());

    // The promo code alone: header 102 stays; fifty percent's stored percent leads.
    cGameState::setString("promocode", "GIFT");
    EXPECT_EQ(cBuyStars::badgeName(), "bonus_icon_2");
    dialog->show(true);
    EXPECT_TRUE(visible(cBuyStars::ID_INFO_BUY));
    EXPECT_NE(dialog->findWidget(cBuyStars::ID_BADGE), nullptr);
    dialog->show(false);
    cGameState::setString("promocode", "");

    // A tie keeps the earlier candidate.
    startAt("christmas2012_to_2013", 50);
    // Started second and with the same 50, so it does not take the badge from the christmas
    // promotion.
    startAt("fifty_percent", 50);
    EXPECT_EQ(cBuyStars::badgeName(), "bonus_icon_3");
    // Now 60 against 50, so fifty percent leads; olympics at 70 then passes both.
    action("fifty_percent")->setPercent(60);
    EXPECT_EQ(cBuyStars::badgeName(), "bonus_icon_2");
    startAt("olympics", 70);
    EXPECT_EQ(cBuyStars::badgeName(), "bonus_icon_4");
    dialog->show(true);
    // With promotions running, the plain header gives way to the bonus header, the opposite of the
    // promo code case above.
    EXPECT_FALSE(visible(cBuyStars::ID_INFO_BUY));
    EXPECT_TRUE(visible(cBuyStars::ID_INFO_BUY_BONUS));
    EXPECT_TRUE(visible(cBuyStars::ID_INFO_BONUS));
    EXPECT_TRUE(visible(cBuyStars::ID_BONUS_ICON));
    drawFrame([&] { dialog->draw(); });
    savePng();
}

TEST_F(BuyStarsDialog, ATapWhilePendingIsIgnoredAndCloseStillCloses)
{
    dialog->show(true);
    // The package buttons take the with-ads look while ads are on.
    auto look = [this](int id) { return dynamic_cast<guiButton*>(dialog->findWidget(id))->getState(); };
    // The look is set while input is processed, so a frame has to run after ads_disabled changes
    // before the button's state can be checked.
    dialog->processInput(kDt);
    // 106 and 111 are the buttons of the first and the last row; state 1 is the look with ads, 0
    // the one without.
    EXPECT_EQ(look(106), 1u);
    EXPECT_EQ(look(111), 1u);
    cGameState::setInt("ads_disabled", 1);
    dialog->processInput(kDt);
    EXPECT_EQ(look(106), 0u);
    cGameState::setInt("ads_disabled", 0);
    tapPackage(2);
    EXPECT_EQ(store->buys, 1);
    EXPECT_FALSE(dialog->isReady());
    // A different package is tapped on purpose: the wait holds for the whole dialog, not just for
    // the row that was bought.
    tapPackage(3);
    EXPECT_EQ(store->buys, 1) << "pending";
    // Any result of a watched product makes it ready again.
    dialog->onTransaction("Package3", cTransactionDelegate::kCancelled, 0);
    EXPECT_TRUE(dialog->isReady());
    tapPackage(3);
    EXPECT_EQ(store->buys, 2);
    // The second purchase is still pending here, so this shows that closing does not depend on
    // isReady.
    tapClose();
    EXPECT_FALSE(dialog->isShown());
    EXPECT_FALSE(dialog->isLoaded());
}

TEST_F(BuyStarsDialog, NoNetworkPaymentsOffAndARefusedBuyBuyNothing)
{
    dialog->show(true);
    // The network goes down after the dialog has opened, so the check has to happen at the tap.
    network->up = false;
    tapPackage(0);
    ASSERT_NE(dialog->messageDialog(), nullptr);
    EXPECT_EQ(store->buys, 0);
    tapAt(450, 364);   // the message's own button closes it
    network->up = true;
    store->payments = false;
    // Closing and reopening gives the next case a freshly loaded dialog, so a message found
    // afterwards belongs to that case's tap.
    dialog->show(false);
    dialog->show(true);
    tapPackage(0);
    EXPECT_NE(dialog->messageDialog(), nullptr);
    EXPECT_EQ(store->buys, 0);
    store->payments = true;
    store->accept = false;
    dialog->show(false);
    dialog->show(true);
    tapPackage(1);
    // One request did reach the store, unlike the two cases before, where the dialog held it back.
    EXPECT_EQ(store->buys, 1);
    // A refused request brings no later result, so the dialog must not stay pending after it.
    EXPECT_TRUE(dialog->isReady());
    EXPECT_TRUE(log.contains("(WW) Feature Package2 not available."));
}

TEST_F(BuyStarsDialog, ABoughtPackageIsReportedWithItsPriceCurrencyAndPlace)
{
    store->addFeature("Package3");
    Engine::cInAppPurchase::Feature answer;
    answer.price = 0.99;
    answer.currency = "EUR";
    answer.localizedPrice = L"0,99 €";
    // The store's answer supplies the price and currency that the type 100 event is expected to
    // carry.
    store->modifyFeature("Package3", answer);
    dialog->show(true);
    // Bought twice to separate what is reported per purchase from what is reported once:
    // last_payments gets the key again, buy_first_stars does not repeat.
    for (int i = 0; i < 2; ++i) {
        store->setStatusFeature("Package3", Engine::cInAppPurchase::eStatusPurchased, 0);
    }
    EXPECT_EQ(std::string(cGameState::getString("last_payments", "")), "Package3;Package3;");
    EXPECT_EQ(events->count("buy_first_stars"), 1) << "only the first purchase";
    EXPECT_EQ(events->count("buy_stars_count"), 2);
    // find returns the earliest event of each type, so the values compared below are those of the
    // first purchase, one price of 0.99.
    const auto* t50 = events->find("buy_stars_package_Package3", 50);
    const auto* t100 = events->find("buy_stars_package_Package3", 100);
    ASSERT_NE(t50, nullptr);
    ASSERT_NE(t100, nullptr);
    // The pairs both event types share, in the order they are logged; vectors are compared, so a
    // changed order fails as well. The place is the shop and the level fields are empty because no
    // level runs.
    const std::vector<std::pair<std::string, std::string>> context = {
        {"bonus_action", "no"}, {"christmas_action", "no"}, {"christmas_action_2013_2014", "no"},
        {"olympic_action", "no"}, {"inapp_action", "no"}, {"place", "game_shop"}, {"world", ""},
        {"mission", ""}, {"wave", ""}, {"defeat_dlg", "no"}};
    auto expected50 = context;
    // Type 50 puts one pair before the shared ones, type 100 puts two, the sum and its currency.
    expected50.insert(expected50.begin(), {"cummulitive", "0.990000"});
    auto expected100 = context;
    expected100.insert(expected100.begin(), {{"sum", "0.990000"}, {"currency", "EUR"}});
    EXPECT_EQ(t50->pairs, expected50);
    EXPECT_EQ(t100->pairs, expected100);
}

TEST_F(BuyStarsDialog, TheSmsPackageIsBoughtWithTheLeadingPromotionsFraction)
{
    struct Row {
        const char* what;
        void (*setUp)();
        // The fraction expected in the store request: a sale at 70 percent that lists the package
        // gives 0.7, and 1 stands for no promotion.
        float fraction;
    };
    const Row rows[] = {
        {"no promotion", [] {}, 1.0f},
        {"promo code only", [] { cGameState::setString("promocode", "GIFT"); }, 0.3f},
        {"a 20 percent sale counts as 30", [] { startAt("bonus", 20); }, 0.3f},
        {"fifty percent running", [] { startAt("fifty_percent", 50); }, 0.5f},
        {"fifty percent stored but stopped", [] { action("fifty_percent")->setPercent(50); }, 1.0f},
        {"a store sale listing the SMS package",
         [] {
             auto* inapp = dynamic_cast<cConfigureAction*>(action("inapp"));
             // ASSERT_NE leaves only this lambda, not the test; the row then goes on and fails on
             // its fraction.
             ASSERT_NE(inapp, nullptr);
             inapp->setItems({"Package9"});
             startAt("inapp", 70);
         },
         0.7f},
        {"a store sale without it",
         [] {
             auto* inapp = dynamic_cast<cConfigureAction*>(action("inapp"));
             ASSERT_NE(inapp, nullptr);
             // The sale runs at the same 70 percent but lists another package, so its own percent
             // is not used and the fraction is 0.3.
             inapp->setItems({"Package3"});
             startAt("inapp", 70);
         },
         0.3f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        cGameState::setString("promocode", "");
        for (const char* name : {"bonus", "fifty_percent", "inapp"})
            action(name)->stop();
        row.setUp();
        // Emptied per row so that entry 0 is this row's request; the event log is kept, which is
        // why its count is taken before the tap.
        store->smsBuys.clear();
        dialog->show(true);
        const int before = events->count("tap_buy_stars_by_sms");
        tapSms();
        EXPECT_EQ(events->count("tap_buy_stars_by_sms"), before + 1);
        ASSERT_EQ(store->smsBuys.size(), 1u);
        EXPECT_EQ(store->smsBuys[0].first, "Package9");
        EXPECT_FLOAT_EQ(store->smsBuys[0].second, row.fraction);
        EXPECT_FALSE(dialog->isReady());
        // Closed with the purchase still pending; the next row's tap goes through only if the
        // reopened dialog is ready again.
        dialog->show(false);
    }
    for (const char* name : {"bonus", "fifty_percent", "inapp"})
        action(name)->stop();

    // Bought: reported as one of the dialog's products.
    dialog->show(true);
    EXPECT_TRUE(dialog->buyBySms());
    // The feature can be added after the request because CountingStore::buy does not look the
    // product up.
    store->addFeature("Package9");
    store->setStatusFeature("Package9", Engine::cInAppPurchase::eStatusPurchased, 0);
    EXPECT_TRUE(dialog->isReady());
    // Just one entry, although every row above sent a request: only a purchased result is written
    // to last_payments.
    EXPECT_EQ(std::string(cGameState::getString("last_payments", "")), "Package9;");

    // Refused: the warning, still ready.
    store->accept = false;
    // True means that the store was asked, not that it agreed; the refusal shows in the log and in
    // the dialog staying ready.
    EXPECT_TRUE(dialog->buyBySms());
    EXPECT_TRUE(dialog->isReady());
    EXPECT_TRUE(log.contains("(WW) Feature(Package9) Package9 not available."));

    // Payments off: the message, nothing asked.
    store->smsBuys.clear();
    store->payments = false;
    EXPECT_FALSE(dialog->buyBySms());
    EXPECT_NE(dialog->messageDialog(), nullptr);
    EXPECT_TRUE(store->smsBuys.empty());

    // A promotion missing from the registry: nothing at all.
    store->payments = true;
    // The promotions are destroyed while the dialog is closed, and closing also clears away the
    // message of the case before, so the null check below is about this case.
    dialog->show(false);
    destroyBonusActions();
    dialog->show(true);
    EXPECT_FALSE(dialog->buyBySms());
    EXPECT_TRUE(store->smsBuys.empty());
    EXPECT_EQ(dialog->messageDialog(), nullptr);
    // Created again so that TearDown finds the promotions it destroys.
    createBonusActions();
}

namespace {

// Two package rows with tapes in a scrolling list of the test's own, one
// item unit per widget, the rows 128 apart.
std::string listRow(int i, const char* key, int stars)
{
    // Top of the button; the back starts 38 higher and the texts 30 lower. Row 1 has its back at
    // 268, its button at 306 and its texts at 336.
    const std::string y = std::to_string(178 + 128 * i);
    const std::string back = std::to_string(140 + 128 * i);
    const std::string text = std::to_string(208 + 128 * i);
    return std::string("<package deep=\"0.02\" purchase_key=\"") + key + "\" stars=\"" + std::to_string(stars) +
           "\" default_price=\"$9\"><button>"
           "<out texture=\"store/package_free\" rect=\"0,64,128,48\" position=\"280," + y + "\"/>"
           "<group group_id=\"1\"><out texture=\"store/package_ads\" rect=\"112,0,128,48\" position=\"280," + y +
           "\"/></group></button>"
           "<btn_back deep=\"0.01\" texture=\"store/row_back\" rect=\"64,0,48,48\" tile_size=\"16,16\" "
           "extents=\"400,112\" position=\"40," + back + "\"/>"
           "<tape><sprite texture=\"store/bonus_icon\" rect=\"0,112,48,48\" position=\"40," + back + "\"/>"
           "<caption texture=\"fonts/sans16.png\" font=\"fonts/sans16.fnt\" spacewidth=\"5\" localized=\"0\" "
           "position=\"64," + text + "\" string=\"Best\"/></tape>"
           "<operation_price texture=\"fonts/sans16.png\" font=\"fonts/sans16.fnt\" spacewidth=\"5\" localized=\"0\" "
           "position=\"344," + text + "\" string=\"$9\"/>"
           "<operation texture=\"fonts/sans32.png\" font=\"fonts/sans32.fnt\" localized=\"0\" position=\"160," + text +
           "\" string=\"0\"/></package>";
}

// The same fixture over a small layout of two packages, with positions chosen here so that the
// list handling can be checked without the shipped layout.
class BuyStarsDialogList : public BuyStarsDialog {
protected:
    void adjustFiles() override
    {
        // Both lists get the same offset, extents and position, which keeps a tape lined up with
        // its row.
        const std::string list = "vertical=\"1\" item_offset=\"1\" extents=\"440,400\" position=\"0,0\"";
        m_files["shop/buystars.xml"] =
            "<dialog autocenter=\"1\" bounding_box=\"900,600\" offset=\"0,0\">"
            "<btnleft><button><out texture=\"menu/small_out\" rect=\"256,0,176,48\" position=\"362,536\"/></button>"
            "</btnleft>"
            "<list " + list + "/><list2 " + list + "/><buy_buttons>" +
            listRow(0, "Package1", 50) + listRow(1, "Package2", 120) + "</buy_buttons></dialog>";
    }
};

} // namespace

TEST_F(BuyStarsDialogList, RowsAndTapesGoIntoTheirListsAndAListTapBuys)
{
    dialog->show(true);
    ASSERT_TRUE(dialog->isLoaded());
    guiList* rows = dialog->packageList();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->getItemCount(), 8u) << "back, price, stars and button of each row";
    // getObject on the dialog does not see into the list, while findWidget does; code looking for
    // a package button has to use the latter.
    EXPECT_EQ(dialog->getObject(106), nullptr) << "the buttons live in the list";
    ASSERT_NE(rows->getObject(107), nullptr);
    EXPECT_EQ(dialog->findWidget(107), rows->getObject(107));
    EXPECT_EQ(dialog->productKeys(), (std::vector<std::string>{"Package1", "Package2"}));
    ASSERT_NE(dialog->tapeList(), nullptr);
    EXPECT_EQ(dialog->tapeList()->getItemCount(), 4u) << "sprite and caption of each tape";

    // The list's buttons take the with-ads look every frame.
    dialog->processInput(kDt);
    EXPECT_EQ(dynamic_cast<guiButton*>(rows->getObject(106))->getState(), 1u);
    cGameState::setInt("ads_disabled", 1);
    dialog->processInput(kDt);
    EXPECT_EQ(dynamic_cast<guiButton*>(rows->getObject(106))->getState(), 0u);

    // A tap on the second row's button, found through the list.
    tapAt(280 + 64, 178 + 128 + 24);
    // The tap lands at (344, 330), the middle of the 128 x 48 button at (280, 306).
    EXPECT_EQ(store->buys, 1);
    EXPECT_FALSE(dialog->isReady());
    dialog->show(false);
    // The list is gone once the dialog is hidden, so a pointer from packageList must be fetched
    // again after the next show.
    EXPECT_EQ(dialog->packageList(), nullptr);
}
