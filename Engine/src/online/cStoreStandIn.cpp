/*
 * Plays an in-app store on the local machine: it answers product requests, turns payments into
 * transactions with a configured outcome, and restores owned products. The constructor reads the
 * catalogue and outcomes from the configuration and the earlier state from a journal file. A
 * transaction goes into the journal, is saved, and is then delivered to the observer; it stays
 * unfinished, and is delivered again to a newly set observer, until finishTransaction removes it.
 * Finishing a purchase that is not consumable records the product as owned, which is what a
 * restore later draws on.
 */
#include "online/cStoreStandIn.h"

#include "Platform.h"
#include "online/RecordFile.h"

#include <algorithm>
#include <cstdio>

namespace Engine {

const char* const cStoreStandIn::kJournalName = "store_journal.txt";

namespace {

// The header formatJournal writes and parseJournal hands to splitRecords, so both must keep using
// the same pair.
const char* const kKind = "store-journal";
const char* const kVersion = "1";
// Transaction ids stay below this, so the counter never outgrows its field.
constexpr uint64_t kIdLimit = 1000000000000000000ull;

// These words are stored in the journal, so changing one makes existing journals fail in
// parseState. "purchasing" is not accepted there, and payments never get that state here.
const char* stateName(sStoreTransaction::eState state)
{
    switch (state) {
    case sStoreTransaction::Purchased:
        return "purchased";
    case sStoreTransaction::Failed:
        return "failed";
    case sStoreTransaction::Restored:
        return "restored";
    case sStoreTransaction::Deferred:
        return "deferred";
    case sStoreTransaction::Purchasing:
        break;
    }
    return "purchasing";
}

// Compares with stateName's own words, so reading and writing cannot drift apart. The result is
// untouched when nothing matches.
bool parseState(const std::string& text, sStoreTransaction::eState& out)
{
    for (auto state : {sStoreTransaction::Purchased, sStoreTransaction::Failed, sStoreTransaction::Restored,
                       sStoreTransaction::Deferred}) {
        if (text == stateName(state)) {
            out = state;
            return true;
        }
    }
    return false;
}

// Leaves out alone on an unknown word; the constructor relies on this to keep the default outcome.
bool parseOutcome(const cString& text, cStoreStandIn::eOutcome& out)
{
    for (auto outcome : {cStoreStandIn::eOutcome::Purchased, cStoreStandIn::eOutcome::Failed,
                         cStoreStandIn::eOutcome::Cancelled, cStoreStandIn::eOutcome::Deferred}) {
        if (text == storeOutcomeName(outcome)) {
            out = outcome;
            return true;
        }
    }
    return false;
}

// Gives every id a single spelling: "7" passes, while "0", "07" and anything from kIdLimit up are
// refused. Ids are compared as text, so "7" and "07" would otherwise count as two. The first
// character is looked at last, after parseCount has accepted the text.
bool parseId(const std::string& text, uint64_t& out)
{
    return records::parseCount(text, out) && out != 0 && out < kIdLimit && text[0] != '0';
}

// Two decimals with a dollar sign, so 1.5 gives "$1.50"; used where the configuration has no
// LocalizedPrice.
cString defaultLocalizedPrice(double price)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "$%.2f", price);
    return buffer;
}

} // namespace

const char* storeOutcomeName(cStoreStandIn::eOutcome outcome)
{
    switch (outcome) {
    case cStoreStandIn::eOutcome::Purchased:
        return "purchased";
    case cStoreStandIn::eOutcome::Failed:
        return "failed";
    case cStoreStandIn::eOutcome::Cancelled:
        return "cancelled";
    case cStoreStandIn::eOutcome::Deferred:
        return "deferred";
    }
    // Reached only by a value outside the enumeration.
    return "purchased";
}

cStoreStandIn::cStoreStandIn()
    : m_alive(std::make_shared<char>())
{
    const Platform::cPlistValue& config = Platform::getBundlePropertyList("config");
    for (const auto& entry : config["Purchases"].entries()) {
        const cString productId = entry.second.asString();
        // Product ids are written to the journal unquoted and parseJournal checks them with the
        // same test. One unusable id in a transaction would make the whole journal be refused at
        // the next start.
        if (records::isIdentifier(productId))
            m_catalogue.insert(productId);
        else
            Platform::log("(WW) Store stand-in: product identifier '%.128s' of feature '%.128s' is not usable",
                          productId.c_str(), entry.first.c_str());
    }

    const Platform::cPlistValue& section = config["StoreStandIn"];
    m_paymentsAllowed = section["PaymentsAllowed"].asBool(true);
    m_failProductsRequest = section["FailProductsRequest"].asBool(false);
    // A missing "Outcome" is accepted silently; an unknown one is logged and the default stays as
    // it was.
    if (section.has("Outcome") && !parseOutcome(section["Outcome"].asString(), m_defaultOutcome))
        Platform::log("(WW) Store stand-in: unknown outcome '%.64s', payments are purchased",
                      section["Outcome"].asString().c_str());
    // These ids are refused even when the catalogue has them.
    for (const auto& item : section["Invalid"].items())
        m_invalid.insert(item.asString());
    // Describes products only: an id listed here but not under "Purchases" still cannot be bought.
    for (const auto& entry : section["Products"].entries()) {
        const Platform::cPlistValue& value = entry.second;
        sProductConfig product;
        product.product.productId = entry.first;
        product.product.title = value["Title"].asString(entry.first);
        product.product.description = value["Description"].asString();
        product.product.price = value["Price"].asReal(0.99);
        product.product.localizedPrice =
            value["LocalizedPrice"].asString(defaultLocalizedPrice(product.product.price));
        product.product.currency = value["Currency"].asString("USD");
        product.product.consumable = value["Consumable"].asBool(true);
        if (value.has("Outcome")) {
            // With an unknown word hasOutcome stays false, and outcomeFor falls back to the
            // default outcome.
            product.hasOutcome = parseOutcome(value["Outcome"].asString(), product.outcome);
            if (!product.hasOutcome)
                Platform::log("(WW) Store stand-in: unknown outcome '%.64s' of product '%.128s'",
                              value["Outcome"].asString().c_str(), entry.first.c_str());
        }
        m_products[entry.first] = product;
    }

    m_path = Platform::getDocumentsPath() + "/" + kJournalName;
    std::string text;
    // A missing file is a normal first start with an empty journal. A file that cannot be read or
    // parsed is set aside here, before the first save writes to the same path.
    switch (records::readFile(m_path, text)) {
    case records::eRead::Missing:
        break;
    case records::eRead::Unreadable:
        Platform::log("(EE) Store stand-in: the journal '%s' cannot be read; it is ignored", m_path.c_str());
        records::setAside(m_path);
        break;
    case records::eRead::Read: {
        cString reason;
        // Parsed into a local, so a damaged file leaves the member journal as it was.
        sJournal journal;
        if (parseJournal(text, journal, reason)) {
            m_journal = std::move(journal);
        } else {
            Platform::log("(EE) Store stand-in: the journal '%s' is damaged (%s); it is ignored", m_path.c_str(),
                          reason.c_str());
            records::setAside(m_path);
        }
        break;
    }
    }
}

cStoreStandIn::~cStoreStandIn() = default;

// Unfinished transactions, including those read from the file, are delivered within this call.
// That is how a purchase interrupted before finishTransaction comes back at the next start. Null
// detaches the observer.
void cStoreStandIn::setObserver(iStoreObserver* observer)
{
    m_observer = observer;
    if (m_observer && !m_journal.unfinished.empty())
        deliver(m_journal.unfinished);
}

bool cStoreStandIn::knowsProduct(const cString& productId) const
{
    return m_catalogue.count(productId) && !m_invalid.count(productId);
}

// A product without its own configuration gets its id as title and the same 0.99 price the
// constructor falls back to, so every known product can be described.
sStoreProduct cStoreStandIn::describeProduct(const cString& productId) const
{
    const auto it = m_products.find(productId);
    if (it != m_products.end())
        return it->second.product;
    sStoreProduct product;
    product.productId = productId;
    product.title = productId;
    product.price = 0.99;
    product.localizedPrice = defaultLocalizedPrice(product.price);
    return product;
}

void cStoreStandIn::requestProducts(const std::set<cString>& productIds)
{
    // The posted task may run after this object is gone. The weak pointer expires with m_alive,
    // and it must be tested before any member is touched.
    std::weak_ptr<char> alive = m_alive;
    Platform::postToMainThread([this, alive, productIds]() {
        if (alive.expired())
            return;
        // Read when the task runs, not when the request is made. A forced failure is only logged;
        // the observer gets no response.
        if (m_failProductsRequest) {
            Platform::log("(WW) Store stand-in: the products request failed");
            return;
        }
        std::vector<sStoreProduct> products;
        std::vector<cString> invalid;
        for (const cString& id : productIds) {
            if (knowsProduct(id))
                products.push_back(describeProduct(id));
            else
                invalid.push_back(id);
        }
        if (m_observer)
            m_observer->productsResponse(products, invalid);
    });
}

cStoreStandIn::eOutcome cStoreStandIn::outcomeFor(const cString& productId) const
{
    const auto it = m_products.find(productId);
    // A product's own outcome goes before the default.
    return it != m_products.end() && it->second.hasOutcome ? it->second.outcome : m_defaultOutcome;
}

void cStoreStandIn::setOutcome(eOutcome outcome, const cString& productId)
{
    // An empty id changes the default, which does not reach products that have an outcome of their
    // own.
    if (productId.empty()) {
        m_defaultOutcome = outcome;
        return;
    }
    auto it = m_products.find(productId);
    if (it == m_products.end()) {
        sProductConfig product;
        // Filled in before the entry is added, because describeProduct answers from m_products
        // once the product is there and would return a blank one. The entry does not make the
        // product known to the catalogue.
        product.product = describeProduct(productId);
        it = m_products.emplace(productId, product).first;
    }
    it->second.hasOutcome = true;
    it->second.outcome = outcome;
}

// The caller must save afterwards, or the advanced counter is lost with the process. The highest
// id given is kIdLimit - 1; the counter then stands at kIdLimit and the next call starts again at
// 1, so ids stay within what parseId accepts.
cString cStoreStandIn::makeId()
{
    if (m_journal.nextId >= kIdLimit)
        m_journal.nextId = 1;
    return cString(std::to_string(m_journal.nextId++));
}

// True means the payment was accepted, not that it succeeded: the outcome reaches the observer
// through the transaction, delivered before this returns. A refused payment uses no id and leaves
// no transaction.
bool cStoreStandIn::addPayment(const cString& productId)
{
    if (!m_paymentsAllowed || !knowsProduct(productId)) {
        Platform::log("(WW) Store stand-in: payment for '%.128s' refused", productId.c_str());
        return false;
    }
    sStoreTransaction transaction;
    transaction.id = makeId();
    transaction.productId = productId;
    transaction.consumable = describeProduct(productId).consumable;
    const eOutcome outcome = outcomeFor(productId);
    switch (outcome) {
    case eOutcome::Purchased:
        transaction.state = sStoreTransaction::Purchased;
        break;
    case eOutcome::Failed:
        transaction.state = sStoreTransaction::Failed;
        break;
    // A cancelled payment is a failed one with this error code, which is all that tells the two
    // apart for the observer.
    case eOutcome::Cancelled:
        transaction.state = sStoreTransaction::Failed;
        transaction.errorCode = sStoreTransaction::kPaymentCancelled;
        break;
    case eOutcome::Deferred:
        transaction.state = sStoreTransaction::Deferred;
        break;
    }
    Platform::log("(II) Store stand-in: payment %s for '%s': %s", transaction.id.c_str(), productId.c_str(),
                  storeOutcomeName(outcome));
    m_journal.unfinished.push_back(transaction);
    // Saved before delivery, so the transaction is on disk if the program stops inside the
    // callback, and finishTransaction finds it when called from there.
    save();
    deliver({transaction});
    return true;
}

// Settles all deferred payments at once with the same outcome. With two deferred and one failed,
// Cancelled turns the two into failed ones with the cancel code and delivers just those.
void cStoreStandIn::resolveDeferred(eOutcome outcome)
{
    // Deferred would change nothing, so it is not treated as an answer.
    if (outcome == eOutcome::Deferred)
        return;
    std::vector<sStoreTransaction> changed;
    for (auto& transaction : m_journal.unfinished) {
        if (transaction.state != sStoreTransaction::Deferred)
            continue;
        transaction.state = outcome == eOutcome::Purchased ? sStoreTransaction::Purchased : sStoreTransaction::Failed;
        transaction.errorCode = outcome == eOutcome::Cancelled ? sStoreTransaction::kPaymentCancelled : 0;
        Platform::log("(II) Store stand-in: deferred payment %s for '%s': %s", transaction.id.c_str(),
                      transaction.productId.c_str(), storeOutcomeName(outcome));
        // Copies are collected, so that the observer hears of the changed transactions and not of
        // the whole list.
        changed.push_back(transaction);
    }
    if (changed.empty())
        return;
    save();
    deliver(changed);
}

// Makes a new transaction with a new id for each owned product and keeps the id of the purchase in
// originalId. These have to be finished like others; a second restore before that adds another
// set.
void cStoreStandIn::restoreCompletedTransactions()
{
    std::vector<sStoreTransaction> restored;
    for (const auto& owned : m_journal.owned) {
        sStoreTransaction transaction;
        transaction.id = makeId();
        transaction.state = sStoreTransaction::Restored;
        transaction.productId = owned.first;
        transaction.originalId = owned.second;
        // Only products that are not consumable get into the owned list.
        transaction.consumable = false;
        restored.push_back(transaction);
        m_journal.unfinished.push_back(transaction);
    }
    Platform::log("(II) Store stand-in: restoring %zu purchases", restored.size());
    if (!restored.empty()) {
        save();
        deliver(restored);
    }
    // Sent after the transactions, and also when nothing was owned, so a waiting caller learns
    // that the restore is over.
    if (m_observer)
        m_observer->paymentQueueRestoreCompletedTransactionsFinished();
}

void cStoreStandIn::finishTransaction(const cString& transactionId)
{
    auto& unfinished = m_journal.unfinished;
    const auto it = std::find_if(unfinished.begin(), unfinished.end(),
                                 [&](const sStoreTransaction& t) { return t.id == transactionId; });
    // An unknown id is ignored, so finishing the same transaction twice has no further effect.
    if (it == unfinished.end())
        return;
    // A deferred payment has no result yet and must first go through resolveDeferred.
    if (it->state == sStoreTransaction::Deferred) {
        Platform::log("(WW) Store stand-in: the deferred payment %s cannot be finished yet", transactionId.c_str());
        return;
    }
    // Ownership starts here and not at the payment: a purchase that was never finished is not
    // restored. Failed and restored transactions add nothing.
    if (it->state == sStoreTransaction::Purchased && !it->consumable) {
        const cString productId = it->productId;
        // The first purchase keeps its id when a product is bought again. A second entry would
        // also make parseJournal refuse the file as a repeated owned product.
        const bool known = std::any_of(m_journal.owned.begin(), m_journal.owned.end(),
                                       [&](const std::pair<cString, cString>& o) { return o.first == productId; });
        if (!known)
            m_journal.owned.emplace_back(productId, it->id);
    }
    // Logged before the erase, since transactionId may refer to the id inside the element being
    // removed.
    Platform::log("(II) Store stand-in: transaction %s finished", transactionId.c_str());
    unfinished.erase(it);
    save();
}

// Without an observer nothing is lost: the transactions stay unfinished in the journal until
// setObserver delivers them.
void cStoreStandIn::deliver(const std::vector<sStoreTransaction>& transactions)
{
    if (m_observer)
        m_observer->paymentQueueUpdatedTransactions(transactions);
}

// Writes the whole journal each time. After a failed write the state in memory runs ahead of the
// file, and the next save writes all of it again.
void cStoreStandIn::save()
{
    if (!records::writeFileAtomically(m_path, formatJournal(m_journal)))
        Platform::log("(EE) Store stand-in: the journal was not written; the last written one stays");
}

// All or nothing: the first bad record refuses the file, gives the reason, and leaves out
// unchanged.
bool cStoreStandIn::parseJournal(const std::string& text, sJournal& out, cString& reason)
{
    std::vector<std::vector<std::string>> lines;
    if (!records::splitRecords(text, kKind, kVersion, lines, reason))
        return false;

    sJournal journal;
    uint64_t highest = 0;
    bool hadNext = false;
    std::set<cString> ids;
    std::set<cString> ownedProducts;
    // Returns false so that a check can report and leave in one statement. Records are numbered
    // from 1 in the reason.
    const auto fail = [&](size_t index, const char* what) {
        reason = "record " + std::to_string(index + 1) + ": " + what;
        return false;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& f = lines[i];
        if (f[0] == "next") {
            uint64_t next = 0;
            // The counter may stand one past the highest id.
            if (f.size() != 2 || hadNext || !records::parseCount(f[1], next) || next == 0 || next > kIdLimit ||
                f[1][0] == '0')
                return fail(i, "bad counter");
            // At most one counter line is accepted. It may equal kIdLimit, the value makeId leaves
            // behind after giving out the last id.
            journal.nextId = next;
            hadNext = true;
        } else if (f[0] == "tx") {
            // Seven parts: the word "tx" and the six fields.
            if (f.size() != 7)
                return fail(i, "a transaction has 6 fields");
            sStoreTransaction t;
            uint64_t id = 0;
            uint64_t original = 0;
            uint64_t error = 0;
            // The id is parsed first, so only valid ones enter the set that finds repeats.
            if (!parseId(f[1], id) || !ids.insert(f[1]).second)
                return fail(i, "bad or repeated transaction id");
            if (!parseState(f[2], t.state))
                return fail(i, "bad state");
            if (!records::isIdentifier(f[3]))
                return fail(i, "bad product identifier");
            const bool restored = t.state == sStoreTransaction::Restored;
            // A restored transaction must name its original purchase; any other must have "-" in
            // that place.
            if (restored ? !parseId(f[4], original) : f[4] != "-")
                return fail(i, "bad original transaction");
            // Only a failed transaction may carry a code other than 0, and none above 99.
            if (!records::parseCount(f[5], error) || error > 99 ||
                (t.state != sStoreTransaction::Failed && error != 0))
                return fail(i, "bad error code");
            if (f[6] != "0" && f[6] != "1")
                return fail(i, "bad consumable flag");
            t.id = f[1];
            t.productId = f[3];
            t.originalId = restored ? cString(f[4]) : cString();
            t.errorCode = static_cast<int>(error);
            t.consumable = f[6] == "1";
            // Ids of owned products count below as well. With 4 and 9 in the file and a counter of
            // 5, the counter is raised to 10.
            highest = std::max(highest, id);
            journal.unfinished.push_back(t);
        } else if (f[0] == "owned") {
            uint64_t id = 0;
            if (f.size() != 3 || !records::isIdentifier(f[1]) || !parseId(f[2], id))
                return fail(i, "bad owned product");
            if (!ownedProducts.insert(f[1]).second)
                return fail(i, "repeated owned product");
            highest = std::max(highest, id);
            journal.owned.emplace_back(f[1], f[2]);
        } else {
            return fail(i, "unknown record");
        }
    }
    // New ids never repeat one in the file.
    if (journal.nextId <= highest)
        journal.nextId = highest + 1;
    out = std::move(journal);
    return true;
}

// The counterpart of parseJournal: field order and count must match what it reads. A failed
// consumable payment 3 for product p becomes "tx 3 failed p - 0 1", where "-" stands for the empty
// original id so that the line keeps its seven parts.
std::string cStoreStandIn::formatJournal(const sJournal& journal)
{
    std::string text = std::string(kKind) + " " + kVersion + "\n";
    text += "next " + std::to_string(journal.nextId) + "\n";
    for (const auto& t : journal.unfinished) {
        text += "tx " + t.id + " " + stateName(t.state) + " " + t.productId + " " +
                (t.originalId.empty() ? std::string("-") : std::string(t.originalId)) + " " +
                std::to_string(t.errorCode) + " " + (t.consumable ? "1" : "0") + "\n";
    }
    for (const auto& owned : journal.owned)
        text += "owned " + owned.first + " " + owned.second + "\n";
    return text;
}

} // namespace Engine
