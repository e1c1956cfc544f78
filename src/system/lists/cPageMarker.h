#pragma once
// The row of page dots under a paged selector: one dot per page, the current
// page's dot highlighted. The owner sets the page count and current page.

#include <memory>

class gfxAnimation2;
namespace Engine { class iXML; }

class cPageMarker {
public:
    // Reads the screen element's "page_marker" child; without it there is no marker.
    explicit cPageMarker(const Engine::iXML* screen);
    virtual ~cPageMarker();

    cPageMarker(const cPageMarker&) = delete;
    cPageMarker& operator=(const cPageMarker&) = delete;

    // Nothing below two pages or without a marker; else the row centred on
    // the marker position, frame 0 for the current page and 1 for the others.
    void draw();

    int m_pageCount = 0;
    int m_currentPage = 0;
    float m_positionY = 0.0f;
    float m_spacing = 0.0f;
    std::unique_ptr<gfxAnimation2> m_marker;
    float m_markerX = 0.0f;
    float m_markerY = 0.0f;
};
