#pragma once
// The supply unlock rules and counters; they come with the shop.

class cSuppliesControl {
public:
    virtual ~cSuppliesControl() = default;
};
