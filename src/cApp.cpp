#include "cApp.h"

#include "Platform.h"
#include "cGameState.h"
#include "cProfile.h"
#include "iGraphics.h"
#include "iInput.h"
#include "iLogic.h"
#include "sound/cSoundManager.h"

#include <GLES/gl.h>

bool cApp::onInit(void*)
{
    Engine::iLogic* logic = Engine::iLogic::m_this;
    if (!logic) {
        Platform::log("(EE) cApp::onInit: no logic loop");
        return false;
    }
    m_started = false;
    logic->setRenderCallback(onRender);
    logic->setUpdateCallback(onUpdate);
    logic->setPauseCallback(onPause);
    // The menu music, when sound is on and a device exists.
    if (Engine::cSoundManager* sound = Engine::cSoundManager::m_this)
        sound->playMusic("menu");
    return true;
}

bool cApp::onShutdown(void*)
{
    if (m_gameState) {
        m_gameState->save();
        delete m_gameState;
        m_gameState = nullptr;
    }
    // The profile writes itself once more as it goes.
    delete Engine::cProfile::m_this;
    m_started = false;
    if (Engine::iLogic* logic = Engine::iLogic::m_this)
        logic->setStopped(true);
    return true;
}

void cApp::onRender()
{
    // An empty scene: the device's end of scene clears the frame to the game's
    // colour and draws the developer overlay.
    if (Engine::iGraphics* graphics = Engine::iGraphics::m_this) {
        graphics->setBackColor(Engine::cColor(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]));
        graphics->beginScene();
        graphics->endScene();
        return;
    }
    glClearColor(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

cExplodingManager* cApp::m_particles = nullptr;
cGame* cApp::m_game = nullptr;
cGameState* cApp::m_gameState = nullptr;
bool cApp::m_prizeBoxFlag = false;
bool cApp::m_started = false;

cGameState* cApp::replaceGameState()
{
    // One state at a time: the old one goes before the new one is built.
    delete m_gameState;
    m_gameState = nullptr;
    m_gameState = new cGameState();
    return m_gameState;
}

void cApp::start()
{
    m_started = true;
    // A profile left by an earlier start in this process belongs to another run.
    if (Engine::cProfile* stale = Engine::cProfile::m_this) {
        stale->setSaveSuppressed(true);
        delete stale;
    }
    cGameState* state = replaceGameState();
    if (!cGameState::isProfileEmpty())
        state->load();
    state->save();
}

void cApp::onUpdate(float)
{
    if (!m_started)
        start();
    refreshTouches();
    m_backRequest = false;
}

void cApp::onPause(bool paused)
{
    Platform::log("onPause %d", paused ? 1 : 0);
    if (paused) {
        if (Engine::iInput* input = Engine::iInput::m_this)
            input->clearTouches();
        if (m_gameState)
            m_gameState->save();
    }
    if (Engine::cSoundManager* sound = Engine::cSoundManager::m_this)
        sound->setPaused(paused);
}
