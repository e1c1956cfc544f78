/*
 * Moves a prize box through waiting, rocking and flying to the top centre of the screen, then
 * reports its arrival to the game. update picks the phase from m_delay, m_rocking and m_flyTime,
 * in that order. Until the flight, follow keeps the box on its map point; from then on update
 * alone moves it. A tap goes through sendOff, which cuts the first two phases short.
 */
#include "cPrizeBoxButton.h"

#include "game/cGame.h"
#include "game/world/cPanZoom.h"
#include "shell/cApp.h"
#include "system/XmlChild.h"
#include "system/drawing/gfxObject.h"
#include "system/drawing/gfxSprite.h"
#include "system/particles/cEmitter.h"

#include "Platform.h"

using Engine::cVector2;

cPrizeBoxButton::cPrizeBoxButton(int id, const Engine::iXML* layout) : guiButton(id, layout, "prize_button")
{
    readAttributes(childOf(layout, "prize_button"));
    // The sound name is known only after readAttributes has run.
    seasonal::play(m_dropSound);
}

cPrizeBoxButton::~cPrizeBoxButton() = default;

void cPrizeBoxButton::readAttributes(const Engine::iXML* element)
{
    seasonal::read(element, "delay", m_delay);
    m_rocking.load(element);
    seasonal::read(element, "rock_left_up", m_rockLeftUp);
    seasonal::read(element, "rock_right_down", m_rockRightDown);
    seasonal::read(element, "fly_to_hide_time", m_flyTime);
    seasonal::read(element, "drop_sound", m_dropSound);
    m_flyParticle = seasonal::stoppedEmitter(element, "fly_particle");
}

cVector2 cPrizeBoxButton::topCentre() { return cVector2(static_cast<float>(screenWidth) * 0.5f, 0.0f); }

void cPrizeBoxButton::place(const cVector2& mapPoint)
{
    m_mapPoint = mapPoint;
    follow(nullptr);
}

// A null camera takes the map point as a screen point, which place relies on. Following also stops
// once delay and rocking are over, before m_sentOff is set by the first flight step.
void cPrizeBoxButton::follow(const cPanZoom* camera)
{
    // Once on its way it keeps its own screen course.
    if (m_sentOff || (m_delay < 0 && !m_rocking.isRocking()))
        return;
    cVector2 at = m_mapPoint;
    if (camera)
        camera->mapToScreen(at);
    setPosition(at);
}

// m_current keeps the centre, while the base class gets the top left corner: a sprite 64 wide
// centred at x 100 is placed at x 68.
void cPrizeBoxButton::setPosition(const cVector2& position)
{
    m_current = position;
    cVector2 corner = position;
    if (const gfxSprite* sprite = getOutSprite()) {
        corner.x -= static_cast<float>(sprite->getDrawWidth()) * 0.5f;
        corner.y -= static_cast<float>(sprite->getDrawHeight()) * 0.5f;
    }
    guiButton::setPosition(corner);
}

int cPrizeBoxButton::update(float frameTime)
{
    guiButton::update(frameTime);
    if (!m_visible)
        return m_id;
    // A delay of 0 still takes this branch for one frame, which makes it negative and records the
    // landing point.
    if (m_delay >= 0) {
        m_delay -= frameTime;
        m_enabled = true;
        if (m_delay < 0) {
            m_landing = m_current;
            Platform::log("(II) cPrizeBoxButton: prize box %d rocks", m_id);
        }
    } else if (m_rocking.isRocking()) {
        m_enabled = true;
        if (m_rocking.step(frameTime))
            m_target = topCentre();
        setAngle(m_rocking.angle);
    } else if (m_flyTime > 0) {
        m_enabled = false;
        if (!m_sentOff)
            Platform::log("(II) cPrizeBoxButton: prize box %d flies up", m_id);
        m_sentOff = true;
        // The box covers the share k of the way still left, worked out from the flight time before
        // this frame is deducted. With k at 0.25 and the target at y 0, a box at y 400 moves to y
        // 300.
        const float k = seasonal::stepFactor(frameTime, m_flyTime);
        setPosition(cVector2(m_current.x + (m_target.x - m_current.x) * k, m_current.y + (m_target.y - m_current.y) * k));
        if (m_flyParticle) {
            // draw skips an emitter in state 2, so it is restarted at the box before being moved
            // along.
            if (m_flyParticle->m_state == 2)
                seasonal::restart(m_flyParticle, &m_current);
            m_flyParticle->setPosition(&m_current);
        }
        m_flyTime -= frameTime;
    } else {
        arrive();
    }
    return m_id;
}

void cPrizeBoxButton::arrive()
{
    // Hiding comes first: isCollected is already true when the game is told, and update returns
    // early from then on, so the arrival is reported once.
    dismiss();
    Platform::log("(II) cPrizeBoxButton: prize box %d collected", m_id);
    if (cGame* game = cGame::get()) {
        game->notifyPrizeBox();
        game->startSantaClausEffect();
    }
}

int cPrizeBoxButton::onClick(bool down)
{
    const int clicked = guiButton::onClick(down);
    if (clicked != 1)
        return clicked;
    // The touch is consumed and the camera drag stopped so that the tap does not also move the
    // map.
    cApp::consumeTouch(0);
    if (cGame* game = cGame::get())
        if (game->m_camera)
            game->m_camera->stopDrag();
    sendOff();
    Platform::log("(II) cPrizeBoxButton: prize box %d tapped", m_id);
    return clicked;
}

void cPrizeBoxButton::sendOff()
{
    // The target is set here because the rocking step that normally sets it is cut short.
    m_target = topCentre();
    m_delay = 0;
    m_rocking.time = 0;
}

void cPrizeBoxButton::draw()
{
    if (m_flyParticle && m_flyParticle->m_state != 2)
        m_flyParticle->draw(-1);
    guiButton::draw();
}

void cPrizeBoxButton::dismiss()
{
    m_visible = false;
    m_enabled = false;
    seasonal::stop(m_flyParticle);
}
