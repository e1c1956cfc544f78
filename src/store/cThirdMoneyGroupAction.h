#pragma once
// "third_group": a pack offer for players who paid more, again after a waiting period.

#include "cKeyedBonusAction.h"

class cThirdMoneyGroupAction : public cKeyedBonusAction {
public:
    static constexpr const char* kFileName = "actions/third_pack_action.xml";
    cThirdMoneyGroupAction();
    bool isAvailable() override;
    void loadCondition(const Engine::iXML* condition) override;
    int64_t loadPeriodTime() override;
    void savePeriodTime(int64_t seconds) override;
    static constexpr const char* kPeriodKey = "third_money_group_action_period_time";

    float getTrigger() const { return m_trigger; }

private:
    float m_trigger = 0;
};
