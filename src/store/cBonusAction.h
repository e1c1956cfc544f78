#pragma once
// "bonus": the level's star bonus for players who never bought stars, at
// most once per cool-down.

#include "cKeyedBonusAction.h"

class cBonusAction : public cKeyedBonusAction {
public:
    static constexpr const char* kFileName = "common/bonusaction.xml";
    cBonusAction();
    ~cBonusAction() override;
    bool isAvailable() override;
    void loadCondition(const Engine::iXML* condition) override;
    void loadAction(const Engine::iXML* action) override;

    int getAfterMission() const { return m_afterMission; }
    int getAfterWave() const { return m_afterWave; }
    int getCoolDown() const { return m_coolDown; }

private:
    int m_afterMission = 0;
    int m_afterWave = 0;
    int m_coolDown = 0;
};
