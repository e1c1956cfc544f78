#pragma once
// Asks the player to rate the game in the store: after two gold medals in
// a row, five gold or silver medals in a row or fifteen missions. "Yes"
// opens the game's store page and pays 200 stars once, "later" restarts
// the counting, "never" stops it for good.

#include "system/dialogs/cDialog.h"

#include <cstdint>
#include <string>

class cRateMe : public cDialog {
public:
    static constexpr const char* kFileName = "game/rateme.xml";
    static constexpr int kReward = 200;
    enum eResult { RESULT_YES = 1, RESULT_LATER = 2, RESULT_NEVER = 4 };
    enum eMedal { MEDAL_BRONZE = 2, MEDAL_SILVER = 3, MEDAL_GOLD = 4 };

    // No layout yet; the mission count from the profile.
    cRateMe();
    ~cRateMe() override;
    // Acts on the clicked button (back counts as "later"); true once one was.
    bool processInput(float frameTime) override;
    // Shown: reports, builds the layout and reads the store page's address.
    // Hidden: every widget is dropped. Showing a shown dialog does nothing.
    void show(bool visible) override;

    // Every mission result with its medal.
    void onMissionResult(int medal);

    int32_t goldRun() const { return m_goldRun; }
    int32_t goodRun() const { return m_goodRun; }
    int32_t missionCount() const { return m_missionCount; }
    const std::string& rateUrl() const { return m_rateUrl; }

private:
    int32_t m_goldRun = 0;
    int32_t m_goodRun = 0;
    int32_t m_missionCount = 0;
    std::string m_rateUrl;
};
