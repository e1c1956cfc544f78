#pragma once
// The supply unlock rules and counters; they come with the shop.

class cSuppliesControl {
public:
    virtual ~cSuppliesControl() = default;
    // Whether the supply of that type (1 resurrection) is unlocked.
    virtual bool checkUnlock(int type) const
    {
        (void)type;
        return false;
    }
};
