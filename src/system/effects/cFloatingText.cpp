/*
 * Shows short texts that rise and fade. The constructor takes the speeds, the surrounding strings
 * and the font from XML. Both public add methods end in the private one, which joins the strings
 * and queues an item at alpha 1. Each update ages that list and draw renders what is left, so
 * items run out even when no font was loaded.
 */
#include "cFloatingText.h"

#include "system/drawing/gfxFont.h"

#include "Conversions.h"
#include "iXML.h"

#include <string>

using Engine::cString;
using Engine::cWString;

cFloatingText::cFloatingText(const Engine::iXML* element)
{
    if (!element)
        return;
    m_speed << element->getAttribute("speed");
    m_speedAlpha << element->getAttribute("speed_alpha");
    m_stringBefore = element->getAttribute("string_before");
    m_stringAfter = element->getAttribute("string_after");
    Engine::iXML* font = nullptr;
    if (element->getChild(cString("font"), font) && font)
        m_font = std::make_unique<gfxFont>(font);
}

cFloatingText::~cFloatingText()
{
    m_items.clear();
    m_font.reset();
}

void cFloatingText::add(const cWString& text, const Engine::cVector2& position)
{
    sItem item;
    item.text = m_stringBefore + text + m_stringAfter;
    item.position = position;
    m_items.push_back(item);
}

void cFloatingText::addNumber(int value, const Engine::cVector2& position)
{
    add(cWString(std::to_wstring(value)), position);
}

void cFloatingText::addText(const char* text, const Engine::cVector2& position)
{
    cWString wide;
    // The cast through unsigned char keeps bytes from 0x80 up positive: 0xE9 becomes character
    // 0xE9, not a sign-extended value. Null counts as empty text.
    for (const char* p = text ? text : ""; *p; ++p)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    add(wide, position);
}

void cFloatingText::update(float frameTime)
{
    for (auto it = m_items.begin(); it != m_items.end();) {
        // Alpha starts at 1, so an item lives 1 / speed_alpha seconds: at 0.5 it is dropped after
        // 2 s.
        it->alpha -= frameTime * m_speedAlpha;
        if (it->alpha <= 0.0f) {
            it = m_items.erase(it);
        } else {
            it->position.y -= frameTime * m_speed;
            ++it;
        }
    }
}

void cFloatingText::draw()
{
    if (!m_font)
        return;
    for (const sItem& item : m_items) {
        m_font->setAlpha(item.alpha);
        m_font->drawText(item.position, item.text);
    }
}
