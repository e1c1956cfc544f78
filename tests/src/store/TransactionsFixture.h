/*
 * Builds a complete purchase set-up and lets a test play the store. SetUp() writes the documents,
 * and startStore() then creates the game state, the supplies control, the service and last the
 * dispatcher, which hooks its callback into the service. From there deliver() sets a status on a
 * feature, the dispatcher credits and journals it, and the watching dialogs are told. The results
 * are read back from the game state, from the recorded calls and from the journal file. Until
 * startStore() has run, store and transactions are null.
 */
#pragma once
// The purchase dispatcher over a game state, a price list, the bonus-action
// registry and the supplies control of the test's own files, with a
// purchase service whose statuses the test delivers by hand.

#include "ActionsFixture.h"

#include "cInAppPurchase.h"
#include "game/supplies/cSuppliesControl.h"
#include "iFileManager.h"
#include "store/cTransactionDelegate.h"
#include "store/cTransactions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace transactions_test {

// A purchase service that only records; the test calls deliver.
class HandStore : public Engine::cInAppPurchase {
public:
    // Has to be set before the dispatcher is constructed, since that is when products are
    // requested: once with payments, not at all without.
    bool payments = true;
    int productRequests = 0;
    void requestProducts() override { ++productRequests; }
    void restorePurchases() override {}
    bool buyFeature(const Engine::cString&) override { return false; }
    bool canMakePayments() override { return payments; }
    // A status of the feature, from a transaction of that id (empty: none).
    bool deliver(const std::string& name, int status, int value = 0, const std::string& transaction = "")
    {
        // The id goes onto the feature first because setStatusFeature() has no parameter for it. A
        // call without an id also clears the one left by an earlier delivery; for an unknown name
        // there is no feature to mark.
        if (Feature* feature = getFeature(Engine::cString(name)))
            feature->transactionId = transaction;
        return setStatusFeature(Engine::cString(name), status, value);
    }
};

// Records what it is told and answers as set.
class WatchingDialog : public cTransactionDelegate {
public:
    explicit WatchingDialog(int answer = 1) : m_answer(answer) {}
    struct sCall {
        std::string product;
        int state;
        int amount;
    };
    std::vector<sCall> calls;
    // Run inside onTransaction (a delegate that removes another, ...).
    std::function<void()> during;
    int onTransaction(const std::string& product, int state, int amount) override
    {
        // Recorded before the hook runs, so the call counts even when the hook changes the list of
        // delegates.
        calls.push_back({product, state, amount});
        if (during)
            during();
        return m_answer;
    }

private:
    int m_answer;
};

// The amount is the number of stars a package credits when the store sends no larger value;
// entries with amount 0 unlock something instead.
inline const char* const kPriceList =
    "<purchases>"
    "<package key=\"Package1\" amount=\"50\" default_price=\"$0.99\"/>"
    "<package key=\"Package2\" amount=\"120\" default_price=\"$1.99\"/>"
    "<package key=\"Package3\" amount=\"250\" default_price=\"$4.99\"/>"
    "<package key=\"Package9\" amount=\"25\" default_price=\"$5.00\"/>"
    "<package key=\"DailyBonus\" amount=\"0\" default_price=\"$2.99\"/>"
    "<package key=\"World2\" amount=\"0\" default_price=\"$1.99\"/>"
    "<package key=\"World3\" amount=\"0\" default_price=\"$1.99\"/>"
    "<package key=\"BeginnersPack\" amount=\"0\" default_price=\"9.99\"/>"
    "<package key=\"CommandersPack\" amount=\"0\" default_price=\"$2.99\"/>"
    "</purchases>";

// World 200 (index 1) is sold as "World2"; nothing is sold as "World3".
inline const char* const kWorlds =
    "<worlds_info><worlds>"
    "<world world_number=\"100\" path=\"game/w100.xml\"><title string=\"A\"/></world>"
    "<world world_number=\"200\" path=\"game/w200.xml\" purchase=\"World2\"><title string=\"B\"/></world>"
    "</worlds></worlds_info>";

// The dialog's text is the opening, the product's title and one ending, joined as they stand, so
// the spaces between them belong to these strings.
inline const char* const kMessages =
    "<messages><buybeg string=\"Purchase of \"/><buyenddone string=\" done.\"/>"
    "<buyendrepear string=\" restored.\"/><buyendfail string=\" failed.\"/>"
    "<buyendcancel string=\" cancelled.\"/></messages>";

inline const char* const kResultDialog =
    "<dialog autocenter=\"1\" bounding_box=\"400,200\" offset=\"0,0\">"
    "<description deep=\"0.002\" position=\"200,80\" string=\"\"/>"
    "<btnleft deep=\"0.01\"><button><out rect=\"0,0,100,40\" position=\"150,140\"/></button></btnleft>"
    "</dialog>";

class TransactionsFixture : public actions_test::ActionsFixture {
protected:
    // The same object as g_in_app_purchase, kept under its own type so that tests can reach
    // deliver() and the counters.
    HandStore* store = nullptr;
    std::unique_ptr<cTransactions> transactions;

    void SetUp() override
    {
        ActionsFixture::SetUp();
        folders.writeDocumentsFile("game/worlds.xml", kWorlds);
        folders.writeDocumentsFile("common/purchases.xml", kPriceList);
        folders.writeDocumentsFile("common/messages.xml", kMessages);
        folders.writeDocumentsFile("common/transactions_dlg.xml", kResultDialog);
        folders.writeDocumentsFile("common/suppliescontrol.xml",
                                   "<s><supply available_after_mission=\"2\" starting_value=\"3\"/>"
                                   "<supply available_after_mission=\"3\" starting_value=\"2\"/>"
                                   "<supply available_after_mission=\"4\" starting_value=\"2\"/>"
                                   "<supply available_after_mission=\"5\" starting_value=\"1\"/></s>");
        // The supplies list is positional: the pack test sees the first number, 2, added to
        // "autorepairs" and the third, 3, to "securitystrikes", while a 0 leaves its supply alone.
        writeAction("actions/beginners_pack_action.xml",
                    "price=\"9.99\" bonus_stars=\"50\" supplies=\"2,0,3,0\" purchase=\"BeginnersPack\" after_level=\"3\"",
                    "time=\"600\"");
    }
    void TearDown() override
    {
        // The dispatcher goes first because it detaches its callback from the service, which must
        // still be reachable then.
        transactions.reset();
        g_in_app_purchase = nullptr;
        delete cApp::m_suppliesControl;
        cApp::m_suppliesControl = nullptr;
        ActionsFixture::TearDown();
    }
    // Game state, prices, registry, supplies control, the service and the dispatcher.
    void startStore(bool payments = true)
    {
        start();
        // Deleting first lets a test call startStore() more than once; on the first call the
        // pointer may be null, which delete accepts.
        delete cApp::m_suppliesControl;
        cApp::m_suppliesControl = new cSuppliesControl();
        store = new HandStore();
        store->payments = payments;
        g_in_app_purchase = store;
        // Comes last, as the constructor works with the service and the state set up above.
        transactions = std::make_unique<cTransactions>();
    }
    // The journal's plain text (empty when there is none).
    static std::string journalText()
    {
        // A missing manager, an empty name, an absent file and a failed or short read all give an
        // empty text, so a test cannot tell them apart.
        Engine::iFileManager* files = Engine::iFileManager::m_this;
        const std::string name = cTransactions::journalFileName();
        if (!files || name.empty() || !files->exists(Engine::cString(name)))
            return std::string();
        std::unique_ptr<Engine::iFile> file(files->open(Engine::cString(name)));
        if (!file)
            return std::string();
        std::string text(file->getSize(), '\0');
        if (!text.empty() && file->read(&text[0], text.size()) != text.size())
            return std::string();
        return text;
    }
    static void removeJournal()
    {
        const std::string name = cTransactions::journalFileName();
        if (Engine::iFileManager* files = Engine::iFileManager::m_this)
            if (!name.empty() && files->exists(Engine::cString(name)))
                files->remove(Engine::cString(name));
    }
    // Counts the quoted key, which stands for one purchase each time it occurs; an empty journal
    // gives 0.
    static int entries(const std::string& journal)
    {
        int count = 0;
        for (size_t at = journal.find("\"purchase_id\""); at != std::string::npos;
             at = journal.find("\"purchase_id\"", at + 1))
            ++count;
        return count;
    }
};

} // namespace transactions_test
