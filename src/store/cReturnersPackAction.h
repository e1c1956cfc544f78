#pragma once
// "returners": a pack offer for players back after some days away from the shop.

#include "cKeyedBonusAction.h"

class cReturnersPackAction : public cKeyedBonusAction {
public:
    static constexpr const char* kFileName = "actions/returners_pack_action.xml";
    cReturnersPackAction();
    bool isAvailable() override;
    void loadCondition(const Engine::iXML* condition) override;

    int32_t getTrigger() const { return m_trigger; }

private:
    int32_t m_trigger = 0;
};
