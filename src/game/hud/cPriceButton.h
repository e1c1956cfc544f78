#pragma once
// A button with a price: the price font (text before, the price, text
// after) and an optional plate button drawn at the button's sprite point.
// Without a "price" font the price goes into caption 0. With auto-enable
// the button enables itself by the player's money while it is drawn.

#include "system/buttons/guiButton.h"

#include "cString.h"
#include "cVector2.h"

#include <cstdint>
#include <memory>

class gfxFont;

class cPriceButton : public guiButton {
public:
    // The button from the parent's child of that tag; the price parts only
    // when that child exists.
    cPriceButton(int id, const Engine::iXML* parent, const char* tag);
    // The button and its price parts from the element itself.
    cPriceButton(int id, const Engine::iXML* element);
    ~cPriceButton() override;

    void draw() override;
    // The button, then the plate button (whose result is answered then).
    int update(float frameTime) override;
    // The price parts of the element: "price" (font with "string_before"
    // and "string_after"), "price_back" (a plate button); a fresh glow.
    void load(const Engine::iXML* element) override;

    // Prices below 1 are 0.
    virtual void setPrice(int price);
    virtual int getPrice() const { return m_price; }
    virtual void setAutoEnable(bool on) { m_autoEnable = on; }
    virtual void setGlow(bool on);
    // The middle of the sprite's top edge, anchored, plus the offset.
    virtual void getPointerPoint(Engine::cVector2& out);
    virtual void setPriceVisible(bool visible) { m_showPrice = visible; }
    virtual void setPriceColor(uint32_t color);

    void setPriceShown(bool shown) { setPriceVisible(shown); }
    bool isPriceShown() const { return m_showPrice; }
    bool isAutoEnable() const { return m_autoEnable; }
    gfxFont* getPriceFont() const { return m_priceFont.get(); }
    guiButton* getPriceBack() const { return m_priceBack.get(); }

protected:
    // The sprite's anchored point plus the offset; false without a sprite.
    bool spritePoint(Engine::cVector2& out) const;
    // Before, the digits, after.
    Engine::cWString priceText() const;

    int32_t m_price = 0;
    bool m_autoEnable = false;
    bool m_showPrice = true;
    std::unique_ptr<guiButton> m_priceBack;
    std::unique_ptr<gfxFont> m_priceFont;
    Engine::cVector2 m_backOffset{0, 0};
    Engine::cWString m_textBefore;
    Engine::cWString m_textAfter;
};
