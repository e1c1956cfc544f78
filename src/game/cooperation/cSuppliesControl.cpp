/*
 * Runs the partner's supplies on this device. A supply starts in apply, which fills its timer,
 * shows its indicator and, for repair and the strike, acts on the level; update then counts the
 * timers down and ends each one that runs out. The strike has no timer and stays shown until its
 * end is reported from outside.
 */
#include "cSuppliesControl.h"

#include "game/cGame.h"
#include "game/towers/cTowersManager.h"
#include "system/XmlChild.h"
#include "system/buttons/cPackButton.h"
#include "system/cXmlHolder.h"
#include "system/widgets/guiManager.h"

#include "Conversions.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iFileManager.h"

namespace Cooperation {

namespace {

cTowersManager* runningTowers()
{
    cGame* game = cGame::get();
    return game ? game->getTowersManager() : nullptr;
}

// The remaining time's share of the duration that has passed.
float passed(float left, float duration)
{
    // With a duration of 20 and 15 left this gives 0.25. The last step can pass the end, so 0.1
    // below zero gives 1.005. A missing duration counts as fully passed and avoids dividing by
    // zero.
    return duration > 0.0f ? (duration - left) / duration : 1.0f;
}

} // namespace

// When the layout is missing the button pointers stay null, and the other methods treat a null
// button as a supply that does not exist here.
cSuppliesControl::cSuppliesControl()
{
    m_widgets = std::make_unique<guiManager>();
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (!files || !files->exists(Engine::cString(kLayoutFile)))
        return;
    const cXmlHolder layout{Engine::cString(kLayoutFile)};
    if (!layout)
        return;
    if (const Engine::iXML* repair = childOf(layout.get(), "btnrepair")) {
        m_repair = new cPackButton(AutoRepair, repair);
        m_autoRepairDuration << repair->getAttribute("time");
    }
    if (const Engine::iXML* resurrection = childOf(layout.get(), "btnresurrection")) {
        m_resurrection = new cPackButton(Resurrection, resurrection);
        m_resurrectionDuration << resurrection->getAttribute("time");
    }
    if (const Engine::iXML* godHand = childOf(layout.get(), "btngodhand")) {
        m_godHand = new cPackButton(GodHand, godHand);
        m_godHandDuration << godHand->getAttribute("time");
    }
    // This one is built from the whole layout and an element name, and reads no time, because the
    // strike ends by a call and not by a countdown.
    m_securityStrike = new cPackButton(SecurityStrike, layout.get(), "btnsecuritystrike");
    for (cPackButton* button : {m_repair, m_resurrection, m_godHand, m_securityStrike}) {
        if (!button)
            continue;
        button->m_visible = false;
        m_widgets->addObject(button);
    }
}

cSuppliesControl::~cSuppliesControl() = default;

cPackButton* cSuppliesControl::getButton(int type) const
{
    switch (type) {
    case AutoRepair: return m_repair;
    case Resurrection: return m_resurrection;
    case SecurityStrike: return m_securityStrike;
    case GodHand: return m_godHand;
    default: return nullptr;
    }
}

bool cSuppliesControl::isShown(int type) const
{
    const cPackButton* button = getButton(type);
    return button && button->m_visible;
}

// The flag passed on is false for the partner's side, so the player's own towers keep their
// setting.
void cSuppliesControl::setPartnerAutoRepair(bool on)
{
    if (cTowersManager* towers = runningTowers()) {
        const bool ownSide = false;
        towers->setAutoRepair(on, ownSide);
    }
}

// Progress goes back to zero so that the next start does not show the old value. Pass radial only
// for the indicators that apply gave a visible progress.
void cSuppliesControl::hide(cPackButton* button, bool radial)
{
    if (radial)
        button->setProgressVisible(false);
    button->setProgress(0.0f);
    button->m_visible = false;
}

void cSuppliesControl::apply(int type)
{
    if (!runningTowers())
        return;
    switch (type) {
    case AutoRepair:
        if (!m_repair)
            return;
        // Applying again while the supply runs sets the full time anew and does not add to what is
        // left: 3 seconds left of 20 become 20, not 23.
        m_autoRepairLeft = m_autoRepairDuration;
        setPartnerAutoRepair(true);
        m_repair->m_visible = true;
        m_repair->setProgressVisible(true);
        m_repair->setProgress(0.0f);
        break;
    case Resurrection:
        if (!m_resurrection)
            return;
        m_resurrectionLeft = m_resurrectionDuration;
        m_resurrection->m_visible = true;
        m_resurrection->setProgress(0.0f);
        break;
    case SecurityStrike:
        if (!m_securityStrike)
            return;
        if (cGame* game = cGame::get())
            game->runSecurityStrike();
        m_securityStrike->m_visible = true;
        break;
    case GodHand:
        if (!m_godHand)
            return;
        m_godHandLeft = m_godHandDuration;
        m_godHand->m_visible = true;
        m_godHand->setProgressVisible(true);
        m_godHand->setProgress(0.0f);
        break;
    default:
        Platform::log("Assert Message('%s') at %s:%d", "Supply type is invalid.",
                      "src/game/cooperation/supplies_control", 289);
        break;
    }
}

void cSuppliesControl::onSecurityStrikeDone()
{
    if (m_securityStrike)
        m_securityStrike->m_visible = false;
}

void cSuppliesControl::draw()
{
    if (m_widgets)
        m_widgets->draw();
}

void cSuppliesControl::update(float dt)
{
    // Indicators only: the touch is taken and its result dropped.
    m_widgets->processInput(dt);
    const cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    // Supplies must last as long in level time as the level itself: at factor 2 a frame of 0.05
    // seconds takes 0.1 off each timer.
    const float k = state->isSpeedUp() ? static_cast<float>(state->getSpeedUpFactor()) : 1.0f;
    // Repair counts only while a level has towers, because its end must switch the towers back. A
    // timer that starts at 0 passes through the ending branch on the first step, drops below zero
    // and is idle from then on.
    if (m_repair && runningTowers() && m_autoRepairLeft >= 0) {
        m_autoRepairLeft -= k * dt;
        m_repair->setProgress(passed(m_autoRepairLeft, m_autoRepairDuration));
        if (m_autoRepairLeft <= 0) {
            hide(m_repair, true);
            setPartnerAutoRepair(false);
        }
    }
    if (m_godHand && m_godHandLeft >= 0) {
        m_godHandLeft -= k * dt;
        m_godHand->setProgress(passed(m_godHandLeft, m_godHandDuration));
        if (m_godHandLeft <= 0)
            hide(m_godHand, true);
    }
    if (m_resurrection && m_resurrectionLeft >= 0) {
        m_resurrectionLeft -= k * dt;
        // Resurrection shows no radial progress, so only its end is handled.
        if (m_resurrectionLeft <= 0)
            hide(m_resurrection, false);
    }
}

} // namespace Cooperation
