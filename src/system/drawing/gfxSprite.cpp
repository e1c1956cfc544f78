/*
 * Keeps a quad ready for the batch renderer: loading and the setters fill in its coordinates,
 * colours, blend pair and filter flag, and a draw call works out the four corners and queues it.
 * The shorter draw overloads end in the five-argument one, so overriding that alone changes
 * drawing. Rects hold width and height in right and bottom; the drawn size is that times the
 * scale, and the hotspot counts in drawn units. The region's coordinates depend on texture, flip
 * flags and rect together, so setRect has to run after a change to the others. The sprite holds
 * one counted use of its texture.
 */
#include "gfxSprite.h"
#include "LayoutTexture.h"

#include "gfxRenderer.h"

#include "Conversions.h"
#include "cColor.h"
#include "cTexture.h"
#include "iResourceManager.h"
#include "iXML.h"

#include <GLES/gl.h>

#include <cmath>

gfxSprite::gfxSprite(const Engine::iXML* element, const char* tag)
{
    if (!element)
        return;
    if (tag) {
        Engine::iXML* child = nullptr;
        if (element->getChild(Engine::cString(tag), child) && child) {
            load(child);
            return;
        }
    }
    load(element);
}

gfxSprite::gfxSprite(const gfxSprite& other)
    : gfxObject(other), m_texture(other.m_texture), m_quad(other.m_quad), m_rect(other.m_rect),
      m_position(other.m_position), m_hotspot(other.m_hotspot), m_scaleX(other.m_scaleX),
      m_scaleY(other.m_scaleY)
{
    m_rect.empty = other.m_rect.empty;
    // The copy shares the texture object, and its destructor will release a use, so it must take
    // one here.
    if (m_texture)
        m_texture->addRef();
}

gfxSprite::~gfxSprite()
{
    releaseTexture();
}

// When release reports the last use, the renderer drops the GL name from its bind cache before the
// texture is deleted; GL may hand the same name out again, and a stale cache entry would then
// suppress a needed bind.
void gfxSprite::releaseTexture()
{
    if (m_texture && m_texture->isUsed() && m_texture->release()) {
        if (gfxRenderer::hasInstance())
            gfxRenderer::getInstance()->forgetTexture(m_texture->getGLName());
        delete m_texture;
    }
    m_texture = nullptr;
}

gfxSprite* gfxSprite::clone() const
{
    return new gfxSprite(*this);
}

void gfxSprite::setColor(uint32_t color)
{
    for (gfxVertex& v : m_quad.v)
        v.color = color;
    // Alpha is the top byte of the colour: 0x80FFFFFF gives 128 / 255, about 0.502.
    m_alpha = static_cast<float>(color >> 24) / 255.0f;
}

void gfxSprite::setAlpha(float alpha)
{
    m_alpha = alpha;
    // The fraction is cut off, so 0.5 gives 127.5 and is stored as 127, while m_alpha keeps 0.5.
    // The byte is masked rather than clamped, so callers must keep alpha within 0 to 1.
    const uint32_t a = static_cast<uint32_t>(static_cast<int>(alpha * 255.0f)) & 0xFFu;
    for (gfxVertex& v : m_quad.v)
        v.color = (v.color & 0x00FFFFFFu) | (a << 24);
}

void gfxSprite::setFlip(bool vertical, bool horizontal)
{
    if (vertical == m_flipV && horizontal == m_flipH)
        return;
    // The base call comes first because setRect reads the flip flags when it recomputes the
    // coordinates.
    gfxObject::setFlip(vertical, horizontal);
    setRect(m_rect);
}

void gfxSprite::reloadTexture()
{
    if (m_texture)
        m_texture->reload();
}

// Needs a texture, which both callers check. glTexParameteri acts on the texture currently bound,
// so the bind must come first; with name 0 the settings would land on GL's default texture
// instead.
void gfxSprite::prepareTexture()
{
    gfxRenderer* renderer = gfxRenderer::getInstance();
    renderer->bindTexture(m_texture->getGLName(), 0);
    if (m_texture->getGLName() == 0)
        return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

int gfxSprite::getDrawWidth() const
{
    // Truncated twice: a rect width of 33.7 at scale 1.5 becomes 33, then 49.5, then 49.
    return static_cast<int>(m_scaleX * static_cast<float>(static_cast<int>(m_rect.right)));
}

int gfxSprite::getDrawHeight() const
{
    return static_cast<int>(m_scaleY * static_cast<float>(static_cast<int>(m_rect.bottom)));
}

void gfxSprite::draw()
{
    draw(m_position.x, m_position.y);
}

void gfxSprite::draw(float x, float y)
{
    draw(x, y, 0.0f, 1.0f, 0.0f);
}

void gfxSprite::draw(float x, float y, float angle, float sx, float sy)
{
    const int dw = getDrawWidth();
    const int dh = getDrawHeight();
    if (dw == 0 || dh == 0)
        return;
    if (m_anchor != 0)
        applyAnchor(x, y);
    if (sy == 0.0f)
        sy = sx;
    // Read again at every draw, so a GL name that changed since the last one reaches the batch
    // key.
    m_quad.texture = m_texture ? m_texture->getGLName() : 0;

    // Corner offsets from the hotspot, which stays at (x, y) under scale and rotation. With a
    // drawn width of 40, hotspot 10 and sx 2, left is -20 and right is 60.
    const float left = -static_cast<float>(m_hotspot.x) * sx;
    const float right = static_cast<float>(dw - m_hotspot.x) * sx;
    const float top = -static_cast<float>(m_hotspot.y) * sy;
    const float bottom = static_cast<float>(dh - m_hotspot.y) * sy;
    // The corner order, left-right along the top and then the bottom, must match the order in
    // which setRect assigns coordinates.
    const float dx[4] = {left, right, left, right};
    const float dy[4] = {top, top, bottom, bottom};
    if (angle == 0.0f) {
        for (int i = 0; i < 4; ++i) {
            m_quad.v[i].x = x + dx[i];
            m_quad.v[i].y = y + dy[i];
        }
    } else {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        for (int i = 0; i < 4; ++i) {
            // Turns each offset about the hotspot: at a quarter turn the offset (10, 0) becomes
            // (0, 10).
            m_quad.v[i].x = x + dx[i] * c - dy[i] * s;
            m_quad.v[i].y = y + dx[i] * s + dy[i] * c;
        }
    }
    gfxRenderer::getInstance()->addQuad(m_quad);
}

void gfxSprite::setRect(const Engine::cRect& rect)
{
    // The argument may be m_rect itself, as in setFlip, so the flag is saved before the assignment
    // and put back after it.
    const bool empty = rect.empty;
    m_rect = rect;
    m_rect.empty = empty;
    // Without a sized texture only the rect is stored, and the coordinates wait for a later call.
    if (!m_texture || m_texture->getTextureWidth() == 0 || m_texture->getTextureHeight() == 0)
        return;
    const float tw = static_cast<float>(m_texture->getTextureWidth());
    const float th = static_cast<float>(m_texture->getTextureHeight());
    // Insetting by 0.49 texel keeps sampling inside the region's edge texels, away from neighbours
    // in the same texture. For left 0 and width 64 in a 128-texel texture, u runs from 0.49 / 128
    // to 63.51 / 128.
    float uL = (rect.left + 0.49f) / tw;
    float uR = (rect.left + rect.right - 0.49f) / tw;
    float vT = (rect.top + 0.49f) / th;
    float vB = (rect.top + rect.bottom - 0.49f) / th;
    // Mirroring exchanges coordinates only; the corner positions and the hotspot stay as they are.
    if (m_flipH)
        std::swap(uL, uR);
    if (m_flipV)
        std::swap(vT, vB);
    m_quad.v[0].u = uL; m_quad.v[0].v = vT;
    m_quad.v[1].u = uR; m_quad.v[1].v = vT;
    m_quad.v[2].u = uL; m_quad.v[2].v = vB;
    m_quad.v[3].u = uR; m_quad.v[3].v = vB;
}

void gfxSprite::getRect(Engine::cRect& rect) const
{
    rect = m_rect;
    rect.empty = m_rect.empty;
}

// Measures the plain region size from the point less the hotspot; scale and anchor do not enter.
void gfxSprite::getBounds(const Engine::cPoint& q, Engine::cRect& rect) const
{
    const float x = static_cast<float>(q.x - m_hotspot.x);
    const float y = static_cast<float>(q.y - m_hotspot.y);
    rect = Engine::cRect();
    rect.extend(x, y);
    rect.extend(x + m_rect.right, y + m_rect.bottom);
}

bool gfxSprite::hitTest(const Engine::cPoint& p, float sx, float sy) const
{
    if (sy == 0.0f)
        sy = sx;
    // The anchor is applied to a copy, so testing leaves the stored position alone.
    Engine::cVector2 pos = m_position;
    if (m_anchor != 0)
        applyAnchor(pos);
    const int ox = static_cast<int>(pos.x - static_cast<float>(m_hotspot.x));
    const int oy = static_cast<int>(pos.y - static_cast<float>(m_hotspot.y));
    const int w = static_cast<int>(sx * static_cast<float>(getDrawWidth()));
    const int h = static_cast<int>(sy * static_cast<float>(getDrawHeight()));
    // The right and lower edges are outside: position 100, hotspot 10 and width 40 at scale 1
    // cover 90 to 129, so adjoining sprites do not both claim a shared edge.
    return ox <= p.x && p.x < ox + w && oy <= p.y && p.y < oy + h;
}

bool gfxSprite::hitTestAt(const Engine::cPoint& p, const Engine::cPoint& offset) const
{
    Engine::cVector2 pos = m_position;
    if (m_anchor != 0)
        applyAnchor(pos);
    const int ox = static_cast<int>(pos.x - static_cast<float>(m_hotspot.x) + static_cast<float>(offset.x));
    const int oy = static_cast<int>(pos.y - static_cast<float>(m_hotspot.y) + static_cast<float>(offset.y));
    const int w = getDrawWidth();
    const int h = getDrawHeight();
    return ox <= p.x && p.x < ox + w && oy <= p.y && p.y < oy + h;
}

void gfxSprite::setBlendFunc(int source, int destination)
{
    // Part of the batch key: it takes effect at the next draw, and quads already queued keep their
    // own pair.
    m_quad.blendSrc = source;
    m_quad.blendDst = destination;
}

void gfxSprite::setTexture(Engine::cTexture* texture)
{
    // Setting the texture already held must not change its use count; the rest of the method still
    // runs.
    if (texture != m_texture) {
        if (texture)
            texture->addRef();
        releaseTexture();
        m_texture = texture;
    }
    if (!m_texture)
        return;
    m_quad.texture = m_texture->getGLName();
    prepareTexture();
    m_quad.v[0].u = 0;
    m_quad.v[1].u = 1; m_quad.v[1].v = 0;
    m_quad.v[2].u = 0; m_quad.v[2].v = 1;
    m_quad.v[3].u = 1; m_quad.v[3].v = 1;
}

// Scales the region to w by h and moves the hotspot in proportion. A 64-wide region at scale 1
// with hotspot 32, set to width 32, gets scale 0.5 and hotspot 16.
void gfxSprite::setSpriteSize(float w, float h)
{
    const int rw = static_cast<int>(m_rect.right);
    const int rh = static_cast<int>(m_rect.bottom);
    // The old drawn size has to be taken before the scales change, since the hotspot is measured
    // against it.
    const int dw = static_cast<int>(m_scaleX * static_cast<float>(rw));
    const int dh = static_cast<int>(m_scaleY * static_cast<float>(rh));
    // A region without size keeps its scale rather than dividing by zero.
    if (rw != 0)
        m_scaleX = w / static_cast<float>(rw);
    if (rh != 0)
        m_scaleY = h / static_cast<float>(rh);
    if (dw != 0)
        m_hotspot.x = static_cast<int32_t>(w / static_cast<float>(dw) * static_cast<float>(m_hotspot.x));
    if (dh != 0)
        m_hotspot.y = static_cast<int32_t>(h / static_cast<float>(dh) * static_cast<float>(m_hotspot.y));
}

bool gfxSprite::hasTexture() const
{
    return m_texture && m_texture->getGLName() != 0;
}

void gfxSprite::load(const Engine::iXML* element)
{
    Engine::iResourceManager* resources = Engine::iResourceManager::m_this;
    if (!element || !resources)
        return;

    m_position << element->getAttribute("position");
    m_hotspot << element->getAttribute("hotspot");
    m_anchor << element->getAttribute("anchor");

    m_alpha = 1.0f;
    m_alpha << element->getAttribute("alpha");

    // The alpha attribute is the starting alpha of the colour; setColor then writes m_alpha back
    // from the resulting colour, so both agree.
    Engine::cColor color(1, 1, 1, m_alpha);
    color << element->getAttribute("color");
    setColor(color.toABGR());

    Engine::cString textureName;
    textureName << element->getAttribute("texture");
    if (!textureName.empty()) {
        Engine::cTexture* texture = layoutTexture(resources, textureName);
        // The new use replaces the sprite's use of a texture loaded before.
        if (texture != m_texture || !texture) {
            releaseTexture();
            m_texture = texture;
        } else if (texture) {
            // The lookup brought a second use of the texture already held; giving it back leaves
            // the sprite with exactly one.
            texture->release();
        }
        if (m_texture) {
            m_quad.texture = m_texture->getGLName();
            prepareTexture();
        } else {
            m_quad.texture = 0;
        }
    } else {
        m_quad.texture = 0;
    }

    // Starts from the current flag as the fallback. Both flags must be settled before setRect
    // below.
    int flip = m_flipV ? 1 : 0;
    flip << element->getAttribute("flip_v");
    m_flipV = flip != 0;
    flip = m_flipH ? 1 : 0;
    flip << element->getAttribute("flip_h");
    m_flipH = flip != 0;

    Engine::cRect rect;
    rect.left = m_rect.left; rect.top = m_rect.top; rect.right = m_rect.right; rect.bottom = m_rect.bottom;
    rect << element->getAttribute("rect");
    rect.empty = element->getAttribute("rect").empty() && m_rect.empty;
    // The size asked for is saved here because getTextureRect may put another region into rect.
    const float readW = rect.right;
    const float readH = rect.bottom;
    Engine::cVector2 requested(readW, readH);
    requested << element->getAttribute("sprite_size");

    resources->getTextureRect(textureName, rect);
    setRect(rect);

    const int rw = static_cast<int>(m_rect.right);
    const int rh = static_cast<int>(m_rect.bottom);
    // Scales the region to the size read above, so that setSpriteSize can convert the hotspot from
    // it. With a rect width of 100, a region of 50, hotspot 50 and sprite_size 200, the scale is
    // first 2, then 4, and the hotspot becomes 100.
    m_scaleX = rw != 0 ? readW / static_cast<float>(rw) : 1.0f;
    m_scaleY = rh != 0 ? readH / static_cast<float>(rh) : 1.0f;
    // With no size requested the region is drawn at its own size.
    if (requested.x == 0.0f || requested.y == 0.0f) {
        m_scaleX = 1.0f;
        m_scaleY = 1.0f;
    } else {
        setSpriteSize(requested.x, requested.y);
    }

    int useFilter = m_quad.filter ? 1 : 0;
    useFilter << element->getAttribute("use_filter");
    setFilter(useFilter != 0);
}
