#pragma once
// "olympics": the Olympic bonus the level's view offers once.

#include "cKeyedBonusAction.h"

class cOlympicsBonusAction : public cKeyedBonusAction {
public:
    static constexpr const char* kFileName = "actions/olympics_bonus_action.xml";
    cOlympicsBonusAction();
    ~cOlympicsBonusAction() override;
    bool isAvailable() override;
    // Also "bonus_stars" of "action".
    void load(const Engine::iXML* root) override;
};
