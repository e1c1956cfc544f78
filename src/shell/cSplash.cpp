/*
 * Plays a series of logos as a state machine over one XML document. Once the textures are loaded,
 * loadStep fetches the document and showNextLogo builds the first sprite; update then moves its
 * alpha and calls showNextLogo again when it has faded out. The end takes both frame calls:
 * showNextLogo sets Finished, the next draw raises the finished flag, and the update after that
 * answers 1.
 */
#include "cSplash.h"

#include "Conversions.h"
#include "cApp.h"
#include "cTexture.h"
#include "iResourceManager.h"
#include "iXML.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"

namespace {

// Reads a float attribute into value when it is present.
void readFloat(const Engine::iXML* element, const char* name, float& value)
{
    const Engine::cWString& text = element->getAttribute(name);
    if (!text.empty())
        value << text;
}

} // namespace

cSplash::cSplash() = default;

cSplash::~cSplash()
{
    // The document is deleted here, so the resource manager is told to forget its name first. The
    // sprite built from it goes before both.
    m_logo.reset();
    if (m_document) {
        if (Engine::iResourceManager* resources = Engine::iResourceManager::m_this)
            resources->forget(Engine::cString(kFileName));
        delete m_document;
    }
}

void cSplash::precache()
{
    // Has to precede precacheFiles, which passes the flag on to the bar. With it off, loadStep
    // also takes every queued name in one call.
    setShowProgress(false);
    const char* files[] = {kFileName};
    precacheFiles(files, 1);
}

void cSplash::release()
{
    cResourceLoader::release();
}

int cSplash::loadStep()
{
    const int result = cResourceLoader::loadStep();
    // Once the document is held, a later completed load leaves the running logo alone.
    if (result == 1 && !m_document) {
        if (Engine::iResourceManager* resources = Engine::iResourceManager::m_this)
            m_document = resources->getXML(Engine::cString(kFileName));
        if (m_document) {
            readFloat(m_document, "speed_normal", m_speedNormal);
            readFloat(m_document, "speed_hi", m_speedHigh);
            readFloat(m_document, "timeout", m_timeout);
        }
        showNextLogo();
    }
    return result;
}

void cSplash::showNextLogo()
{
    for (;;) {
        Engine::iXML* element = nullptr;
        if (!m_document || !m_document->getChild(static_cast<size_t>(m_logoIndex), element) || !element) {
            m_state = Finished;
            return;
        }
        // An absent attribute keeps the value in force, so a speed or timeout given for one logo
        // also holds for the later ones until another replaces it.
        readFloat(element, "speed_normal", m_speedNormal);
        readFloat(element, "speed_hi", m_speedHigh);
        readFloat(element, "timeout", m_timeout);
        // The colour, in contrast, starts afresh for each logo; all zeros tells draw not to clear
        // the screen.
        m_backColor = Engine::cColor(0, 0, 0, 0);
        if (!element->getAttribute("back_color").empty())
            m_backColor << element->getAttribute("back_color");

        m_logo = std::make_unique<gfxSprite>(element, nullptr);
        m_logo->setAlpha(0.0f);
        // Counted before the texture test, so an element without a texture is passed over rather
        // than tried for ever.
        ++m_logoIndex;
        if (!m_logo->hasTexture())
            continue;

        const Engine::cTexture* texture = m_logo->getTexture();
        const int width = static_cast<int>(texture->getImageWidth());
        const int height = static_cast<int>(texture->getImageHeight());
        Engine::cRect whole;
        whole.left = 0;
        whole.top = 0;
        whole.right = static_cast<float>(width);
        whole.bottom = static_cast<float>(height);
        whole.empty = false;
        m_logo->setRect(whole);
        m_logo->setAnchor(4);
        m_logo->setHotspot(Engine::cPoint(width / 2, height / 2));

        m_state = FadingIn;
        m_elapsed = 0;
        // The first logo is there at once.
        if (m_logoIndex == 1) {
            // The index has already moved on, so 1 stands for the first child. If that one had no
            // texture, the logo after it fades in as usual.
            m_state = Holding;
            m_logo->setAlpha(1.0f);
        }
        // Undoes the high speed that a tap on the previous logo may have set.
        m_speed = m_speedNormal;
        return;
    }
}

int cSplash::update(float dt)
{
    if (!m_logo)
        return m_finished ? 1 : 0;
    float alpha = m_logo->getAlpha();
    // A change is a press or a release. The fade-out starts from the present alpha, and the
    // services are started here because the tap can skip the hold that would start them.
    if ((m_state == FadingIn || m_state == Holding) && cApp::isTouchChanged(0)) {
        m_speed = m_speedHigh;
        m_state = FadingOut;
        cApp::initServices();
    }
    // The state tests run in sequence within one call, so a logo can reach full alpha and begin
    // its hold in the same update. At speed 0.5, a fade from 0 ends once the dt values add up to
    // more than 2.
    if (m_state == FadingIn) {
        alpha += dt * m_speed;
        if (alpha > 1.0f) {
            alpha = 1.0f;
            m_state = Holding;
        }
        m_logo->setAlpha(alpha);
    }
    if (m_state == Holding) {
        m_elapsed += dt;
        if (m_elapsed >= m_timeout)
            m_state = FadingOut;
        cApp::initServices();
    }
    if (m_state == FadingOut) {
        alpha -= dt * m_speed;
        // The sprite gets a clamped value, while the unclamped one marks the end: an alpha of
        // exactly 0 waits for one more update.
        m_logo->setAlpha(alpha < 0.0f ? 0.0f : alpha);
        if (alpha < 0.0f)
            showNextLogo();
    }
    return m_finished ? 1 : 0;
}

int cSplash::draw()
{
    if (m_logo) {
        if (m_backColor != Engine::cColor(0, 0, 0, 0))
            gfxRenderer::getInstance()->clear(m_backColor.red, m_backColor.green, m_backColor.blue,
                                              m_backColor.alpha);
        m_logo->draw();
    }
    m_finished = m_state == Finished;
    return m_state;
}
