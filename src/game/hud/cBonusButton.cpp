/*
 * Flies a revealed button in a straight line to its target and then starts an action, with the
 * stage told by what is left in m_delay and m_flyTime. reveal() rearms both from the loaded
 * values, update() uses them up, and draw() hangs particle and captions on the sprite's anchored
 * position. setPosition() keeps the base button and m_current in step, so movement should go
 * through it.
 */
#include "cBonusButton.h"

#include "Conversions.h"
#include "iXML.h"
#include "store/cBonusActionBase.h"
#include "store/cBonusActions.h"
#include "system/XmlChild.h"
#include "system/cGameSoundManager.h"
#include "system/drawing/gfxSprite.h"
#include "system/particles/cEmitter.h"
#include "system/widgets/guiText.h"

#include <algorithm>

cBonusButton::cBonusButton(int id, const Engine::iXML* parent, const char* tag) : guiButton(id, parent, tag)
{
    readAttributes(parent ? childOf(parent, tag) : nullptr);
    // The base constructor has already read the layout, so its position is the starting one.
    m_current = guiButton::getPosition();
}

void cBonusButton::readAttributes(const Engine::iXML* element)
{
    if (!element)
        return;
    m_target << element->getAttribute("to_pos");
    m_delay << element->getAttribute("delay");
    m_flyTime << element->getAttribute("fly_time");
    // An absent scale leaves the target at 1, so the button keeps its size in flight.
    const Engine::cWString scale(element->getAttribute("to_scale"));
    if (!scale.empty())
        m_targetScale << scale;
    // update() counts the working values down, so the originals are kept for the next reveal().
    m_startDelay = m_delay;
    m_startFlyTime = m_flyTime;
}

void cBonusButton::reveal(const Engine::cVector2& position)
{
    m_delay = m_startDelay;
    m_flyTime = m_startFlyTime;
    m_scale = 1.0f;
    m_soundPlayed = false;
    setPosition(position);
    m_visible = true;
}

void cBonusButton::setPosition(const Engine::cVector2& position)
{
    guiButton::setPosition(position);
    m_current = position;
}

int cBonusButton::update(float frameTime)
{
    if (m_visible) {
        // Zero still counts as waiting, so even a delay of 0 takes one frame before the flight
        // begins.
        if (m_delay >= 0.0f) {
            m_delay -= frameTime;
        } else if (m_flyTime > 0.0f) {
            if (!m_soundPlayed) {
                m_soundPlayed = true;
                if (m_sounds)
                    m_sounds->play(Engine::cString("zvezda_fly"));
            }
            // A last frame longer than the time left lands on the target.
            const float step = std::min(1.0f, frameTime / m_flyTime);
            // The step is a share of what remains, which gives constant speed: over 100 units in 1
            // s with 0.25 s frames, the first moves 25 of 100 and the second a third of 75, again
            // 25.
            Engine::cVector2 next = m_current;
            next.x += (m_target.x - m_current.x) * step;
            next.y += (m_target.y - m_current.y) * step;
            setPosition(next);
            m_scale += (m_targetScale - m_scale) * step;
            m_flyTime -= frameTime;
        } else {
            // Hiding the button right after this makes the action start once per reveal.
            if (cBonusActionBase* bonus = findBonusAction("bonus"))
                bonus->start();
            m_visible = false;
        }
    }
    return guiButton::update(frameTime);
}

void cBonusButton::draw()
{
    Engine::cVector2 anchored = m_current;
    if (getCurrentSprite()) {
        gfxSprite* sprite = getCurrentSprite();
        const Engine::cVector2 at(sprite->getPosition().x + m_offset.x, sprite->getPosition().y + m_offset.y);
        sprite->draw(at.x, at.y, 0.0f, m_scale, m_scale);
        anchored = at;
        // The anchored point, not the raw sprite position, places the particle and captions below.
        sprite->applyAnchor(anchored);
    }
    // Without any sprites both sides are null and equal, so no particle is drawn then either.
    if (m_particle && getCurrentSprite() != getDisabledSprite()) {
        m_particle->setLocalPosition(Engine::cVector2(anchored.x + m_particleDelta.x, anchored.y + m_particleDelta.y));
        m_particle->draw(-1);
    }
    for (const auto& caption : m_captions)
        if (caption->isVisible())
            caption->drawAt(Engine::cVector2(caption->getPosition().x + anchored.x, caption->getPosition().y + anchored.y));
}
