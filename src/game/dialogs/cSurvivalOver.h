#pragma once
// The survival game-over dialog ("game/survival_over.xml"): the score and the
// stars of the game (texts 100 and 101), play again (left, 1), leave (right,
// 2) and a continue for stars (103) whose price, lives and security strikes
// the layout's "continue" element gives. The level installs the callbacks
// and decides what a continue does; the dialog keeps the wave up to which
// stars were rewarded.

#include "system/dialogs/cDialog.h"

#include <cstdint>

class cSurvivalOver : public cDialog {
public:
    static constexpr const char* kFileName = "game/survival_over.xml";
    enum eId { kContinue = 103, kScore = 100, kStars = 101 };

    cSurvivalOver();
    ~cSurvivalOver() override;

    // The continue button's callback with its user word (the level).
    void setResumeCallback(ButtonCallback callback, void* data)
    {
        m_resumeCallback = callback;
        m_resumeData = data;
    }
    // True when a button fired; the continue button runs its callback.
    bool processInput(float frameTime) override;

    void setResult(int32_t score, int32_t stars);
    // The friends' ranking beside the score; the tournament has none to give yet.
    void fillFriendsList() {}

    int32_t getPrice() const { return m_price; }
    int32_t getLives() const { return m_lives; }
    int32_t getStrikes() const { return m_strikes; }
    int32_t getScore() const { return m_score; }
    int32_t getStars() const { return m_stars; }
    int32_t m_rewardedWave = 0;

private:
    ButtonCallback m_resumeCallback = nullptr;
    void* m_resumeData = nullptr;
    int32_t m_price = 0;
    int32_t m_lives = 0;
    int32_t m_strikes = 0;
    int32_t m_score = 0;
    int32_t m_stars = 0;
};
