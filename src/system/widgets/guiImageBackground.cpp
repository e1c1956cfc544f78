/*
 * Runs a linear alpha fade: showing or hiding sets the starting alpha and the direction, and
 * update() moves the alpha and passes it to the sprite until it reaches its limit. Once idle,
 * update() leaves the sprite's alpha alone.
 */
#include "guiImageBackground.h"

#include "system/drawing/gfxSprite.h"

guiImageBackground::guiImageBackground(int id, const Engine::iXML* parent, const char* tag)
    : guiImage(id, parent, tag)
{
}

guiImageBackground::guiImageBackground(int id, const Engine::iXML* element) : guiImage(id, element) {}

int guiImageBackground::update(float frameTime)
{
    if (m_fadeState == 0)
        return m_id;
    if (m_fadeState == 1) {
        // A full fade takes 0.2 seconds; a frame of 0.05 seconds adds 0.25.
        m_alpha += kFadeSpeed * frameTime;
        if (m_alpha >= 1.0f) {
            m_alpha = 1.0f;
            m_fadeState = 0;
        }
    } else {
        m_alpha -= kFadeSpeed * frameTime;
        if (m_alpha <= 0.0f) {
            m_alpha = 0.0f;
            m_fadeState = 0;
        }
    }
    if (m_sprite)
        m_sprite->setAlpha(m_alpha);
    return m_id;
}

void guiImageBackground::onShow()
{
    m_alpha = 0.0f;
    m_fadeState = 1;
    // A step of zero time gives the sprite its starting alpha at once, before the next timed
    // update.
    guiImageBackground::update(0.0f);
}

void guiImageBackground::onHide()
{
    m_alpha = 1.0f;
    m_fadeState = 2;
    guiImageBackground::update(0.0f);
}
