#pragma once
// A local stand-in for the phone's store. Its catalogue is the product
// identifiers of the bundle configuration's "Purchases"; the section
// "StoreStandIn" describes the products and chooses what a payment does:
//
//   PaymentsAllowed       bool, default true
//   FailProductsRequest   bool, default false: product requests get no answer
//   Outcome               "purchased" (default), "failed", "cancelled" or "deferred"
//   Invalid               array of product identifiers the store does not know
//   Products              dictionary: product identifier -> dictionary of
//                         Title, Description, Price (real, default 0.99),
//                         LocalizedPrice (default "$" and the price),
//                         Currency (default "USD"),
//                         Consumable (bool, default true), Outcome
//
// Like a real store it keeps every transaction until the app finishes it,
// across runs, in "store_journal.txt" of the documents folder, and delivers
// the unfinished ones to each new observer. It remembers the non-consumable
// purchases that were finished, and restores those.

#include "cString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Engine {

struct sStoreProduct {
    cString productId;
    cString title;
    cString description;
    double price = 0;
    cString localizedPrice;   // UTF-8, as the store formats it
    cString currency = "USD"; // currency code of the price
    bool consumable = true;
};

struct sStoreTransaction {
    enum eState { Purchasing = 0, Purchased = 1, Failed = 2, Restored = 3, Deferred = 4 };
    // The error of a failed payment that the player cancelled.
    static constexpr int kPaymentCancelled = 2;

    cString id;
    eState state = Purchasing;
    cString productId;
    cString originalId;   // restored: the purchase that it restores
    int errorCode = 0;    // failed: kPaymentCancelled, or 0 for any other error
    bool consumable = true;

    bool operator==(const sStoreTransaction& o) const
    {
        return id == o.id && state == o.state && productId == o.productId && originalId == o.originalId &&
               errorCode == o.errorCode && consumable == o.consumable;
    }
};

// Receives the store's answers. Transactions may arrive on any thread; the
// products answer and the end of a restoration come on the main thread.
class iStoreObserver {
public:
    virtual ~iStoreObserver() = default;
    virtual void paymentQueueUpdatedTransactions(const std::vector<sStoreTransaction>& transactions) = 0;
    virtual void paymentQueueRestoreCompletedTransactionsFinished() = 0;
    virtual void paymentQueueRestoreCompletedTransactionsFailed(const cString& error) = 0;
    virtual void productsResponse(const std::vector<sStoreProduct>& products,
                                  const std::vector<cString>& invalidIdentifiers) = 0;
};

class cStoreStandIn {
public:
    enum class eOutcome { Purchased, Failed, Cancelled, Deferred };

    // What the journal file holds.
    struct sJournal {
        uint64_t nextId = 1000000000000001ull;
        std::vector<sStoreTransaction> unfinished;
        // Finished non-consumable purchases: product identifier, transaction id.
        std::vector<std::pair<cString, cString>> owned;
    };

    static const char* const kJournalName;   // "store_journal.txt"

    // Reads the configuration and the journal of the documents folder.
    cStoreStandIn();
    ~cStoreStandIn();
    cStoreStandIn(const cStoreStandIn&) = delete;
    cStoreStandIn& operator=(const cStoreStandIn&) = delete;

    bool canMakePayments() const { return m_paymentsAllowed; }

    // Registers the payment-queue observer (null removes it) and delivers
    // every unfinished transaction to it, as a store does at launch.
    void setObserver(iStoreObserver* observer);
    // Answers later, through the main-thread queue.
    void requestProducts(const std::set<cString>& productIds);
    // Adds a payment; the outcome chosen for the product reaches the observer
    // at once. False when payments are not allowed or the product is unknown.
    bool addPayment(const cString& productId);
    void restoreCompletedTransactions();
    // Forgets an unfinished transaction; a finished non-consumable purchase
    // becomes restorable.
    void finishTransaction(const cString& transactionId);

    const std::vector<sStoreTransaction>& getUnfinishedTransactions() const { return m_journal.unfinished; }
    // Whether a product is in the catalogue and not listed as invalid.
    bool knowsProduct(const cString& productId) const;
    // The product description of the catalogue (defaults for undescribed ones).
    sStoreProduct describeProduct(const cString& productId) const;

    // Behaviour controls: the configuration's choices, changeable by tests.
    void setPaymentsAllowed(bool allowed) { m_paymentsAllowed = allowed; }
    // An empty product identifier sets the outcome of every product without its own.
    void setOutcome(eOutcome outcome, const cString& productId = cString());
    // Deferred payments get their answer: approved (purchased), failed or cancelled.
    void resolveDeferred(eOutcome outcome);

    // The journal's text form; parse checks every field and refuses the
    // whole text on any fault, with the reason.
    static bool parseJournal(const std::string& text, sJournal& out, cString& reason);
    static std::string formatJournal(const sJournal& journal);

private:
    struct sProductConfig {
        sStoreProduct product;
        bool hasOutcome = false;
        eOutcome outcome = eOutcome::Purchased;
    };

    eOutcome outcomeFor(const cString& productId) const;
    cString makeId();
    void save();
    void deliver(const std::vector<sStoreTransaction>& transactions);

    bool m_paymentsAllowed = true;
    bool m_failProductsRequest = false;
    eOutcome m_defaultOutcome = eOutcome::Purchased;
    std::set<cString> m_catalogue;
    std::set<cString> m_invalid;
    std::map<cString, sProductConfig> m_products;
    cString m_path;
    sJournal m_journal;
    iStoreObserver* m_observer = nullptr;
    std::shared_ptr<char> m_alive;
};

const char* storeOutcomeName(cStoreStandIn::eOutcome outcome);

} // namespace Engine
