/*
 * Reads a row's position, spacing and alignment from XML and turns the frame range [first, last)
 * into points. draw() takes those points from layout() and sets the icon's frame before each one
 * is drawn. Without an icon nothing is drawn.
 */
#include "cTowerStars.h"

#include "system/XmlChild.h"
#include "system/drawing/gfxAnimation2.h"

#include "Conversions.h"
#include "iXML.h"

cTowerStars::cTowerStars(int id, const Engine::iXML* parent, const char* tag) : guiObject(id)
{
    const Engine::iXML* element = childOf(parent, tag);
    if (!element)
        return;
    m_position << element->getAttribute("position");
    m_delta << element->getAttribute("delta");
    m_align << element->getAttribute("align");
    m_depth << element->getAttribute("deep");
}

std::vector<std::pair<int, Engine::cVector2>> cTowerStars::layout() const
{
    std::vector<std::pair<int, Engine::cVector2>> out;
    float x = m_offset.x + m_position.x;
    const float y = m_offset.y + m_position.y;
    // Example: position x 100, no offset, delta 10, range [0, 3), so the span is 30. Centred, the
    // points are 85, 95, 105; right-aligned, 130, 120, 110; otherwise 100, 110, 120.
    const float span = m_delta * static_cast<float>(m_last - m_first);
    float step = m_delta;
    if (m_align == ALIGN_CENTRE) {
        x -= span / 2.0f;
    } else if (m_align == ALIGN_RIGHT) {
        x += span;
        step = -m_delta;
    }
    for (int rank = m_first; rank < m_last; ++rank) {
        out.emplace_back(rank, Engine::cVector2(x, y));
        x += step;
    }
    return out;
}

void cTowerStars::draw()
{
    if (!m_icon)
        return;
    for (const auto& star : layout()) {
        m_icon->setFrame(star.first);
        m_icon->draw(star.second.x, star.second.y);
    }
}
