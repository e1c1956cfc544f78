/*
 * Gives the base tile a second set of sprites by swapping them into the base's own slots, so its
 * drawing and look-choosing code needs no knowledge of the checked flag. The flag and the set on
 * show are tracked apart, because clicks under a lock change only the flag.
 */
#include "cPackCheckBox.h"
#include "system/XmlChild.h"

#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "iXML.h"

namespace {

std::unique_ptr<gfxSprite> spriteFrom(const Engine::iXML* element)
{
    if (!element)
        return nullptr;
    return std::make_unique<gfxSprite>(element, nullptr);
}

} // namespace

cPackCheckBox::cPackCheckBox(int id, const Engine::iXML* parent, const char* tag) : cPackButton(id, parent, tag)
{
    bool checked = false;
    if (const Engine::iXML* button = childOf(childOf(parent, tag), "button")) {
        checked << button->getAttribute("state");
        m_out2 = spriteFrom(childOf(button, "out2"));
        m_pressed2 = spriteFrom(childOf(button, "pressed2"));
        m_disabled2 = spriteFrom(childOf(button, "disabled2"));
    }
    setChecked(checked);
}

cPackCheckBox::~cPackCheckBox()
{
    // The base's raw pointers are cleared before the sprites they point to are destroyed.
    m_current = nullptr;
    m_currentInner = nullptr;
}

void cPackCheckBox::showCheckedSet()
{
    // Each swap undoes the one before, so a repeat for the same flag would bring back the wrong
    // set.
    if (m_checked == m_secondShown)
        return;
    // A look the second set lacks stays the first set's on both sides.
    if (m_out2)
        m_out.swap(m_out2);
    if (m_pressed2)
        m_pressedSprite.swap(m_pressed2);
    if (m_disabled2)
        m_disabled.swap(m_disabled2);
    m_secondShown = m_checked;
}

void cPackCheckBox::setChecked(bool checked)
{
    m_checked = checked;
    if (m_lockVisible)
        return;
    showCheckedSet();
    // After a swap m_current still points at the sprite now put aside, so the look must be chosen
    // again.
    updateVisual();
}

int cPackCheckBox::onClick(bool down)
{
    if (cPackButton::onClick(down) != 1)
        return 0;
    m_checked = !m_checked;
    if (!m_lockVisible) {
        showCheckedSet();
        updateVisual();
    }
    return 1;
}
