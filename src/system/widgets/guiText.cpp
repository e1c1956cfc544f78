/*
 * Wraps a bitmap font as a widget, so that nearly every operation is passed on to the font. Both
 * constructors end in load, which creates the font from an XML element and reads the depth and the
 * strings put around the text. Without an element there is no font, so the methods that use it
 * test m_font first: setters then do nothing and getters answer zero, false or an empty string.
 */
#include "guiText.h"

#include "system/drawing/gfxFont.h"

#include "Conversions.h"
#include "Platform.h"
#include "iXML.h"

using Engine::cString;
using Engine::cVector2;
using Engine::cWString;

guiText::guiText(int id, const Engine::iXML* parent, const char* tag) : guiObject(id)
{
    Engine::iXML* child = nullptr;
    if (parent && tag && parent->getChild(cString(tag), child) && child)
        load(child);
    else
        Platform::log("(EE) guiText, not found: %s", tag ? tag : "");
}

guiText::guiText(int id, const Engine::iXML* element) : guiObject(id)
{
    if (element)
        load(element);
}

guiText::~guiText() = default;

void guiText::load(const Engine::iXML* element)
{
    if (!element)
        return;
    // Loading again replaces the font, so a pointer taken earlier from getFont no longer holds.
    m_font = std::make_unique<gfxFont>(element);
    m_depth << element->getAttribute("deep");
    m_stringBefore = element->getAttribute("string_before");
    m_stringAfter = element->getAttribute("string_after");
}

void guiText::draw()
{
    if (!m_font)
        return;
    // The offset is added for this draw only; the font keeps its own position, so repeated draws
    // do not drift.
    const cVector2 p = m_font->getPosition();
    drawAt(cVector2(p.x + m_offset.x, p.y + m_offset.y));
}

void guiText::drawAt(const cVector2& point)
{
    if (m_font)
        m_font->drawAt(point);
}

void guiText::setColor(uint32_t color)
{
    m_color = color;
    if (m_font)
        m_font->setColor(color);
}

cVector2 guiText::getPosition()
{
    return m_font ? m_font->getPosition() : cVector2(0, 0);
}

void guiText::setPosition(const cVector2& position)
{
    if (m_font)
        m_font->setPosition(position);
}

unsigned int guiText::getAnchor()
{
    return m_font ? m_font->getAnchor() : 0;
}

void guiText::setAnchor(unsigned int anchor)
{
    if (m_font)
        m_font->setAnchor(anchor);
}

bool guiText::getAnchorRelativeParent()
{
    return m_font ? m_font->getAnchorRelativeParent() : false;
}

void guiText::setAnchorRelativeParent(bool relative)
{
    if (m_font)
        m_font->setAnchorRelativeParent(relative);
}

void guiText::reloadTextures()
{
    if (m_font)
        m_font->reloadTexture();
}

void guiText::setText(const cWString& text)
{
    if (!m_font)
        return;
    // The three parts are joined here and nowhere else, so a string changed through
    // setStringBefore or setStringAfter shows only after the next setText.
    m_font->setText(m_font->getLocalizedString(m_stringBefore) + m_font->getLocalizedString(text) +
                    m_font->getLocalizedString(m_stringAfter));
}

cWString guiText::getText()
{
    return m_font ? m_font->getText() : cWString();
}

void guiText::setSize(const cVector2& size)
{
    if (m_font)
        m_font->setSize(size);
}

cVector2 guiText::getSize() const
{
    return m_font ? m_font->getSize() : cVector2(0, 0);
}
