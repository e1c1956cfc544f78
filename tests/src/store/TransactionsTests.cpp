// The purchase dispatcher: what each product kind credits in each of the
// four states, the answer to the purchase service, the waiting dialogs,
// transactions credited before, world and pack products and the result
// dialog's text.

#include "TransactionsFixture.h"

#include "store/cBonusActionBase.h"
#include "system/widgets/guiText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace transactions_test;

class Transactions : public TransactionsFixture {};

// Ordered by the state a dialog is told, so the index is that state: index 2 holds status 4 and
// index 3 holds status 3. The first two credit, the last two do not.
constexpr int kStatuses[4] = {1, 2, 4, 3};   // purchased, restored, failed, cancelled

// Runs each product through the four statuses from the same starting values, so the expected
// numbers are absolute and not carried over.
TEST_F(Transactions, EachProductKindIsCreditedWhenPurchasedOrRestoredOnly)
{
    struct Row {
        const char* product;
        int value;
        int stars;   // added when credited
        std::function<void()> check;   // run after a credit
    };
    // A value of 0 or 1 means the price list's amount, and a larger one is the number of stars
    // itself: Package3 gives 250, 250 and 200 for the values 0, 1 and 200.
    const Row rows[] = {
        {"Package3", 0, 250, [] { EXPECT_EQ(cGameState::getInt("ads_disabled", 0), 1); }},
        {"Package3", 1, 250, [] { EXPECT_EQ(cGameState::getInt("buy_stars_count", 0), 1); }},
        {"Package3", 200, 200, [] {}},
        {"Package1", 0, 50, [] { EXPECT_EQ(cGameState::getInt("ads_disabled", 0), 0) << "never for Package1"; }},
        {"Package2", 0, 120, [] { EXPECT_EQ(cGameState::getInt("ads_disabled", 0), 0) << "never for Package2"; }},
        {"DailyBonus", 1, 0, [] { EXPECT_EQ(cGameState::getInt("daily_permanent_bonus_buy", 0), 1); }},
        {"World2", 1, 0, [] { EXPECT_EQ(cGameState::getInt("world_200_missions_count", 0), -1); }},
        {"BeginnersPack", 1, 50, [] { EXPECT_FALSE(findBonusAction("beginners")->isActive()); }},
    };
    startStore();
    for (const Row& row : rows) {
        store->addFeature(row.product);
        store->getFeature(row.product)->title = std::string("Title of ") + row.product;
        // Answers 0, so that a true result from deliver() can come only from the crediting.
        WatchingDialog dialog(0);
        dialog.watchFeature(row.product);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string(row.product) + " value " + std::to_string(row.value) + " status " +
                         std::to_string(kStatuses[i]));
            // Clearing the profile and the journal makes each status a first purchase; without it
            // the counters would grow from one status to the next.
            profile_test::clearProfileMaps();
            removeJournal();
            cGameState::setInt("ads_disabled", 0);
            // A cap of 3 is there for World2 to lift to -1, and for the failing statuses to leave
            // as it is.
            cGameState::setInt("world_200_missions_count", 3);
            cApp::m_gameState->setStars(10);
            // Running before each delivery, so that finding it inactive afterwards shows that the
            // pack stopped it.
            findBonusAction("beginners")->start();
            dialog.calls.clear();

            const bool credited = i < 2;
            EXPECT_EQ(store->deliver(row.product, kStatuses[i], row.value), credited)
                << "the crediting result, whatever the dialog answers";
            // With 10 stars to begin with, Package3 at value 200 ends at 210 when credited and at
            // 10 when failed or cancelled.
            EXPECT_EQ(cApp::m_gameState->getStars(), 10 + (credited ? row.stars : 0));
            EXPECT_EQ(cGameState::getInt("purchase_count", 0), credited ? 1 : 0);
            EXPECT_EQ(entries(journalText()), credited ? 1 : 0);
            if (credited)
                row.check();
            else
                EXPECT_EQ(cGameState::getInt("world_200_missions_count", 0), 3) << "a failure changes nothing";
            ASSERT_EQ(dialog.calls.size(), 1u);
            EXPECT_EQ(dialog.calls[0].state, i) << "statuses 1, 2, 4, 3 are states 0, 1, 2, 3";
            // A purchase passes on the value just delivered; the other three states are compared
            // with the value the feature holds.
            EXPECT_EQ(dialog.calls[0].amount, i == 0 ? row.value : store->getFeature(row.product)->value);
            ASSERT_NE(transactions->description(), nullptr);
            const char* closing[4] = {" done.", " restored.", " failed.", " cancelled."};
            EXPECT_EQ(Engine::cString(transactions->description()->getText()),
                      Engine::cString(std::string("Purchase of Title of ") + row.product + closing[i]));
            EXPECT_TRUE(transactions->isShown());
        }
    }
}

// Three ways to credit nothing: a product outside the price list, a world no list entry sells, and
// no game state. Telling the dialogs and showing the result do not depend on a credit.
TEST_F(Transactions, UnknownProductsAndAMissingGameStateCreditNothingButStillTellAndShow)
{
    startStore();
    store->addFeature("Mystery");
    WatchingDialog dialog(1);
    dialog.watchFeature("Mystery");
    EXPECT_FALSE(store->deliver("Mystery", 1)) << "even though the dialog answered 1";
    EXPECT_EQ(cGameState::getInt("purchase_count", 0), 0);
    EXPECT_TRUE(journalText().empty());
    ASSERT_EQ(dialog.calls.size(), 1u);
    EXPECT_EQ(Engine::cString(transactions->description()->getText()), Engine::cString("Purchase of  done."))
        << "an empty title";

    // A world sold by no world of the list.
    store->addFeature("World3");
    // World3 has a price, so the name is known, but no world carries it as its purchase; the
    // dispatcher logs an error and counts nothing.
    EXPECT_FALSE(store->deliver("World3", 1));
    EXPECT_TRUE(log.contains("(EE)")) << log.text();
    EXPECT_EQ(cGameState::getInt("world_0_missions_count", 7), 7);
    EXPECT_EQ(cGameState::getInt("purchase_count", 0), 0);

    store->addFeature("Package1");
    WatchingDialog waiting;
    waiting.watchFeature("Package1");
    // Taken away after the dialog has begun to watch, so the dispatcher meets the delivery with
    // its delegates in place but nothing to credit.
    dropState();
    EXPECT_FALSE(store->deliver("Package1", 1));
    EXPECT_EQ(waiting.calls.size(), 1u);
    EXPECT_TRUE(transactions->isShown());
}

// Covers the delegate list: double registration, removal in the middle of a round, and dialogs or
// the dispatcher going away first.
TEST_F(Transactions, DelegatesAreToldInOrderOnceEachAndMayGoWhileTold)
{
    startStore();
    store->addFeature("Package1");
    // Held by pointer so that it can be destroyed halfway through the test.
    auto first = std::make_unique<WatchingDialog>(0);
    WatchingDialog second(1), third(1);
    first->watchFeature("Package1");
    first->watchFeature("Package1");
    second.watchFeature("Package1");
    second.watchFeature("World2");
    third.watchFeature("Package1");
    EXPECT_EQ(transactions->delegateCount("Package1"), 3u) << "one entry per (name, dialog)";
    // The second removes the third while it is told; the third is skipped.
    second.during = [&] { transactions->removeDelegate("Package1", &third); };
    // The removal happens after the second is told and before the third's turn, so the round has
    // to notice changes to the list while it runs.
    EXPECT_TRUE(store->deliver("Package1", 1));
    EXPECT_EQ(first->calls.size(), 1u);
    EXPECT_EQ(second.calls.size(), 1u);
    EXPECT_EQ(third.calls.size(), 0u);
    // Runs the second's hook again; removing the third, which is already gone, must do no harm.
    EXPECT_EQ(cTransactionDelegate::dispatch("Package1", cTransactionDelegate::kFailed, 0), 1)
        << "the second answers 1, the first 0";
    // A dialog going away takes only its own entries.
    first.reset();
    EXPECT_EQ(transactions->delegateCount("Package1"), 1u);
    EXPECT_EQ(transactions->delegateCount("World2"), 1u);
    // The second and third dialogs outlive the dispatcher here, so their destructors have to
    // manage without one.
    transactions.reset();
    EXPECT_EQ(cTransactionDelegate::dispatch("Package1", 0, 0), 0) << "no dispatcher, nobody told";
    EXPECT_EQ(g_in_app_purchase->m_callback, nullptr) << "the callback is detached";
}

// The transaction id decides what is a repeat, not the product: the same id is answered true
// without a credit, and a new id for the same product credits again.
TEST_F(Transactions, ATransactionCreditedBeforeIsAnsweredTrueAndCreditedNoMore)
{
    startStore();
    store->addFeature("Package3");
    cApp::m_gameState->setStars(0);
    EXPECT_TRUE(store->deliver("Package3", 1, 0, "1000000000000042"));
    EXPECT_EQ(cApp::m_gameState->getStars(), 250);
    // The id is saved with the credit: a new start still knows it.
    transactions.reset();
    restart();
    transactions = std::make_unique<cTransactions>();
    // Answered true although nothing is added: stars, journal and purchase count stay at 250, 1
    // and 1.
    EXPECT_TRUE(store->deliver("Package3", 1, 0, "1000000000000042"));
    EXPECT_EQ(cApp::m_gameState->getStars(), 250);
    EXPECT_EQ(entries(journalText()), 1);
    EXPECT_EQ(cGameState::getInt("purchase_count", 0), 1);
    // Another transaction of the same product is a new purchase.
    EXPECT_TRUE(store->deliver("Package3", 1, 0, "1000000000000043"));
    EXPECT_EQ(cApp::m_gameState->getStars(), 500);

    // Only the last 200 ids are kept.
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(store->deliver("Package3", 1, 1, std::to_string(2000 + i)));
    // Two ids came before the loop and 200 within it, 202 together, so the two oldest drop out and
    // 2000 to 2199 remain.
    EXPECT_FALSE(cTransactions::isCredited("1000000000000042"));
    EXPECT_TRUE(cTransactions::isCredited("2000"));
    EXPECT_TRUE(cTransactions::isCredited("2199"));
}

// Missions count from 0, so a cap of 3 leaves 0 to 2 playable and mission 3 is the first behind
// it. That one goes from 0 to 1 when mission 2 was won; it stays 0 when mission 2 was merely open,
// and a state of 3 is not lowered.
TEST_F(Transactions, AWorldPurchaseLiftsTheCapAndOpensTheMissionAfterAWonOne)
{
    struct Row {
        const char* label;
        int cap;
        int wonBefore;   // state of mission cap - 1
        int atCap;       // state of mission cap
        int atCapAfter;
    };
    const Row rows[] = {
        {"the last capped mission won", 3, 2, 0, 1},
        {"the last capped mission gold", 3, 4, 0, 1},
        {"the last capped mission only open", 3, 1, 0, 0},
        {"the mission at the cap already won", 3, 2, 3, 3},
        {"no cap", -1, 2, 0, 0},
    };
    startStore();
    store->addFeature("World2");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        profile_test::clearProfileMaps();
        removeJournal();
        cGameState::setInt("world_200_missions_count", row.cap);
        // Without a cap the row still needs two missions to look at, so it uses numbers 2 and 3
        // like the others and expects mission 3 to stay shut.
        const int cap = row.cap < 0 ? 3 : row.cap;
        cGameState::setInt(("world_200_mission_" + std::to_string(cap - 1) + "_state").c_str(), row.wonBefore);
        cGameState::setInt(("world_200_mission_" + std::to_string(cap) + "_state").c_str(), row.atCap);
        EXPECT_TRUE(store->deliver("World2", 1));
        EXPECT_EQ(cGameState::getInt("world_200_missions_count", 0), -1);
        // The default -9 keeps a missing key from passing as state 0.
        EXPECT_EQ(cGameState::getInt(("world_200_mission_" + std::to_string(cap) + "_state").c_str(), -9),
                  row.atCapAfter);
    }
}

// Unlocking and journaling are separate steps: a restore repeats the unlock each time, but the
// journal entry and the count are added just when the journal has no entry for the product.
TEST_F(Transactions, ARestoredWorldOrBonusUnlocksAgainButIsJournaledOnce)
{
    startStore();
    for (const char* product : {"World2", "DailyBonus"}) {
        SCOPED_TRACE(product);
        profile_test::clearProfileMaps();
        removeJournal();
        store->addFeature(product);
        EXPECT_TRUE(store->deliver(product, 1));
        // A new documents folder lost the unlock, and the store restores it.
        cGameState::setInt("world_200_missions_count", 3);
        cGameState::setInt("daily_permanent_bonus_buy", 0);
        EXPECT_TRUE(store->deliver(product, 2));
        // Each product brings back its own unlock and leaves the other key as it was set: 3 for
        // the world, 0 for the bonus.
        EXPECT_EQ(cGameState::getInt("world_200_missions_count", 0), std::string(product) == "World2" ? -1 : 3);
        EXPECT_EQ(cGameState::getInt("daily_permanent_bonus_buy", 0), std::string(product) == "DailyBonus" ? 1 : 0);
        EXPECT_EQ(entries(journalText()), 1);
        EXPECT_EQ(cGameState::getInt("purchase_count", 0), 1);
        // Without the journal's entry it is journaled.
        removeJournal();
        EXPECT_TRUE(store->deliver(product, 2));
        EXPECT_EQ(entries(journalText()), 1);
        // The count goes from 1 to 2 because the profile was kept while the journal's entry was
        // removed.
        EXPECT_EQ(cGameState::getInt("purchase_count", 0), 2);
    }
}

// The order matters for a locked supply: its lock bit shares the number with the count, so it has
// to be cleared before the pack's amount is added.
TEST_F(Transactions, APackStopsItsActionAndUnlocksSuppliesBeforeAddingThem)
{
    startStore();
    store->addFeature("BeginnersPack");
    cBonusActionBase* beginners = findBonusAction("beginners");
    ASSERT_NE(beginners, nullptr);
    beginners->start();
    cApp::m_gameState->setStars(5);
    // Cast to the signed type in which the properties are stored, so that it can be joined with a
    // count: locked | 1 is one supply under lock.
    const int32_t locked = static_cast<int32_t>(cSuppliesControl::kLockedBit);
    cGameState::setInt("autorepairs", 4);            // unlocked, 4
    cGameState::setInt("securitystrikes", locked | 1);   // locked, keeps 1
    cGameState::setInt("godhands", locked | 6);
    EXPECT_TRUE(store->deliver("BeginnersPack", 1));
    EXPECT_FALSE(beginners->isActive());
    EXPECT_EQ(cApp::m_gameState->getStars(), 55);
    // 4 in stock plus the pack's 2. For the strikes, locked | 1 becomes 1 and then 1 + 3 = 4.
    EXPECT_EQ(cGameState::getInt("autorepairs", 0), 6);
    EXPECT_EQ(cGameState::getInt("securitystrikes", 0), 4) << "unlocked, then its count plus three";
    EXPECT_EQ(cGameState::getInt("godhands", 0), locked | 6) << "not in the pack: stays locked";
    // Never set in this test and given 0 by the pack, so the key must still be missing and the
    // default comes back.
    EXPECT_EQ(cGameState::getInt("ressurections", -9), -9);

    // A pack without its action is still journaled.
    store->addFeature("CommandersPack");
    EXPECT_TRUE(store->deliver("CommandersPack", 1));
    EXPECT_EQ(cApp::m_gameState->getStars(), 55);
    EXPECT_EQ(entries(journalText()), 2);
}

// The callback and the features have to be there even when payments are off; the one difference is
// that no products are requested.
TEST_F(Transactions, TheCallbackAndFeaturesAreInstalledEvenWithoutPaymentsAndTheResultDialogCloses)
{
    for (bool payments : {true, false}) {
        SCOPED_TRACE(payments);
        startStore(payments);
        EXPECT_EQ(g_in_app_purchase->m_callback, transactions->callback());
        for (const char* key : {"Package1", "Package9", "DailyBonus", "World3", "CommandersPack"})
            EXPECT_NE(store->getFeature(key), nullptr) << key;
        EXPECT_EQ(store->productRequests, payments ? 1 : 0);
        // A second dispatcher is refused with a thrown text while the first one lives.
        EXPECT_THROW(cTransactions(), const char*);
        // Has to go before the next startStore(): make_unique would construct the new dispatcher
        // before the old one is released, and that constructor throws.
        transactions.reset();
        g_in_app_purchase = nullptr;
    }

    // The result dialog: shown on a result, hidden by its button.
    startStore();
    // The layout is not read at construction but when the first result arrives, which here is a
    // cancelled one.
    EXPECT_FALSE(transactions->resultLoaded());
    store->addFeature("Package1");
    store->deliver("Package1", 3);
    ASSERT_TRUE(transactions->isShown());
    EXPECT_TRUE(transactions->resultLoaded());
    EXPECT_NE(transactions->getObject(1), nullptr) << "its \"btnleft\"";

    // Without the layout nothing shows, crediting goes on.
    transactions.reset();
    folders.writeDocumentsFile("common/transactions_dlg.xml", "");
    // Removes the file just written, so the layout is absent and not merely empty.
    std::remove((folders.documents() + "/common/transactions_dlg.xml").c_str());
    restart();
    // Made anew for the restarted game, before the new dispatcher is built.
    delete cApp::m_suppliesControl;
    cApp::m_suppliesControl = new cSuppliesControl();
    transactions = std::make_unique<cTransactions>();
    cApp::m_gameState->setStars(0);
    EXPECT_TRUE(store->deliver("Package1", 1));
    // Package1's 50 stars arrive from a start of 0, so the credit does not wait for a dialog that
    // can be shown.
    EXPECT_EQ(cApp::m_gameState->getStars(), 50);
    EXPECT_FALSE(transactions->isShown());
}

} // namespace
