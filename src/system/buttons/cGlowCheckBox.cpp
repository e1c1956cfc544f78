/*
 * Draws and updates a check box inside an extra glow of its own, passing both calls on to the base
 * class, and reports the current sprite's anchored position.
 */
#include "cGlowCheckBox.h"

#include "system/drawing/cGlow.h"
#include "system/drawing/gfxSprite.h"

cGlowCheckBox::cGlowCheckBox(int id, const Engine::iXML* parent, const char* tag)
    : guiCheckBox(id, parent, tag), m_secondGlow(std::make_unique<cGlow>(0.5f, 0.9f, 0.5f))
{
}

// Defined here because destroying the unique_ptr needs the full cGlow type, which the header only
// declares.
cGlowCheckBox::~cGlowCheckBox() = default;

void cGlowCheckBox::draw()
{
    m_secondGlow->begin();
    guiCheckBox::draw();
    m_secondGlow->end();
}

int cGlowCheckBox::update(float frameTime)
{
    m_secondGlow->update(frameTime);
    return guiCheckBox::update(frameTime);
}

void cGlowCheckBox::setGlowEnabled(bool enabled)
{
    m_secondGlow->setEnabled(enabled);
}

Engine::cVector2* cGlowCheckBox::getScreenPosition(Engine::cVector2& out)
{
    if (!m_current)
        return nullptr;
    Engine::cVector2 at = m_current->getPosition();
    m_current->applyAnchor(at);
    out = Engine::cVector2(at.x + m_offset.x, at.y + m_offset.y);
    return &out;
}
