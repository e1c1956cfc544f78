#pragma once
// The co-op panel's avatar of the partner: the partner's picture and name
// from the co-op session and the partner side's money.

#include "social/cPlayerAvatar.h"

#include <memory>

class cAnimatedText;
class guiManager;
class guiText;

class cOpponentView : public cPlayerAvatar {
public:
    // From the parent's child of that name: the avatar, "money" (id 1) and
    // "name" (id 2).
    cOpponentView(const Engine::iXML* parent, const char* child);
    ~cOpponentView() override;

    void draw() override;
    // The partner's money follows at once; the widgets take their input.
    void update(float frameTime) override;
    // Picture, name and money (counted up) of the session's partner.
    void setPerson(const void* person) override;

    cAnimatedText* moneyText() const { return m_money; }
    guiText* nameText() const { return m_name; }

private:
    std::unique_ptr<guiManager> m_widgets;
    cAnimatedText* m_money = nullptr;
    guiText* m_name = nullptr;
};
