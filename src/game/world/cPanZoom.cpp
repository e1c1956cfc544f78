/*
 * Turns touches into a zoom and a map offset and hands both to the renderer. Within a frame
 * processInput comes before update, since it sets the enabled flag that update needs and clears
 * again; apply then sends the result. The minimum zoom follows from the screen and map sizes, so
 * reset, setView and update refresh it first.
 */
#include "cPanZoom.h"

#include "cWorld.h"
#include "system/drawing/gfxRenderer.h"

#include "shell/cApp.h"
#include "store/cStoreOverlays.h"

#include <algorithm>
#include <cmath>

cPanZoom::cPanZoom(cWorld* world, float maxZoom, float initialZoom)
    : m_zoom(initialZoom), m_initialZoom(initialZoom), m_world(world), m_maxZoom(maxZoom)
{
}

bool cPanZoom::sizes(float& screenW, float& screenH, float& mapW, float& mapH) const
{
    screenW = static_cast<float>(screenWidth);
    screenH = static_cast<float>(screenHeight);
    mapW = m_world ? static_cast<float>(m_world->getMapWidth()) : 0.0f;
    mapH = m_world ? static_cast<float>(m_world->getMapHeight()) : 0.0f;
    // The four outputs are filled even when the result is false; true means that all of them can
    // be divided by.
    return mapW > 0 && mapH > 0 && screenW > 0 && screenH > 0;
}

void cPanZoom::limits()
{
    float w, h, mw, mh;
    if (!sizes(w, h, mw, mh)) {
        // Nothing to fit: the view stays at the map's corner.
        m_offsetX = m_offsetY = 0;
        return;
    }
    // The larger ratio makes the map cover the screen both ways. A 960 x 640 screen on a 1920 x
    // 960 map gives max(0.5, 0.667) = 0.667, which shows the full height and 1440 units of the
    // width.
    const float m = std::max(w / mw, h / mh);
    if (m != m_minZoom) {
        m_minZoom = m;
        m_zoom = std::min(std::max(m_zoom, m_minZoom), m_maxZoom);
        clampOffset();
    }
}

void cPanZoom::clampOffset()
{
    float w, h, mw, mh;
    if (!sizes(w, h, mw, mh)) {
        m_offsetX = m_offsetY = 0;
        return;
    }
    // The screen spans w / zoom map units, so on a 1920 wide map a 960 screen at zoom 1 allows
    // offsets from 0 to 960.
    m_offsetX = std::min(std::max(0.0f, m_offsetX), mw - w / m_zoom);
    m_offsetY = std::min(std::max(0.0f, m_offsetY), mh - h / m_zoom);
}

void cPanZoom::keepCentre(float from, float to)
{
    const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
    // Half of the change in visible width goes to each side. From zoom 1 to 2 a 960 screen shows
    // 480 units instead of 960, so the offset grows by 240. Near a map edge the clamp below may
    // still shift the centre.
    m_offsetX += (w / from - w / to) * 0.5f;
    m_offsetY += (h / from - h / to) * 0.5f;
    m_zoom = to;   // the limits are the new zoom's
    clampOffset();
}

void cPanZoom::reset()
{
    limits();
    m_zoom = std::min(std::max(m_initialZoom, m_minZoom), m_maxZoom);
    float w, h, mw, mh;
    if (sizes(w, h, mw, mh)) {
        m_offsetX = std::min(std::max(0.0f, (mw - w / m_zoom) * 0.5f), mw - w / m_zoom);
        m_offsetY = std::min(std::max(0.0f, (mh - h / m_zoom) * 0.5f), mh - h / m_zoom);
    } else {
        m_offsetX = m_offsetY = 0;
    }
    m_enabled = true;
}

void cPanZoom::setView(float zoom, float offsetX, float offsetY)
{
    limits();
    m_zoom = std::min(std::max(zoom, m_minZoom), m_maxZoom);
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    clampOffset();
}

void cPanZoom::processInput(bool enable)
{
    if (cApp::m_buyStars && cApp::m_buyStars->isShown())
        enable = false;
    m_enabled = enable;
    if (!enable || m_zoomAnimation != NoAnimation)
        return;

    const int touches = cApp::getTouchCount();
    if (touches == 1) {
        // A finger left over from a pinch starts a new drag, never a jump.
        m_pinching = false;
        Engine::cVector2 point;
        if (!cApp::isTouchDown(0, &point))
            return;
        if (!m_dragging) {
            m_dragging = true;
        } else {
            const float dx = std::trunc(point.x - m_lastDragX);
            const float dy = std::trunc(point.y - m_lastDragY);
            // Screen distance becomes map distance, so the map keeps up with the finger: 10 units
            // right at zoom 2 lower the offset by 5. The first frame of a drag only records the
            // point.
            m_offsetX -= dx / m_zoom;
            m_offsetY -= dy / m_zoom;
            clampOffset();
        }
        m_lastDragX = point.x;
        m_lastDragY = point.y;
        return;
    }
    if (touches == 2) {
        m_dragging = false;
        Engine::cVector2 a, b;
        if (!cApp::isTouchDown(0, &a) || !cApp::isTouchDown(1, &b))
            return;
        const float dx = std::trunc(a.x - b.x), dy = std::trunc(a.y - b.y);
        const float d = std::sqrt(dx * dx + dy * dy);
        if (!m_pinching) {
            m_pinching = true;
        } else if (m_pinchDistance > 0) {
            // Two fingers that began on one point change nothing until they part.
            const float z1 = std::min(std::max(m_zoom + (d - m_pinchDistance) / m_pinchDistance, m_minZoom), m_maxZoom);
            keepCentre(m_zoom, z1);
        }
        m_pinchDistance = d;
        return;
    }
    m_pinching = false;
    m_dragging = false;
}

void cPanZoom::update(float dt)
{
    if (!m_enabled) {
        // A half-made double tap is forgotten, and a running zoom animation waits until input is
        // enabled again.
        m_tapCount = 0;
        m_tapTime = 0;
        m_enabled = false;
        return;
    }
    limits();
    if (m_zoomAnimation == NoAnimation) {
        Engine::cVector2 point;
        const bool down = cApp::isTouchDown(0, &point);
        // A tap counts when the finger lifts, not when it lands.
        if (!down && cApp::isTouchChanged(0))
            ++m_tapCount;
        if (down) {
            if (m_tapCount == 1) {
                const float dx = point.x - m_firstTapX, dy = point.y - m_firstTapY;
                // A second press too far from the first drops the earlier tap; the block below
                // then records this press as a new first one.
                if (std::sqrt(dx * dx + dy * dy) > kDoubleTapDistance) {
                    m_tapCount = 0;
                    m_tapTime = 0;
                }
            }
            if (m_tapCount == 0) {
                m_firstTapX = point.x;
                m_firstTapY = point.y;
            }
        }
        if (m_tapCount != 0 && m_doubleTapZoom) {
            m_tapTime += dt;
            // The time runs from the first release, and the second release has to fall within it:
            // 0.25 s zooms, 0.35 s starts over.
            if (m_tapTime <= kDoubleTapSeconds) {
                if (m_tapCount >= 2) {
                    m_tapCount = 0;
                    m_tapTime = 0;
                    // A tie zooms out.
                    m_zoomAnimation = std::fabs(m_zoom - m_minZoom) < std::fabs(m_zoom - m_maxZoom) ? ZoomingIn
                                                                                                    : ZoomingOut;
                }
            } else {
                m_tapCount = 0;
                m_tapTime = 0;
            }
        }
    } else {
        // At the default speed of 2 per second, going from zoom 0.5 to 1 takes a quarter of a
        // second.
        const float step = m_zoomSpeed * dt;
        float z1 = m_zoom;
        if (m_zoomAnimation == ZoomingOut) {
            z1 = m_zoom - step;
            if (z1 <= m_minZoom) {
                z1 = m_minZoom;
                m_zoomAnimation = NoAnimation;
            }
        } else {
            z1 = m_zoom + step;
            if (z1 >= m_maxZoom) {
                z1 = m_maxZoom;
                m_zoomAnimation = NoAnimation;
            }
        }
        keepCentre(m_zoom, z1);
    }
    m_enabled = false;
}

void cPanZoom::apply() const
{
    gfxRenderer* renderer = gfxRenderer::getInstance();
    renderer->setCameraZoom(m_zoom);
    renderer->setCameraPosition(m_offsetX, m_offsetY);
    renderer->applyCamera();
}

void cPanZoom::screenToMap(Engine::cVector2& point) const
{
    // Exact inverse of mapToScreen: at zoom 2 and offset (100, 50), screen (40, 20) is map (120,
    // 60).
    point = Engine::cVector2(point.x / m_zoom + m_offsetX, point.y / m_zoom + m_offsetY);
}

void cPanZoom::mapToScreen(Engine::cVector2& point) const
{
    point = Engine::cVector2((point.x - m_offsetX) * m_zoom, (point.y - m_offsetY) * m_zoom);
}
