/*
 * Adds a locked look to a button by swapping its current sprite. loadGrayed reads the extra
 * sprite, setGrayed switches the state, and updateVisual chooses between that sprite and the base
 * class's choice. draw then uses the same flag to leave out the particle and the later captions.
 */
#include "cSuppliesButton.h"

#include "system/XmlChild.h"
#include "system/particles/cEmitter.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiText.h"

#include "iXML.h"

cSuppliesButton::cSuppliesButton(int id, const Engine::iXML* element) : guiButton(id, element)
{
    // Needed besides the override of load, because a virtual call made in the base constructor
    // cannot reach this class.
    loadGrayed(element);
}

cSuppliesButton::~cSuppliesButton() = default;

void cSuppliesButton::load(const Engine::iXML* element)
{
    guiButton::load(element);
    loadGrayed(element);
}

void cSuppliesButton::loadGrayed(const Engine::iXML* element)
{
    // Dropped first, so reloading from an element without a grayed sprite does not keep the old
    // one.
    m_grayedSprite.reset();
    if (const Engine::iXML* button = childOf(element, "button"))
        if (const Engine::iXML* grayed = childOf(button, "grayed"))
            m_grayedSprite = std::make_shared<gfxSprite>(grayed, nullptr);
    if (m_grayed)
        updateVisual();
}

void cSuppliesButton::setGrayed(bool grayed)
{
    if (grayed == m_grayed)
        return;
    m_grayed = grayed;
    updateVisual();
}

void cSuppliesButton::updateVisual()
{
    // Without a grayed sprite a locked button falls back to its normal look.
    if (m_grayed && m_grayedSprite) {
        m_current = m_grayedSprite;
        return;
    }
    guiButton::updateVisual();
}

namespace {
Engine::cVector2 add(const Engine::cVector2& a, const Engine::cVector2& b) { return {a.x + b.x, a.y + b.y}; }
} // namespace

void cSuppliesButton::draw()
{
    Engine::cVector2 at = m_offset;
    if (m_current) {
        at = add(m_current->getPosition(), m_offset);
        m_current->draw(at.x, at.y, m_angle, 1.0f, 1.0f);
        // The anchor is applied to the position after the sprite is drawn, and the particle and
        // captions are then placed from the adjusted point.
        m_current->applyAnchor(at);
    }
    if (!m_grayed && m_particle && m_current != m_disabled) {
        if (m_current)
            m_particle->setLocalPosition(add(at, m_particleDelta));
        m_particle->draw(-1);
    }
    for (size_t i = 0; i < m_captions.size(); ++i) {
        if (m_grayed && i > 0)
            break;
        if (m_captions[i]->isVisible())
            m_captions[i]->drawAt(add(m_captions[i]->getPosition(), at));
    }
}
