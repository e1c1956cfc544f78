// The daily reward over a pack list of the test's own: readiness and the
// day from the packed date, the lite edition's broken streak, the bonus
// multiplier on stars and supplies, the reminder, and the dialog's marks,
// scroll target, collecting phase and store outcomes.

#include "src/MenuFixture.h"

#include "DateTime.h"
#include "menus/cDailyRewardDialog.h"
#include "cInAppPurchase.h"
#include "online/cInAppPurchase_linux.h"
#include "store/cDailyRewardManager.h"
#include "store/cTransactions.h"
#include "support/ManualWallClock.h"
#include "system/lists/guiListAdv.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiUnion.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// Seven packs; day 3 also brings two supplies of kind 0 and one of kind 3.
std::string rewardFile(const char* coefficient = "3")
{
    // Day N brings N * 5 stars of type 0, so the amounts expected below follow from the pack: day
    // 3 gives 15 stars and day 4 gives 20. Day 3 also lists a supply of type 9, which adds to none
    // of the amounts the tests check.
    std::string packs;
    for (int day = 1; day <= 7; ++day) {
        packs += "<pack day=\"" + std::to_string(day) + "\"><supply type=\"0\" count=\"" + std::to_string(day * 5) +
                 "\"/>";
        if (day == 3)
            packs += "<supply type=\"1\" count=\"2\"/><supply type=\"4\" count=\"1\"/><supply type=\"9\" count=\"7\"/>";
        packs += "</pack>";
    }
    // This makes eight pack elements, and the tests expect packCount() to be 8 although the dialog
    // lists seven. Its 999 stars would stand out in a star total if the wrong pack were ever
    // credited.
    packs += "<pack day=\"12\"><supply type=\"0\" count=\"999\"/></pack>";   // outside the cycle
    return std::string("<daily_reward><multiplier_coefficient coefficient=\"") + coefficient +
           "\" purchase_key=\"DailyBonus\"/><reminder id=\"daily\" string=\"Your daily pack is ready\" "
           "interval=\"86400\"/><packs>" + packs + "</packs></daily_reward>";
}

// The tests depend on these numbers: a close delay of 1.0 s, an effect time of 0.5 s, a centred
// box of 640 x 400, a list 520 wide with an item every 130, and buttons of 176 x 48 at (60, 300)
// and (400, 300). Changing one of them means changing the tap points, the scroll targets or the
// timing loops as well.
std::string dialogFile()
{
    std::string packs;
    for (int day = 0; day < 7; ++day)
        packs += "<pack size=\"120,120\" hotspot=\"0,0\">"
                 "<image deep=\"0.002\" texture=\"menu/emblem\" rect=\"0,240,160,176\" position=\"60,60\" tag=\"card\"/>"
                 "<image deep=\"0.003\" texture=\"menu/check_on\" rect=\"408,192,36,36\" position=\"90,20\" tag=\"ico_completed\"/>"
                 "<image deep=\"0.003\" texture=\"menu/check_off\" rect=\"368,192,36,36\" position=\"20,20\" tag=\"ico_bonus\"/>"
                 "</pack>";
    const std::string button = "<button><out texture=\"menu/small_out\" rect=\"256,0,176,48\" position=\"POS\"/>"
                               "<pressed texture=\"menu/small_pressed\" rect=\"256,48,176,48\" position=\"POS\"/>"
                               "<disabled texture=\"menu/small_disabled\" rect=\"256,96,176,48\" position=\"POS\"/></button>";
    // Puts one position into all three states of the button, so that its faces lie over each
    // other. The search restarts from the beginning after each replacement and ends because a
    // position such as "60,300" does not itself contain the placeholder.
    auto at = [&](const char* pos) {
        std::string text = button;
        for (size_t p = text.find("POS"); p != std::string::npos; p = text.find("POS"))
            text.replace(p, 3, pos);
        return text;
    };
    return "<daily_reward_dialog close_delay=\"1.0\" effect_time=\"0.5\" appear_effect=\"\" autocenter=\"1\" "
           "bounding_box=\"640,400\" offset=\"0,0\">"
           "<static><frame deep=\"0.001\" texture=\"dialog/panel\" rect=\"0,0,48,48\" tile_size=\"16,16\" "
           "extents=\"640,400\" position=\"0,0\"/></static>"
           "<list deep=\"0.01\" vertical=\"0\" extents=\"520,120\" item_offset=\"130\" position=\"60,60\"/>"
           "<reward_list>" + packs + "</reward_list>"
           "<buy_bonus_btn deep=\"0.01\">" + at("60,300") + "</buy_bonus_btn>"
           "<btn_collect deep=\"0.01\">" + at("400,300") + "</btn_collect>"
           "</daily_reward_dialog>";
}

class DailyReward : public MenuFixture {
protected:
    void SetUp() override
    {
        // Both layouts go into m_files before the base SetUp runs, so that they are among the
        // files the fixture starts with.
        m_files[cDailyRewardManager::kFileName] = rewardFile();
        m_files[cDailyRewardDialog::kFileName] = dialogFile();
        for (const char* name : {"common/purchasesnotenable.xml"})
            m_files[name] = packFile(name);
        MenuFixture::SetUp();
        // Scheduled notifications belong to the platform and not to this fixture. They are cleared
        // before and after each test because one test counts them and expects exactly one.
        Platform::cancelAllLocalNotifications();
        transactions = std::make_unique<cTransactions>();
    }
    void TearDown() override
    {
        // The dialog goes first: while it exists it watches store results, and closing it ends
        // that, as the purchase test checks with its last dispatch.
        dialog.reset();
        transactions.reset();
        g_in_app_purchase = nullptr;
        Platform::cancelAllLocalNotifications();
        MenuFixture::TearDown();
    }

    // The last collection this many packed units before now (-1: never).
    void lastCollected(int64_t before, int day)
    {
        // Works on the packed value, where the minute starts at bit 0, the hour at bit 6 and the
        // day at bit 11, so 1 << 11 is one day field. With -1 the key is not written at all, which
        // is how a profile that never collected looks; the pack number is stored in either case.
        if (before >= 0)
            cGameState::setInt("daily_last_date", static_cast<int32_t>(Engine::getPackedLocalTime() - before));
        cGameState::setInt("daily_last_day_pack_number", day);
    }

    static bool visible(guiUnion* item, const char* name)
    {
        // A missing item or a missing child counts as not visible, so a mark absent from the
        // layout reads as 0 instead of crashing the test.
        guiObject* child = item ? item->getChild(name) : nullptr;
        return child && child->isVisible();
    }
    // Which packs show the mark, as a text of 0 and 1.
    std::string marks(const char* name) const
    {
        // Character i stands for pack i, counted from 0: "1110000" means that the first three
        // packs show the mark and today's pack, index 3, does not.
        std::string text;
        for (int i = 0; i < 7; ++i)
            text += visible(dialog->pack(i), name) ? '1' : '0';
        return text;
    }

    std::unique_ptr<cTransactions> transactions;
    std::unique_ptr<cDailyRewardDialog> dialog;
};

} // namespace

TEST_F(DailyReward, ReadinessAndTheDayFollowThePackedDateAndTheEdition)
{
    // The day is the zero-based index that currentDay() must return, so day 2 means the third pack
    // of the file.
    struct Case {
        const char* name;
        int64_t before;   // packed units since the last collection, -1 never
        int lastDay;
        bool lite;
        bool ready;
        int day;
    };
    // A ready reward moves to the stored number plus one: 2 becomes 3, 6 becomes 7, and 7 wraps to
    // 0 because there are eight packs. A reward that is not ready keeps the stored number. The
    // case from 23:00 to 01:00 is 2048 + 64 - 1472 = 640 packed units, less than one day field
    // although the calendar date has changed.
    const Case cases[] = {
        {"first run, full", -1, 0, false, true, 1},
        {"first run, lite: a broken streak", -1, 0, true, true, 0},
        {"same minute", 0, 2, false, false, 2},
        {"23:00 to 01:00 the next day", (1 << 11) + (1 << 6) - (23 << 6), 2, false, false, 2},
        {"one day field later", 1 << 11, 2, false, true, 3},
        {"one day later, lite", 1 << 11, 2, true, true, 3},
        {"three days later, full: the cycle goes on", 3 << 11, 2, false, true, 3},
        {"three days later, lite: the cycle restarts", 3 << 11, 2, true, true, 0},
        {"past the seventh pack: the ignored eighth", 1 << 11, 6, false, true, 7},
        {"after the last pack", 1 << 11, 7, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The edition, the emptied profile and the last collection must all be in place before the
        // manager is built, because its readiness is settled at construction; the collecting test
        // below shows this.
        cApp::m_gameState->m_lite = c.lite;
        profile_test::clearProfileMaps();
        lastCollected(c.before, c.lastDay);
        const cDailyRewardManager manager;
        EXPECT_EQ(manager.packCount(), 8);
        EXPECT_EQ(manager.isRewardReady(), c.ready);
        EXPECT_EQ(manager.currentDay(), c.day);
    }
}

// Each round starts from a stored pack number of 1, so today is index 2, the pack of day 3: 15
// stars, two supplies of type 1 and one of type 4. The bonus multiplies all three amounts.
TEST_F(DailyReward, CollectCreditsThePackTimesTheBonusAndSchedulesTheReminder)
{
    struct Case {
        const char* name;
        bool bought;
        int stars;
        int32_t autorepairsBefore;
        int32_t autorepairs;
        int32_t godhandsBefore;
        int32_t godhands;
    };
    // Reminders need a system of 4.2 or later.
    const Platform::sDeviceInfo saved = Platform::getDevice();
    Platform::sDeviceInfo device;
    // The preset replaces the device for this test, and detectDevice() is called after setDevice()
    // both here and when the saved device is put back at the end.
    ASSERT_TRUE(Platform::findDevicePreset("ipad", device));
    Platform::setDevice(device);
    Platform::detectDevice();
    // The top bit marks a supply as locked while the low bits hold its count, so a grant has to
    // change the count and keep the bit. A value of -1 means never granted and is not a count,
    // although its top bit is set too: two pieces turn it into locked | 2. With the bonus, locked
    // | 2 plus 1 * 3 gives locked | 5, and a plain 1 plus 2 * 3 gives 7.
    const int32_t locked = static_cast<int32_t>(0x80000000u);
    const Case cases[] = {
        {"no bonus, never granted: locked with a count", false, 15, -1, locked | 2, 4, 5},
        {"bonus x3", true, 45, 1, 7, locked | 2, locked | 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cApp::m_gameState->m_lite = false;
        profile_test::clearProfileMaps();
        lastCollected(1 << 11, 1);
        cGameState::setInt("daily_permanent_bonus_buy", c.bought ? 1 : 0);
        cGameState::setInt("autorepairs", c.autorepairsBefore);
        cGameState::setInt("godhands", c.godhandsBefore);
        // Starting from zero makes the star total equal to what this collection paid.
        cApp::m_gameState->setStars(0);
        cDailyRewardManager manager;
        ASSERT_EQ(manager.currentDay(), 2);
        EXPECT_FLOAT_EQ(manager.multiplier(), c.bought ? 3.0f : 1.0f);
        manager.collect();
        EXPECT_EQ(cApp::m_gameState->getStars(), c.stars);
        EXPECT_EQ(cGameState::getInt("autorepairs", -9), c.autorepairs);
        // The profile was emptied at the start of the round, so getting the default -9 back proves
        // that the key was not even written.
        EXPECT_EQ(cGameState::getInt("ressurections", -9), -9) << "kinds the pack does not list stay";
        EXPECT_EQ(cGameState::getInt("godhands", -9), c.godhands);
        EXPECT_EQ(cGameState::getInt("daily_last_day_pack_number", -1), 2);
        // The manager that collected still reports ready, since it keeps the answer from its
        // construction. A new manager reads the stored date and refuses a second reward.
        EXPECT_TRUE(manager.isRewardReady());
        EXPECT_FALSE(cDailyRewardManager().isRewardReady());
        const auto& scheduled = Platform::getScheduledLocalNotifications();
        ASSERT_FALSE(scheduled.empty());
        EXPECT_EQ(scheduled.back().id, "daily");
        // The second round schedules the same id again without cancelling first, so a size of 1
        // shows that the newer reminder replaced the older one.
        EXPECT_EQ(scheduled.size(), 1u) << "one reminder of that id";
    }
    Platform::setDevice(saved);
    Platform::detectDevice();
}

TEST_F(DailyReward, TheDialogMarksCollectedAndBonusPacksAndScrollsToToday)
{
    // With today at index 3, the packs 0 to 2 are marked as completed and, once the bonus is
    // bought, the packs 3 to 6 carry the bonus mark. The scroll target is 3 + 2 = 5; for today at
    // index 6 the sum of 8 is held at the last index, 6.
    struct Case {
        const char* name;
        int lastDay;
        bool bought;
        const char* completed;
        const char* bonus;
        int scroll;
    };
    // The list shows four items (520 / 130): today + 2, at most the last item.
    const Case cases[] = {
        {"day 3, no bonus", 2, false, "1110000", "0000000", 5},
        {"day 3, bonus", 2, true, "1110000", "0001111", 5},
        {"day 6", 5, false, "1111110", "0000000", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cApp::m_gameState->m_lite = false;
        profile_test::clearProfileMaps();
        lastCollected(1 << 11, c.lastDay);
        cGameState::setInt("daily_permanent_bonus_buy", c.bought ? 1 : 0);
        cDailyRewardManager manager;
        dialog = std::make_unique<cDailyRewardDialog>(&manager);
        dialog->show(true);
        ASSERT_EQ(dialog->list()->getItemCount(), 7u);
        EXPECT_EQ(marks("ico_completed"), c.completed);
        EXPECT_EQ(marks("ico_bonus"), c.bonus);
        EXPECT_EQ(dialog->scrollTarget(), c.scroll);
        guiObject* buy = dialog->getObject(cDailyRewardDialog::kBuyButtonId);
        ASSERT_NE(buy, nullptr);
        EXPECT_EQ(buy->isEnabled(), !c.bought) << "a bought bonus cannot be bought again";
        // Closes the dialog while this round's manager, which it was given by pointer, still
        // exists.
        dialog.reset();
    }
}

// The stored number 2 makes today index 3, the fourth pack, worth 20 stars or 60 with the bonus.
// The test counts frame time by hand to check both sides of the 0.5 s tick and of the 1 s close.
TEST_F(DailyReward, CollectingTicksTodayAfterTheEffectTimeAndClosesAfterTheDelay)
{
    cApp::m_gameState->m_lite = false;
    lastCollected(1 << 11, 2);
    cGameState::setInt("daily_permanent_bonus_buy", 1);
    cApp::m_gameState->setStars(0);
    cDailyRewardManager manager;
    dialog = std::make_unique<cDailyRewardDialog>(&manager);
    int collected = 0;
    // The callback is a plain function with a data pointer, so the lambda cannot capture anything
    // and takes the manager and the counter through this struct.
    struct sHit {
        cDailyRewardManager* manager;
        int* count;
    } hit{&manager, &collected};
    dialog->setOnCollect([](void* data) {
        auto* h = static_cast<sHit*>(data);
        ++*h->count;
        // The dialog only reports the press; the crediting is done here. A second call of the
        // callback would therefore show in the counter.
        h->manager->collect();
    }, &hit);
    dialog->show(true);
    drawFrame([&] { dialog->draw(); });
    savePng("before");

    // The collect button at 400,300 of the centred 640 x 400 dialog.
    const float x = (1024 - 640) / 2 + 400 + 88, y = (768 - 400) / 2 + 300 + 24;
    // The flag keeps a true result from any frame of the tap. processInput() stands on the left of
    // the || so that it still runs in each frame after the flag is set; the other order would skip
    // it.
    bool done = false;
    tap(x, y, [&] { done = dialog->processInput(kDt) || done; });
    EXPECT_FALSE(done);
    ASSERT_TRUE(dialog->collecting());
    EXPECT_EQ(collected, 1);
    EXPECT_EQ(cApp::m_gameState->getStars(), 60) << "day 4: 20 stars x 3";
    EXPECT_EQ(marks("ico_bonus"), "0000111") << "collecting: from tomorrow on";
    EXPECT_EQ(marks("ico_completed"), "1110000") << "today ticks after the effect time";
    // A second press is ignored; the tick comes after 0.5 s, the close after 1 s.
    tap(x, y, [&] { done = dialog->processInput(kDt) || done; });
    EXPECT_EQ(collected, 1);
    // The time starts at two frames, which allows for the frames that the second tap has already
    // run.
    float t = 2 * kDt;
    // The loop stops with t between 0.5 - kDt and 0.5, where the tick must not have come yet. The
    // double step that follows lands at least one frame past 0.5, so a small error in counting
    // frames does not decide the result.
    while (t < 0.5f - kDt) {
        EXPECT_FALSE(dialog->processInput(kDt));
        t += kDt;
    }
    EXPECT_EQ(marks("ico_completed"), "1110000");
    EXPECT_FALSE(dialog->processInput(2 * kDt));
    t += 2 * kDt;
    EXPECT_EQ(marks("ico_completed"), "1111000");
    drawFrame([&] { dialog->draw(); });
    savePng("collected");
    // The same approach for the close: the last single frame ends before 1.0, and the double step
    // passes it by at least one frame. A true result from processInput() tells the caller that the
    // dialog has finished.
    while (t < 1.0f - kDt) {
        EXPECT_FALSE(dialog->processInput(kDt));
        t += kDt;
    }
    EXPECT_TRUE(dialog->processInput(2 * kDt));
}

TEST_F(DailyReward, TheBonusPurchaseNeedsNetworkAndPaymentsAndItsResultRefreshesTheMarks)
{
    cApp::m_gameState->m_lite = false;
    lastCollected(1 << 11, 2);
    cDailyRewardManager manager;
    dialog = std::make_unique<cDailyRewardDialog>(&manager);
    dialog->show(true);
    // The centre of the buy button on screen: 192 + 60 + 88 = 340 across and 184 + 300 + 24 = 508
    // down.
    const float x = (1024 - 640) / 2 + 60 + 88, y = (768 - 400) / 2 + 300 + 24;
    auto press = [&] { tap(x, y, [&] { dialog->processInput(kDt); }); };

    struct Case {
        const char* name;
        bool network;
        bool payments;
        const char* popupTitle;
    };
    for (const Case& c : {Case{"no network", false, true, "No connection"},
                          Case{"no payments", true, false, "Purchases disabled"}}) {
        SCOPED_TRACE(c.name);
        network->up = c.network;
        folders.writeBundlePlist("config", std::string("<key>StoreStandIn</key><dict><key>PaymentsAllowed</key>") +
                                               (c.payments ? "<true/>" : "<false/>") + "</dict>");
        // The property lists are reloaded before the purchase configuration is read, and the store
        // is created last, so that each step works with the file written for this case.
        Platform::reloadBundlePropertyLists();
        Engine::loadPurchasesConfig();
        g_in_app_purchase = new Engine::cInAppPurchase_linux();
        press();
        ASSERT_NE(dialog->popup(), nullptr);
        drawFrame([&] { dialog->draw(); });
        savePng(c.network ? "payments" : "network");
        // Its OK button closes it and the dialog takes input again.
        tap(512, 768 / 2 - 110 + 150 + 24, [&] { dialog->processInput(kDt); });
        EXPECT_EQ(dialog->popup(), nullptr);
        g_in_app_purchase = nullptr;
    }

    // Results of the watched product: failures mark the answer only.
    for (int state : {cTransactionDelegate::kFailed, cTransactionDelegate::kCancelled}) {
        // The flag is set before the failure is dispatched, so a dialog that refreshed its marks
        // on a failure would show "0001111". The marks staying at zero proves that it does not.
        cGameState::setInt("daily_permanent_bonus_buy", 1);
        EXPECT_EQ(cTransactionDelegate::dispatch("DailyBonus", state, 0), 1);
        EXPECT_TRUE(dialog->answered());
        EXPECT_EQ(marks("ico_bonus"), "0000000");
        cGameState::setInt("daily_permanent_bonus_buy", 0);
    }
    EXPECT_EQ(cTransactionDelegate::dispatch("Package1", cTransactionDelegate::kPurchased, 0), 0)
        << "another product is not the dialog's";
    // No real purchase runs here, so the test sets the flag itself and then dispatches. The order
    // matters because the dialog redraws its marks from the flag while it handles the result.
    // dispatch() returns 1 while the dialog watches the product.
    cGameState::setInt("daily_permanent_bonus_buy", 1);
    EXPECT_EQ(cTransactionDelegate::dispatch("DailyBonus", cTransactionDelegate::kPurchased, 1), 1);
    EXPECT_EQ(marks("ico_bonus"), "0001111");
    EXPECT_FALSE(dialog->getObject(cDailyRewardDialog::kBuyButtonId)->isEnabled());
    dialog.reset();
    EXPECT_EQ(cTransactionDelegate::dispatch("DailyBonus", cTransactionDelegate::kPurchased, 1), 0)
        << "a closed dialog no longer watches";
}

TEST_F(DailyReward, BuyingTheBonusInTheStoreSetsItAndTheOpenDialogShowsIt)
{
    folders.writeBundlePlist(
        "config",
        "<key>Purchases</key><dict><key>DailyBonus</key><string>com.brickguard.game.dailybonus</string>"
        "<key>Package1</key><string>com.brickguard.game.stars50</string></dict>"
        "<key>StoreStandIn</key><dict><key>PaymentsAllowed</key><true/><key>Outcome</key><string>purchased</string>"
        "<key>Products</key><dict><key>com.brickguard.game.dailybonus</key><dict><key>Title</key><string>x3</string>"
        "<key>Price</key><real>2.99</real><key>Consumable</key><false/></dict>"
        "<key>com.brickguard.game.stars50</key><dict><key>Title</key><string>50</string><key>Price</key>"
        "<real>0.99</real></dict></dict></dict>");
    Platform::reloadBundlePropertyLists();
    Engine::loadPurchasesConfig();
    g_in_app_purchase = new Engine::cInAppPurchase_linux();
    // Both features are known to the store before cTransactions registers them and before the
    // products are requested.
    g_in_app_purchase->addFeature("DailyBonus");
    g_in_app_purchase->addFeature("Package1");
    transactions->registerFeatures();
    g_in_app_purchase->requestProducts();
    // Prices arrive through main-thread tasks, so the loop runs them until the price is above
    // zero. The bound of 200 rounds turns a store that never answers into a failed check instead
    // of a hang.
    for (int i = 0; i < 200; ++i) {
        Platform::runMainThreadTasks();
        const auto* feature = g_in_app_purchase->getFeature("DailyBonus");
        if (feature && feature->price > 0)
            break;
    }
    network->up = true;
    cApp::m_gameState->m_lite = false;
    lastCollected(1 << 11, 2);
    cDailyRewardManager manager;
    dialog = std::make_unique<cDailyRewardDialog>(&manager);
    dialog->show(true);
    EXPECT_EQ(marks("ico_bonus"), "0000000");
    const float x = (1024 - 640) / 2 + 60 + 88, y = (768 - 400) / 2 + 300 + 24;
    tap(x, y, [&] { dialog->processInput(kDt); });
    EXPECT_EQ(dialog->popup(), nullptr);
    // Each round runs the queued tasks, then the store's update, then one frame of the dialog,
    // until the dialog has its answer.
    for (int i = 0; i < 200 && !dialog->answered(); ++i) {
        Platform::runMainThreadTasks();
        g_in_app_purchase->update();
        dialog->processInput(kDt);
    }
    ASSERT_TRUE(dialog->answered()) << log.text();
    EXPECT_EQ(cGameState::getInt("daily_permanent_bonus_buy", 0), 1);
    EXPECT_EQ(marks("ico_bonus"), "0001111");
    // This manager was built before the purchase and still returns 3, so the multiplier follows
    // the current flag, unlike the readiness.
    EXPECT_FLOAT_EQ(manager.multiplier(), 3.0f);

    // Another product is credited by the dispatcher too, and finished at the store.
    EXPECT_TRUE(g_in_app_purchase->buyFeature("Package1"));
    for (int i = 0; i < 200 && !log.contains("purchase of Package1 credited"); ++i) {
        Platform::runMainThreadTasks();
        g_in_app_purchase->update();
    }
    EXPECT_TRUE(log.contains("(II) purchase of Package1 credited")) << log.text();
    // Both purchases count, the bonus and the star package.
    EXPECT_EQ(cGameState::getInt("purchase_count", 0), 2);
    auto* service = static_cast<Engine::cInAppPurchase_linux*>(static_cast<Engine::cInAppPurchase*>(g_in_app_purchase));
    EXPECT_TRUE(service->getStore().getUnfinishedTransactions().empty());
}

namespace {

// Gives wall-clock microseconds for a local time. tm counts years from 1900 and months from 0, and
// tm_isdst = -1 leaves it to mktime to decide about summer time. The cast to 64 bits comes before
// the multiplication so that the product does not overflow a narrower time_t.
int64_t localMicros(int year, int month, int day, int hour, int minute)
{
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&time)) * 1000000;
}

// The same calendar fields in the packed form that the profile stores, without passing through
// mktime.
uint32_t packed(int year, int month, int day, int hour, int minute)
{
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    return Engine::packDateTime(time);
}

} // namespace

// Packed fields have a fixed width and months do not have a fixed length, so plain subtraction
// cannot give the elapsed time over a month's end. A reward is ready after a full 24 hours: 1439
// minutes are too few, 1440 are enough. In the lite edition the streak survives exactly 2880
// minutes and breaks at 2881, which gives day 0. A clock set back is never ready and keeps the day
// at 2, in both editions.
TEST_F(DailyReward, ReadinessCountsElapsedTimeAcrossMonthEndsAndNeverAfterTheClockWentBack)
{
    struct Case {
        const char* name;
        uint32_t last;
        int64_t now;
        bool lite;
        bool ready;
        int day;   // the last pack was 2
    };
    const Case cases[] = {
        {"23:00 to 00:30", packed(2014, 3, 6, 23, 0), localMicros(2014, 3, 7, 0, 30), false, false, 2},
        {"the 31st at 23:00 to the 1st at 00:30", packed(2014, 1, 31, 23, 0), localMicros(2014, 2, 1, 0, 30), false,
         false, 2},
        {"the 31st at 23:00 to the 1st at 23:00", packed(2014, 1, 31, 23, 0), localMicros(2014, 2, 1, 23, 0), false,
         true, 3},
        {"a minute short of a day", packed(2014, 3, 6, 9, 1), localMicros(2014, 3, 7, 9, 0), false, false, 2},
        {"30 April to 1 May, lite: the streak goes on", packed(2014, 4, 30, 10, 0), localMicros(2014, 5, 1, 10, 0),
         true, true, 3},
        {"30 April to 2 May, lite: exactly two days", packed(2014, 4, 30, 10, 0), localMicros(2014, 5, 2, 10, 0), true,
         true, 3},
        {"30 April to 2 May a minute later, lite: broken", packed(2014, 4, 30, 10, 0),
         localMicros(2014, 5, 2, 10, 1), true, true, 0},
        {"the year's end", packed(2013, 12, 31, 20, 0), localMicros(2014, 1, 1, 20, 0), true, true, 3},
        {"the clock set back a day", packed(2014, 3, 7, 9, 0), localMicros(2014, 3, 6, 9, 0), false, false, 2},
        {"the clock set back a year", packed(2014, 3, 7, 9, 0), localMicros(2013, 3, 7, 9, 0), true, false, 2},
        {"three days later, lite", packed(2014, 3, 4, 9, 0), localMicros(2014, 3, 7, 9, 0), true, true, 0},
        {"three days later, full", packed(2014, 3, 4, 9, 0), localMicros(2014, 3, 7, 9, 0), false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock has to stay in scope while the manager is built, since that is when the
        // current time is compared with the stored date.
        const ManualWallClock clock(c.now);
        cApp::m_gameState->m_lite = c.lite;
        profile_test::clearProfileMaps();
        cGameState::setInt("daily_last_date", static_cast<int32_t>(c.last));
        cGameState::setInt("daily_last_day_pack_number", 2);
        const cDailyRewardManager manager;
        EXPECT_EQ(manager.isRewardReady(), c.ready);
        EXPECT_EQ(manager.currentDay(), c.day);
    }
}
