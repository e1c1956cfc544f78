#pragma once
// The mission-won dialog ("game/next_mission.xml"): the medal, the mission
// number, the mission and world scores and the stars won, then the four
// statistic counts one after another, each with a sound and an effect; once
// they are done (stage 4) main menu (101), mission list (102), a post (103),
// a tweet (104) and a rewarded video for stars (105). Results 1 (restart)
// and 2 (next) run the base's callbacks at any stage. The owner installs the
// callbacks, fills the dialog and shows it; the dialog never switches
// screens itself.

#include "system/dialogs/cDialog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cAnimatedText;
class cEmitter;
class guiButtonEx;
class guiText;

class cNextMission : public cDialog {
public:
    static constexpr const char* kFileName = "game/next_mission.xml";
    static constexpr const char* kNoInternetFile = "common/internet_is_not_available.xml";
    static constexpr const char* kCountSound = "next_mission_count_effect";
    static constexpr const char* kFinalSound = "next_mission_final_effect";
    static constexpr const char* kCountEffect = "next_mission_count_effect";
    enum eId {
        kMainMenu = 101,
        kMissionList = 102,
        kFacebook = 103,
        kTwitter = 104,
        kVideo = 105,
        kMissionNumber = 106,
        kBronze = 107,
        kSilver = 108,
        kGold = 109,
        kMissionScore = 110,
        kWorldScore = 111,
        kStars = 112,
        kFirstStatistic = 113,  // labels 113, 115, 117, 119; counts one above each
        kBonusText = 121,
    };
    static constexpr int kDoneStage = 4;

    struct sResults {
        int32_t killed = 0;
        int32_t built = 0;
        int32_t spent = 0;
        int32_t saved = 0;
        int32_t missionScore = 0;
        int32_t worldScore = 0;
        int32_t stars = 0;          // including any bonus
        int32_t missionNumber = 0;  // 1-based
        std::string worldName;      // a string key, translated before use
    };

    cNextMission();
    ~cNextMission() override;

    void setOnMainMenu(ButtonCallback callback, void* data)
    {
        m_onMainMenu = callback;
        m_mainMenuData = data;
    }
    void setOnMissionList(ButtonCallback callback, void* data)
    {
        m_onMissionList = callback;
        m_missionListData = data;
    }
    // award 2 bronze, 3 silver, 4 gold (anything else: no medal). Does not show.
    void fill(int award, const sResults& results);

    void draw() override;
    // The count-up, then the buttons; true when a control fired.
    bool processInput(float frameTime) override;
    void show(bool visible) override;

    int stage() const { return m_stage; }
    const sResults& results() const { return m_results; }
    int videoStars() const { return m_videoStars; }
    bool videoWatched() const { return m_videoWatched; }
    // A video this dialog asked for has not been dismissed yet.
    bool videoPending() const { return m_videoPending; }
    const std::string& facebookMessage() const { return m_facebookMessage; }
    const std::string& facebookUrl() const { return m_facebookUrl; }
    const std::string& twitterMessage() const { return m_twitterMessage; }
    cDialog* popup() const { return m_popup.get(); }
    guiText* bonusText() const { return m_bonusText.get(); }
    // Whether the May 9 line is drawn now.
    bool showsBonusLine() const;
    size_t effectCount() const { return m_effects.size(); }

private:
    static void runVideo(void* data);
    void onAdState(int state, void* data);
    // Detaches from the ad signal and forgets the request.
    void endVideoRequest();
    void reset();
    // Runs stage s (0..3); true when its count is done.
    bool runStage(int s);
    void finishCounting();
    void openPopup();
    void postStory();

    ButtonCallback m_onMainMenu = nullptr;
    ButtonCallback m_onMissionList = nullptr;
    ButtonCallback m_onVideo = nullptr;
    void* m_mainMenuData = nullptr;
    void* m_missionListData = nullptr;
    void* m_videoData = nullptr;
    int32_t m_videoStars = 0;
    cAnimatedText* m_missionNumberText = nullptr;
    cAnimatedText* m_counts[4] = {nullptr, nullptr, nullptr, nullptr};
    cAnimatedText* m_missionScoreText = nullptr;
    cAnimatedText* m_worldScoreText = nullptr;
    cAnimatedText* m_starsText = nullptr;
    std::unique_ptr<guiText> m_bonusText;
    guiButtonEx* m_facebookButton = nullptr;
    guiButtonEx* m_twitterButton = nullptr;
    std::vector<std::unique_ptr<cEmitter>> m_effects;
    std::unique_ptr<cDialog> m_popup;
    int m_stage = 0;
    sResults m_results;
    std::string m_facebookFormat;
    std::string m_facebookMessage;
    std::string m_facebookUrl;
    std::string m_twitterFormat;
    std::string m_twitterMessage;
    bool m_videoWatched = false;
    bool m_videoPending = false;
    // The label of the stage started last (0: none since the last reset).
    int m_lastStartedLabel = 0;
};
