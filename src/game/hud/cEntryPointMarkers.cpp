/*
 * Points to path starts that lie outside the view, with fading markers on the edge of a bordered
 * rectangle. update() only moves the shared alpha up and down and writes it to the sprites, while
 * draw() works out each position anew from the camera. It follows the line from the view centre to
 * the start of the path and puts the marker where that line crosses a side. setMarker() chooses
 * which paths take part, and m_drawn keeps the screen positions of the latest draw().
 */
#include "cEntryPointMarkers.h"

#include "shell/GameHelpers.h"
#include "game/world/cPanZoom.h"
#include "game/world/cPath.h"
#include "game/world/cWorld.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "Platform.h"
#include "iConstants.h"
#include "iXML.h"

#include <cmath>
#include <vector>

namespace {

// Each value is read once and kept for the life of the program, so a default used on the first
// call also stays. Only the first letter of the key is looked at, which suits just "width" and
// "height".
int graphicsConstant(const char* key, int def)
{
    static int width = -1, height = -1;
    int& cached = key[0] == 'w' ? width : height;
    if (cached < 0) {
        cached = def;
        if (Engine::iConstants* constants = Engine::iConstants::m_this)
            constants->getInt("graphics", key, cached, def);
    }
    return cached;
}

// Replaces the alpha byte and keeps the colour: 0.5 gives 127, or 0x7F, in the top byte.
uint32_t withAlpha(uint32_t color, float alpha)
{
    const uint32_t a = static_cast<uint32_t>(alpha * 255.0f) & 0xFFu;
    return (color & 0x00FFFFFFu) | (a << 24);
}

} // namespace

cEntryPointMarkers::cEntryPointMarkers(cWorld* world, cPanZoom* camera) : m_world(world), m_camera(camera)
{
    const cXmlHolder document{Engine::cString(kFileName)};
    const Engine::iXML* root = document.get();
    if (!root)
        return;
    float speed = 1.0f;
    speed << root->getAttribute("speed");
    // The attribute is really the seconds of one fade: 2 gives a rate of 0.5 per second, so out
    // and in again takes 4 s. Zero or less falls back to 1.
    m_fadeRate = speed > 0 ? 1.0f / speed : 1.0f;
    const Engine::cWString& borders = root->getAttribute("borders");
    if (!borders.empty()) {
        // The values are left, top, right and bottom, in the order draw() takes them.
        cArray<float, 4> values;
        values << borders;
        for (int i = 0; i < 4; ++i)
            m_borders[i] = values[static_cast<size_t>(i)];
    }
    if (childOf(root, "marker")) {
        m_marker = std::make_unique<gfxSprite>(root, "marker");
        // The loaded colour is kept because update() overwrites the sprite's own on each frame.
        m_markerColor = m_marker->getColor();
    }
    if (childOf(root, "shadow")) {
        m_shadow = std::make_unique<gfxSprite>(root, "shadow");
        m_shadowColor = m_shadow->getColor();
    }
    if (childOf(root, "exclamation")) {
        m_exclamation = std::make_unique<gfxSprite>(root, "exclamation");
        m_exclamationColor = m_exclamation->getColor();
    }
}

cEntryPointMarkers::~cEntryPointMarkers() = default;

void cEntryPointMarkers::reset()
{
    m_markers.clear();
    // Lets the message about a start point inside the level appear once more for each path.
    m_insideLogged.clear();
    m_alpha = 1.0f;
    m_fadingIn = false;
}

void cEntryPointMarkers::setMarker(int pathId, bool shown)
{
    m_markers[pathId] = shown;
}

void cEntryPointMarkers::update(float dt)
{
    const float step = dt * m_fadeRate;
    if (m_fadingIn) {
        m_alpha += step;
        if (m_alpha >= 1.0f) {
            m_alpha = 1.0f;
            m_fadingIn = false;
        }
    } else {
        m_alpha -= step;
        if (m_alpha <= 0.0f) {
            m_alpha = 0.0f;
            m_fadingIn = true;
        }
    }
    if (m_marker)
        m_marker->setColor(withAlpha(m_markerColor, m_alpha));
    if (m_shadow)
        m_shadow->setColor(withAlpha(m_shadowColor, m_alpha));
    if (m_exclamation)
        m_exclamation->setColor(withAlpha(m_exclamationColor, m_alpha));
}

void cEntryPointMarkers::draw()
{
    // Cleared before the early returns, so no positions from an earlier frame remain when nothing
    // is drawn.
    m_drawn.clear();
    if (!m_world || !m_camera)
        return;
    const float z = m_camera->getZoom();
    // Written as a negation so that NaN is turned away too, before the divisions by the zoom.
    if (!(z > 0))
        return;
    const Engine::cVector2 offset = m_camera->getOffset();
    const float x0 = offset.x, y0 = offset.y;
    // The visible size in world units: a width of 1024 at zoom 2 covers 512.
    const float w = static_cast<float>(graphicsConstant("width", 1024)) / z;
    const float h = static_cast<float>(graphicsConstant("height", 768)) / z;
    const float l = m_borders[0], t = m_borders[1], r = m_borders[2], b = m_borders[3];
    // Corners of the view moved inward by the borders: A and B are the top ones, C and D the
    // bottom ones. M below is the centre of the whole view, not of this rectangle.
    const Engine::cVector2 A(x0 + l, y0 + t), B(x0 + w - r, y0 + t);
    const Engine::cVector2 C(x0 + l, y0 + h - b), D(x0 + w - r, y0 + h - b);
    const Engine::cVector2 M(x0 + w / 2, y0 + h / 2);
    // Spacing between neighbouring markers; without the exclamation sprite it is 0 and nothing
    // gets moved apart.
    const float spanX = m_exclamation ? static_cast<float>(m_exclamation->getDrawWidth()) : 0.0f;
    const float spanY = m_exclamation ? static_cast<float>(m_exclamation->getDrawHeight()) : 0.0f;

    std::vector<Engine::cVector2> placed;
    for (const auto& entry : m_markers) {
        if (!entry.second)
            continue;
        const cPath* path = m_world->getPath(entry.first);
        Engine::cVector2 S;
        if (!path || !path->getPoint(0.0f, S))
            continue;
        const float angle = std::atan2(S.y - M.y, S.x - M.x);
        // Sides in order: top, bottom, left, right.
        const Engine::cVector2* sides[4][2] = {{&A, &B}, {&C, &D}, {&A, &C}, {&B, &D}};
        int side = -1;
        Engine::cVector2 P;
        for (int k = 0; k < 4 && side < 0; ++k)
            if (segmentsIntersect(M, S, *sides[k][0], *sides[k][1])) {
                // The first side with a finite crossing wins, so a line through the top left
                // corner counts as top. Non-finite results are passed over and the next side is
                // tried.
                getSegmentsIntersection(M, S, *sides[k][0], *sides[k][1], P);
                if (std::isfinite(P.x) && std::isfinite(P.y))
                    side = k;
            }
        if (side < 0) {
            // Once per path until the markers are reset, not every frame.
            if (m_insideLogged.insert(entry.first).second)
                Platform::log("Path (id %d) inside level, but his start point should be outside.", entry.first);
            continue;
        }
        const bool alongX = side < 2;
        const float span = alongX ? spanX : spanY;
        // A marker too close to one already placed is set one span beyond it along the same side:
        // with a span of 40, a marker at x 110 near another at 100 moves to 140.
        for (const Engine::cVector2& other : placed) {
            const float dx = other.x - P.x, dy = other.y - P.y;
            if (std::sqrt(dx * dx + dy * dy) < span) {
                P = other;
                if (alongX)
                    P.x += span;
                else
                    P.y += span;
                break;
            }
        }
        placed.push_back(P);
        // From world to screen, rounded up to whole pixels: with offset 100 and zoom 2, x 150.3
        // becomes 100.6 and then 101.
        const Engine::cVector2 screen(std::ceil((P.x - x0) * z), std::ceil((P.y - y0) * z));
        m_drawn[entry.first] = screen;
        if (m_shadow)
            m_shadow->draw(screen.x, screen.y, angle, 1.0f, 1.0f);
        if (m_marker)
            m_marker->draw(screen.x, screen.y, angle, 1.0f, 1.0f);
        if (m_exclamation) {
            // The sprite's own position is an offset from the marker and is turned with it, while
            // the sprite itself is drawn upright. At a quarter turn an offset of (-30, 0) becomes
            // about (0, -30).
            const Engine::cVector2 own = m_exclamation->getPosition();
            const float c = std::cos(angle), s = std::sin(angle);
            const float ex = std::ceil(screen.x + own.x * c - own.y * s);
            const float ey = std::ceil(screen.y + own.x * s + own.y * c);
            m_exclamation->draw(ex, ey);
        }
    }
}
