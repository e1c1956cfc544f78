#pragma once
// "may9": a holiday bonus on the missions of one world, by the local date;
// nothing of it is kept in the action keys.

#include "cBonusActionBase.h"

#include <cstdint>

class cMay9BonusAction : public cBonusActionBase {
public:
    static constexpr const char* kFileName = "actions/may9_action.xml";
    static constexpr const char* kWorldKey = "may9_bonus_world_index";
    cMay9BonusAction();

    // "mission_bonus" and "period" only.
    void load(const Engine::iXML* root) override;
    int64_t loadStartTime() override { return 0; }
    float loadGoneTime() override { return 0.0f; }
    int64_t loadPauseTime() override { return 0; }
    void saveStartTime(int64_t) override {}
    void saveGoneTime(float) override {}
    void savePauseTime(int64_t) override {}
    void loadCondition(const Engine::iXML*) override {}
    void loadAction(const Engine::iXML*) override {}
    // Inside the period by the local calendar date.
    bool isAvailable() override;

    int getMissionBonus() const { return m_missionBonus; }
    // -1 while inactive; else the world index with the most medal points
    // missing (the lower index on a tie), chosen once and kept.
    int getBonusWorld() const;
    // Missions of the world at that index in "game/worlds.xml"; 0 when unknown.
    static int getMissionCount(int worldIndex);

    struct sDate {
        uint16_t year = 0;
        uint16_t month = 0;
        uint16_t day = 0;
    };
    const sDate& periodStart() const { return m_start; }
    const sDate& periodFinish() const { return m_finish; }

private:
    mutable int m_bonusWorld = -1;
    uint16_t m_missionBonus = 0;
    sDate m_start;
    sDate m_finish;
};
