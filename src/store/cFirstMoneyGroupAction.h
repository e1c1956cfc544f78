#pragma once
// "first_group": a pack offer for players who never paid, again after a waiting period.

#include "cKeyedBonusAction.h"

class cFirstMoneyGroupAction : public cKeyedBonusAction {
public:
    static constexpr const char* kFileName = "actions/first_pack_action.xml";
    cFirstMoneyGroupAction();
    bool isAvailable() override;
    void loadCondition(const Engine::iXML* condition) override;
    int64_t loadPeriodTime() override;
    void savePeriodTime(int64_t seconds) override;
    static constexpr const char* kPeriodKey = "first_money_group_action_period_time";

    int32_t getTrigger() const { return m_trigger; }

private:
    int32_t m_trigger = 0;
};
