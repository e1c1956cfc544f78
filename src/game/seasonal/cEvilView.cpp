/*
 * Stages a figure that interrupts the level and asks for a difficulty. Construction picks one
 * figure from the layout, tryShow() decides whether it comes, and update() counts the delay,
 * pauses the game and starts the appearing effect. The effect's signals drive the rest: once
 * appeared, the selector opens; either choice starts the hiding, and once hidden the picture and
 * snow are dropped. The waiting and shown flags gate both update and draw, so nothing happens
 * until tryShow() has said yes.
 */
#include "cEvilView.h"

#include "cHalloween2013ComplexitySelector.h"

#include "game/cGame.h"
#include "game/hud/cStatistic.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "system/XmlChild.h"
#include "system/cGameSoundManager.h"
#include "system/cXmlHolder.h"
#include "system/dialogs/cAppearEffect.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cParticleEffect.h"
#include "system/widgets/guiImage.h"

#include "Conversions.h"
#include "Platform.h"
#include "Random.h"
#include "iXML.h"

namespace {

cGameSoundManager* levelSounds()
{
    cGame* game = cGame::get();
    return game ? game->m_sounds : nullptr;
}

void playSound(const Engine::cString& name)
{
    if (name.empty())
        return;
    if (cGameSoundManager* sounds = levelSounds())
        sounds->play(name);
}

} // namespace

cEvilView::cEvilView() : m_appearEffect(std::make_unique<cAppearEffect>())
{
    // Both handlers are attached with a raw this, so the destructor removes the same pairs.
    m_appearEffect->m_appeared.attach(this, &cEvilView::onAppeared);
    m_appearEffect->m_hidden.attach(this, &cEvilView::onDisappeared);
    // The document lives just until the constructor ends.
    const cXmlHolder document{Engine::cString(kFileName)};
    const Engine::iXML* model = childOf(document.get(), "model");
    if (const Engine::iXML* appearing = childOf(model, "appearing")) {
        m_probability << appearing->getAttribute("probability");
        m_appearDelay << appearing->getAttribute("delay");
    }
    const Engine::iXML* view = childOf(document.get(), "view");
    if (const Engine::iXML* fade = childOf(childOf(childOf(view, "common"), "evil_view"), "appearing_effect")) {
        m_fadeTime << fade->getAttribute("appear_time");
        m_fadeDelay << fade->getAttribute("delay");
    }
    if (const Engine::iXML* snow = childOf(view, "snow_effect")) {
        m_snow = std::make_unique<cParticleEffect>(0, snow, Engine::cVector2(0, 0), 0);
        m_snowSound << snow->getAttribute("snow_sound");
    }
    const Engine::iXML* evils = childOf(view, "evils");
    const int count = evils ? static_cast<int>(evils->getChildCount()) : 0;
    // Leaving here keeps m_image null, and tryShow() then refuses in every mode.
    if (!cApp::m_gameState || count <= 0)
        return;
    Engine::iXML* evil = nullptr;
    if (!evils->getChild(static_cast<size_t>(Engine::randomInt(0, count, 0)), evil) || !evil)
        return;
    m_image = std::make_unique<guiImage>(0, evil, "image");
    m_appearEffect->load(evil, "appearing_effect");
    m_evilSound << evil->getAttribute("evil_sound");
    m_evilSoundDelay << evil->getAttribute("evil_sound_delay");
}

cEvilView::~cEvilView()
{
    m_appearEffect->m_appeared.remove(this, &cEvilView::onAppeared);
    m_appearEffect->m_hidden.remove(this, &cEvilView::onDisappeared);
}

// Mode -1 forces the figure and 0 forbids it; other values roll against the probability: at 0.3 a
// roll of 0.25 shows it and 0.7 does not. Without a picture the answer is false whatever the mode.
bool cEvilView::tryShow(int mode)
{
    if (!m_image || !m_image->getSprite())
        m_shown = false;
    else if (mode == -1)
        m_shown = true;
    else if (mode == 0)
        m_shown = false;
    else
        m_shown = Engine::randomFloat(0.0f, 1.0f) < m_probability;
    return m_shown;
}

void cEvilView::update(float dt)
{
    cGameState* state = cApp::m_gameState;
    cGame* game = cGame::get();
    if (!m_shown || !state || !game || !levelSounds())
        return;
    if (m_waiting) {
        // The wait follows the game's speed: at a factor of 2 a frame of 0.1 s takes 0.2 off the
        // delay. The effect and the fade below use plain dt.
        const float k = state->isSpeedUp() ? static_cast<float>(state->getSpeedUpFactor()) : 1.0f;
        m_appearDelay -= dt * k;
        if (m_appearDelay <= 0.0f) {
            // The level is paused before the figure starts to appear, and the method leaves for
            // this frame.
            game->setPaused(true);
            appear();
        }
        return;
    }
    // If the hidden signal comes out of this call, onDisappeared() drops the picture, so the code
    // after it has to test m_image again.
    m_appearEffect->update(dt);
    fade(dt);
    if (m_image)
        m_image->update(dt);
    // The money-and-lives offer opened by a short purchase takes the touches.
    const cStatistic* statistic = game->getStatistic();
    if (m_selector && !(statistic && statistic->isDialogOpen()))
        m_selector->processInput(dt);
}

void cEvilView::appear()
{
    m_waiting = false;
    Platform::log("(II) cEvilView: the figure appears");
    m_appearEffect->start(true);
    if (m_snow && m_snow->getEmitter())
        m_snow->getEmitter()->reset();
    playSound(m_snowSound);
    // An effect without time signals nothing: it has appeared at once.
    if (m_appearEffect->isFinished())
        onAppeared(nullptr);
}

// Elapsed time starts with the appearance, as waiting frames do not get here. With a delay of 1
// and a fade time of 2, an elapsed 1.5 gives t = 0.5 and opacity 0.25; past 3 it stays 1. A fade
// time of 0 goes straight to full opacity.
void cEvilView::fade(float dt)
{
    m_elapsed += dt;
    if (m_elapsed < m_fadeDelay || !m_image || !m_image->getSprite())
        return;
    const float t = m_elapsed - m_fadeDelay;
    float opacity = 1.0f;
    if (m_fadeTime != 0.0f && t <= m_fadeTime) {
        // A negative delay marks the sound as played or not wanted. The countdown runs just while
        // the fade does.
        if (m_evilSoundDelay >= 0.0f) {
            m_evilSoundDelay -= dt;
            // Once, on the frame the delay runs out.
            if (m_evilSoundDelay <= 0.0f) {
                playSound(m_evilSound);
                m_evilSoundDelay = -1.0f;
            }
        }
        opacity = t / m_fadeTime;
    }
    m_image->getSprite()->setAlpha(opacity);
}

void cEvilView::draw()
{
    if (!m_shown || m_waiting || !gfxRenderer::hasInstance())
        return;
    gfxRenderer* renderer = gfxRenderer::getInstance();
    if (m_snow) {
        // Snow is drawn in screen space, so the camera is saved, set to neutral and put back. The
        // flush before each change makes queued drawing use the camera it was meant for.
        float x = 0, y = 0;
        renderer->getCameraPosition(x, y);
        const float zoom = renderer->getCameraZoom();
        renderer->flush();
        renderer->setCameraZoom(1.0f);
        renderer->setCameraPosition(0, 0);
        renderer->applyCamera();
        m_snow->draw();
        renderer->flush();
        renderer->setCameraZoom(zoom);
        renderer->setCameraPosition(x, y);
        renderer->applyCamera();
    }
    if (m_image) {
        // The transform is switched off again right after the picture, so the selector is drawn
        // without it.
        m_appearEffect->applyTransform(true);
        m_image->draw();
        m_appearEffect->applyTransform(false);
    }
    if (m_selector)
        m_selector->draw();
}

void cEvilView::onAppeared(void*)
{
    // appear() may call this directly besides the signal, so a second call must not build another
    // selector, and a figure on its way out must not open one.
    if (m_selector || m_appearEffect->isHiding())
        return;
    m_selector = std::make_unique<cHalloween2013ComplexitySelector>();
    m_selector->m_easyListener.attach([this] { disappear(); });
    m_selector->m_hardListener.attach([this] { disappear(); });
    m_selector->show(true);
}

// Runs inside a listener of the selector, so the selector is left alive here. As in appear(), an
// effect that is finished at once needs the handler called by hand.
void cEvilView::disappear()
{
    m_appearEffect->start(false);
    if (m_appearEffect->isFinished())
        onDisappeared(nullptr);
}

void cEvilView::onDisappeared(void*)
{
    // Ignores a hidden signal that does not belong to a hiding run.
    if (!m_appearEffect->isHiding())
        return;
    // With the picture gone tryShow() answers false from now on, so one view shows its figure at
    // most once.
    m_image.reset();
    m_snow.reset();
    m_shown = false;
    Platform::log("(II) cEvilView: the figure is gone");
}
