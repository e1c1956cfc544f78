/*
 * Redraws its look each frame from the money in the game state, yet stays open to presses. Drawing
 * compares money with price, refreshes the sprite when the answer changes and picks the matching
 * plate and font. The press handler answers on the way down and runs the press listeners. The
 * plates and the disabled font are optional, so each use checks for them.
 */
#include "cTowerSlot.h"

#include "system/XmlChild.h"
#include "system/drawing/gfxFont.h"
#include "system/drawing/gfxSprite.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iXML.h"
#include "sound/cSoundManager.h"

cTowerSlot::cTowerSlot(int id, const Engine::iXML* element) : cPriceButton(id, element)
{
    // The base constructor cannot reach this override, so the price parts are read here.
    cTowerSlot::load(element);
    // With this off, draw() refreshes the visual just when affordability flips or no sprite is
    // current.
    m_autoEnable = false;
}

cTowerSlot::~cTowerSlot() = default;

void cTowerSlot::load(const Engine::iXML* element)
{
    if (!element)
        return;
    if (const Engine::iXML* font = childOf(element, "price_disabled"))
        m_disabledFont = std::make_unique<gfxFont>(font);
    if (const Engine::iXML* plate = childOf(element, "price_sprite"))
        m_plate = std::make_unique<gfxSprite>(plate);
    if (const Engine::iXML* plate = childOf(element, "price_sprite_disabled"))
        m_disabledPlate = std::make_unique<gfxSprite>(plate);
}

void cTowerSlot::setPrice(int price)
{
    cPriceButton::setPrice(price);
    if (m_disabledFont)
        m_disabledFont->setText(priceText());
}

unsigned int cTowerSlot::getAnchor()
{
    const gfxSprite* sprite = getCurrentSprite();
    return sprite ? sprite->getAnchor() : 0;
}

int cTowerSlot::onClick(bool down)
{
    // A release ends the pressed look wherever the finger is, so the hover test comes after it.
    if (!down) {
        m_pressed = false;
        updateVisual();
        return 0;
    }
    if (!m_hovered)
        return 0;
    m_pressed = true;
    updateVisual();
    if (m_clickSound && Engine::cSoundManager::m_this)
        Engine::cSoundManager::m_this->playOnce(m_clickSound);
    callListeners(m_pressListeners);
    return 1;
}

// Leaves out unchanged when there is no sprite, so the caller should give it a usable value first.
void cTowerSlot::getTipPoint(Engine::cVector2& out)
{
    const gfxSprite* sprite = getCurrentSprite();
    if (!sprite)
        return;
    Engine::cVector2 p;
    spritePoint(p);
    p.x += static_cast<float>(sprite->getDrawWidth() / 2);
    out = p;
}

void cTowerSlot::draw()
{
    const cGameState* state = cApp::m_gameState;
    // A price equal to the money is covered: 100 buys at 100, 99 does not. No game state counts as
    // not covered.
    const bool enabled = state && state->getMoney(false) >= m_price;
    // Holds the real affordability while the visual is updated and the base draws; the last line
    // of this method sets it back to true.
    m_enabled = enabled;
    if (m_autoEnable || enabled != m_lastEnabled || !m_current)
        updateVisual();
    m_lastEnabled = enabled;
    guiButton::draw();
    Engine::cVector2 p;
    if (spritePoint(p) && m_showPricePlate) {
        const Engine::cVector2 at = m_priceFont ? m_priceFont->getPosition() : Engine::cVector2(0, 0);
        // Font and plate positions are offsets from the sprite point: a font at (5, 40) with the
        // sprite at (100, 10) is drawn at (105, 50).
        const Engine::cVector2 fontAt(at.x + p.x, at.y + p.y);
        if (m_priceFont)
            m_priceFont->drawAt(fontAt);
        if (enabled) {
            if (m_plate) {
                const Engine::cVector2 q = m_plate->getPosition();
                m_plate->draw(q.x + p.x, q.y + p.y);
            }
            if (m_priceFont)
                m_priceFont->drawAt(fontAt);
        } else {
            if (m_disabledPlate) {
                const Engine::cVector2 q = m_disabledPlate->getPosition();
                m_disabledPlate->draw(q.x + p.x, q.y + p.y);
            }
            if (m_disabledFont)
                m_disabledFont->drawAt(fontAt);
        }
    }
    // The slot always takes the press: the drop decides what the money buys.
    m_enabled = true;
}
