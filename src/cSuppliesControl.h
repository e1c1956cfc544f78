#pragma once
// The supply unlock settings of "common/suppliescontrol.xml": per type 0 to 3
// the finished missions that unlock it, the stars to unlock it at once and
// the count granted when it unlocks. The counters come with the shop.

#include <array>
#include <cstdint>

class cSuppliesControl {
public:
    static constexpr const char* kFileName = "common/suppliescontrol.xml";
    static constexpr int kTypeCount = 4;

    struct sSettings {
        uint32_t availableAfterMission = 0;
        uint32_t priceUnlockNow = 0;
        uint32_t startingValue = 0;
    };

    // Reads the first four children of the file's root, in type order.
    cSuppliesControl();
    virtual ~cSuppliesControl() = default;
    // Zero settings for a type outside 0 to 3.
    sSettings getSettings(int type) const;
    // Whether the supply of that type (1 resurrection) is unlocked.
    virtual bool checkUnlock(int type) const
    {
        (void)type;
        return false;
    }

private:
    std::array<sSettings, kTypeCount> m_settings{};
};
