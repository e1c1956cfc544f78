/*
 * Adds a price to a button, shown either through its own font or, without one, through caption 0.
 * load() builds the optional parts and setPrice() fills in the text. draw() does more than paint:
 * it can switch the button on or off by the player's money, and it moves the plate and the price
 * to the sprite's current point.
 */
#include "cPriceButton.h"

#include "system/XmlChild.h"
#include "system/drawing/cGlow.h"
#include "system/drawing/gfxFont.h"
#include "system/drawing/gfxSprite.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iXML.h"

cPriceButton::cPriceButton(int id, const Engine::iXML* parent, const char* tag) : guiButton(id, parent, tag)
{
    // The base constructor cannot reach this class's override of load(), so the price parts are
    // loaded here.
    if (const Engine::iXML* element = childOf(parent, tag))
        cPriceButton::load(element);
}

cPriceButton::cPriceButton(int id, const Engine::iXML* element) : guiButton(id, element)
{
    cPriceButton::load(element);
}

cPriceButton::~cPriceButton() = default;

void cPriceButton::load(const Engine::iXML* element)
{
    if (!element)
        return;
    // A second load without this element keeps the font and texts of the first.
    if (const Engine::iXML* price = childOf(element, "price")) {
        m_priceFont = std::make_unique<gfxFont>(price);
        m_textBefore = price->getAttribute("string_before");
        m_textAfter = price->getAttribute("string_after");
    }
    if (const Engine::iXML* back = childOf(element, "price_back")) {
        m_priceBack = std::make_unique<guiButton>(1, back);
        // The plate's position from the layout is kept as an offset, because draw() overwrites the
        // position itself.
        m_backOffset = m_priceBack->getPosition();
    }
    m_glow = std::make_unique<cGlow>(0.5f, 0.9f, 0.5f);
}

Engine::cWString cPriceButton::priceText() const
{
    const Engine::cWString digits(m_price);
    if (!m_priceFont)
        return digits;
    return m_priceFont->getLocalizedString(m_textBefore) + digits + m_priceFont->getLocalizedString(m_textAfter);
}

void cPriceButton::setPrice(int price)
{
    // A price of -5 is stored as 0. The caption gets the digits alone, without the texts before
    // and after.
    m_price = price >= 1 ? price : 0;
    if (m_priceFont)
        m_priceFont->setText(priceText());
    else
        setCaptionText(Engine::cWString(m_price), 0);
}

void cPriceButton::setGlow(bool on)
{
    if (m_glow)
        m_glow->setEnabled(on);
}

void cPriceButton::setPriceColor(uint32_t color)
{
    if (m_priceFont)
        m_priceFont->setColor(color);
}

bool cPriceButton::spritePoint(Engine::cVector2& out) const
{
    const gfxSprite* sprite = getCurrentSprite();
    if (!sprite)
        return false;
    Engine::cVector2 p = sprite->getPosition();
    p.x += m_offset.x;
    p.y += m_offset.y;
    sprite->applyAnchor(p);
    out = p;
    return true;
}

// With the sprite at (100, 50), a hotspot of (10, 20) and a width of 60, the point is (90 + 30,
// 30) = (120, 30) before anchor and offset. Without a sprite, out is left as it was.
void cPriceButton::getPointerPoint(Engine::cVector2& out)
{
    const gfxSprite* sprite = getCurrentSprite();
    if (!sprite)
        return;
    const Engine::cPoint hotspot = sprite->getHotspot();
    Engine::cVector2 p = sprite->getPosition();
    p.x -= static_cast<float>(hotspot.x);
    p.y -= static_cast<float>(hotspot.y);
    p.x += static_cast<float>(sprite->getDrawWidth() / 2);
    sprite->applyAnchor(p);
    out = Engine::cVector2(p.x + m_offset.x, p.y + m_offset.y);
}

void cPriceButton::draw()
{
    const cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    if (m_autoEnable) {
        // Money equal to the price is enough. The check runs only here, so a button that is not
        // drawn keeps its last state.
        m_enabled = state->getMoney(false) >= m_price;
        updateVisual();
    }
    if (!m_priceFont) {
        // The price lives in caption 0: blank it while hidden.
        if (!m_showPrice)
            setCaptionText(Engine::cWString(), 0);
        guiButton::draw();
        // The caption is restored at once because setPriceVisible() only sets the flag and would
        // not bring the digits back.
        if (!m_showPrice)
            setCaptionText(Engine::cWString(m_price), 0);
        return;
    }
    guiButton::draw();
    Engine::cVector2 p;
    if (!m_showPrice || !spritePoint(p))
        return;
    if (m_priceBack) {
        m_priceBack->setPosition(Engine::cVector2(p.x + m_backOffset.x, p.y + m_backOffset.y));
        // The plate takes over the button's state on each draw, and updateVisual() makes its look
        // follow before it is painted.
        m_priceBack->m_enabled = m_enabled;
        m_priceBack->updateVisual();
        m_priceBack->draw();
    }
    const Engine::cVector2 at = m_priceFont->getPosition();
    m_priceFont->drawAt(Engine::cVector2(at.x + p.x, at.y + p.y));
}

// Both buttons are updated, but with a plate the main button's own result is dropped.
int cPriceButton::update(float frameTime)
{
    int result = guiButton::update(frameTime);
    if (m_priceBack)
        result = m_priceBack->update(frameTime);
    return result;
}
