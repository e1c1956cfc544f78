/*
 * Plays a list of frames by copying each frame's stored description back into the sprite that is
 * drawn. load lets the sprite loader read the children one after another and stores each result as
 * a frame; update steps the shared state, which calls setFrame for each step taken. The frames and
 * the sprite hold separate uses of their textures, so dropping the frames does not take away the
 * texture on show.
 */
#include "gfxAnimation.h"

#include "Conversions.h"
#include "Platform.h"
#include "cTexture.h"
#include "iXML.h"

namespace {

void dropUse(Engine::cTexture*& texture)
{
    // A true result from release makes this the place that deletes the texture.
    if (texture && texture->isUsed() && texture->release())
        delete texture;
    texture = nullptr;
}

} // namespace

gfxAnimation::gfxAnimation(const Engine::iXML* parent, const char* tag) : gfxSprite(parent, nullptr)
{
    Engine::iXML* child = nullptr;
    if (parent && tag && parent->getChild(Engine::cString(tag), child) && child)
        load(child);
    else
        Platform::log("Can't load '%s' animation", tag ? tag : "");
}

gfxAnimation::gfxAnimation(const gfxAnimation& other)
    : gfxSprite(other), m_state(other.m_state), m_frameFilter(other.m_frameFilter),
      m_animationPosition(other.m_animationPosition), m_animationHotspot(other.m_animationHotspot),
      m_frames(other.m_frames)
{
    // The copied list holds the same pointers, and each copy will drop its own uses later.
    for (gfxSpriteFrame& frame : m_frames)
        if (frame.texture)
            frame.texture->addRef();
}

gfxAnimation::~gfxAnimation() { releaseFrames(); }

void gfxAnimation::releaseFrames()
{
    for (gfxSpriteFrame& frame : m_frames)
        dropUse(frame.texture);
    m_frames.clear();
}

void gfxAnimation::showTexture(Engine::cTexture* texture)
{
    // Frames that share a texture leave the use count untouched.
    if (texture == m_texture)
        return;
    if (texture)
        texture->addRef();
    releaseTexture();
    m_texture = texture;
}

void gfxAnimation::load(const Engine::iXML* element)
{
    if (!element)
        return;
    float fps = 30.0f;
    fps << element->getAttribute("fps");
    m_state.setFps(fps);
    m_state.mode << element->getAttribute("mode");
    m_animationPosition << element->getAttribute("position");
    m_animationHotspot << element->getAttribute("hotspot");

    releaseFrames();
    // The frames own their texture uses; the sprite's own use is set aside
    // while they load, so that the loader never drops a frame's use.
    Engine::cTexture* own = m_texture;
    m_texture = nullptr;
    // A first frame that names no texture falls back to the sprite's own.
    Engine::cTexture* previous = own;
    // Children in document order.
    const size_t count = element->getChildCount();
    for (size_t i = 0; i < count; ++i) {
        Engine::iXML* child = nullptr;
        if (!element->getChild(i, child) || !child)
            continue;
        const bool namesTexture = !child->getAttribute("texture").empty();
        // A frame without a texture of its own keeps the one before it.
        m_texture = namesTexture ? nullptr : previous;
        gfxSprite::load(child);
        // The reused pointer came without a use, and the frame needs one of its own to drop later.
        if (!namesTexture && m_texture)
            m_texture->addRef();
        gfxSpriteFrame frame;
        frame.texture = m_texture;
        frame.quad = m_quad;
        frame.rect = m_rect;
        frame.rect.empty = m_rect.empty;
        frame.position = m_position;
        frame.hotspot = m_hotspot;
        m_frames.push_back(frame);
        previous = m_texture;
    }
    m_texture = own;
    m_state.frameCount = static_cast<int>(m_frames.size());
    // Swaps the restored texture for the first frame's; without frames the sprite keeps its own.
    setFrame(0);
}

void gfxAnimation::update(float dt)
{
    m_state.update(dt, [this](int index) { setFrame(index); });
}

void gfxAnimation::setFrame(int index)
{
    if (m_frames.empty())
        return;
    const int last = static_cast<int>(m_frames.size()) - 1;
    // An index outside the list shows the last frame: with 4 frames, -1 and 9 both give 3.
    if (index < 0 || index > last)
        index = last;
    m_state.current = index;
    const gfxSpriteFrame& frame = m_frames[static_cast<size_t>(index)];
    showTexture(frame.texture);
    m_quad = frame.quad;
    m_rect = frame.rect;
    m_rect.empty = frame.rect.empty;
    // The frame's hotspot is added to the animation's, while the position comes from the animation
    // alone.
    m_hotspot = Engine::cPoint(frame.hotspot.x + m_animationHotspot.x, frame.hotspot.y + m_animationHotspot.y);
    m_position = m_animationPosition;
    // Set after the quad is copied, since the copy brings the frame's own filter along.
    m_quad.filter = m_frameFilter;
}
