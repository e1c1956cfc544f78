#pragma once
// The store's price list. For now its amount multiplier, which bonus
// actions raise and a profile reset sets back to 1.

class cPrices {
public:
    float getMultiplier() const { return m_multiplier; }
    void setMultiplier(float multiplier) { m_multiplier = multiplier; }

private:
    float m_multiplier = 1.0f;
};
