/*
 * Turns coordinates given relative to a screen corner, edge or centre, or to a box, into absolute
 * ones. The screen helpers share one table keyed by mode, while the box helper has its own, and
 * both free helpers add the renderer's camera position last. gfxObject::applyAnchor uses the table
 * alone, so its result carries no camera offset.
 */
#include "gfxObject.h"

#include "gfxRenderer.h"

// Modes using w - x or h - y measure inward from the right or bottom edge: at width 480, mode 1
// turns x = 10 into 470. Mode 0 and unknown modes change nothing.
void applyAnchorTable(unsigned int mode, float& x, float& y)
{
    const float w = static_cast<float>(screenWidth);
    const float h = static_cast<float>(screenHeight);
    const float halfW = static_cast<float>(screenWidth / 2);
    const float halfH = static_cast<float>(screenHeight / 2);
    switch (mode) {
    case 1: x = w - x; break;
    case 2: x = w - x; y = h - y; break;
    case 3: y = h - y; break;
    case 4: x += halfW; y += halfH; break;
    case 5: x += halfW; break;
    case 6: x = w - x; y += halfH; break;
    case 7: x += halfW; y = h - y; break;
    case 8: y += halfH; break;
    default: break;
    }
}

static void addCamera(float& x, float& y)
{
    float cx = 0, cy = 0;
    gfxRenderer::getInstance()->getCameraPosition(cx, cy);
    x += cx;
    y += cy;
}

void applyScreenAnchor(const unsigned int* mode, float& x, float& y)
{
    if (mode)
        applyAnchorTable(*mode, x, y);
    addCamera(x, y);
}

// A null or unknown mode skips the alignment but still gets the camera, whereas mode 0 aligns to
// the top left. With centre 100 and width 40, mode 1 turns x = 5 into 115.
void applyBoxAnchor(const unsigned int* mode, const Engine::cVector2& c, const Engine::cPoint& size,
                    float& x, float& y)
{
    const float a = static_cast<float>(size.x) / 2;
    const float b = static_cast<float>(size.y) / 2;
    switch (mode ? *mode : 0xFFFFFFFFu) {
    case 0: x += c.x - a; y += c.y - b; break;
    case 1: x = c.x + a - x; y += c.y - b; break;
    case 2: x = c.x + a - x; y = c.y + b - y; break;
    case 3: x += c.x - a; y = c.y + b - y; break;
    case 4: x += c.x; y += c.y; break;
    case 5: x += c.x; y += c.y - b; break;
    case 6: x = c.x + a - x; y += c.y; break;
    case 7: x += c.x; y = c.y + b - y; break;
    case 8: x += c.x - a; y += c.y; break;
    default: break;
    }
    addCamera(x, y);
}

void gfxObject::setFlip(bool vertical, bool horizontal)
{
    m_flipV = vertical;
    m_flipH = horizontal;
}

void gfxObject::getFlip(bool& vertical, bool& horizontal) const
{
    vertical = m_flipV;
    horizontal = m_flipH;
}

void gfxObject::applyAnchor(float& x, float& y) const
{
    applyAnchorTable(m_anchor, x, y);
}

void gfxObject::applyAnchor(Engine::cVector2& position) const
{
    applyAnchorTable(m_anchor, position.x, position.y);
}
