#pragma once
// The survival panel's avatar of the friend being chased: that friend's
// picture, the player's running score and a bar filling toward the
// friend's tournament score. Passing the friend moves the chase to the
// next one above; past the first the player's own picture shows.

#include "social/cPlayerAvatar.h"

#include "cRect.h"
#include "cString.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class gfxFont;
class gfxSprite;

class cTrackingPerson : public cPlayerAvatar {
public:
    using Ranking = std::vector<std::pair<Engine::cString, int32_t>>;

    // From the parent's child of that name: the avatar, "player_score",
    // "progress_bar_background" and "progress_bar_overlay", each at its own
    // position plus the avatar's, anchored with the avatar's anchor.
    cTrackingPerson(const Engine::iXML* parent, const char* child);
    ~cTrackingPerson() override;

    void draw() override;
    // A new game: the ranking is read again and the chase starts with the
    // person just above the player (the player's own best when first).
    void setPerson(const void* person) override;
    void setScore(int32_t score);

    int32_t targetScore() const { return m_targetScore; }
    int32_t score() const { return m_score; }
    int32_t targetIndex() const { return m_targetIndex; }
    // The overlay's drawn part of the full bar, 0 to 1.
    float barFraction() const;
    const Ranking& ranking() const { return m_ranking; }
    gfxFont* scoreText() const { return m_scoreText.get(); }

private:
    void showPicture(const Engine::cString& userId);
    void setBar(float fraction);

    int32_t m_targetScore = 0;
    int32_t m_score = 0;
    std::unique_ptr<gfxFont> m_scoreText;
    std::unique_ptr<gfxSprite> m_barBackground;
    std::unique_ptr<gfxSprite> m_barOverlay;
    Engine::cRect m_fullBar;
    Ranking m_ranking;
    int32_t m_targetIndex = -1;
    Engine::cString m_playerId;
};
