#pragma once
// The purchase service: a table of purchasable features under the game's own
// names, each with the store's title and prices and the status of its last
// purchase, reported to one callback object of the game. Main thread only.

#include "cGlobalPointer.h"
#include "cString.h"

#include <map>
#include <memory>

namespace Engine {

class cInAppPurchase {
public:
    // Implemented by the game; each operation takes the feature name and
    // answers whether the game dealt with it (for purchases: credited it).
    class cCallback {
    public:
        virtual ~cCallback() = default;
        virtual bool onPurchased(const cString& name) = 0;
        virtual bool onRestored(const cString& name) = 0;
        virtual bool onFailed(const cString& name) = 0;
        virtual bool onCancelled(const cString& name) = 0;
    };

    struct Feature {
        int status = 0;
        cString title;                      // the store's, UTF-8
        cString description;                // the store's, UTF-8
        double price = 0;
        cWString localizedPrice = L"unknow";
        cString currency = "USD";           // the store's currency code
        int value = 0;                      // amount of the last completed purchase
        // The store's identifier of the transaction behind the status being
        // reported; empty when the status does not come from a transaction.
        cString transactionId;
    };

    enum eStatus {
        eStatusStarted = 0,
        eStatusPurchased = 1,
        eStatusRestored = 2,
        eStatusCancelled = 3,
        eStatusFailed = 4,
    };

    cInAppPurchase() = default;
    virtual ~cInAppPurchase() = default;
    cInAppPurchase(const cInAppPurchase&) = delete;
    cInAppPurchase& operator=(const cInAppPurchase&) = delete;

    // Asks the store for the products whose prices have not arrived yet.
    virtual void requestProducts() = 0;
    virtual void restorePurchases() = 0;
    // Per-frame call.
    virtual void update() {}
    virtual bool buyFeature(const cString& name) = 0;
    // The same as buyFeature; the fraction is not used.
    virtual bool buy(const cString& name, float fraction = 0.0f);
    virtual bool canMakePayments() { return false; }
    virtual void addFeature(const cString& name);
    // The record stays owned by the service; null for an unknown name.
    virtual Feature* getFeature(const cString& name);
    // Stores the status and reports it to the callback. For statuses 1 and 2
    // with a hook argument of 0 or more, the completion hook runs with that
    // argument once the callback answered true.
    virtual bool setStatusFeature(const cString& name, int status, int value, int hookArgument = -1);
    // Copies title, description, price, localized price, currency and status (not value).
    virtual bool modifyFeature(const cString& name, const Feature& from);

    // Written by the game directly; not owned.
    cCallback* m_callback = nullptr;

protected:
    // Completion hook of setStatusFeature.
    virtual void onStatusCredited(int /*hookArgument*/) {}
    // Every feature in ascending name order.
    const std::map<cString, std::unique_ptr<Feature>>& features() const { return m_features; }

private:
    std::map<cString, std::unique_ptr<Feature>> m_features;
};

} // namespace Engine

// The engine's purchase service; storing a new one deletes the previous one.
extern Engine::cGlobalPointer<Engine::cInAppPurchase> g_in_app_purchase;
