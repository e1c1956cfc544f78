/*
 * Swaps a placeholder sprite for a web image once that has loaded. setUrl holds the requested
 * texture as m_pending, with one use and a signal connection; onTextureLoaded hands it to the base
 * sprite and fits it to the size drawn before. Connections are made per object, so copying must
 * attach again, and each must be detached before its texture can be released.
 */
#include "gfxWebSprite.h"

#include "Platform.h"
#include "cWebTexture.h"
#include "iResourceManager.h"

namespace {

// Gives null for a null pointer as well as for a texture of another kind.
Engine::cWebTexture* asWebTexture(Engine::cTexture* texture) { return dynamic_cast<Engine::cWebTexture*>(texture); }

} // namespace

gfxWebSprite::gfxWebSprite(const Engine::iXML* parent, const char* tag)
    : gfxSprite(parent, tag), m_placeholder(std::make_unique<gfxSprite>(parent, tag))
{
}

gfxWebSprite::gfxWebSprite(const gfxWebSprite& other)
    : gfxSprite(other), m_pending(other.m_pending),
      m_placeholder(other.m_placeholder ? other.m_placeholder->clone() : new gfxSprite()),
      m_placeholderShown(other.m_placeholderShown), m_listening(other.m_listening)
{
    // The copied pointer brings neither a use nor a connection, so the copy takes its own of both.
    if (m_pending) {
        m_pending->addRef();
        m_pending->m_loadedSignal.attach(this, &gfxWebSprite::onTextureLoaded);
    }
    if (m_listening)
        if (Engine::cWebTexture* current = asWebTexture(m_texture))
            current->m_loadedSignal.attach(this, &gfxWebSprite::onTextureLoaded);
}

gfxWebSprite::~gfxWebSprite()
{
    // Runs while m_listening and m_texture are still valid, as it compares them. The base
    // destructor releases the current texture only afterwards, so the detach below still finds it
    // alive.
    dropPending();
    if (m_listening)
        if (Engine::cWebTexture* current = asWebTexture(m_texture))
            current->m_loadedSignal.detach(this, &gfxWebSprite::onTextureLoaded);
}

void gfxWebSprite::dropPending()
{
    if (!m_pending)
        return;
    // The current texture's slot is the same slot: keep it when listening to it.
    if (!(m_listening && m_pending == m_texture))
        m_pending->m_loadedSignal.detach(this, &gfxWebSprite::onTextureLoaded);
    // Comes after the detach, because the last release deletes the texture together with its
    // signal.
    if (m_pending->isUsed() && m_pending->release())
        delete m_pending;
    m_pending = nullptr;
}

void gfxWebSprite::setAnchor(unsigned int anchor)
{
    gfxSprite::setAnchor(anchor);
    // Either sprite may be the one drawn, so both need the same anchor.
    m_placeholder->setAnchor(anchor);
}

void gfxWebSprite::draw(float x, float y, float angle, float scaleX, float scaleY)
{
    // The shorter overloads arrive here with this sprite's position, so the placeholder's own
    // position plays no part.
    if (m_placeholderShown)
        m_placeholder->draw(x, y, angle, scaleX, scaleY);
    else
        gfxSprite::draw(x, y, angle, scaleX, scaleY);
}

void gfxWebSprite::setUrl(const Engine::cString& url)
{
    if (url.empty()) {
        m_placeholderShown = true;
        return;
    }
    // The shown image stays until the new one arrives, since m_placeholderShown is not touched
    // from here on.
    dropPending();
    Engine::iResourceManager* resources = Engine::iResourceManager::m_this;
    Engine::cTexture* texture = resources ? resources->getTexture(url) : nullptr;
    if (!texture)
        return;
    Engine::cWebTexture* web = asWebTexture(texture);
    if (!web) {
        Platform::log("(WW) web sprite: '%s' is no web address", url.c_str());
        if (texture->isUsed() && texture->release())
            delete texture;
        return;
    }
    m_pending = web;
    m_pending->m_loadedSignal.attach(this, &gfxWebSprite::onTextureLoaded);
    // A texture loaded earlier may not signal again, so the handler is called directly.
    if (m_pending->isLoaded())
        onTextureLoaded(m_pending, nullptr);
}

void gfxWebSprite::onTextureLoaded(Engine::cWebTexture* texture, void*)
{
    // Ignores signals from anything but the pending texture, including repeats from the current
    // one, and a texture that has no image.
    if (!texture || texture != m_pending || texture->getImageWidth() == 0)
        return;
    int width = getDrawWidth();
    int height = getDrawHeight();
    // A placeholder without a size of its own shows the image at its own size.
    if (width == 0 || height == 0) {
        width = m_placeholder->getDrawWidth();
        height = m_placeholder->getDrawHeight();
    }
    if (width == 0 || height == 0) {
        width = static_cast<int>(texture->getImageWidth());
        height = static_cast<int>(texture->getImageHeight());
    }
    // Saved because setSpriteSize would rescale it. For an image 200 wide drawn at 100, hotspot 50
    // would become 25.
    const Engine::cPoint hotspot = getHotspot();
    // Must precede setTexture, which may delete the old texture.
    if (m_texture != texture && m_listening)
        if (Engine::cWebTexture* current = asWebTexture(m_texture))
            current->m_loadedSignal.detach(this, &gfxWebSprite::onTextureLoaded);
    // setTexture takes the sprite's own use (dropping the old texture's);
    // the pending use is given back.
    setTexture(texture);
    // The connection made for the pending texture now serves the current one, so nothing is
    // attached again.
    m_listening = true;
    m_pending = nullptr;
    // Cannot be the last use, as the sprite already holds its own.
    texture->release();
    Engine::cRect rect;
    rect.left = 0;
    rect.top = 0;
    rect.right = static_cast<float>(texture->getImageWidth());
    rect.bottom = static_cast<float>(texture->getImageHeight());
    rect.empty = false;
    m_scaleX = 1.0f;
    m_scaleY = 1.0f;
    setRect(rect);
    setSpriteSize(static_cast<float>(width), static_cast<float>(height));
    setHotspot(hotspot);
    m_placeholderShown = false;
}
