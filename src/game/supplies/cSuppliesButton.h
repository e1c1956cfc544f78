#pragma once
// The button of one supply: a button loaded from its element with, beside
// its usual looks, the grayed sprite (child "button", element "grayed")
// shown while the supply is locked. While grayed it shows no particle and
// only its first caption.

#include "system/buttons/guiButton.h"

class cSuppliesButton : public guiButton {
public:
    cSuppliesButton(int id, const Engine::iXML* element);
    ~cSuppliesButton() override;

    // When changed, the current sprite becomes the grayed one (true) or the
    // normal one (false).
    void setGrayed(bool grayed);
    bool isGrayed() const { return m_grayed; }
    gfxSprite* getGrayedSprite() const { return m_grayedSprite.get(); }

    void draw() override;
    // Keeps the grayed sprite while grayed.
    void updateVisual() override;
    void load(const Engine::iXML* element) override;

private:
    void loadGrayed(const Engine::iXML* element);

    SpritePtr m_grayedSprite;
    bool m_grayed = false;
};
