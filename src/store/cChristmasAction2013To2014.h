#pragma once
// "christmas2013_to_2014": a seasonal sale, available once its achievement is complete and
// it never ran.

#include "cKeyedBonusAction.h"

class cChristmasAction2013To2014 : public cKeyedBonusAction {
public:
    static constexpr const char* kFileName = "actions/christmas_action_2013_2014.xml";
    static constexpr int kAchievementKind = 26;
    cChristmasAction2013To2014();
    ~cChristmasAction2013To2014() override;
    bool isAvailable() override;
    // Also "bonus_stars" of "action".
    void load(const Engine::iXML* root) override;
    // The whole duration as "H:MM:SS".
    Engine::cWString getDurationText() const { return formatTime(static_cast<float>(m_duration)); }
};
