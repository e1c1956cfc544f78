#pragma once
// The store's price list: default price texts and star amounts of every
// package from "common/purchases.xml", and one amount multiplier that
// running promotions raise.

#include "cString.h"

#include <map>
#include <string>
#include <vector>

class cPrices {
public:
    struct sPriceInfo {
        Engine::cWString defaultPrice;
        Engine::cWString price;
        int32_t amount = 0;
    };

    static constexpr const char* kFileName = "common/purchases.xml";
    static constexpr int kPromoCodePercent = 30;

    cPrices();
    ~cPrices() = default;
    cPrices(const cPrices&) = delete;
    cPrices& operator=(const cPrices&) = delete;

    // Every key in byte order; their count.
    int getKeys(std::vector<std::string>& keys) const;
    // A copy of the entry with its amount scaled and rounded up to tens and
    // the store's price once it answered; empty for an unknown key.
    sPriceInfo getPriceText(const std::string& key) const;
    // The amount rounded up to tens as it is without any promotion; 0 for
    // an unknown key.
    int32_t getBaseAmount(const std::string& key) const;
    // max(1, multiplier, 1 + x) for x of 0 or more.
    float raiseMultiplier(float x);
    // max(1, x).
    float setMultiplier(float x);
    float getMultiplier() const { return m_multiplier; }

private:
    std::map<std::string, sPriceInfo> m_entries;
    float m_multiplier = 1.0f;
};
