#pragma once
// The survival game-over dialog ("game/survival_over.xml"): the game's score
// and stars, the friends ranking with the player's row marked, sharing on
// Facebook and Twitter, play again (left), leave (right) and a paid resume
// whose lives, security strikes and price come from the layout's
// "resume_survival_settings". The level installs the actions.

#include "system/dialogs/cDialog.h"

#include "cString.h"

#include <cstdint>
#include <memory>
#include <string>

class cXmlHolder;
class guiList;

class cSurvivalOver : public cDialog {
public:
    static constexpr const char* kFileName = "game/survival_over.xml";
    enum eId {
        kResume = 100,
        kScore = 101,
        kStars = 102,
        kLives = 103,
        kStrikes = 104,
        kFacebook = 105,
        kTwitter = 106,
        kList = 107,
    };

    cSurvivalOver();
    ~cSurvivalOver() override;

    // The resume button's action with its user word (the level).
    void setResumeCallback(ButtonCallback callback, void* data)
    {
        m_resumeCallback = callback;
        m_resumeData = data;
    }
    // True when the dialog is done with this press (it then hides itself,
    // except after a resume the action did not carry out, which leaves it
    // open); the share buttons keep it open.
    bool processInput(float frameTime) override;
    void show(bool visible) override;

    void setResult(int32_t score, int32_t stars);
    // The tournament's display ranking, one row each, the player's marked.
    void fillFriendsList();

    // The share text of a network's template: the first "%d" the map scheme
    // + 1, the first "%s" the world title, the next two "%d" the score. The
    // placeholders are taken from the template only; the values are never
    // read again.
    static Engine::cWString shareText(const Engine::cWString& format, int32_t scheme, const Engine::cWString& title,
                                      int32_t score);

    int32_t getPrice() const { return m_price; }
    int32_t getLives() const { return m_lives; }
    int32_t getStrikes() const { return m_strikes; }
    int32_t getScore() const { return m_score; }
    int32_t getStars() const { return m_stars; }
    const Engine::cWString& facebookText() const { return m_facebookText; }
    const Engine::cWString& twitterText() const { return m_twitterText; }
    guiList* list() const { return m_list; }
    // The last share text sent (for the network of that button id).
    const std::string& lastShared() const { return m_lastShared; }
    // Waves up to which stars were rewarded in this game.
    int32_t m_rewardedWave = 0;

private:
    void share(int id);

    ButtonCallback m_resumeCallback = nullptr;
    void* m_resumeData = nullptr;
    Engine::cWString m_facebookText;
    Engine::cWString m_twitterText;
    std::unique_ptr<cXmlHolder> m_layout;
    int32_t m_lives = 0;
    int32_t m_strikes = 0;
    int32_t m_price = 0;
    int32_t m_score = 0;
    int32_t m_stars = 0;
    guiList* m_list = nullptr;
    std::string m_lastShared;
};
