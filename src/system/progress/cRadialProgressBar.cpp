/*
 * Turns a progress fraction into a textured triangle fan and submits that fan directly to the
 * renderer. The constructor reads the layout, then rebuild() computes the vertices from position,
 * offset, angles and progress; the setters in this code that move the bar or change its progress
 * call it again. draw() computes no geometry and only sends the stored list, so a change to a
 * field rebuild() reads shows up after the next rebuild. The bar holds a counted use of its
 * texture until destruction.
 */
#include "cRadialProgressBar.h"
#include "system/drawing/LayoutTexture.h"

#include "system/drawing/gfxRenderer.h"

#include "Conversions.h"
#include "cColor.h"
#include "cTexture.h"
#include "iResourceManager.h"
#include "iXML.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979323846f;
// A full circle needs at least one segment; a count read from a layout is
// limited so that a bad value cannot make the fan unbounded.
constexpr unsigned int kMaxCorners = 4096;

} // namespace

cRadialProgressBar::cRadialProgressBar(int id, const Engine::iXML* element) : guiObject(id)
{
    Engine::iResourceManager* resources = Engine::iResourceManager::m_this;
    if (element && resources) {
        Engine::cString textureName;
        textureName << element->getAttribute("texture");
        if (!textureName.empty())
            m_texture = layoutTexture(resources, textureName);
        m_depth << element->getAttribute("deep");
        m_position << element->getAttribute("position");
        m_anchor << element->getAttribute("anchor");
        m_visible << element->getAttribute("visible");
        m_enabled << element->getAttribute("enable");
        m_rect << element->getAttribute("rect");
        // The on-screen size is copied out of the "rect" attribute before getTextureRect() is
        // handed m_rect, which from then on serves as the texel region for the texture
        // coordinates.
        m_diameter = m_rect.right;
        m_height = m_rect.bottom;
        resources->getTextureRect(textureName, m_rect);
        m_angleOffset << element->getAttribute("angle_offset");
        m_clockwise << element->getAttribute("clockwise");
        m_increase << element->getAttribute("increase");
        m_corners << element->getAttribute("corners");
        // A count of 0 becomes 1, so rebuild() never divides by zero when it computes the angle
        // step.
        m_corners = std::clamp(m_corners, 1u, kMaxCorners);
        Engine::cColor color(0, 1, 0, 1);
        color << element->getAttribute("color");
        m_barColor = color.toABGR();
    }
    rebuild();
}

cRadialProgressBar::~cRadialProgressBar()
{
    // The texture object is deleted only when release() returns true. The renderer must forget the
    // GL name before that, because the name is read from the object and GL may hand the same name
    // to a later texture.
    if (m_texture && m_texture->isUsed() && m_texture->release()) {
        if (gfxRenderer::hasInstance())
            gfxRenderer::getInstance()->forgetTexture(m_texture->getGLName());
        delete m_texture;
    }
    m_texture = nullptr;
}

void cRadialProgressBar::setPosition(const Engine::cVector2& position)
{
    m_position = position;
    rebuild();
}

void cRadialProgressBar::setOffset(const Engine::cVector2& offset)
{
    m_offset = offset;
    rebuild();
}

void cRadialProgressBar::setProgress(float value)
{
    // With m_increase set, 0.25 stays 0.25; without it, 0.25 becomes 0.75, so the sector shrinks
    // as the value grows.
    m_progress = std::clamp(m_increase ? value : 1.0f - value, 0.0f, 1.0f);
    rebuild();
}

void cRadialProgressBar::rebuild()
{
    m_vertices.clear();
    const float step = 2.0f * kPi / static_cast<float>(m_corners);
    const float r = m_diameter / 2.0f;
    const float sweep = m_progress * 2.0f * kPi;
    // The sector always runs from a up to a1, and the direction only decides which end sits at the
    // offset. With offset 0 and progress 0.25, clockwise covers 0 to pi/2 and the other direction
    // covers -pi/2 to 0.
    float a = m_clockwise ? m_angleOffset : m_angleOffset - sweep;
    const float a1 = m_clockwise ? m_angleOffset + sweep : m_angleOffset;

    float cx = m_position.x;
    float cy = m_position.y;
    if (m_anchor != 0 && !m_anchorRelativeParent)
        applyScreenAnchor(&m_anchor, cx, cy);
    cx += m_offset.x;
    cy += m_offset.y;

    gfxVertex centre;
    centre.x = cx;
    centre.y = cy;
    centre.color = m_barColor;
    centre.u = 0.5f;
    centre.v = 0.5f;
    m_vertices.push_back(centre);

    // The quarter turn taken off puts angle 0 at the top, since y grows downwards: c is 0 and s is
    // -1, which gives the point (cx, cy - r) and the texture coordinate (0.5, 0).
    auto rim = [&](float angle) {
        const float c = std::cos(angle - kPi / 2.0f);
        const float s = std::sin(angle - kPi / 2.0f);
        gfxVertex v;
        v.x = cx + r * c;
        v.y = cy + r * s;
        v.color = m_barColor;
        v.u = (c + 1.0f) / 2.0f;
        v.v = (s + 1.0f) / 2.0f;
        m_vertices.push_back(v);
    };
    rim(a);
    // The last step is cut short to land exactly on a1. With 8 corners and progress 0.3 the rim
    // points lie at 0, 0.125, 0.25 and 0.3 of a turn. The small tolerance keeps rounding from
    // adding a sliver at the end.
    while (a < a1 - 0.001f) {
        a = std::min(a + step, a1);
        rim(a);
    }

    if (m_texture && m_texture->getTextureWidth() != 0 && m_texture->getTextureHeight() != 0) {
        const float tw = static_cast<float>(m_texture->getTextureWidth());
        const float th = static_cast<float>(m_texture->getTextureHeight());
        for (gfxVertex& v : m_vertices) {
            // Maps 0..1 into the region, where right and bottom hold width and height. With left
            // 64, width 32 and a texture 256 wide, u = 0.5 becomes (64 + 16) / 256 = 0.3125.
            v.u = (m_rect.left + m_rect.right * v.u) / tw;
            v.v = (m_rect.top + m_rect.bottom * v.v) / th;
        }
    }
}

void cRadialProgressBar::draw()
{
    // Two vertices (no sweep) make no triangle.
    if (!m_visible || m_vertices.size() < 3)
        return;
    gfxRenderer* renderer = gfxRenderer::getInstance();
    // Geometry already queued has to go out before the texture and blend state change under it.
    renderer->flush();
    renderer->bindTexture(m_texture ? m_texture->getGLName() : 0, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Blended like the sprites, whatever the last batch left.
    renderer->setBlendEnabled(true);
    renderer->setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    renderer->setVertexFormat(gfxRenderer::VF_XY | gfxRenderer::VF_COLOR | gfxRenderer::VF_TEX);
    renderer->drawPrimitives(GL_TRIANGLE_FAN, static_cast<int>(m_vertices.size()), sizeof(gfxVertex),
                             m_vertices.data(), nullptr);
}
