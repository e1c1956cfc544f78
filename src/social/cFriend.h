#pragma once
// One row of a friends ranking: the avatar in its frame, the name, the score,
// the place (a medal for the first three, a number for the others) and an
// optional award. The survival lists and the tournament notices are made of
// such rows.

#include "FacebookDelegate.h"
#include "cRect.h"
#include "system/widgets/guiObject.h"

#include <memory>
#include <vector>

class gfxSprite;
class gfxWebSprite;
class guiImage;
class guiText;
namespace Engine {
class iXML;
}

class cFriend : public guiObject {
public:
    // The parts come from the layout's children "avatar", "avatar_frame",
    // "prize_place" (optional), "user_name", "score", "place" and "award"
    // (optional); the player's row takes the layout's player scales and positions.
    cFriend(int id, const Engine::iXML* layout, const sFacebookUser& person, int32_t score, int playerRow);
    ~cFriend() override;

    void draw() override;
    void setOffset(const Engine::cVector2& offset) override;
    Engine::cVector2 getPosition() override { return m_position; }
    void setPosition(const Engine::cVector2& position) override;
    void reloadTextures() override {}

    void setPlace(int32_t place);
    void setScore(int32_t score);
    void setAward(int32_t stars);

    int32_t place() const { return m_place; }
    int32_t score() const { return m_score; }
    const sFacebookUser& person() const { return m_person; }
    gfxWebSprite* avatar() const { return m_avatar.get(); }
    const std::vector<guiObject*>& drawnItems() const { return m_drawn; }
    guiText* placeText() const { return m_placeText.get(); }
    guiImage* prizeImage() const { return m_prize.get(); }
    float avatarScale() const { return m_avatarScale; }

private:
    // Hides one item and shows the other in its place among the drawn items.
    void swapDrawn(guiObject* hide, guiObject* show);

    int32_t m_place = 0;
    int32_t m_score = 0;
    Engine::cVector2 m_position{0, 0};
    std::unique_ptr<gfxWebSprite> m_avatar;
    std::unique_ptr<gfxSprite> m_frame;
    std::unique_ptr<guiImage> m_prize;
    Engine::cRect m_prizeRect;
    std::unique_ptr<guiText> m_name;
    std::unique_ptr<guiText> m_scoreText;
    std::unique_ptr<guiText> m_placeText;
    std::unique_ptr<guiText> m_award;
    bool m_awardShown = false;
    float m_avatarScale = 1.0f;
    float m_frameScale = 1.0f;
    sFacebookUser m_person;
    std::vector<guiObject*> m_drawn;
};
