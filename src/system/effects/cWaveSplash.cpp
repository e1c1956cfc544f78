/*
 * Announces a single sign sprite after a delay, using the animation of the wave number. The
 * constructor reads the settings, start sets the animation to state 1 and loads the countdown, and
 * update spends the countdown before it steps the animation. The state is therefore already 1
 * during the wait, and draw has to test the countdown as well.
 */
#include "cWaveSplash.h"

#include "system/cXmlHolder.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "iXML.h"

#include <algorithm>

cWaveSplash::cWaveSplash(const Engine::cString& fileName)
{
    {
        cXmlHolder document(fileName);
        if (document) {
            m_delay << document->getAttribute("delay");
            Engine::iXML* prefs = nullptr;
            if (document->getChild(Engine::cString("prefs"), prefs))
                m_anim.readPrefs(prefs);
            Engine::iXML* sign = nullptr;
            if (document->getChild(Engine::cString("sign"), sign) && sign)
                m_sign = std::make_unique<gfxSprite>(sign, nullptr);
        }
    }
    m_anim.captureScreen();
}

cWaveSplash::~cWaveSplash() = default;

void cWaveSplash::start()
{
    m_anim.restart();
    m_countdown = m_delay;
}

void cWaveSplash::update(float frameTime)
{
    if (m_anim.state == 0)
        return;
    if (m_countdown > 0.0f) {
        // The step that ends the wait does not animate, and its surplus is dropped. A delay of 0.5
        // with steps of 0.2 goes 0.3, 0.1, -0.1; the fourth update is the first to animate.
        m_countdown -= frameTime;
        return;
    }
    m_anim.step(frameTime);
}

void cWaveSplash::draw()
{
    if (screenChanged)
        m_anim.captureScreen();
    if (m_anim.state == 0 || m_countdown > 0.0f || !m_sign)
        return;
    const float scale = m_anim.scale;
    const float w = scale * static_cast<float>(m_sign->getDrawWidth());
    const float h = scale * static_cast<float>(m_sign->getDrawHeight());
    m_sign->setAlpha(std::clamp(m_anim.alpha, 0.0f, 1.0f));
    m_sign->draw((static_cast<float>(m_anim.screenWidth) - w) / 2.0f, (static_cast<float>(m_anim.screenHeight) - h) / 2.0f,
                 0.0f, scale, 0.0f);
}
