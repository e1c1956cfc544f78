#pragma once
// "second_group": a pack offer for players who paid a little, again after a waiting period.

#include "cKeyedBonusAction.h"

class cSecondMoneyGroupAction : public cKeyedBonusAction {
public:
    static constexpr const char* kFileName = "actions/second_pack_action.xml";
    cSecondMoneyGroupAction();
    bool isAvailable() override;
    void loadCondition(const Engine::iXML* condition) override;
    int64_t loadPeriodTime() override;
    void savePeriodTime(int64_t seconds) override;
    static constexpr const char* kPeriodKey = "second_money_group_action_period_time";

    float getTrigger() const { return m_trigger; }

private:
    float m_trigger = 0;
};
