#pragma once
// Horizontal page sliding for paged selectors: the pages follow a finger
// drag, slide on to the next or previous page when released far enough and
// spring back otherwise; a release that barely moved is a tap. The owner
// updates it once per frame and reads and writes its fields directly.

#include "cVector2.h"

class cSlidePage {
public:
    cSlidePage() = default;
    virtual ~cSlidePage() = default;

    // Polls pointer 0; true while the finger is down and a slide started
    // earlier is still running.
    bool update(float frameTime);
    // Whether the last update ended a tap; *point receives the last touch point.
    bool wasTapped(Engine::cVector2* point = nullptr) const;

    float m_speed = 100.0f;       // slide speed, units per second
    float m_threshold = 20.0f;    // displacement at release that turns a page
    Engine::cVector2 m_lastPoint; // pointer 0 the last time it was down
    bool m_dragging = false;
    float m_dragAnchor = 0.0f;    // touch x minus offset when the drag began
    float m_offset = 0.0f;        // positive towards the previous page
    int m_state = 0;              // 0 idle or springing back, 1 to the next page, 2 to the previous
    int m_pageCount = 0;
    int m_currentPage = 0;
    int m_pageWidth = 100;        // units per page
    bool m_wasDown = false;
    bool m_tapped = false;

private:
    // A page width of 0 cannot divide the drag into pages: refused, logged once.
    bool m_widthRefused = false;
};
