#pragma once
// The upgrade button of the tower info panel: a price button that also
// carries the perk icon of the node it leads to.

#include "cPriceButton.h"

class gfxAnimation2;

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
