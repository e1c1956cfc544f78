#pragma once
// The purchase service over the local store stand-in. The store's answers
// reach the main thread through the platform's main-thread queue; a purchased
// or restored transaction is finished at the store only after the game's
// callback credited it, and the ids of credited transactions are remembered
// ("iap_finished.txt", through the file manager) so that no transaction is
// ever credited twice.

#include "cInAppPurchase.h"
#include "online/cStoreStandIn.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Engine {

// The product identifiers of the bundle configuration's "Purchases", by feature name.
void loadPurchasesConfig();
// The first feature name (in name order) whose product identifier is the
// given one; empty when none is.
cString featureNameForProductId(const cString& productId);

class cInAppPurchase_linux : public cInAppPurchase {
public:
    // What the service remembers of credited transactions.
    struct sMemory {
        std::set<cString> finishedIds;
        std::set<cString> ownedProducts;   // non-consumables credited
    };
    static const char* const kMemoryName;   // "iap_finished.txt"

    // Builds the base, registers with the store (which delivers what is left
    // over from an earlier run) and loads the product-identifier map.
    cInAppPurchase_linux();
    ~cInAppPurchase_linux() override;

    void requestProducts() override;
    void restorePurchases() override;
    // Delivers the transactions that waited for the callback or their feature.
    void update() override;
    bool buyFeature(const cString& name) override;
    bool buy(const cString& name, float fraction = 0.0f) override;
    bool canMakePayments() override;

    // The store stand-in behind the service (its behaviour can be changed).
    cStoreStandIn& getStore() { return *m_store; }
    const sMemory& getMemory() const { return m_memory; }

    // The memory file's text form; parse refuses the whole text on any fault.
    static bool parseMemory(const std::string& text, sMemory& out, cString& reason);
    static std::string formatMemory(const sMemory& memory);

protected:
    void onStatusCredited(int hookArgument) override;

private:
    class cObserver;

    // The store adapter's messages.
    void requestProductData(const std::set<cString>& productIds);
    void buyProduct(const cString& name, const cString& productId);
    void restoreTransactions();
    void showIndicator();
    void hideIndicator();
    void paymentQueueUpdatedTransactions(const std::vector<sStoreTransaction>& transactions);
    void productsResponse(const std::vector<sStoreProduct>& products, const std::vector<cString>& invalid);
    void handleTransaction(const sStoreTransaction& transaction);
    void completeTransaction(const sStoreTransaction& transaction);
    void failedTransaction(const sStoreTransaction& transaction);
    void restoreTransaction(const sStoreTransaction& transaction);

    // Hands the transaction to the game unless it must wait for its feature.
    void credit(const sStoreTransaction& transaction, const cString& name, int status);
    void finish(const sStoreTransaction& transaction);
    // A buy that reached no store: the game gets a failure all the same.
    void reportFailureLater(const cString& name);
    bool isConsumable(const sStoreTransaction& transaction) const;
    void loadMemory();
    void saveMemory();

    std::unique_ptr<cStoreStandIn> m_store;
    std::unique_ptr<cObserver> m_observer;
    std::shared_ptr<char> m_alive;
    std::map<cString, sStoreProduct> m_products;
    // Purchased or restored transactions that arrived before the callback or
    // their feature existed, by transaction id.
    std::map<cString, sStoreTransaction> m_waiting;
    // Transactions handed to the game, by hook argument, until credited.
    std::map<int, sStoreTransaction> m_crediting;
    int m_nextTicket = 0;
    sMemory m_memory;
    bool m_indicatorShown = false;
};

} // namespace Engine
