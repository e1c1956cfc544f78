/*
 * Keeps the purchasable features by name and turns status changes into calls of the game's
 * callback. A feature must be added before its status or description can be set. When the callback
 * accepts a purchase or a restore, a hook tells the derived class, which can then settle the
 * transaction.
 */
#include "cInAppPurchase.h"

#include "Platform.h"

Engine::cGlobalPointer<Engine::cInAppPurchase> g_in_app_purchase;

namespace Engine {

bool cInAppPurchase::buy(const cString& name, float /*fraction*/)
{
    return buyFeature(name);
}

void cInAppPurchase::addFeature(const cString& name)
{
    if (m_features.count(name)) {
        Platform::log("[InAppPurchase] Not added feature %s, because there", name.c_str());
        return;
    }
    m_features.emplace(name, std::make_unique<Feature>());
    Platform::log("[InAppPurchase] Add feature %s", name.c_str());
}

cInAppPurchase::Feature* cInAppPurchase::getFeature(const cString& name)
{
    const auto it = m_features.find(name);
    return it == m_features.end() ? nullptr : it->second.get();
}

bool cInAppPurchase::setStatusFeature(const cString& name, int status, int value, int hookArgument)
{
    Feature* feature = getFeature(name);
    if (!feature) {
        Platform::log("[InAppPurchase] Not set status feature %s, because not exist", name.c_str());
        return false;
    }
    // The status is stored before the callback is checked, so it changes even when the call then
    // returns false.
    feature->status = status;
    if (!m_callback) {
        Platform::log("[InAppPurchase] setStatusFeature, ERROR: m_callback == NULL");
        return false;
    }

    bool answer = false;
    switch (status) {
    case eStatusStarted:
        return true;
    case eStatusPurchased:
        feature->value = value;
        answer = m_callback->onPurchased(name);
        break;
    case eStatusRestored:
        answer = m_callback->onRestored(name);
        break;
    case eStatusCancelled:
        return m_callback->onCancelled(name);
    case eStatusFailed:
        return m_callback->onFailed(name);
    default:
        return false;
    }
    // Only purchased and restored reach this point. The hook needs a true answer from the
    // callback, and a negative argument means no hook is wanted.
    if (answer && hookArgument >= 0)
        onStatusCredited(hookArgument);
    return answer;
}

bool cInAppPurchase::modifyFeature(const cString& name, const Feature& from)
{
    Feature* feature = getFeature(name);
    if (!feature) {
        Platform::log("[InAppPurchase] Not modified feature %s, because not exist", name.c_str());
        return false;
    }
    // Only these six fields are copied; the value and the transaction id of the feature stay as
    // they were.
    feature->title = from.title;
    feature->description = from.description;
    feature->price = from.price;
    feature->status = from.status;
    feature->localizedPrice = from.localizedPrice;
    feature->currency = from.currency;
    return true;
}

} // namespace Engine
