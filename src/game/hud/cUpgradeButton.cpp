#include "game/hud/cUpgradeButton.h"

#include "system/gfxAnimation2.h"


void cPriceButton::setPrice(int price)
{
    m_price = price;
    setCaptionText(Engine::cWString(price), 0);
}

void cPriceButton::draw()
{
    if (!m_priceShown)
        setCaptionText(Engine::cWString(), 0);
    guiButton::draw();
    if (!m_priceShown)
        setPrice(m_price);
}

void cUpgradeButton::draw()
{
    if (m_icon && m_visible) {
        const Engine::cVector2 at = getPosition();
        m_icon->setFrame(m_enabled ? 0 : 1);
        m_icon->draw(at.x + m_offset.x, at.y + m_offset.y);
    }
    cPriceButton::draw();
}
