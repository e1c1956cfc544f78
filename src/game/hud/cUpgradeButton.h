#pragma once
// Buttons of the tower info panel: a button with a price caption, and the
// upgrade button that also carries the perk icon of the node it leads to.

#include "system/guiButton.h"

class gfxAnimation2;

class cPriceButton : public guiButton {
public:
    cPriceButton(int id, const Engine::iXML* parent, const char* tag) : guiButton(id, parent, tag) {}
    // The price in the first caption.
    void setPrice(int price);
    void setPriceShown(bool shown) { m_priceShown = shown; }
    int getPrice() const { return m_price; }
    bool isPriceShown() const { return m_priceShown; }
    void draw() override;

private:
    int m_price = 0;
    bool m_priceShown = true;
};

class cUpgradeButton : public cPriceButton {
public:
    cUpgradeButton(int id, const Engine::iXML* parent, const char* tag) : cPriceButton(id, parent, tag) {}
    void setIcon(gfxAnimation2* icon) { m_icon = icon; }
    gfxAnimation2* getIcon() const { return m_icon; }
    // The icon over the button (frame 1 when disabled), then the button.
    void draw() override;

private:
    gfxAnimation2* m_icon = nullptr;
};
