/*
 * Shows a bonus offer whose appearing and hiding are animated by a cAppearEffect. The constructor
 * loads the bubble and its apply button; show starts the effect, processInput advances it and draw
 * applies its transform. When hiding, the dialog stays shown until the effect's m_hidden signal
 * reaches onHidden. Pressing apply runs applyBonus and then starts the hiding.
 */
#include "cOlympicBonusView.h"

#include "Conversions.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iXML.h"
#include "store/cBonusActions.h"
#include "store/cStoreOverlays.h"
#include "system/XmlChild.h"
#include "system/dialogs/cAppearEffect.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxRenderer.h"
#include "system/buttons/guiButtonEx.h"

cOlympicBonusView::cOlympicBonusView() : m_effect(std::make_unique<cAppearEffect>())
{
    // Attached ahead of the early returns, so the removal in the destructor always has its
    // counterpart.
    m_effect->m_hidden.attach(this, &cOlympicBonusView::onHidden);
    if (!cApp::m_gameState)
        return;
    const cXmlHolder document{Engine::cString(kFileName)};
    const Engine::iXML* bubble = childOf(childOf(document.get(), "view"), "bubble_view");
    if (!bubble)
        return;
    load(bubble);
    if (m_widgets && childOf(bubble, "apply_btn"))
        addObject(new guiButtonEx(kApplyId, bubble, "apply_btn"));
    Engine::cString effectName;
    effectName << bubble->getAttribute("appearing_effect");
    m_effect->load(bubble, effectName.empty() ? nullptr : effectName.c_str());
}

cOlympicBonusView::~cOlympicBonusView()
{
    m_effect->m_hidden.remove(this, &cOlympicBonusView::onHidden);
}

void cOlympicBonusView::onHidden(void*)
{
    // The check keeps a signal that arrives while the effect is not hiding from closing the
    // dialog.
    if (m_effect->isHiding())
        cDialog::show(false);
}

void cOlympicBonusView::show(bool visible)
{
    // m_shown stays true during the hiding animation, so show(true) in that time is ignored and
    // does not bring the view back.
    if (!m_effect || visible == m_shown)
        return;
    m_effect->start(visible);
    if (visible)
        cDialog::show(true);
    else if (m_effect->isFinished())
        // An effect without time signals nothing: hidden at once.
        cDialog::show(false);
}

void cOlympicBonusView::draw()
{
    if (!m_effect)
        return;
    if (screenChanged)
        recenter();
    if (!m_loaded || !m_shown)
        return;
    if (m_effect->isFinished()) {
        cDialog::draw();
        return;
    }
    // The two calls bracket the dialog's drawing, so the transform is undone before anything else
    // is drawn.
    m_effect->applyTransform(true);
    cDialog::draw();
    m_effect->applyTransform(false);
}

bool cOlympicBonusView::processInput(float frameTime)
{
    if (!m_effect)
        return false;
    const bool fired = cDialog::processInput(frameTime);
    // The effect advances even on a frame without a widget event, as the hiding could not finish
    // otherwise.
    if (m_loaded && m_shown)
        m_effect->update(frameTime);
    if (!fired)
        return false;
    if (m_result == kApplyId && cApp::m_gameState) {
        applyBonus();
        show(false);
    }
    return true;
}

void cOlympicBonusView::applyBonus()
{
    cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    // Without the action no stars are added, but the buying dialog still opens and a paused game
    // still resumes.
    if (cBonusActionBase* action = findBonusAction(kActionName)) {
        cGameState::addStars(action->getBonusStars());
        action->start();
    }
    if (cApp::m_buyStars)
        cApp::m_buyStars->show(true);
    if (state->m_paused)
        state->setPaused(false);
}
