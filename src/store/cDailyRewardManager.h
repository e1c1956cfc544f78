#pragma once
// The daily reward as the main menu asks it: whether today's pack is ready.
// The reward packs come with their own content; until a daily pack list
// ("game/daily_rewards.xml", children "day") exists nothing is ever ready,
// so every visit of the menu shows the interstitial instead.

#include <string>

class cDailyRewardManager {
public:
    static constexpr const char* kFileName = "game/daily_rewards.xml";

    // Decides whether today's reward is ready.
    cDailyRewardManager();
    virtual ~cDailyRewardManager() = default;

    bool isReady() const { return m_ready; }
    int currentDay() const { return m_currentDay; }
    int packCount() const { return m_packCount; }
    // multiplier := the configured coefficient with "daily_permanent_bonus_buy", else 1.
    void updateMultiplier();
    float multiplier() const { return m_multiplier; }
    // Stars of today's pack x multiplier; the day and date are stored.
    void collect();

private:
    bool m_ready = false;
    int m_currentDay = 0;
    int m_packCount = 0;
    int m_todayStars = 0;
    float m_multiplier = 1.0f;
    float m_coefficient = 1.0f;
};
