#pragma once
// "christmas2012_to_2013": a seasonal sale, available once its achievement is complete and
// it never ran.

#include "cKeyedBonusAction.h"

class cChristmasAction2012To2013 : public cKeyedBonusAction {
public:
    static constexpr const char* kFileName = "actions/christmas_action.xml";
    static constexpr int kAchievementKind = 27;
    cChristmasAction2012To2013();
    ~cChristmasAction2012To2013() override;
    bool isAvailable() override;
};
