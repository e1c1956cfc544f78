/*
 * Draws the icon at the button's position plus offset, then the button on top of it.
 */
#include "cUpgradeButton.h"

#include "system/drawing/gfxAnimation2.h"

void cUpgradeButton::draw()
{
    if (m_icon && m_visible) {
        const Engine::cVector2 at = getPosition();
        m_icon->setFrame(m_enabled ? 0 : 1);
        m_icon->draw(at.x + m_offset.x, at.y + m_offset.y);
    }
    cPriceButton::draw();
}
