/*
 * Loads the price list once and answers from copies of its entries, so a promotion changes the
 * returned amount and never the stored one. The multiplier, or a promo code when no multiplier is
 * running, scales the amount; the purchase service supplies the localized price text.
 * getBaseAmount() leaves out both.
 */
#include "cPrices.h"

#include "shell/cApp.h"
#include "system/cXmlHolder.h"

#include "Conversions.h"
#include "Platform.h"
#include "cInAppPurchase.h"
#include "iXML.h"

#include <algorithm>

cPrices::cPrices()
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document) {
        Platform::log("(EE) Not found purchases.xml");
        return;
    }
    const size_t count = document->getChildCount();
    for (size_t i = 0; i < count; ++i) {
        Engine::iXML* child = nullptr;
        if (!document->getChild(i, child) || !child)
            continue;
        Engine::cString key;
        key << child->getAttribute("key");
        // The first entry of a repeated key is kept.
        if (key.empty() || m_entries.count(key.c_str()))
            continue;
        sPriceInfo info;
        info.amount << child->getAttribute("amount");
        info.defaultPrice = child->getAttribute("default_price");
        info.price = info.defaultPrice;
        m_entries.emplace(key.c_str(), info);
    }
}

int cPrices::getKeys(std::vector<std::string>& keys) const
{
    keys.clear();
    for (const auto& entry : m_entries)
        keys.push_back(entry.first);
    return static_cast<int>(keys.size());
}

cPrices::sPriceInfo cPrices::getPriceText(const std::string& key) const
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return sPriceInfo();
    sPriceInfo info = found->second;
    float m = m_multiplier;
    // The promo code does not stack with a running multiplier. Alone it gives 1.3: an amount of
    // 125 becomes 162.5, is cut to 162 and rounded up to 170.
    if (m <= 1.0f && cApp::hasPromoCode())
        m = 1.0f + static_cast<float>(kPromoCodePercent) / 100.0f;
    // Kept inside the int range, room left for the rounding.
    const float scaled = std::min(m * static_cast<float>(info.amount), 2.0e9f);
    int32_t amount = static_cast<int32_t>(std::max(scaled, -2.0e9f));
    if (amount % 10 != 0)
        amount += 10 - amount % 10;
    info.amount = amount;
    // The default price stays without payments, without the feature, or while the service still
    // holds the placeholder text.
    if (g_in_app_purchase && g_in_app_purchase->canMakePayments())
        if (const auto* feature = g_in_app_purchase->getFeature(Engine::cString(key.c_str())))
            if (feature->localizedPrice != L"unknow")
                info.price = feature->localizedPrice;
    return info;
}

int32_t cPrices::getBaseAmount(const std::string& key) const
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return 0;
    // 2000000000 is itself a multiple of ten, so rounding up cannot overflow.
    int32_t amount = std::max<int32_t>(std::min<int32_t>(found->second.amount, 2000000000), -2000000000);
    if (amount % 10 != 0)
        amount += 10 - amount % 10;
    return amount;
}

float cPrices::raiseMultiplier(float x)
{
    // Never lowers: 0.5 gives at least 1.5, and 0.2 after it changes nothing.
    if (x >= 0.0f)
        m_multiplier = std::max({1.0f, m_multiplier, 1.0f + x});
    return m_multiplier;
}

float cPrices::setMultiplier(float x)
{
    m_multiplier = std::max(1.0f, x);
    return m_multiplier;
}
