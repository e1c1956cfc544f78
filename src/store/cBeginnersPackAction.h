#pragma once
// "beginners": the first pack offer, once per profile at one mission of the first world.

#include "cKeyedBonusAction.h"

class cBeginnersPackAction : public cKeyedBonusAction {
public:
    static constexpr const char* kFileName = "actions/beginners_pack_action.xml";
    cBeginnersPackAction();
    bool isAvailable() override;
    void loadCondition(const Engine::iXML* condition) override;

    int32_t getTrigger() const { return m_trigger; }

private:
    int32_t m_trigger = 0;
};
