/*
 * Draws the row of page dots with a single animation, moved and switched between two frames for
 * each dot. The constructor reads position and spacing from the screen's XML and fixes the row's
 * centre; draw() then lays out the dots from the page count set at that time.
 */
#include "cPageMarker.h"

#include "system/drawing/gfxAnimation2.h"
#include "system/drawing/gfxRenderer.h"

#include "Conversions.h"
#include "iGraphics.h"
#include "iXML.h"

cPageMarker::cPageMarker(const Engine::iXML* screen)
{
    Engine::iXML* element = nullptr;
    if (!screen || !screen->getChild(Engine::cString("page_marker"), element) || !element)
        return;
    m_positionY << element->getAttribute("position_y");
    m_spacing << element->getAttribute("delta");
    m_marker = std::make_unique<gfxAnimation2>(element, "marker");

    Engine::cVector2 position = m_marker->getPosition();
    // The computed position is used only when position_y is positive and the marker's own y is 0;
    // otherwise the marker's own position stands.
    if (m_positionY > 0 && position.y == 0) {
        Engine::iGraphics* graphics = Engine::iGraphics::m_this;
        const float width = static_cast<float>(graphics ? graphics->getWidth() : screenWidth);
        // The page count is not known yet: the row is placed as for none.
        position = Engine::cVector2((width + m_spacing) / 2, m_positionY);
        m_marker->setPosition(position);
    }
    m_markerX = position.x;
    m_markerY = position.y;
}

cPageMarker::~cPageMarker() = default;

void cPageMarker::draw()
{
    if (m_pageCount < 2 || !m_marker)
        return;
    // Half the row's length is taken off the centre: with centre 250, spacing 20 and 3 pages, the
    // dots fall at 230, 250 and 270.
    float x = m_markerX - m_spacing * static_cast<float>(m_pageCount - 1) / 2;
    for (int page = 0; page < m_pageCount; ++page) {
        m_marker->setFrame(page == m_currentPage ? 0 : 1);
        m_marker->draw(x, m_markerY);
        x += m_spacing;
    }
}
