/*
 * Adds a running animation to an ordinary dialog: the base class draws and handles the buttons
 * first, then the animation is drawn over it and advanced by the frame time. Without the animation
 * element it behaves as the plain dialog.
 */
#include "cMatchingPartnerView.h"

#include "system/XmlChild.h"
#include "system/drawing/gfxAnimation2.h"

#include "iReportSystem.h"

cMatchingPartnerView::cMatchingPartnerView(const Engine::iXML* element) : cDialog(element)
{
    if (const Engine::iXML* animation = element ? childOf(element, "in_progress_animation") : nullptr) {
        m_animation = std::make_unique<gfxAnimation2>(animation);
        m_animation->setPlaying(true);
    }
}

cMatchingPartnerView::~cMatchingPartnerView() = default;

void cMatchingPartnerView::draw()
{
    cDialog::draw();
    if (m_animation && isShown())
        m_animation->draw();
}

bool cMatchingPartnerView::processInput(float frameTime)
{
    const bool done = cDialog::processInput(frameTime);
    if (done && getResult() == 2 && g_report_system) {
        g_report_system->logEventWithParameters("cooperation_tap_cancel_while_wait", nullptr);
        g_report_system->logTimedEventWithParameters("cooperation_opponent_found", "reason", "cancel", nullptr);
    }
    // Time moves on only here, so drawing without input calls would show a still picture.
    if (m_animation && m_animation->isPlaying())
        m_animation->update(frameTime);
    return done;
}
