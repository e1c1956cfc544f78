// The store stand-in's journal in the documents folder is outside input: the
// bytes become "store_journal.txt" and the purchase service launches over it.
// Whatever the stand-in accepts must format and parse back to the same
// journal, and the service must never credit a transaction twice.

#include "FuzzFolders.h"
#include "Platform.h"
#include "cInAppPurchase.h"
#include "file/cFileManager.h"
#include "online/cInAppPurchase_linux.h"
#include "online/cStoreStandIn.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

std::string s_root;

class cCountingCallback : public Engine::cInAppPurchase::cCallback {
public:
    bool onPurchased(const Engine::cString& name) override { return credit(name); }
    bool onRestored(const Engine::cString& name) override { return credit(name); }
    bool onFailed(const Engine::cString&) override { return false; }
    bool onCancelled(const Engine::cString&) override { return false; }

private:
    bool credit(const Engine::cString& name)
    {
        const auto* feature = g_in_app_purchase->getFeature(name);
        if (!feature || !credited.insert(feature->transactionId).second)
            std::abort();   // a transaction credited twice
        return true;
    }
    std::set<Engine::cString> credited;
};

void drain()
{
    for (int i = 0; i < 20 && Platform::runMainThreadTasks() > 0; ++i) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_root = fuzz::makeTempFolders("fuzz-store-journal");
    fuzz::writeFile(s_root + "/bundle/config.plist",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>Purchases</key><dict><key>Package1</key><string>p1</string>"
                    "<key>World2</key><string>w2</string></dict>"
                    "<key>StoreStandIn</key><dict><key>Products</key><dict>"
                    "<key>w2</key><dict><key>Consumable</key><false/></dict></dict></dict>"
                    "</dict></plist>\n");
    Platform::reloadBundlePropertyLists();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string documents = s_root + "/documents/";
    std::error_code ec;
    std::filesystem::remove_all(documents, ec);
    std::filesystem::create_directories(documents, ec);

    // The parser alone: what it accepts reads back the same.
    Engine::cStoreStandIn::sJournal journal;
    Engine::cString reason;
    if (Engine::cStoreStandIn::parseJournal(input, journal, reason)) {
        const std::string text = Engine::cStoreStandIn::formatJournal(journal);
        Engine::cStoreStandIn::sJournal back;
        if (!Engine::cStoreStandIn::parseJournal(text, back, reason) || back.nextId != journal.nextId ||
            !(back.unfinished == journal.unfinished) || back.owned != journal.owned ||
            Engine::cStoreStandIn::formatJournal(back) != text)
            std::abort();
    }

    // A launch over it: delivered twice (two launches), credited at most once.
    fuzz::writeFile(documents + Engine::cStoreStandIn::kJournalName, input);
    cCountingCallback callback;
    for (int launch = 0; launch < 2; ++launch) {
        Engine::cFileManager files("", "pack");
        g_in_app_purchase = new Engine::cInAppPurchase_linux();
        drain();
        g_in_app_purchase->m_callback = &callback;
        g_in_app_purchase->addFeature("Package1");
        g_in_app_purchase->addFeature("World2");
        g_in_app_purchase->update();
        g_in_app_purchase->restorePurchases();
        drain();
        g_in_app_purchase = nullptr;
    }
    Platform::clearMainThreadTasks();
    return 0;
}
