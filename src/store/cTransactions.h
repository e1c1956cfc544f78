#pragma once
// The purchase dispatcher: turns the purchase service's results into game
// effects. A purchased or restored product is credited (stars, the daily
// bonus, a world, a pack offer), journaled and saved; then every dialog
// watching the product is told and a small result dialog shows the state
// with the store's title. It registers the price list's packages as
// purchase-service features.

#include "cInAppPurchase.h"
#include "cSingleton.h"
#include "cString.h"
#include "system/dialogs/cDialog.h"

#include <array>
#include <cstddef>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

class cTransactionDelegate;
class cTransactions;
class guiText;

// The game's callback of the purchase service: statuses 1, 2, 4, 3 become
// states 0, 1, 2, 3 of the dispatcher.
class cTransactionCallback : public Engine::cInAppPurchase::cCallback {
public:
    explicit cTransactionCallback(cTransactions* owner) : m_owner(owner) {}
    bool onPurchased(const Engine::cString& name) override;
    bool onRestored(const Engine::cString& name) override;
    bool onFailed(const Engine::cString& name) override;
    bool onCancelled(const Engine::cString& name) override;

private:
    cTransactions* m_owner;
};

class cTransactions : public cDialog, public Engine::cSingleton<cTransactions> {
public:
    static constexpr const char* kLayoutFile = "common/transactions_dlg.xml";
    static constexpr const char* kMessagesFile = "common/messages.xml";
    static constexpr int kDescriptionId = 100;
    // The profile string of the last credited transaction ids, ";" after each.
    static constexpr const char* kCreditedKey = "credited_transactions";
    static constexpr size_t kCreditedKept = 200;
    static constexpr size_t kMaxJournalBytes = 1u << 20;

    // Installs the callback and the price list's features; asks the store
    // for titles and prices when payments are possible.
    cTransactions();
    ~cTransactions() override;

    void registerFeatures();
    // One (name, delegate) pair at most; pairs of a name keep their order.
    void addDelegate(const std::string& name, cTransactionDelegate* delegate);
    void removeDelegate(const std::string& name, cTransactionDelegate* delegate);
    // Tells each delegate of the name, in order, skipping any removed
    // meanwhile; how many answered 1.
    int notifyDelegates(const std::string& name, int state, int amount);
    size_t delegateCount(const std::string& name) const { return m_delegates.count(name); }

    // A status of the purchase service: credits purchased and restored
    // products, tells the delegates and shows the result. True only when the
    // product is credited and saved, or its transaction was credited before.
    bool onStatus(const std::string& name, int state);
    // Credits the product, journals it and saves the game state; false for
    // an unknown product, without a game state or when the save failed.
    bool credit(const std::string& name, int value);
    void showResult(const std::string& name, int state);

    // Profiles folder + current profile id + "_alloc_full_chunk.dt"; empty
    // without a file manager or a current profile.
    static std::string journalFileName();
    // Appends one entry to the journal and updates the purchase statistics.
    static void writeJournal(const std::string& name);
    // Whether the journal holds an entry of the product.
    static bool journalHasEntry(const std::string& name);

    // The journal text after appending an entry to the text of an existing
    // journal (empty: a new one). damaged: the old text was no JSON object.
    static std::string appendJournalEntry(const std::string& existing, const std::string& name,
                                          const std::string& price, const std::string& date, bool* damaged = nullptr);
    // The price member of a default price text: leading non-digits dropped.
    static std::string journalPrice(const Engine::cWString& defaultPrice);
    // "Y:M:D:h:m:s" without leading zeros, month 1 to 12.
    static std::string journalDate(const std::tm& local);

    // Whether the transaction id is among the credited ones kept in the profile.
    static bool isCredited(const std::string& transactionId);

    bool processInput(float frameTime) override;

    cTransactionCallback* callback() const { return m_callback.get(); }
    guiText* description() const { return m_description; }
    bool resultLoaded() const { return m_textsRead; }

private:
    bool creditProduct(const std::string& name, int value, bool restored, const std::string& transactionId);
    bool creditWorld(const std::string& name);
    void creditPack(const char* actionName);
    void rememberCredited(const std::string& transactionId);

    std::unique_ptr<cTransactionCallback> m_callback;
    std::multimap<std::string, cTransactionDelegate*> m_delegates;
    guiText* m_description = nullptr;
    std::array<Engine::cWString, 8> m_texts;
    bool m_textsRead = false;
};
