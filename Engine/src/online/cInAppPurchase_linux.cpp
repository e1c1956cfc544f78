#include "online/cInAppPurchase_linux.h"

#include "Platform.h"
#include "iXML.h"
#include "iFileManager.h"
#include "online/RecordFile.h"

#include <climits>

namespace Engine {

const char* const cInAppPurchase_linux::kMemoryName = "iap_finished.txt";

namespace {

const char* const kMemoryKind = "finished-transactions";
const char* const kMemoryVersion = "1";

// Maps feature names to store product ids. As a function-local static it is built on first use and
// shared by the free functions and the service.
std::map<cString, cString>& productIds()
{
    static std::map<cString, cString> ids;
    return ids;
}

// Builds text for the log: two transactions give "(1 coins, 2 hints)", an empty list gives "()".
cString joinIds(const std::vector<sStoreTransaction>& transactions)
{
    cString text = "(";
    for (size_t i = 0; i < transactions.size(); ++i) {
        if (i)
            text += ", ";
        text += transactions[i].id + " " + transactions[i].productId;
    }
    return text + ")";
}

bool lookUpProductId(const cString& name, cString& productId)
{
    const auto it = productIds().find(name);
    if (it == productIds().end())
        return false;
    productId = it->second;
    return true;
}

} // namespace

void loadPurchasesConfig()
{
    auto& ids = productIds();
    // Cleared first, so loading again replaces the table instead of keeping old ids. Entries that
    // are not strings are left out.
    ids.clear();
    const Platform::cPlistValue& purchases = Platform::getBundlePropertyList("config")["Purchases"];
    for (const auto& entry : purchases.entries())
        if (entry.second.type() == Platform::cPlistValue::String)
            ids.emplace(entry.first, entry.second.asString());
}

// Searches by value. If two features share a product id, the first in name order wins; an unlisted
// id gives an empty name.
cString featureNameForProductId(const cString& productId)
{
    for (const auto& entry : productIds())
        if (entry.second == productId)
            return entry.first;
    return cString();
}

// Hands every answer of the store to the main thread; a task of a service
// that is gone by then does nothing.
class cInAppPurchase_linux::cObserver : public iStoreObserver {
public:
    cObserver(cInAppPurchase_linux* owner, std::weak_ptr<char> alive)
        : m_owner(owner)
        , m_alive(std::move(alive))
    {
    }

    void paymentQueueUpdatedTransactions(const std::vector<sStoreTransaction>& transactions) override
    {
        Platform::log("[InAppPurchase] paymentQueue");
        for (const sStoreTransaction& transaction : transactions) {
            switch (transaction.state) {
            case sStoreTransaction::Purchased:
            case sStoreTransaction::Failed:
            case sStoreTransaction::Restored:
                // The transaction is captured by value because the task runs later, when the
                // store's vector may be gone.
                post([transaction](cInAppPurchase_linux& owner) { owner.handleTransaction(transaction); });
                break;
            case sStoreTransaction::Deferred:
                // Waits for someone's approval: nothing to show the player meanwhile.
                post([](cInAppPurchase_linux& owner) { owner.hideIndicator(); });
                break;
            // The payment is still under way, so the indicator stays as buyProduct() left it.
            case sStoreTransaction::Purchasing:
                break;
            }
        }
    }

    void paymentQueueRestoreCompletedTransactionsFinished() override
    {
        post([](cInAppPurchase_linux& owner) { owner.hideIndicator(); });
    }

    void paymentQueueRestoreCompletedTransactionsFailed(const cString& error) override
    {
        Platform::log("(WW) [InAppPurchase] restoring failed: %s", error.c_str());
        post([](cInAppPurchase_linux& owner) { owner.hideIndicator(); });
    }

    void productsResponse(const std::vector<sStoreProduct>& products, const std::vector<cString>& invalid) override
    {
        // Handled directly within the store's call, without a main-thread task in between as for
        // transactions.
        if (!m_alive.expired())
            m_owner->productsResponse(products, invalid);
    }

private:
    template <class F>
    void post(F work)
    {
        // Copied into locals so that the task does not depend on the observer, which is destroyed
        // with its owner. The task tests the weak pointer before it touches the owner.
        cInAppPurchase_linux* owner = m_owner;
        std::weak_ptr<char> alive = m_alive;
        Platform::postToMainThread([owner, alive, work]() {
            if (!alive.expired())
                work(*owner);
        });
    }

    cInAppPurchase_linux* m_owner;
    std::weak_ptr<char> m_alive;
};

cInAppPurchase_linux::cInAppPurchase_linux()
    : m_alive(std::make_shared<char>())
{
    // Loaded before the observer is set, so that transactions left over from an earlier run can be
    // compared with those already credited.
    loadMemory();
    m_store = std::make_unique<cStoreStandIn>();
    m_observer = std::make_unique<cObserver>(this, m_alive);
    Platform::log("[InAppPurchase] transaction: %s", joinIds(m_store->getUnfinishedTransactions()).c_str());
    // The observer only queues work for transactions, so they are handled after the product ids
    // below have been loaded.
    m_store->setObserver(m_observer.get());
    loadPurchasesConfig();
}

cInAppPurchase_linux::~cInAppPurchase_linux()
{
    // The store must let go of the observer before the members are destroyed.
    m_store->setObserver(nullptr);
}

bool cInAppPurchase_linux::canMakePayments()
{
    return m_store->canMakePayments();
}

void cInAppPurchase_linux::requestProducts()
{
    if (!canMakePayments())
        return;
    Platform::log("[InAppPurchase] requestProductData");
    // A set, so features that share a product id ask for it once.
    std::set<cString> ids;
    for (const auto& entry : features()) {
        // This text marks a price that has not arrived yet; features with another price are not
        // asked for again.
        if (entry.second->localizedPrice != L"unknow")
            continue;
        cString productId;
        if (!lookUpProductId(entry.first, productId))
            Platform::log("[InAppPurchase] Can't find native id for feature %s", entry.first.c_str());
        else
            ids.insert(productId);
    }
    if (!ids.empty())
        requestProductData(ids);
}

void cInAppPurchase_linux::requestProductData(const std::set<cString>& productIds)
{
    m_store->requestProducts(productIds);
    Platform::log("[InAppPurchase] Request product data");
}

void cInAppPurchase_linux::productsResponse(const std::vector<sStoreProduct>& products,
                                            const std::vector<cString>& invalid)
{
    for (const sStoreProduct& product : products) {
        Platform::log("[InAppPurchase] Feature %s with cost %f, id: %s", product.title.c_str(), product.price,
                      product.productId.c_str());
        const cString name = featureNameForProductId(product.productId);
        // Kept even when no feature matches, because isConsumable() looks products up here, and
        // buyProduct() refuses an id that is not in this map.
        m_products[product.productId] = product;
        Feature* feature = getFeature(name);
        if (!feature) {
            Platform::log("[InAppPurchase] Unknown feature %s invalid", product.productId.c_str());
            continue;
        }
        Feature record;
        record.title = product.title;
        record.description = product.description;
        record.price = product.price;
        Platform::log("[InAppPurchase] Localed price: %s", product.localizedPrice.c_str());
        record.localizedPrice = cWString(product.localizedPrice);
        record.currency = product.currency;
        // modifyFeature() overwrites the status too, so the current one is carried over; otherwise
        // a price answer during a purchase would reset it.
        record.status = feature->status;
        modifyFeature(name, record);
    }
    for (const cString& id : invalid)
        Platform::log("[InAppPurchase] Feature %s invalid", id.c_str());
}

bool cInAppPurchase_linux::buy(const cString& name, float /*fraction*/)
{
    return buyFeature(name);
}

// True means the request was passed on to buyProduct(), not that anything was bought. Refusals
// found there and the final result reach the game through its callback.
bool cInAppPurchase_linux::buyFeature(const cString& name)
{
    if (!canMakePayments())
        return false;
    if (!getFeature(name)) {
        Platform::log("[InAppPurchase] Not buyed feature %s, because there", name.c_str());
        return false;
    }
    setStatusFeature(name, eStatusStarted, 1);
    cString productId;
    if (!lookUpProductId(name, productId)) {
        Platform::log("[InAppPurchase] Can't find native id for feature %s", name.c_str());
        // Reported from a later task, so the game's onFailed() does not run inside its own call to
        // buy.
        reportFailureLater(name);
        return false;
    }
    Platform::log("[InAppPurchase] buy feature '%s'", productId.c_str());
    buyProduct(name, productId);
    return true;
}

void cInAppPurchase_linux::buyProduct(const cString& name, const cString& productId)
{
    if (!m_store->canMakePayments()) {
        Platform::showAlert("In-app Purchasing disabled", "Check your parental control settings and try again later");
        reportFailureLater(name);
        return;
    }
    // Only products the store has described can be bought, so requestProducts() must have been
    // answered first.
    if (!m_products.count(productId)) {
        Platform::log("[InAppPurchase] unknown feature '%s'", productId.c_str());
        reportFailureLater(name);
        return;
    }
    // Shown before the payment is added and taken down at once if the store refuses it. Otherwise
    // it stays until the transaction is handled or deferred.
    showIndicator();
    if (!m_store->addPayment(productId)) {
        hideIndicator();
        reportFailureLater(name);
    }
}

void cInAppPurchase_linux::reportFailureLater(const cString& name)
{
    std::weak_ptr<char> alive = m_alive;
    Platform::postToMainThread([this, alive, name]() {
        if (alive.expired())
            return;
        // No transaction belongs to this failure, so an id left from an earlier one is cleared
        // before the callback runs.
        if (Feature* feature = getFeature(name))
            feature->transactionId.clear();
        setStatusFeature(name, eStatusFailed, 1);
    });
}

void cInAppPurchase_linux::restorePurchases()
{
    if (canMakePayments())
        restoreTransactions();
}

void cInAppPurchase_linux::restoreTransactions()
{
    // Hidden again when the store reports the end of the restore, successful or not, or earlier
    // when a restored transaction is handled.
    showIndicator();
    m_store->restoreCompletedTransactions();
}

void cInAppPurchase_linux::showIndicator()
{
    m_indicatorShown = true;
}

void cInAppPurchase_linux::hideIndicator()
{
    m_indicatorShown = false;
}

void cInAppPurchase_linux::update()
{
    if (m_waiting.empty() || !m_callback)
        return;
    // Collected first, because handling a transaction can add to or erase from m_waiting, which
    // must not happen while it is iterated.
    std::vector<sStoreTransaction> ready;
    for (const auto& entry : m_waiting)
        if (getFeature(featureNameForProductId(entry.second.productId)))
            ready.push_back(entry.second);
    for (const sStoreTransaction& transaction : ready) {
        // Taken out before handling; credit() puts it back if the callback or the feature has
        // disappeared in the meantime.
        m_waiting.erase(transaction.id);
        handleTransaction(transaction);
    }
}

void cInAppPurchase_linux::handleTransaction(const sStoreTransaction& transaction)
{
    switch (transaction.state) {
    case sStoreTransaction::Purchased:
        completeTransaction(transaction);
        break;
    case sStoreTransaction::Failed:
        failedTransaction(transaction);
        break;
    case sStoreTransaction::Restored:
        restoreTransaction(transaction);
        break;
    case sStoreTransaction::Purchasing:
    case sStoreTransaction::Deferred:
        break;
    }
}

void cInAppPurchase_linux::completeTransaction(const sStoreTransaction& transaction)
{
    // The id was saved in an earlier run or an earlier delivery, but the store still offers the
    // transaction. Crediting it again would give the goods twice.
    if (m_memory.finishedIds.count(transaction.id)) {
        Platform::log("(II) [InAppPurchase] transaction %s was credited before; it is only finished",
                      transaction.id.c_str());
        finish(transaction);
        hideIndicator();
        return;
    }
    credit(transaction, featureNameForProductId(transaction.productId), eStatusPurchased);
}

void cInAppPurchase_linux::failedTransaction(const sStoreTransaction& transaction)
{
    Platform::log("[InAppPurchase] failedTransaction %s", transaction.productId.c_str());
    const bool cancelled = transaction.errorCode == sStoreTransaction::kPaymentCancelled;
    if (cancelled)
        Platform::showAlert("Payment", "Cancelled payment transaction.");
    Platform::log("[InAppPurchase] error code %ld", static_cast<long>(transaction.errorCode));
    const cString name = featureNameForProductId(transaction.productId);
    // Set before the status call, so the callback can already see which transaction failed.
    if (Feature* feature = getFeature(name))
        feature->transactionId = transaction.id;
    setStatusFeature(name, cancelled ? eStatusCancelled : eStatusFailed, 1);
    // Finished whatever the callback answers, since a failed payment leaves nothing to credit.
    finish(transaction);
    hideIndicator();
}

void cInAppPurchase_linux::restoreTransaction(const sStoreTransaction& transaction)
{
    Platform::log("[InAppPurchase] restoreTransaction %s", transaction.productId.c_str());
    // The first matching reason wins. A restore can carry a new id: if purchase 7 was credited and
    // comes back as 12 with originalId 7, the original id is what stops a second credit.
    const char* skip = nullptr;
    if (m_memory.finishedIds.count(transaction.id))
        skip = "was credited before";
    else if (isConsumable(transaction))
        skip = "restores a consumable, which is never credited again";
    else if (m_memory.ownedProducts.count(transaction.productId) ||
             (!transaction.originalId.empty() && m_memory.finishedIds.count(transaction.originalId)))
        skip = "restores a product that is owned already";
    if (skip) {
        Platform::log("(II) [InAppPurchase] restored transaction %s of '%s' %s; it is only finished",
                      transaction.id.c_str(), transaction.productId.c_str(), skip);
        finish(transaction);
        hideIndicator();
        return;
    }
    credit(transaction, featureNameForProductId(transaction.productId), eStatusRestored);
}

void cInAppPurchase_linux::credit(const sStoreTransaction& transaction, const cString& name, int status)
{
    Feature* feature = getFeature(name);
    // Without a callback or feature the goods cannot be handed over, so the transaction is parked
    // and stays unfinished in the store.
    if (!m_callback || !feature) {
        if (!m_waiting.count(transaction.id))
            Platform::log("(WW) [InAppPurchase] transaction %s of '%s' stays unfinished until the game's "
                          "callback and feature '%s' exist",
                          transaction.id.c_str(), transaction.productId.c_str(), name.c_str());
        m_waiting[transaction.id] = transaction;
        hideIndicator();
        return;
    }
    m_waiting.erase(transaction.id);
    feature->transactionId = transaction.id;
    // The ticket links the status call to its transaction, so a purchase credited from within the
    // callback gets its own entry and the two are not mixed up.
    const int ticket = m_nextTicket;
    // Wraps to 0 after INT_MAX, because signed overflow is undefined and setStatusFeature() passes
    // no negative ticket to the hook.
    m_nextTicket = m_nextTicket == INT_MAX ? 0 : m_nextTicket + 1;
    m_crediting[ticket] = transaction;
    // Runs the callback and, if it answers true, onStatusCredited() with this ticket before it
    // returns.
    setStatusFeature(name, status, 1, ticket);
    // The hook removes the ticket when the credit succeeds. One that is still here means the
    // callback declined, so the transaction is neither remembered nor finished.
    if (m_crediting.erase(ticket))
        Platform::log("(WW) [InAppPurchase] transaction %s of feature %s was not credited; it stays unfinished "
                      "until the next launch",
                      transaction.id.c_str(), name.c_str());
    hideIndicator();
}

void cInAppPurchase_linux::onStatusCredited(int hookArgument)
{
    const auto it = m_crediting.find(hookArgument);
    if (it == m_crediting.end())
        return;
    // Copied, because erasing the entry destroys the transaction it holds.
    const sStoreTransaction transaction = it->second;
    m_crediting.erase(it);
    // Remembered before the store forgets it: a launch in between finds the
    // id and only finishes the transaction again.
    m_memory.finishedIds.insert(transaction.id);
    // The original id is remembered too, so a later restore that refers to it is recognised.
    if (!transaction.originalId.empty())
        m_memory.finishedIds.insert(transaction.originalId);
    // Consumables are left out of the owned products because they can be bought again; their
    // transaction ids are still remembered.
    if (!isConsumable(transaction))
        m_memory.ownedProducts.insert(transaction.productId);
    saveMemory();
    finish(transaction);
}

void cInAppPurchase_linux::finish(const sStoreTransaction& transaction)
{
    m_store->finishTransaction(transaction.id);
}

bool cInAppPurchase_linux::isConsumable(const sStoreTransaction& transaction) const
{
    // Either source is enough: the transaction's own flag, or the product description if the store
    // has already sent one.
    if (transaction.consumable)
        return true;
    const auto it = m_products.find(transaction.productId);
    return it != m_products.end() && it->second.consumable;
}

void cInAppPurchase_linux::loadMemory()
{
    iFileManager* files = iFileManager::m_this;
    if (!files) {
        Platform::log("(WW) [InAppPurchase] there is no file manager: credited transactions are not remembered");
        return;
    }
    if (!files->exists(kMemoryName))
        return;

    std::string text;
    bool read = false;
    try {
        std::unique_ptr<iFile> file(files->open(kMemoryName));
        // The size is checked before memory is reserved, and a read that comes up short counts as
        // unreadable. An empty file goes on to the parser, which decides about it.
        if (file && file->getSize() <= records::kMaxFileBytes) {
            text.resize(file->getSize());
            read = text.empty() || file->read(&text[0], text.size()) == text.size();
        }
    } catch (...) {
        read = false;
    }
    cString reason = "it cannot be read";
    sMemory memory;
    if (read && parseMemory(text, memory, reason)) {
        m_memory = std::move(memory);
        return;
    }
    Platform::log("(EE) [InAppPurchase] '%s' is damaged (%s); it is ignored", kMemoryName, reason.c_str());
    try {
        // Moved away so that the next save does not overwrite the damaged content. If the move
        // throws, loading still ends normally with an empty memory.
        files->move(files->getCommonPath() + kMemoryName, cString(kMemoryName) + ".damaged");
    } catch (...) {
    }
}

void cInAppPurchase_linux::saveMemory()
{
    iFileManager* files = iFileManager::m_this;
    if (!files) {
        Platform::log("(EE) [InAppPurchase] there is no file manager: '%s' is not written", kMemoryName);
        return;
    }
    const std::string text = formatMemory(m_memory);
    const cString temp = cString(kMemoryName) + ".tmp";
    try {
        // The text goes to a temporary file that replaces the real one only when all of it is
        // written, so an interrupted write does not damage the previous memory.
        if (writeTextFile(temp, text) != text.size()) {
            Platform::log("(EE) [InAppPurchase] '%s' is not written; the previous one stays", kMemoryName);
            files->remove(temp);
            return;
        }
        files->move(files->getCommonPath() + temp, kMemoryName);
    } catch (...) {
        Platform::log("(EE) [InAppPurchase] '%s' is not written; the previous one stays", kMemoryName);
        try {
            // Cleaning up is best effort; a second failure is swallowed so that it does not escape
            // into the crediting that called this.
            files->remove(temp);
        } catch (...) {
        }
    }
}

bool cInAppPurchase_linux::parseMemory(const std::string& text, sMemory& out, cString& reason)
{
    std::vector<std::vector<std::string>> lines;
    if (!records::splitRecords(text, kMemoryKind, kMemoryVersion, lines, reason))
        return false;
    sMemory memory;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& f = lines[i];
        // Used only to check that the id is a number; the set keeps the text. An id in another
        // form would make the next launch refuse the whole file.
        uint64_t id = 0;
        if (f.size() == 2 && f[0] == "tx" && records::parseCount(f[1], id)) {
            // A repeated record merges into the set and is not an error.
            memory.finishedIds.insert(f[1]);
        } else if (f.size() == 2 && f[0] == "owned" && records::isIdentifier(f[1])) {
            memory.ownedProducts.insert(f[1]);
        } else {
            reason = "record " + std::to_string(i + 1) + " is not \"tx ID\" or \"owned PRODUCT\"";
            return false;
        }
    }
    // Assigned only after the last record was accepted, so a refused text leaves the caller's
    // memory as it was.
    out = std::move(memory);
    return true;
}

std::string cInAppPurchase_linux::formatMemory(const sMemory& memory)
{
    // The first line must match what parseMemory() expects. Records follow as "tx 12" for a
    // transaction and "owned hints" for a product.
    std::string text = std::string(kMemoryKind) + " " + kMemoryVersion + "\n";
    for (const cString& id : memory.finishedIds)
        text += "tx " + id + "\n";
    for (const cString& product : memory.ownedProducts)
        text += "owned " + product + "\n";
    return text;
}

} // namespace Engine
