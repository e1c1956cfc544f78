/*
 * Runs one frame: update advances transport, loader, clock, input, views and sound in that order,
 * and render draws the result. Services are reached through global pointers that may be null, and
 * such a step is skipped. Views discarded during a frame are deleted in a sweep near its end, so
 * they stay valid while the passes and callbacks run.
 */
#include "logic/cLogic.h"

#include "Platform.h"
#include "cView.h"
#include "iEngine.h"
#include "iGraphics.h"
#include "iInput.h"
#include "iTime.h"
#include "logic/ViewRegistry.h"
#include "net/cSockTransition.h"
#include "sound/cSoundManager.h"

namespace Engine {

namespace {

float frameTime()
{
    return iTime::m_this ? iTime::m_this->getDelta() : 0.0f;
}

// Milliseconds between two clock readings (the 32-bit clock may wrap).
float elapsedMs(uint32_t from, uint32_t to)
{
    // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x10 gives 32.
    return static_cast<float>(to - from);
}

} // namespace

void cLogic::setPause(bool paused)
{
    // The callback runs before the flag changes, so isPaused still gives the old state inside it.
    if (m_pauseCallback)
        m_pauseCallback(paused);
    m_paused = paused;
}

void cLogic::update()
{
    const uint32_t phaseStart = Platform::getClockMilliseconds();

    if (cSockTransition* transport = cSockTransition::m_this)
        transport->update(frameTime());
    if (iEngine::m_this && iEngine::m_this->m_resourceLoader)
        iEngine::m_this->m_resourceLoader->update();

    // While stopped, clock, input and views stand still, but discarded views are still deleted.
    if (m_stopped) {
        views::sweepDiscarded();
        return;
    }

    if (iGraphics* graphics = iGraphics::m_this) {
        cRect viewport;
        graphics->getViewport(viewport);
        int x = 0, y = 0;
        Platform::getTouchPosition(x, y);
        const cPoint screen(x - static_cast<int32_t>(viewport.left), y - static_cast<int32_t>(viewport.top));
        cPoint virtualPoint;
        graphics->screenToVirtual(screen, virtualPoint);
        m_touchOffset = cVector2(static_cast<float>(virtualPoint.x), static_cast<float>(virtualPoint.y));
    }

    if (iTime::m_this)
        iTime::m_this->update();
    if (iInput::m_this)
        iInput::m_this->update();

    if (!m_paused) {
        ++m_frameCount;
        // A running fade holds back both update passes; the fade itself still advances below.
        if (!views::anyFading()) {
            views::runFirstPass();
            views::runSecondPass();
        }
        views::stepFades(frameTime());
        if (m_postUpdateHook)
            m_postUpdateHook();
    }

    const float total = iTime::m_this ? iTime::m_this->getTime() : 0.0f;
    // 15 frames in 0.25 seconds give 60. Paused updates are not counted, so the rate falls to 0
    // during a pause.
    if (total - m_lastFpsTime > kFpsPeriod) {
        m_fps = static_cast<float>(m_frameCount) / (total - m_lastFpsTime);
        m_lastFpsTime = total;
        m_frameCount = 0;
    }

    const uint32_t first = Platform::getClockMilliseconds();
    m_updateTime = elapsedMs(phaseStart, first);
    const uint32_t second = Platform::getClockMilliseconds();
    m_secondTime = elapsedMs(first, second);

    if (cSoundManager* sound = cSoundManager::m_this)
        sound->update(frameTime());

    if (m_updateCallback)
        m_updateCallback(frameTime());

    views::sweepDiscarded();

    m_updateTime += elapsedMs(second, Platform::getClockMilliseconds());
}

void cLogic::render()
{
    iGraphics* graphics = iGraphics::m_this;
    // The callback replaces the whole scene, cursor included; only presenting is left to do here.
    if (m_renderCallback) {
        m_renderCallback();
        if (graphics)
            graphics->present();
        return;
    }
    if (!graphics)
        return;
    graphics->beginScene();
    views::drawControls();
    // Drawn after the controls so that the cursor lies on top.
    if (iCursor* cursor = iCursor::m_this) {
        cursor->update();
        cursor->draw();
    }
    graphics->endScene();
}

void cLogic::reloadProfile()
{
    if (m_reloadProfileCallback)
        m_reloadProfileCallback();
}

} // namespace Engine
