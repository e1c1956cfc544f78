#pragma once
// A tower button of the tower bar: the kind's picture with its price on a
// plate. It looks disabled while the money does not cover the price, yet
// it always takes the press, and it reports the click on the press itself.

#include "cPriceButton.h"

#include <memory>

class gfxFont;
class gfxSprite;

class cTowerSlot : public cPriceButton {
public:
    // id = index + 1; the element holds the button layout and the price parts.
    cTowerSlot(int id, const Engine::iXML* element);
    ~cTowerSlot() override;

    void draw() override;
    // Press: the click sound and 1 (a click); release: 0.
    int onClick(bool down) override;
    // The current sprite's anchor mode, 0 without a sprite.
    unsigned int getAnchor() override;
    // "price_disabled" (font), "price_sprite", "price_sprite_disabled".
    void load(const Engine::iXML* element) override;
    // Into both the normal and the disabled price font.
    void setPrice(int price) override;
    // The middle of the sprite's top edge, anchored, plus the offset.
    virtual void getTipPoint(Engine::cVector2& out);

    // The index-to-kind table is the identity.
    int getKind() const { return m_id - 1; }
    void setShowPricePlate(bool on) { m_showPricePlate = on; }
    gfxFont* getDisabledPriceFont() const { return m_disabledFont.get(); }
    gfxSprite* getPricePlate() const { return m_plate.get(); }
    gfxSprite* getDisabledPricePlate() const { return m_disabledPlate.get(); }
    // Whether the money covered the price at the last draw.
    bool wasAffordable() const { return m_lastEnabled; }

private:
    bool m_showPricePlate = true;
    std::unique_ptr<gfxFont> m_disabledFont;
    std::unique_ptr<gfxSprite> m_plate;
    std::unique_ptr<gfxSprite> m_disabledPlate;
    bool m_lastEnabled = true;
};
