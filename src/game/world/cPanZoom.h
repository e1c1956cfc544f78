#pragma once
// The level camera: zoom (screen units per map unit) and the map point shown
// at the screen's top-left corner. One finger drags the map, two pinch it, a
// double tap animates between the zoom that fits the map to the screen and
// the largest one. The view always stays inside the map. A map point p shows
// at (p - offset) x zoom.

#include "cVector2.h"

#include <cstdint>

class cWorld;

class cPanZoom {
public:
    static constexpr float kDoubleTapSeconds = 0.3f;
    static constexpr float kDoubleTapDistance = 40.0f;

    enum eZoomAnimation { NoAnimation = 0, ZoomingIn = 1, ZoomingOut = 2 };

    // The world gives the map size (not owned; may be null: no map).
    explicit cPanZoom(cWorld* world = nullptr, float maxZoom = 1.0f, float initialZoom = 1.0f);
    virtual ~cPanZoom() = default;

    // Re-centres the view at the initial zoom, within the limits.
    void reset();
    // Drag and pinch of this frame; off while the star-buying dialog is shown.
    void processInput(bool enable);
    // Double tap and zoom animation; a frame without processInput(true)
    // clears the double-tap counters.
    void update(float dt);
    // Hands zoom and offset to the renderer.
    void apply() const;
    void screenToMap(Engine::cVector2& point) const;
    void mapToScreen(Engine::cVector2& point) const;

    float getZoom() const { return m_zoom; }
    float getMinZoom() const { return m_minZoom; }
    float getMaxZoom() const { return m_maxZoom; }
    Engine::cVector2 getOffset() const { return Engine::cVector2(m_offsetX, m_offsetY); }
    int getZoomAnimation() const { return m_zoomAnimation; }
    bool isPinching() const { return m_pinching; }
    bool isDragging() const { return m_dragging; }
    // Drops the drag in progress (a widget took the touch).
    void stopDrag() { m_dragging = false; }
    // Sets the zoom and offset as given (clamped like the player's own moves).
    void setView(float zoom, float offsetX, float offsetY);

    bool m_enabled = true;
    int32_t m_tapCount = 0;
    float m_tapTime = 0;
    float m_zoomSpeed = 2.0f;
    // Off while the god hand is armed.
    bool m_doubleTapZoom = true;

private:
    // The screen and map sizes; false without a map.
    bool sizes(float& screenW, float& screenH, float& mapW, float& mapH) const;
    void limits();
    void clampOffset();
    // Moves the zoom from one value to another about the screen centre.
    void keepCentre(float from, float to);

    float m_zoom = 1.0f;
    float m_initialZoom = 1.0f;
    float m_offsetX = 0;
    float m_offsetY = 0;
    cWorld* m_world = nullptr;
    bool m_pinching = false;
    float m_pinchDistance = 0;
    float m_minZoom = 1.0f;
    float m_maxZoom = 1.0f;
    bool m_dragging = false;
    float m_lastDragX = 0;
    float m_lastDragY = 0;
    int32_t m_zoomAnimation = NoAnimation;
    float m_firstTapX = 0;
    float m_firstTapY = 0;
};
