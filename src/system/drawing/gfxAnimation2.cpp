/*
 * Plays a strip by moving the sprite's texture rectangle, with the shared state deciding when to
 * step. The sprite part must load first, because loadAnimation keeps the rectangle it read as
 * frame 0 and setFrame works out the others from that copy.
 */
#include "gfxAnimation2.h"

#include "Conversions.h"
#include "Platform.h"
#include "cTexture.h"
#include "iXML.h"

gfxAnimation2::gfxAnimation2(const Engine::iXML* element) : gfxSprite(element, nullptr)
{
    // While the base is being constructed a virtual load does not reach this class, so the
    // animation part is read here.
    if (element)
        loadAnimation(element);
}

gfxAnimation2::gfxAnimation2(const Engine::iXML* parent, const char* tag) : gfxSprite(parent, tag)
{
    Engine::iXML* child = nullptr;
    if (parent && tag && parent->getChild(Engine::cString(tag), child) && child)
        loadAnimation(child);
    else
        Platform::log("Can't load '%s' animation", tag ? tag : "");
}

void gfxAnimation2::load(const Engine::iXML* element)
{
    gfxSprite::load(element);
    loadAnimation(element);
}

void gfxAnimation2::loadAnimation(const Engine::iXML* element)
{
    if (!element)
        return;
    float fps = 30.0f;
    fps << element->getAttribute("fps");
    m_state.setFps(fps);
    m_state.mode << element->getAttribute("mode");
    m_state.frameCount << element->getAttribute("frames");
    m_baseRect = m_rect;
    m_baseRect.empty = m_rect.empty;
}

void gfxAnimation2::update(float dt)
{
    m_state.update(dt, [this](int index) { setFrame(index); });
}

void gfxAnimation2::setPlaying(bool playing)
{
    if (m_state.frameCount > 1)
        m_state.playing = playing;
}

void gfxAnimation2::setFrame(int index)
{
    const int n = m_state.frameCount;
    if (n < 1)
        return;
    // Wraps both ways: with 4 frames, -1 gives 3 and 5 gives 1.
    m_state.current = ((index % n) + n) % n;
    // The rect holds x, y, width and height.
    const int w = static_cast<int>(m_rect.right);
    const int h = static_cast<int>(m_rect.bottom);
    if (w == 0 || h == 0)
        return;
    const int imageWidth = m_texture ? static_cast<int>(m_texture->getImageWidth()) : 0;
    int x = 0;
    int y = 0;
    // With 64 x 64 frames from (0, 0) in an image 256 wide, frame 5 would start at x 320, so it
    // wraps to (64, 64).
    gfxStripFramePosition(m_state.current, static_cast<int>(m_baseRect.left), static_cast<int>(m_baseRect.top), w, h,
                          imageWidth, x, y);
    Engine::cRect rect = m_baseRect;
    rect.left = static_cast<float>(x);
    rect.top = static_cast<float>(y);
    rect.empty = false;
    setRect(rect);
}
