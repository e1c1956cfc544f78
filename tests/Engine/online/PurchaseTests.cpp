// The purchase service over the store stand-in, real temporary folders, the
// real profile store and the main-thread queue drained by the test.

#include "online/cInAppPurchase_linux.h"

#include "Platform.h"
#include "cProfile.h"
#include "file/cFileManager.h"
#include "iXML.h"
#include "resource/cResourceManager.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Engine;

namespace {

const char* const kStars = "com.test.stars1";
const char* const kWorld = "com.test.world2";

// Package1 is a consumable star pack, World2 a world bought once; Gone is a
// product the store does not know; NoId has no product identifier at all.
const std::string kConfig = R"(
<key>Purchases</key>
<dict>
  <key>Package1</key><string>com.test.stars1</string>
  <key>World2</key><string>com.test.world2</string>
  <key>Gone</key><string>com.test.gone</string>
</dict>
<key>StoreStandIn</key>
<dict>
  <key>Invalid</key><array><string>com.test.gone</string></array>
  <key>Products</key>
  <dict>
    <key>com.test.stars1</key>
    <dict>
      <key>Title</key><string>Handful of stars</string>
      <key>Description</key><string>100 stars</string>
      <key>Price</key><real>1.99</real>
      <key>LocalizedPrice</key><string>1,99 €</string>
    </dict>
    <key>com.test.world2</key>
    <dict>
      <key>Price</key><real>2.99</real>
      <key>Consumable</key><false/>
    </dict>
  </dict>
</dict>)";

// A copy of the feature as it stood during the callback, since later transactions write to the
// same feature. A status and value of -1 with an empty identifier mean that the feature was not
// found.
struct sCall {
    std::string operation;
    std::string name;
    std::string transactionId;
    int status = -1;
    int value = -1;
};

// The game's side: every call is recorded; purchases and restorations are
// credited in the profile ("credits_<name>" counts them) and the profile is
// saved, as the game's dispatcher does.
class cRecordingCallback : public cInAppPurchase::cCallback {
public:
    bool onPurchased(const cString& name) override { return record("purchased", name, true); }
    bool onRestored(const cString& name) override { return record("restored", name, true); }
    bool onFailed(const cString& name) override { return record("failed", name, false); }
    bool onCancelled(const cString& name) override { return record("cancelled", name, false); }

    std::vector<sCall> calls;
    // False plays a game that could not credit the purchase: record still notes the call, but
    // skips the credit and the save and hands false back to the service.
    bool answer = true;

private:
    bool record(const char* operation, const cString& name, bool credits)
    {
        sCall call{operation, name, "", -1, -1};
        if (const auto* feature = g_in_app_purchase->getFeature(name)) {
            call.transactionId = feature->transactionId;
            call.status = feature->status;
            call.value = feature->value;
        }
        // Noted before answer is looked at, so callsOf counts refused calls too.
        calls.push_back(call);
        if (credits && answer && cProfile::m_this) {
            ++cProfile::sProps<int>::m_props["credits_" + name];
            // Saved at once because quit suppresses saving; without this the credit would be lost
            // at the next relaunch.
            cProfile::m_this->save();
        }
        return answer;
    }
};

// Plays whole runs of the program: launch builds the engine side, install adds the game's side,
// drain lets queued answers arrive and quit stops abruptly. What passes from one run to the next
// is what lies in the documents folder, plus the recorded calls, because callback belongs to the
// fixture.
class PurchaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::clearMainThreadTasks();
        Platform::clearShownAlerts();
        cProfile::sProps<int>::m_props.clear();
        // No launch yet, so a test can first replace the configuration or plant a journal.
        folders.writeBundlePlist("config", kConfig);
    }

    void TearDown() override
    {
        g_in_app_purchase = nullptr;
        quit();
        Platform::clearMainThreadTasks();
        Platform::clearShownAlerts();
        cProfile::sProps<int>::m_props.clear();
    }

    // A launch: file manager, profile and purchase service, as the engine
    // builds them. The game's callback and features come later (install).
    void launch()
    {
        files = std::make_unique<cFileManager>("", "pack");
        resources = std::make_unique<cResourceManager>();
        profile = std::make_unique<cProfile>("user");
        g_in_app_purchase = new cInAppPurchase_linux();
    }

    // The program stops without saving anything on the way out.
    void quit()
    {
        // The service goes first and the managers last, the reverse of launch.
        g_in_app_purchase = nullptr;
        if (profile) {
            // Saving is switched off before the profile is destroyed, so the next launch finds
            // just what was saved explicitly.
            profile->setSaveSuppressed(true);
            profile.reset();
        }
        // The map is static and outlives the profile; left full, it would carry credits into the
        // next launch and hide a save that never happened.
        cProfile::sProps<int>::m_props.clear();
        resources.reset();
        files.reset();
    }

    void relaunch()
    {
        // The main-thread queue is not cleared between the runs, so tasks queued by the old
        // service are still there at the next drain.
        quit();
        launch();
    }

    // What the game's dispatcher does once the game is up.
    void install(bool withProducts = true)
    {
        // The callback is set before the features and the product request, so transactions that
        // drain delivers below find both a callback and a feature.
        service().m_callback = &callback;
        for (const char* name : {"Gone", "NoId", "Package1", "World2"})
            service().addFeature(name);
        // Without this step the features exist but the store has not described their products, the
        // state that the "without prices" case needs.
        if (withProducts) {
            service().requestProducts();
            drain();
        }
    }

    static void drain()
    {
        // Repeats because a task may queue another one, and gives up after 20 passes rather than
        // hang.
        for (int i = 0; i < 20 && Platform::runMainThreadTasks() > 0; ++i) {
        }
    }

    // Valid between launch and quit; the cast relies on launch having stored a
    // cInAppPurchase_linux.
    cInAppPurchase_linux& service() { return static_cast<cInAppPurchase_linux&>(*g_in_app_purchase); }
    cStoreStandIn& store() { return service().getStore(); }
    // Looking up a name that was never credited adds it with 0, so the answer is 0 rather than an
    // error.
    int credits(const std::string& name) { return cProfile::sProps<int>::m_props["credits_" + name]; }
    std::string journalPath() const { return folders.documents() + "/" + cStoreStandIn::kJournalName; }

    int callsOf(const std::string& operation, const std::string& name) const
    {
        int n = 0;
        for (const auto& call : callback.calls)
            n += call.operation == operation && call.name == name;
        // The comparison adds 1 for a call that matches both operation and name, and 0 otherwise.
        return n;
    }

    TempFolders folders;
    LogCapture log;
    std::unique_ptr<cFileManager> files;
    std::unique_ptr<cResourceManager> resources;
    std::unique_ptr<cProfile> profile;
    cRecordingCallback callback;
};

// ---- products ---------------------------------------------------------------------

TEST_F(PurchaseTest, ProductRequestAnswersTitlesAndPricesOnTheMainThread)
{
    launch();
    service().m_callback = &callback;
    for (const char* name : {"Gone", "NoId", "Package1", "World2"})
        service().addFeature(name);
    // Set by hand before the request, so that the check after drain can tell a kept status from
    // one reset by the answer.
    service().getFeature("World2")->status = cInAppPurchase::eStatusFailed;

    service().requestProducts();
    EXPECT_TRUE(log.contains("[InAppPurchase] Can't find native id for feature NoId"));
    EXPECT_EQ(service().getFeature("Package1")->localizedPrice, L"unknow");   // not before the queue runs

    drain();
    const auto* stars = service().getFeature("Package1");
    EXPECT_EQ(stars->title, "Handful of stars");
    EXPECT_EQ(stars->description, "100 stars");
    EXPECT_DOUBLE_EQ(stars->price, 1.99);
    EXPECT_EQ(stars->localizedPrice, L"1,99 \u20ac");
    const auto* world = service().getFeature("World2");
    // World2 is configured with a price and no LocalizedPrice or Title: the price text is made
    // from the number, 2.99 becoming $2.99, and the product identifier stands in as the title.
    EXPECT_EQ(world->localizedPrice, L"$2.99");
    EXPECT_EQ(world->title, kWorld);
    EXPECT_EQ(world->status, cInAppPurchase::eStatusFailed);   // an answer keeps the status
    // The store lists this product as invalid, so the feature keeps its initial price text, which
    // is also what marks it as still missing.
    EXPECT_EQ(service().getFeature("Gone")->localizedPrice, L"unknow");
    EXPECT_TRUE(log.contains("[InAppPurchase] Feature com.test.gone invalid"));
    EXPECT_TRUE(callback.calls.empty());

    // Only the prices still missing are asked for again; nothing at all
    // while payments are not allowed.
    log.clear();
    // Package1 and World2 have their prices by now, which leaves Gone as the one mapped product to
    // ask about: one request, and the same invalid answer again.
    service().requestProducts();
    drain();
    EXPECT_EQ(log.count("[InAppPurchase] Request product data"), 1);
    EXPECT_TRUE(log.contains("[InAppPurchase] Feature com.test.gone invalid"));
    store().setPaymentsAllowed(false);
    log.clear();
    service().requestProducts();
    EXPECT_FALSE(log.contains("requestProductData"));
}

TEST_F(PurchaseTest, AProductSharedByTwoFeaturesMapsBackToTheFirstName)
{
    // Zeta comes first in the text but Alpha is the answer, so "first" means first by name. The
    // list has to be in place before launch.
    folders.writeBundlePlist("config", "<key>Purchases</key><dict>"
                                       "<key>Zeta</key><string>com.test.same</string>"
                                       "<key>Alpha</key><string>com.test.same</string>"
                                       "<key>Beta</key><string>com.test.other</string></dict>");
    launch();
    EXPECT_EQ(featureNameForProductId("com.test.same"), "Alpha");
    EXPECT_EQ(featureNameForProductId("com.test.other"), "Beta");
    // One letter short of com.test.same: a prefix is not a match, and an unknown product gives an
    // empty name.
    EXPECT_EQ(featureNameForProductId("com.test.sam"), "");
    EXPECT_EQ(featureNameForProductId(""), "");
}

// ---- buying -------------------------------------------------------------------------

struct sOutcomeCase {
    cStoreStandIn::eOutcome outcome;
    const char* operation;
    int status;
    int credits;
    bool alert;
};

class PurchaseOutcomeTest : public PurchaseTest, public ::testing::WithParamInterface<sOutcomeCase> {};

TEST_P(PurchaseOutcomeTest, BuyReachesTheCallbackThroughTheMainThreadQueue)
{
    const sOutcomeCase& c = GetParam();
    launch();
    install();
    store().setOutcome(c.outcome);

    ASSERT_TRUE(service().buy("Package1", 0.5f));
    // The buy call itself sets the started status; the outcome replaces it later, from the queue.
    EXPECT_EQ(service().getFeature("Package1")->status, cInAppPurchase::eStatusStarted);
    EXPECT_TRUE(callback.calls.empty());   // never inside the buy call

    drain();
    // ASSERT rather than EXPECT, because the next line indexes the vector.
    ASSERT_EQ(callback.calls.size(), 1u);
    const sCall& call = callback.calls[0];
    EXPECT_EQ(call.operation, c.operation);
    EXPECT_EQ(call.name, "Package1");
    EXPECT_EQ(call.status, c.status);
    EXPECT_FALSE(call.transactionId.empty());
    EXPECT_EQ(credits("Package1"), c.credits);
    EXPECT_TRUE(store().getUnfinishedTransactions().empty());   // every answer is finished
    // The emptiness test comes first so that no element of an empty list is read. The comparison
    // works both ways: an alert is required for a cancelled payment and refused for the other two.
    EXPECT_EQ(!Platform::getShownAlerts().empty() && Platform::getShownAlerts()[0].title == "Payment", c.alert);
    // An identifier is counted 0 or 1 times, which matches the credits: 1 after a purchase, 0
    // after a failure or a cancellation. Just the credited transactions are remembered.
    EXPECT_EQ(service().getMemory().finishedIds.count(call.transactionId), size_t(c.credits));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, PurchaseOutcomeTest,
                         ::testing::Values(sOutcomeCase{cStoreStandIn::eOutcome::Purchased, "purchased", 1, 1, false},
                                           sOutcomeCase{cStoreStandIn::eOutcome::Failed, "failed", 4, 0, false},
                                           sOutcomeCase{cStoreStandIn::eOutcome::Cancelled, "cancelled", 3, 0, true}));

TEST_F(PurchaseTest, EachTransactionCarriesItsOwnIdentifier)
{
    launch();
    install();
    ASSERT_TRUE(service().buyFeature("Package1"));
    // Both payments are queued before either is answered, so the service has to put the right
    // identifier into the shared feature before each callback.
    ASSERT_TRUE(service().buyFeature("Package1"));
    drain();
    ASSERT_EQ(callback.calls.size(), 2u);
    EXPECT_NE(callback.calls[0].transactionId, callback.calls[1].transactionId);
    EXPECT_EQ(callback.calls[0].value, 1);
    EXPECT_EQ(credits("Package1"), 2);   // a consumable bought twice is credited twice
}

TEST_F(PurchaseTest, DeferredPaymentWaitsForItsAnswerAcrossALaunch)
{
    launch();
    install();
    store().setOutcome(cStoreStandIn::eOutcome::Deferred, kStars);
    ASSERT_TRUE(service().buyFeature("Package1"));
    // A deferred payment yields no callback, yet its transaction stays open in the journal, which
    // is how it reaches the next launch.
    drain();
    EXPECT_TRUE(callback.calls.empty());
    ASSERT_EQ(store().getUnfinishedTransactions().size(), 1u);

    relaunch();
    install();
    ASSERT_EQ(store().getUnfinishedTransactions().size(), 1u);
    EXPECT_EQ(store().getUnfinishedTransactions()[0].state, sStoreTransaction::Deferred);
    EXPECT_TRUE(callback.calls.empty());

    // The answer comes in a later run than the purchase and then follows the usual path: queue,
    // callback, credit, finish.
    store().resolveDeferred(cStoreStandIn::eOutcome::Purchased);
    drain();
    EXPECT_EQ(callsOf("purchased", "Package1"), 1);
    EXPECT_EQ(credits("Package1"), 1);
    EXPECT_TRUE(store().getUnfinishedTransactions().empty());
}

// Buying what the store never described, or while payments are not
// allowed: the game always gets an answer or an outcome.
TEST_F(PurchaseTest, UnknownProductsAnswerWithAFailure)
{
    struct sCase {
        const char* feature;
        bool pricesKnown;
        bool paymentsAllowed;
        bool answer;
        int failures;
    };
    // The returned answer and the failure callback are independent. NoId answers false and also
    // reports a failure, Gone answers true and still fails, while an unknown feature or forbidden
    // payments answer false with no callback.
    const sCase cases[] = {
        {"Nothing", true, true, false, 0},    // not a feature: false
        {"NoId", true, true, false, 1},       // no product identifier
        {"Gone", true, true, true, 1},        // the store does not know it
        {"Package1", false, true, true, 1},   // its product never arrived
        {"Package1", true, false, false, 0},  // payments not allowed: false
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(std::string(c.feature) + (c.pricesKnown ? "" : " without prices"));
        // On the first pass nothing has been launched yet; quit copes with that because it checks
        // the profile for null. Later passes start without the previous case's features and
        // credits.
        relaunch();
        callback.calls.clear();
        install(c.pricesKnown);
        // Comes after install, because a product request made while payments are forbidden does
        // nothing and would leave the prices unknown.
        store().setPaymentsAllowed(c.paymentsAllowed);
        EXPECT_EQ(service().buyFeature(c.feature), c.answer);
        drain();
        EXPECT_EQ(callsOf("failed", c.feature), c.failures);
        EXPECT_EQ(callback.calls.size(), size_t(c.failures));
        EXPECT_EQ(credits(c.feature), 0);
        EXPECT_TRUE(store().getUnfinishedTransactions().empty());
    }
}

// ---- crediting exactly once ------------------------------------------------------

TEST_F(PurchaseTest, InterruptedPurchaseIsCreditedExactlyOnceAfterARestart)
{
    launch();
    install();
    ASSERT_TRUE(service().buyFeature("World2"));
    // The store took the payment; the program quits before the queue ran.
    relaunch();
    // The queue never ran, so the journal must have been written during the buy call itself.
    ASSERT_EQ(store().getUnfinishedTransactions().size(), 1u);
    const cString id = store().getUnfinishedTransactions()[0].id;

    // Delivered at start-up, before the game's callback exists: kept.
    drain();
    // The transaction is offered without a callback here, first from the queue and then from
    // update; neither may finish it, or the paid world would be lost.
    service().update();
    EXPECT_TRUE(callback.calls.empty());
    EXPECT_EQ(store().getUnfinishedTransactions().size(), 1u);

    // The callback alone is not enough: its feature must exist too.
    service().m_callback = &callback;
    service().update();
    EXPECT_TRUE(callback.calls.empty());

    // Quitting again before the feature exists keeps it for the next launch.
    relaunch();
    // Drained before install on purpose, so that the delivery again finds no callback and the
    // service has to hold the transaction until the game is ready.
    drain();
    install();
    service().update();
    // Both the drain in install and the update had a chance to deliver it; a count of one shows
    // that it was not offered twice.
    ASSERT_EQ(callback.calls.size(), 1u);
    EXPECT_EQ(callback.calls[0].operation, "purchased");
    // The same identifier as two launches ago: the journal preserves it, and recognising a
    // repeated delivery depends on that.
    EXPECT_EQ(callback.calls[0].transactionId, id);
    EXPECT_EQ(credits("World2"), 1);
    EXPECT_TRUE(store().getUnfinishedTransactions().empty());

    service().update();
    // This clears the credits in memory, so the number checked below has been read back from the
    // saved profile.
    relaunch();
    install();
    service().update();
    EXPECT_EQ(credits("World2"), 1);   // the saved profile holds one credit
    EXPECT_EQ(callback.calls.size(), 1u);
}

TEST_F(PurchaseTest, TheSameTransactionDeliveredTwiceIsCreditedOnce)
{
    launch();
    install();
    ASSERT_TRUE(service().buyFeature("Package1"));
    // The store's journal as it stood before the app finished the transaction.
    const std::string unfinished = readWholeFile(journalPath());
    drain();
    ASSERT_EQ(credits("Package1"), 1);
    ASSERT_TRUE(store().getUnfinishedTransactions().empty());

    // The store never recorded the finish (it quit first) and delivers the
    // same transaction again at the next launch.
    quit();
    // Written between quit and launch, when no store is running that could overwrite it and before
    // the next one reads it.
    writeWholeFile(journalPath(), unfinished);
    launch();
    install();
    service().update();
    // The identifier was remembered along with the credit in the first run. That memory lives
    // outside the store's journal, so putting the old journal back does not erase it.
    EXPECT_EQ(credits("Package1"), 1);
    EXPECT_EQ(callback.calls.size(), 1u);
    EXPECT_TRUE(store().getUnfinishedTransactions().empty());
    EXPECT_TRUE(log.contains("was credited before; it is only finished"));
}

TEST_F(PurchaseTest, ATransactionIsFinishedOnlyAfterTheCallbackCreditedIt)
{
    launch();
    install();
    callback.answer = false;   // the game could not credit it
    ASSERT_TRUE(service().buyFeature("Package1"));
    drain();
    service().update();
    ASSERT_EQ(callsOf("purchased", "Package1"), 1);   // not offered again in this run
    // A refused purchase stays unfinished, and that open transaction is the reason it can be
    // offered again after a restart.
    ASSERT_EQ(store().getUnfinishedTransactions().size(), 1u);

    relaunch();
    callback.answer = true;
    install();
    service().update();
    // Two calls, one refused in the first run and one accepted in the second, but a single credit.
    EXPECT_EQ(callsOf("purchased", "Package1"), 2);
    EXPECT_EQ(credits("Package1"), 1);
    EXPECT_TRUE(store().getUnfinishedTransactions().empty());
}

TEST_F(PurchaseTest, RestoreCreditsOnlyNonConsumablesNotYetOwned)
{
    launch();
    install();
    ASSERT_TRUE(service().buyFeature("World2"));
    ASSERT_TRUE(service().buyFeature("Package1"));
    drain();
    ASSERT_EQ(credits("World2"), 1);
    ASSERT_EQ(credits("Package1"), 1);

    // Owned already: the restore is finished without a second credit.
    service().restorePurchases();
    drain();
    // The purchase already marked World2 as owned, so its restoration is finished without asking
    // the game.
    EXPECT_EQ(callsOf("restored", "World2"), 0);
    EXPECT_EQ(credits("World2"), 1);
    EXPECT_TRUE(store().getUnfinishedTransactions().empty());

    // A new install: the app's own files are gone, the store remembers the world.
    quit();
    // Removes the saved profile and the service's own memory and keeps the journal, so the app has
    // forgotten World2 while the store still lists it as owned.
    for (const auto& entry : fs::directory_iterator(folders.documents()))
        if (entry.path().filename() != cStoreStandIn::kJournalName)
            fs::remove_all(entry.path());
    launch();
    install();
    service().restorePurchases();
    drain();
    EXPECT_EQ(callsOf("restored", "World2"), 1);
    EXPECT_EQ(callsOf("restored", "Package1"), 0);   // a consumable is never restored
    // The old credit went with the profile, so this one comes from the restoration. The star pack
    // stays at 0: its credit cannot be recovered this way.
    EXPECT_EQ(credits("World2"), 1);
    EXPECT_EQ(credits("Package1"), 0);
    ASSERT_FALSE(callback.calls.empty());
    EXPECT_FALSE(callback.calls.back().transactionId.empty());

    // The first restoration made World2 owned again, so a second one changes nothing.
    service().restorePurchases();
    drain();
    EXPECT_EQ(callsOf("restored", "World2"), 1);
    EXPECT_TRUE(store().getUnfinishedTransactions().empty());
}

TEST_F(PurchaseTest, ARestoredConsumableFromTheJournalIsNeverCredited)
{
    // The fields after tx are identifier, state, product, original identifier, error code and
    // consumable flag. This line is therefore a restoration 11 of purchase 10, with no error, for
    // a consumable, something that restorePurchases does not produce.
    writeWholeFile(journalPath(), "store-journal 1\n"
                                  "next 20\n"
                                  "tx 11 restored com.test.stars1 10 0 1\n");
    launch();
    install();
    service().update();
    EXPECT_TRUE(callback.calls.empty());
    EXPECT_EQ(credits("Package1"), 0);
    // The transaction is finished although it was not credited; left open, it would come back at
    // each launch.
    EXPECT_TRUE(store().getUnfinishedTransactions().empty());
}

// ---- the files read back --------------------------------------------------------

TEST_F(PurchaseTest, DamagedJournalsAreLoggedAndIgnored)
{
    // The uncommented rows are, in order: an empty file, another format number, an identifier used
    // twice, a counter of twenty nines that no 64-bit integer can hold, a carriage return, a blank
    // line, an owned product without its transaction and an unknown word.
    const char* const damaged[] = {
        "",
        "store-journal 2\n",
        "store-journal 1\ntx 1 purchased com.test.stars1 - 0\n",            // a field short
        "store-journal 1\ntx 1 bought com.test.stars1 - 0 1\n",              // state
        "store-journal 1\ntx 01 purchased com.test.stars1 - 0 1\n",          // id
        "store-journal 1\ntx 1 purchased com/../x - 0 1\n",                  // product
        "store-journal 1\ntx 1 restored com.test.world2 - 0 0\n",            // no original
        "store-journal 1\ntx 1 purchased com.test.stars1 - 2 1\n",           // error of a purchase
        "store-journal 1\ntx 1 purchased com.test.stars1 - 0 1\ntx 1 failed com.test.stars1 - 2 1\n",
        "store-journal 1\nnext 99999999999999999999\n",
        "store-journal 1\ntx 1 purchased com.test.stars1 - 0 1\r\n",
        "store-journal 1\n\ntx 1 purchased com.test.stars1 - 0 1\n",
        "store-journal 1\nowned com.test.world2\n",
        "store-journal 1\nwhatever\n",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        // The running store has to go before its journal is replaced; on the first pass there is
        // none.
        quit();
        // Removes the copy left by the previous row, so the comparison below proves that this
        // row's text was set aside.
        fs::remove(journalPath() + ".damaged");
        writeWholeFile(journalPath(), text);
        log.clear();
        launch();
        EXPECT_TRUE(log.contains("(EE) Store stand-in: the journal")) << log.text();
        EXPECT_TRUE(store().getUnfinishedTransactions().empty());
        // The rejected text is kept unchanged beside the journal, so nothing is lost when the
        // store starts afresh.
        EXPECT_EQ(readWholeFile(journalPath() + ".damaged"), text);
        install();
        EXPECT_TRUE(service().buyFeature("Package1"));   // the store works on
        drain();
    }
}

TEST_F(PurchaseTest, JournalTextReadsBackAsWritten)
{
    cStoreStandIn::sJournal journal;
    journal.nextId = 42;
    sStoreTransaction bought;
    bought.id = "7";
    bought.state = sStoreTransaction::Purchased;
    bought.productId = kStars;
    sStoreTransaction restored = bought;
    restored.id = "9";
    restored.state = sStoreTransaction::Restored;
    restored.productId = kWorld;
    restored.originalId = "3";
    restored.consumable = false;
    sStoreTransaction cancelled = bought;
    // The highest identifier in use is 41, so the counter of 42 is already past it and must come
    // back unchanged.
    cancelled.id = "41";
    cancelled.state = sStoreTransaction::Failed;
    cancelled.errorCode = sStoreTransaction::kPaymentCancelled;
    journal.unfinished = {bought, restored, cancelled};
    // Maps an owned product to the purchase that gave it, the same "3" that the restoration above
    // names as its original.
    journal.owned = {{kWorld, "3"}};

    cStoreStandIn::sJournal back;
    cString reason;
    ASSERT_TRUE(cStoreStandIn::parseJournal(cStoreStandIn::formatJournal(journal), back, reason)) << reason;
    EXPECT_EQ(back.nextId, 42u);
    EXPECT_EQ(back.unfinished, journal.unfinished);
    EXPECT_EQ(back.owned, journal.owned);

    // A counter behind the ids it has given out moves past them.
    ASSERT_TRUE(cStoreStandIn::parseJournal("store-journal 1\nnext 2\nowned com.test.world2 50\n", back, reason));
    // The text says 2, but identifier 50 is in use, so the counter becomes 50 + 1 = 51; otherwise
    // a new transaction could repeat an old identifier.
    EXPECT_EQ(back.nextId, 51u);
}

TEST_F(PurchaseTest, ADamagedMemoryIsLoggedAndIgnored)
{
    // writeTextFile is used before launch, so a file manager is made for it here and dropped
    // again; launch builds its own.
    files = std::make_unique<cFileManager>("", "pack");
    const std::string text = "finished-transactions 1\ntx 12\nowned ../etc\n";
    ASSERT_EQ(writeTextFile(cInAppPurchase_linux::kMemoryName, text), text.size());
    files.reset();
    launch();
    EXPECT_TRUE(log.contains("(EE) [InAppPurchase] 'iap_finished.txt' is damaged"));
    // The line "tx 12" is well formed, yet it is dropped too: one bad line rejects the whole
    // memory instead of leaving half of it.
    EXPECT_TRUE(service().getMemory().finishedIds.empty());

    cInAppPurchase_linux::sMemory memory;
    memory.finishedIds = {"12", "1000000000000001"};
    memory.ownedProducts = {kWorld};
    cInAppPurchase_linux::sMemory back;
    cString reason;
    ASSERT_TRUE(cInAppPurchase_linux::parseMemory(cInAppPurchase_linux::formatMemory(memory), back, reason));
    EXPECT_EQ(back.finishedIds, memory.finishedIds);
    EXPECT_EQ(back.ownedProducts, memory.ownedProducts);
}

// ---- the portable part ---------------------------------------------------------------

TEST_F(PurchaseTest, StatusDispatchAndFeatureTable)
{
    launch();
    cInAppPurchase& base = service();
    base.addFeature("Package1");
    base.getFeature("Package1")->value = 7;
    // Adding an existing name is logged and leaves the feature alone, so the 7 set above survives.
    base.addFeature("Package1");
    EXPECT_TRUE(log.contains("[InAppPurchase] Not added feature Package1, because there"));
    EXPECT_EQ(base.getFeature("Package1")->value, 7);
    EXPECT_EQ(base.getFeature("Other"), nullptr);

    // Without a callback the status is stored and false answered.
    EXPECT_FALSE(base.setStatusFeature("Package1", cInAppPurchase::eStatusCancelled, 5));
    EXPECT_EQ(base.getFeature("Package1")->status, cInAppPurchase::eStatusCancelled);
    EXPECT_TRUE(log.contains("[InAppPurchase] setStatusFeature, ERROR: m_callback == NULL"));
    EXPECT_FALSE(base.setStatusFeature("Other", 1, 1));
    EXPECT_TRUE(log.contains("[InAppPurchase] Not set status feature Other, because not exist"));

    base.m_callback = &callback;
    EXPECT_TRUE(base.setStatusFeature("Package1", cInAppPurchase::eStatusStarted, 9));
    EXPECT_TRUE(callback.calls.empty());
    // Neither the 5 passed without a callback nor the 9 passed with the started status replaced
    // the 7. The purchase below does store its 9.
    EXPECT_EQ(base.getFeature("Package1")->value, 7);
    EXPECT_TRUE(base.setStatusFeature("Package1", cInAppPurchase::eStatusPurchased, 9));
    EXPECT_EQ(base.getFeature("Package1")->value, 9);
    // An unknown status answers false and reaches no callback; the count stays at the one
    // purchase.
    EXPECT_FALSE(base.setStatusFeature("Package1", 5, 1));
    EXPECT_EQ(callback.calls.size(), 1u);
    callback.answer = false;
    // The callback was reached, but its own false is passed on as the result. The service relies
    // on this to keep a refused transaction open.
    EXPECT_FALSE(base.setStatusFeature("Package1", cInAppPurchase::eStatusRestored, 1));

    cInAppPurchase::Feature from;
    from.title = "t";
    from.price = 3;
    from.status = 2;
    from.value = 100;
    from.localizedPrice = L"3 kr";
    EXPECT_TRUE(base.modifyFeature("Package1", from));
    const auto* feature = base.getFeature("Package1");
    EXPECT_EQ(feature->title, "t");
    EXPECT_EQ(feature->localizedPrice, L"3 kr");
    // modifyFeature does copy the status, unlike a product answer, which leaves it as it was.
    EXPECT_EQ(feature->status, 2);
    // The 9 from the purchase outlasts both the restoration's 1 and the 100 in from.
    EXPECT_EQ(feature->value, 9);   // never copied
    EXPECT_FALSE(base.modifyFeature("Other", from));
}

TEST_F(PurchaseTest, StoringANewServiceReplacesTheOldOne)
{
    launch();
    install();
    ASSERT_TRUE(service().buyFeature("Package1"));
    // The old service's queued answers do nothing once it is gone.
    g_in_app_purchase = new cInAppPurchase_linux();
    // The old service's tasks are still in the queue at this point. They must notice that their
    // service is gone instead of using it.
    drain();
    EXPECT_TRUE(callback.calls.empty());
    install();
    service().update();
    // The purchase was not lost with the old service: its transaction is in the journal, and the
    // new service offers it once a callback and a feature exist.
    EXPECT_EQ(callsOf("purchased", "Package1"), 1);
}

} // namespace
