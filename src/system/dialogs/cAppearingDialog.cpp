/*
 * Delays a dialog's hiding until its effect has played. show() starts the effect; showing takes
 * hold at once so the entrance is drawn, while hiding waits for the m_hidden signal to reach
 * onHidden(). The effect must not be null, and its update() has to be driven from outside this
 * class.
 */
#include "cAppearingDialog.h"

#include "system/drawing/gfxRenderer.h"

cAppearingDialog::cAppearingDialog(std::unique_ptr<iAppearEffect> effect) : m_effect(std::move(effect))
{
    m_effect->m_hidden.attach(this, &cAppearingDialog::onHidden);
}

cAppearingDialog::~cAppearingDialog()
{
    m_effect->m_hidden.remove(this, &cAppearingDialog::onHidden);
}

void cAppearingDialog::onHidden(void*)
{
    // Ignores the signal if the effect has been turned to showing.
    if (!m_effect->isHiding())
        return;
    m_visible = false;
    cDialog::show(false);
}

void cAppearingDialog::show(bool visible)
{
    if (visible == m_visible)
        return;
    m_effect->start(visible);
    if (visible) {
        m_visible = true;
        cDialog::show(true);
    } else if (m_effect->isFinished()) {
        // An effect without time signals nothing: hidden at once.
        m_visible = false;
        cDialog::show(false);
    }
}

void cAppearingDialog::draw()
{
    if (screenChanged)
        recenter();
    if (!m_loaded || !m_shown || !m_visible)
        return;
    // The transform is the identity once the effect has played out.
    m_effect->applyTransform(true);
    cDialog::draw();
    m_effect->applyTransform(false);
}
