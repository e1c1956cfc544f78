#pragma once
// "commanders": a pack offer once per world at one mission; asking marks the world.

#include "cKeyedBonusAction.h"

class cCommandersPackAction : public cKeyedBonusAction {
public:
    static constexpr const char* kFileName = "actions/commanders_pack_action.xml";
    cCommandersPackAction();
    bool isAvailable() override;
    void loadCondition(const Engine::iXML* condition) override;

    int32_t getTrigger() const { return m_trigger; }

private:
    int32_t m_trigger = 0;
};
