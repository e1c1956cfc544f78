/*
 * Slides between pages by dragging pointer 0. While touched, m_offset follows the finger; on
 * release, update() chooses between a slide to the next page (m_state 1), one to the previous page
 * (2) and settling back to 0. Later frames carry that motion on, and wasTapped() reports on the
 * latest update().
 */
#include "cSlidePage.h"

#include "shell/cApp.h"

#include "Platform.h"

#include <algorithm>
#include <cmath>

bool cSlidePage::update(float frameTime)
{
    m_tapped = false;
    if (m_pageWidth == 0) {
        // The refusal is logged once until a non-zero width returns. Going on would divide by zero
        // in the page count below.
        if (!m_widthRefused)
            Platform::log("(EE) cSlidePage::update: page width 0 refused, the pages stay");
        m_widthRefused = true;
        m_dragging = false;
        m_wasDown = false;
        return false;
    }
    m_widthRefused = false;

    const float width = static_cast<float>(m_pageWidth);
    Engine::cVector2 point;
    if (cApp::isTouchDown(0, &point)) {
        m_lastPoint = point;
        if (!m_dragging) {
            m_dragging = true;
            // Anchoring against the current offset lets a finger catch a moving page without a
            // jump: offset 40 touched at x 100 gives anchor 60.
            m_dragAnchor = point.x - m_offset;
        }
        m_offset = point.x - m_dragAnchor;
        if (m_currentPage == 0)
            m_offset = std::min(m_offset, width);
        if (m_currentPage == m_pageCount - 1)
            m_offset = std::max(m_offset, -width);
        // A long drag turns one page per page width while the finger is down.
        if (std::fabs(static_cast<double>(m_offset)) > static_cast<double>(m_pageWidth)) {
            m_state = 0;
            // With width 320, offset 330 on page 2 gives one page: the offset becomes 10, the
            // anchor moves by 320 to match, and page 1 is current.
            const int pages = static_cast<int>(m_offset) / m_pageWidth;
            m_offset -= static_cast<float>(pages) * width;
            m_dragAnchor += static_cast<float>(pages) * width;
            m_currentPage -= pages;
        }
        m_wasDown = true;
        return m_state != 0;
    }

    m_dragging = false;
    // m_wasDown holds only in the first frame after release, so the direction is chosen once.
    if (m_wasDown && std::fabs(m_offset) > m_threshold) {
        if (m_offset > 0) {
            if (m_currentPage >= 1)
                m_state = 2;
        } else if (m_currentPage + 1 < m_pageCount) {
            m_state = 1;
        }
    }
    const float step = m_speed * frameTime;
    if (m_state == 2) {
        m_offset += step;
        if (m_offset >= width) {
            m_state = 0;
            if (m_currentPage >= 1) {
                m_offset = 0;
                --m_currentPage;
            }
        }
    } else if (m_state == 1) {
        m_offset -= step;
        if (m_offset <= -width) {
            m_state = 0;
            if (m_currentPage + 1 < m_pageCount) {
                m_offset = 0;
                ++m_currentPage;
            }
        }
    } else {
        // The limits at 0 keep a step larger than the remaining offset from overshooting.
        if (m_offset > 0)
            m_offset = std::max(0.0f, m_offset - step);
        else if (m_offset < 0)
            m_offset = std::min(0.0f, m_offset + step);
        if (m_wasDown && std::fabs(m_offset) < 2.0f)
            m_tapped = true;
    }
    m_wasDown = false;
    return false;
}

bool cSlidePage::wasTapped(Engine::cVector2* point) const
{
    // The point is written even when there was no tap.
    if (point)
        *point = m_lastPoint;
    return m_tapped;
}
