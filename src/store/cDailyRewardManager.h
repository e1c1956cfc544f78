#pragma once
// The daily reward ("mainmenu/daily_reward.xml"): a cycle of packs of stars
// and supplies, one of which can be collected once a day, a reminder for
// the next day and a permanent multiplier once the bonus product is bought.

#include "cString.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class cDailyRewardManager {
public:
    static constexpr const char* kFileName = "mainmenu/daily_reward.xml";
    // Stars, then the four supply kinds.
    using tPack = std::array<uint16_t, 5>;
    // Profile ints of the supply kinds 0 to 3.
    static const char* const kSupplyKeys[4];

    // A pack is ready a day after the last collection; in the lite edition a
    // gap of more than two days restarts the cycle.
    static constexpr int64_t kReadyMinutes = 24 * 60;
    static constexpr int64_t kStreakMinutes = 48 * 60;

    // Reads the file and decides whether today's pack is ready.
    cDailyRewardManager();
    virtual ~cDailyRewardManager() = default;

    // multiplier := the coefficient when "daily_permanent_bonus_buy" is set, else 1.
    void updateMultiplier();
    bool isRewardReady() const { return m_ready; }
    bool isReady() const { return m_ready; }
    uint16_t currentDay() const { return m_currentDay; }
    uint16_t packCount() const { return m_packCount; }
    float multiplier() const { return m_multiplier; }
    const std::string& purchaseKey() const { return m_purchaseKey; }
    const std::vector<tPack>& packs() const { return m_packs; }
    // Credits today's pack x multiplier, stores the day and date, schedules
    // the reminder and reports "daily_pack_collect".
    void collect();

    // Minutes from one packed local time to another, by day numbers and time
    // of day; negative when the clock went back.
    static int64_t elapsedMinutes(uint32_t from, uint32_t to);

    // The stored supply value: -1 never granted, bit 31 locked with a kept
    // count, else the unlocked count.
    static int32_t addToSupply(int32_t stored, int32_t amount);

private:
    std::vector<tPack> m_packs;
    uint16_t m_packCount = 0;
    float m_multiplier = 1.0f;
    std::string m_purchaseKey;
    float m_coefficient = 1.0f;
    bool m_ready = false;
    uint16_t m_currentDay = 0;
    Engine::cWString m_reminderText;
    std::string m_reminderId;
    uint32_t m_reminderInterval = 86400;
};
