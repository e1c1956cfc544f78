/*
 * Presents one owned sprite as a widget. Position and anchor live in the sprite itself and the
 * accessors forward to it, so there is no second copy to keep in step. The offset stays on the
 * widget and is added only while drawing, which leaves the stored position untouched.
 */
#include "guiImage.h"

#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "iXML.h"

guiImage::guiImage(int id, const Engine::iXML* parent, const char* tag) : guiObject(id)
{
    Engine::iXML* child = nullptr;
    if (parent && tag && parent->getChild(Engine::cString(tag), child) && child) {
        m_depth << child->getAttribute("deep");
        m_sprite = std::make_unique<gfxSprite>(child, nullptr);
    }
}

guiImage::guiImage(int id, const Engine::iXML* element) : guiObject(id)
{
    if (element) {
        m_depth << element->getAttribute("deep");
        m_sprite = std::make_unique<gfxSprite>(element, nullptr);
    }
}

// Defined here because the unique_ptr needs the complete gfxSprite to delete it, and the header
// only declares that class.
guiImage::~guiImage() = default;

void guiImage::draw()
{
    if (!m_sprite)
        return;
    const Engine::cVector2 p = m_sprite->getPosition();
    m_sprite->draw(p.x + m_offset.x, p.y + m_offset.y);
}

void guiImage::setColor(uint32_t color)
{
    // Kept even without a sprite, since a derived class may use it for other parts, as cBanner
    // does for its caption and particles.
    m_color = color;
    if (m_sprite)
        m_sprite->setColor(color);
}

Engine::cVector2 guiImage::getPosition()
{
    return m_sprite ? m_sprite->getPosition() : Engine::cVector2(0, 0);
}

void guiImage::setPosition(const Engine::cVector2& position)
{
    if (m_sprite)
        m_sprite->setPosition(position);
}

unsigned int guiImage::getAnchor()
{
    return m_sprite ? m_sprite->getAnchor() : 0;
}

void guiImage::setAnchor(unsigned int anchor)
{
    if (m_sprite)
        m_sprite->setAnchor(anchor);
}

bool guiImage::getAnchorRelativeParent()
{
    return m_sprite ? m_sprite->getAnchorRelativeParent() : false;
}

void guiImage::setAnchorRelativeParent(bool relative)
{
    if (m_sprite)
        m_sprite->setAnchorRelativeParent(relative);
}

void guiImage::reloadTextures()
{
    if (m_sprite)
        m_sprite->reloadTexture();
}

void guiImage::setSprite(gfxSprite* sprite)
{
    // Handing in the sprite already held must do nothing: reset() would delete it and keep the
    // dangling pointer. Null drops the current sprite.
    if (sprite != m_sprite.get())
        m_sprite.reset(sprite);
}
