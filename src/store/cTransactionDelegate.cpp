#include "cTransactionDelegate.h"

#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "cInAppPurchase.h"

#include <algorithm>
#include <memory>

namespace {

std::vector<cTransactionDelegate*>& watchers()
{
    static std::vector<cTransactionDelegate*> list;
    return list;
}

} // namespace

cTransactionDelegate::~cTransactionDelegate()
{
    auto& list = watchers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void cTransactionDelegate::watchFeature(const std::string& product)
{
    if (std::find(m_products.begin(), m_products.end(), product) == m_products.end())
        m_products.push_back(product);
    auto& list = watchers();
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
}

int cTransactionDelegate::dispatch(const std::string& product, int state, int amount)
{
    // A copy: a delegate may go away while it handles the result.
    const std::vector<cTransactionDelegate*> list = watchers();
    int taken = 0;
    for (cTransactionDelegate* delegate : list) {
        auto& live = watchers();
        if (std::find(live.begin(), live.end(), delegate) == live.end())
            continue;
        const auto& products = delegate->m_products;
        if (std::find(products.begin(), products.end(), product) != products.end())
            taken += delegate->onTransaction(product, state, amount);
    }
    return taken;
}

namespace {

class cStoreCallback : public Engine::cInAppPurchase::cCallback {
public:
    bool onPurchased(const Engine::cString& name) override { return credit(name, cTransactionDelegate::kPurchased); }
    bool onRestored(const Engine::cString& name) override { return credit(name, cTransactionDelegate::kRestored); }
    bool onFailed(const Engine::cString& name) override { return report(name, cTransactionDelegate::kFailed); }
    bool onCancelled(const Engine::cString& name) override { return report(name, cTransactionDelegate::kCancelled); }

private:
    // Only what is credited here is answered as dealt with; the store keeps
    // any other purchase for a later launch.
    static bool credit(const std::string& name, int state)
    {
        if (name != cTransactionDispatch::kDailyBonusProduct || !cApp::m_gameState) {
            Platform::log("(WW) purchase of %s: nothing credits it in this build", name.c_str());
            return false;
        }
        cGameState::setInt("daily_permanent_bonus_buy", 1);
        cApp::m_gameState->save();
        cTransactionDelegate::dispatch(name, state, 1);
        return true;
    }
    static bool report(const std::string& name, int state)
    {
        cTransactionDelegate::dispatch(name, state, 0);
        return name == cTransactionDispatch::kDailyBonusProduct;
    }
};

std::unique_ptr<cStoreCallback> s_callback;

} // namespace

void cTransactionDispatch::install()
{
    if (!g_in_app_purchase)
        return;
    if (!g_in_app_purchase->getFeature(kDailyBonusProduct))
        g_in_app_purchase->addFeature(kDailyBonusProduct);
    if (g_in_app_purchase->m_callback)
        return;
    if (!s_callback)
        s_callback = std::make_unique<cStoreCallback>();
    g_in_app_purchase->m_callback = s_callback.get();
}

void cTransactionDispatch::uninstall()
{
    if (g_in_app_purchase && s_callback && g_in_app_purchase->m_callback == s_callback.get())
        g_in_app_purchase->m_callback = nullptr;
}
