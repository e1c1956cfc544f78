#pragma once
// Blinking arrows at the edge of the visible map toward the start of every
// path on which units are about to arrive. The waves switch them on and off;
// the level updates and draws them in screen units.

#include "cVector2.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>

class cPanZoom;
class cWorld;
class gfxSprite;

class cEntryPointMarkers {
public:
    static constexpr const char* kFileName = "game/entrypointmarkers.xml";

    // Reads "speed", "borders" and the sprites "marker", "shadow" and
    // "exclamation"; without the file nothing is drawn.
    cEntryPointMarkers(cWorld* world, cPanZoom* camera);
    virtual ~cEntryPointMarkers();
    cEntryPointMarkers(const cEntryPointMarkers&) = delete;
    cEntryPointMarkers& operator=(const cEntryPointMarkers&) = delete;

    // No markers, fully shown, fading out next.
    void reset();
    void setMarker(int pathId, bool shown);
    // Fades the markers out and in, one way in "speed" seconds.
    void update(float dt);
    void draw();

    float getAlpha() const { return m_alpha; }
    bool isFadingIn() const { return m_fadingIn; }
    const std::map<int, bool>& getMarkers() const { return m_markers; }
    // The screen point of each marker of the last draw.
    const std::map<int, Engine::cVector2>& getDrawnPoints() const { return m_drawn; }

private:
    cWorld* m_world = nullptr;
    cPanZoom* m_camera = nullptr;
    std::unique_ptr<gfxSprite> m_marker;
    std::unique_ptr<gfxSprite> m_shadow;
    std::unique_ptr<gfxSprite> m_exclamation;
    uint32_t m_markerColor = 0xFFFFFFFFu;
    uint32_t m_shadowColor = 0xFFFFFFFFu;
    uint32_t m_exclamationColor = 0xFFFFFFFFu;
    float m_fadeRate = 1.0f;
    float m_alpha = 1.0f;
    bool m_fadingIn = false;
    // left, top, right, bottom margins in map units
    float m_borders[4] = {0, 0, 0, 0};
    std::map<int, bool> m_markers;
    // Paths whose start lies inside the view, logged once each until reset.
    std::set<int> m_insideLogged;
    std::map<int, Engine::cVector2> m_drawn;
};
