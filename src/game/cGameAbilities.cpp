// The level's special abilities and the hooks other parts reach it by:
// supply charges and buttons, auto repair, resurrection, the security
// strike, the god hand, pause and speed-up, prize boxes, seasonal steps,
// tutorials started with the level and tournament reports.

#include "cGame.h"

#include "shell/GameHelpers.h"
#include "shell/cApp.h"
#include "game/seasonal/cEvilView.h"
#include "game/hud/cBonusButton.h"
#include "game/hud/cHeroSlots.h"
#include "game/hud/cStatistic.h"
#include "game/hud/cTowersBar.h"
#include "game/seasonal/cNewYear2013SantaClausEffect.h"
#include "game/seasonal/cNewYear2014View.h"
#include "game/seasonal/cNewYearRescueView.h"
#include "game/seasonal/cOlympicBonusView.h"
#include "state/cGameState.h"
#include "menus/cMainMenu.h"
#include "notifications/cNotification.h"
#include "notifications/cPrizeBoxAdditionalContol.h"
#include "game/seasonal/cPrizeBoxButton.h"
#include "state/cProfileProperties.h"
#include "game/supplies/cSuppliesControl.h"
#include "game/supplies/cSuppliesButton.h"
#include "notifications/cToolTip.h"
#include "cTutorialManager.h"
#include "game/cooperation/cSuppliesControl.h"
#include "game/cooperation/cTowerCommands.h"
#include "game/hazards/cAmenityBase.h"
#include "game/hazards/cNastyBase.h"
#include "game/towers/TowerEffects.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/towers/cTowersManager.h"
#include "game/units/cEnemyBase.h"
#include "game/units/cEnemyManager.h"
#include "game/world/cPanZoom.h"
#include "game/world/cWorld.h"
#include "store/cBonusActions.h"
#include "system/XmlChild.h"
#include "system/buttons/cGlowCheckBox.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiManager.h"

#include "Conversions.h"
#include "Platform.h"
#include "Random.h"
#include "iReportSystem.h"
#include "iXML.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kStrikeDamage = 1000000.0f;
constexpr int kPrizeBoxNotification = 27;

// Without a game state this is false, so callers take the single-player path. Co-op mostly means
// two things in this code: a used-up button does not turn grey, and an empty supply does not lead
// to the shop.
bool isCoop() { return cApp::m_gameState && cApp::m_gameState->m_gameMode == 2; }

// The shop's supplies page opened on that type; the caller answers 1.
int openSuppliesPage(int type)
{
    // Both settings are stored before the answer goes back, as the shop is only requested later by
    // whoever called pressSupply(). The 1 passes through pressSupply() unchanged, for example to
    // onAbilityButton(), which then calls requestShop().
    cGameState::setInt("shop_opened_bonus", type);
    cGameState::setInt("shop_last_opened_page", 4);
    return 1;
}

// The default comes back when the element is absent or its attribute is absent or empty. Calls can
// therefore be nested, with the inner call's result serving as the default of the outer one, as
// onAbilitiesLoaded() does.
float readFloat(const Engine::iXML* root, const char* element, const char* attribute, float def)
{
    const Engine::iXML* e = childOf(root, element);
    if (!e || e->getAttribute(attribute).empty())
        return def;
    float value = def;
    value << e->getAttribute(attribute);
    return value;
}

} // namespace

// ---- charges and buttons -------------------------------------------------------------------------

bool cGame::useSupply(int type, int control, const char* name)
{
    // Spends one charge and says whether it did; the effect itself is started by the caller, and
    // only on true. The types are 0 repair, 1 resurrection, 2 strike and 3 god hand. A refusal for
    // lack of charges comes after the sounds were stopped and the tap count cleared, so those two
    // happen even when nothing is spent.
    cSuppliesControl* supplies = cApp::m_suppliesControl;
    if (!m_enemyManager || !m_camera || !cApp::m_gameState || !supplies || type < 0 || type > 3)
        return false;
    if (!isCoop())
        m_enemyManager->stopSounds();
    m_camera->m_tapCount = 0;
    cSuppliesControl::sSupplyState state;
    supplies->readSupply(state, type);
    if (!state.unlocked || state.count <= 0)
        return false;
    reportTournamentSupply(name);
    // From here on the charge is gone: the new count is written and the profile saved before the
    // co-op side is told. Anything that could refuse the use has to be tested above this line.
    state.count -= 1;
    Platform::log("(II) cGame: supply %s used, %d left", name ? name : "", state.count);
    supplies->writeSupply(type, state);
    cApp::m_gameState->save();
    Cooperation::sendSupplyApplied(type);
    // With 3 charges before the use the caption becomes 2; at 0 the button also turns grey outside
    // co-op. It stays disabled until the effect is over: the countdowns, the strike's ring and
    // onResurrectionUsed() each enable their own button again.
    if (control >= CONTROL_REPAIR && control <= CONTROL_GODHAND) {
        sSupplyButton& button = supplyButton(control);
        button.caption = Engine::cWString(static_cast<int>(state.count));
        button.grey = state.count == 0 && !isCoop();
        button.enabled = false;
    }
    return true;
}

// Refreshes caption, grey, lock and visibility from the stored counters. It leaves enabled, active
// and progress alone, so calling it while an ability runs does not disturb that ability.
void cGame::updateSupplyButtons()
{
    cSuppliesControl* supplies = cApp::m_suppliesControl;
    const bool coop = isCoop();
    for (int type = 0; type < 4; ++type) {
        sSupplyButton& button = m_supplyButtons[type];
        if (supplies && supplies->checkUnlock(type, false)) {
            const int32_t counter = cGameState::getInt(cSuppliesControl::counterKey(type), 0);
            button.locked = false;
            button.caption = Engine::cWString(static_cast<int>(counter));
            button.grey = counter == 0 && !coop;
        } else {
            button.grey = false;
            // In co-op a type that is not unlocked still shows as open, and its caption keeps the
            // former text. Outside co-op the lock makes syncSupplyWidgets() blank the caption.
            button.locked = !coop;
        }
    }
    // The four buttons appear or vanish together: they show once the profile setting is 1, and in
    // co-op regardless of it.
    const bool shown = cGameState::getInt(profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), 0) == 1 || coop;
    for (sSupplyButton& button : m_supplyButtons)
        button.visible = shown;
}

// Answers 1 when the caller must open the shop and 0 when the press is dealt with, including
// presses that did nothing. Repair, god hand and strike spend their charge at once; resurrection
// only switches a mode on or off.
int cGame::pressSupply(int control)
{
    const bool coop = isCoop();
    switch (control) {
    case CONTROL_REPAIR:
        reportEvent("tap_game_autorepair");
        if (useSupply(0, CONTROL_REPAIR, "autorepair")) {
            if (m_towersManager)
                m_towersManager->setAutoRepair(true, true);
            // Any value of 0 or more means the ability is running, and updateAbilityCountdowns()
            // counts it down from the full time. The button's progress starts at 0 and grows
            // towards 1 alongside it.
            m_autoRepairLeft = m_autoRepairTime;
            supplyButton(control).active = true;
            supplyButton(control).progress = 0.0f;
            return 0;
        }
        return coop ? 0 : openSuppliesPage(0);
    case CONTROL_GODHAND:
        reportEvent("tap_game_godhand");
        if (useSupply(3, CONTROL_GODHAND, "god_hand")) {
            if (m_enemyManager)
                m_enemyManager->m_godHandActive = true;
            // Double-tap zoom is off for as long as the god hand lasts; updateAbilityCountdowns()
            // switches it on again when the time is up.
            if (m_camera)
                m_camera->m_doubleTapZoom = false;
            m_godHandLeft = m_godHandTime;
            supplyButton(control).active = true;
            supplyButton(control).progress = 0.0f;
            return 0;
        }
        return coop ? 0 : openSuppliesPage(3);
    case CONTROL_RESURRECTION: {
        sSupplyButton& button = supplyButton(control);
        // The toggle is flipped first and taken back below if the mode cannot start. No charge is
        // spent here: that happens in onResurrectionUsed(), so switching the mode on and off again
        // costs nothing.
        button.checked = !button.checked;
        if (!coop && m_enemyManager)
            m_enemyManager->stopSounds();
        if (m_camera)
            m_camera->m_tapCount = 0;
        const int32_t charges = cGameState::getInt("ressurections", 0);
        // A count of 0 or a locked type skips this block, unchecks the button and ends at the
        // shop, or at nothing in co-op. A negative count gets in, but is turned away by the test
        // below when the button is being checked.
        if (cApp::m_suppliesControl && cApp::m_suppliesControl->checkUnlock(1, false) && charges != 0) {
            if (button.checked) {
                if (charges < 1) {
                    button.checked = false;
                    return openSuppliesPage(1);
                }
                reportTournamentSupply("ressurection");
                if (m_towersManager)
                    m_towersManager->setHighlightDead(true);
            } else if (m_towersManager) {
                m_towersManager->setHighlightDead(false);
            }
            return 0;
        }
        button.checked = false;
        return coop ? 0 : openSuppliesPage(1);
    }
    case CONTROL_STRIKE: {
        reportEvent("tap_game_securitystrike");
        cSuppliesControl::sSupplyState state;
        if (cApp::m_suppliesControl)
            cApp::m_suppliesControl->readSupply(state, 2);
        // Co-op passes this test even without a charge, but useSupply() checks again and refuses.
        // Such a press then ends quietly with 0 instead of opening the shop.
        if ((state.unlocked && state.count > 0) || coop) {
            // A paused level turns the strike down before useSupply(), so the press costs no
            // charge.
            if (cApp::m_gameState && cApp::m_gameState->m_paused)
                return 0;
            if (useSupply(2, CONTROL_STRIKE, "security_strike"))
                runSecurityStrike();
            return 0;
        }
        return openSuppliesPage(2);
    }
    default:
        return 0;
    }
}

void cGame::onResurrectionUsed()
{
    // The point where a resurrection is paid for, after pressSupply() has only switched the mode
    // on. The counter goes up whether or not useSupply() accepts.
    ++m_resurrectionsUsed;
    useSupply(1, CONTROL_RESURRECTION, "ressurection");
    sSupplyButton& button = supplyButton(CONTROL_RESURRECTION);
    button.checked = false;
    // useSupply() has just disabled the button, and resurrection has no countdown that would
    // enable it later, so it must be opened again here, after that call.
    button.enabled = true;
    tower_effects::play(Engine::cString("ras_voskrecshenie"));
}

// ---- security strike -----------------------------------------------------------------------------

void cGame::runSecurityStrike()
{
    // Performance classes below 1 get the lighter wave effect. One wave is spawned at each base,
    // and the sound plays once however many bases there are.
    const char* effect = g_performanceClass < 1 ? "base_wave_optimized" : "base_wave";
    if (m_world)
        for (const Engine::cVector2& base : m_world->getBasePositions())
            tower_effects::spawn(effect, base);
    tower_effects::play(Engine::cString("ras_zaschitny_udar"));
    cGameState* state = cApp::m_gameState;
    // The ring runs at normal speed, and the flag remembers to switch speed-up back on afterwards.
    // The flag is tested as well because a second strike can begin while the first ring is still
    // growing: speed-up is already off then, and the wish to resume it would be lost.
    if ((state && state->isSpeedUp()) || m_strikeResumeSpeedUp) {
        setSpeedUp(false);
        m_strikeResumeSpeedUp = true;
    } else {
        m_strikeResumeSpeedUp = false;
    }
    // Only the state is set here; the damage is done by updateSecurityStrike() as the ring grows.
    // A strike begun during another one starts the same ring again from 0.
    m_strikeRunning = true;
    m_strikeCurrent = 0.0f;
}

void cGame::updateSecurityStrike(float dt)
{
    if (!m_strikeRunning)
        return;
    // The speed is in distance per second. With a radius of 300, a speed of 100 and updates of 0.5
    // seconds, the ring grows by 50 each time: it passes the half mark of 150 on the fourth update
    // and ends on the seventh, at 350.
    m_strikeCurrent += m_strikeSpeed * dt;
    // A radius or speed of 0 or less (no layout) would never end the ring.
    if (m_strikeCurrent > m_strikeRadius || m_strikeRadius <= 0 || m_strikeSpeed <= 0) {
        // The update that ends the ring returns without searching for targets, so the last units
        // hit are those found by the update before it.
        if (Cooperation::cSuppliesControl* partnerSupplies = Cooperation::cSuppliesControl::get())
            partnerSupplies->onSecurityStrikeDone();
        m_strikeRunning = false;
        m_strikeCurrent = 0.0f;
        supplyButton(CONTROL_STRIKE).enabled = true;
        if (m_strikeResumeSpeedUp)
            setSpeedUp(true);
        return;
    }
    // The button opens again at half the radius, well before the ring ends. This block runs on
    // every update of the second half, so the partner's supplies can get the same call several
    // times, and once more at the end.
    if (m_strikeCurrent > m_strikeRadius * 0.5f) {
        supplyButton(CONTROL_STRIKE).enabled = true;
        if (Cooperation::cSuppliesControl* partnerSupplies = Cooperation::cSuppliesControl::get())
            partnerSupplies->onSecurityStrikeDone();
    }
    if (!m_world || !m_enemyManager)
        return;
    const cNode* kind = cApp::m_towersHierarchy ? cApp::m_towersHierarchy->getNode(0) : nullptr;
    const std::vector<Engine::cVector2> bases = m_world->getBasePositions();
    std::vector<cEnemyBase*> victims;
    // The flag starts false when there are no bases. The inner loop would otherwise have nothing
    // to clear it with, and the outer loop would never end.
    bool everyBaseFound = !bases.empty();
    // Each pass takes at most one unit per base, and the pass in which a base comes up empty is
    // the last. If base A can reach three units and base B one other, the passes take A1 and B1,
    // then A2, and stop; A3 is left for a later update. The chosen units are handed to
    // findTarget(), and the loop relies on it not returning them again.
    while (everyBaseFound) {
        for (const Engine::cVector2& base : bases) {
            cEnemyBase* unit = m_enemyManager->findTarget(base, m_strikeCurrent, kind, victims);
            if (!unit) {
                everyBaseFound = false;
                continue;
            }
            victims.push_back(unit);
        }
    }
    if (!victims.empty())
        Platform::log("(II) cGame: the strike destroys %d units", static_cast<int>(victims.size()));
    // Units are destroyed only after the search is over, so findTarget() never runs on enemies
    // that this strike has already begun to blow up. The troops flag has to be set before
    // explode() to count for that explosion.
    for (cEnemyBase* unit : victims) {
        unit->setKillTroops(true);
        unit->explode(kStrikeDamage, 1, 0);
        tower_effects::play(Engine::cString("destroy_unit_god_mode"));
    }
}

// ---- countdowns ------------------------------------------------------------------------------------

bool cGame::areCountdownsHeld() const
{
    // Any one of these holds both the repair and the god hand countdown where they stand, so no
    // ability time is lost behind a dialog, a seasonal view or a hazard. The plain pause is not
    // among them; updateAbilityCountdowns() tests it separately.
    return (m_statisticPanel && m_statisticPanel->isDialogOpen()) || m_state == STATE_IN_GAME_MENU ||
           m_missionLostShown || isOlympicViewActive() || isNewYear2014ViewActive() || isHazardActive() ||
           (m_rescueView && m_rescueView->isShown());
}

void cGame::updateAbilityCountdowns(float dt)
{
    const cGameState* state = cApp::m_gameState;
    if (!state || state->m_paused || areCountdownsHeld())
        return;
    // Abilities run on game time: with a speed-up factor of 2, an update of 0.1 seconds takes 0.2
    // off the time left.
    const float f = state->isSpeedUp() ? static_cast<float>(state->getSpeedUpFactor()) : 1.0f;
    const bool coop = isCoop();
    if (m_autoRepairLeft >= 0) {
        sSupplyButton& button = supplyButton(CONTROL_REPAIR);
        m_autoRepairLeft -= f * dt;
        // With a time of 20 and 15 left, progress is (20 - 15) / 20 = 0.25. A time of 0 or less
        // counts as complete, which avoids dividing by zero.
        button.progress = m_autoRepairTime > 0 ? (m_autoRepairTime - m_autoRepairLeft) / m_autoRepairTime : 1.0f;
        if (m_autoRepairLeft <= 0) {
            if (button.active)
                Platform::log("(II) cGame: auto repair ends");
            // The value -1 marks the countdown as idle, so this ending runs once and the outer
            // test skips it from then on.
            m_autoRepairLeft = -1.0f;
            button.enabled = true;
            button.active = false;
            button.progress = 0.0f;
            if (m_towersManager)
                m_towersManager->setAutoRepair(false, true);
            // The stored count is read afresh, since charges may have changed while the ability
            // ran, for example through a purchase.
            button.grey = cGameState::getInt("autorepairs", 0) == 0 && !coop;
        }
    }
    if (m_godHandLeft >= 0) {
        sSupplyButton& button = supplyButton(CONTROL_GODHAND);
        m_godHandLeft -= f * dt;
        button.progress = m_godHandTime > 0 ? (m_godHandTime - m_godHandLeft) / m_godHandTime : 1.0f;
        if (m_godHandLeft <= 0) {
            if (button.active)
                Platform::log("(II) cGame: god hand ends");
            m_godHandLeft = -1.0f;
            button.enabled = true;
            button.active = false;
            button.progress = 0.0f;
            if (m_enemyManager)
                m_enemyManager->m_godHandActive = false;
            // Undoes what pressSupply() switched off when the god hand started. The two places
            // have to stay in step, or double-tap zoom would remain off after the ability.
            if (m_camera)
                m_camera->m_doubleTapZoom = true;
            button.grey = cGameState::getInt("godhands", 0) == 0 && !coop;
        }
    }
}

// ---- pause and speed-up -----------------------------------------------------------------------------

bool cGame::applyPauseState()
{
    cGameState* state = cApp::m_gameState;
    if (!state)
        return false;
    // The checkbox value is the source and the game state follows it. The answer is true only when
    // the level is now paused; without a game state nothing changes and the answer is false.
    state->setPaused(m_pauseChecked);
    if (!m_pauseChecked)
        return false;
    if (m_enemyManager)
        m_enemyManager->stopSounds();
    return true;
}

// Keeps three copies of the setting equal: the level's own flag, the HUD control and the game
// state. The countdowns read the one in the game state, so speed changes should go through here
// rather than set one copy alone.
void cGame::setSpeedUp(bool on)
{
    m_speedUpChecked = on;
    checkControl(HUD_SPEED_UP, on);
    if (cApp::m_gameState)
        cApp::m_gameState->m_speedUp = on;
}

void cGame::onAbilityButton(int id)
{
    if (id >= CONTROL_REPAIR && id <= CONTROL_GODHAND) {
        if (pressSupply(id) != 0)
            requestShop();
    } else if (id == CONTROL_BONUS) {
        openBonusDialog();
    }
}

void cGame::resumeSpeedUp()
{
    if (isCoop())
        setSpeedUp(true);
}

void cGame::onAppPause()
{
    cGameState* state = cApp::m_gameState;
    if (!state || !m_towersManager)
        return;
    // A tower held in the hand is dropped in every case, even where the pause below is skipped
    // because heroes are being collected or the game is co-op.
    m_towersManager->dropHand();
    if (state->m_collectingHeroes || isCoop())
        return;
    setPaused(true);
}

// The control blinks while on; the tip shows at its anchor point.
void cGame::highlightControl(int control, unsigned tip, bool on)
{
    // The fallback anchor sits 64 in from the left and bottom edges, at (64, 704) on a screen 768
    // high. It is used when the HUD has no glow checkbox under that control number.
    Engine::cVector2 point(64.0f, static_cast<float>(screenHeight) - 64.0f);
    if (auto* box = m_hud ? dynamic_cast<cGlowCheckBox*>(m_hud->getObject(control)) : nullptr) {
        box->setGlowEnabled(on);
        box->getScreenPosition(point);
    }
    if (!cApp::m_toolTip)
        return;
    if (on) {
        const float at[2] = {point.x, point.y};
        cApp::m_toolTip->addTip(tip, at, false);
    } else {
        // The tip number is also the key for removal, so switching a highlight off needs the same
        // number that switched it on: 0 for pause and 7 for speed-up.
        cApp::m_toolTip->removeTip(static_cast<int>(tip));
    }
}

void cGame::highlightPauseButton(bool on)
{
    m_pauseHighlighted = on;
    highlightControl(CONTROL_PAUSE, 0, on);
}

void cGame::highlightSpeedUpButton(bool on)
{
    m_speedUpHighlighted = on;
    highlightControl(CONTROL_SPEEDUP, 7, on);
}

// The fallback places slots 48 apart starting at 32, so kind 2 gives 32 + 48 * 2 = 128 across and
// 32 down.
Engine::cVector2 cGame::getTowerSlotPoint(int kind) const
{
    // The bar's slot of that kind; without one, the bar's place at the top left.
    Engine::cVector2 point(32.0f + 48.0f * static_cast<float>(kind), 32.0f);
    if (m_bar)
        m_bar->getSlotPoint(kind, point);
    return point;
}

void cGame::onTutorial(int tutorial, bool start)
{
    cTutorialManager* tutorials = cApp::getTutorialManager();
    if (!tutorials)
        return;
    if (start)
        tutorials->start(tutorial);
    else
        tutorials->finish(tutorial);
}

void cGame::highlightHeroSlot(const Engine::cVector2& point, int kind)
{
    // The kind is remembered even when there is no bar or no hero slots to light up.
    m_heroSlotHighlight = kind;
    if (cHeroSlots* slots = m_bar ? m_bar->getHeroSlots() : nullptr)
        slots->highlightKind(kind, point);
}

bool cGame::isHeroSlotPlaced() const
{
    const cHeroSlots* slots = m_bar ? m_bar->getHeroSlots() : nullptr;
    return slots && slots->isPlaced();
}

Engine::cVector2 cGame::getHeroSlotPoint() const
{
    Engine::cVector2 point(static_cast<float>(screenWidth) - 200.0f, 86.0f);
    if (m_bar && m_bar->getHeroSlots())
        m_bar->getHeroSlots()->getFirstSlotPoint(point);
    return point;
}

// ---- bonus dialog, prize boxes, seasonal steps -------------------------------------------------------

void cGame::showBonusButton(const Engine::cVector2& position)
{
    if (!m_bonusButton)
        return;
    // The point arrives in level coordinates and is turned into screen coordinates in a copy.
    // Without a camera it is used as it is.
    Engine::cVector2 point = position;
    if (m_camera)
        m_camera->mapToScreen(point);
    m_bonusButton->setSounds(m_sounds);
    m_bonusButton->reveal(point);
    m_bonusButtonVisible = true;
}

void cGame::openBonusDialog()
{
    if (!cApp::m_gameState)
        return;
    if (cBonusActionBase* bonus = findBonusAction("bonus"))
        bonus->start();
    // The flag and the widget's own visibility are cleared together, matching what
    // showBonusButton() sets. The level is paused last, once the dialog has been requested.
    m_bonusButtonVisible = false;
    if (m_bonusButton)
        m_bonusButton->m_visible = false;
    onBonusDialogRequested();
    setPaused(true);
}

void cGame::notifyPrizeBox()
{
    cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    // The flag is true if the first state byte differs from 255 or an uncollected box is still on
    // the level. resetPrizeBoxes() calls this after each dismissal, so the answer can change from
    // one box to the next.
    const bool flag = state->m_prizeBoxState[0] != 255 || visiblePrizeBoxes() > 0;
    onNotificationRequested(kPrizeBoxNotification, flag);
    if (cNotification* notification = cApp::getNotification())
        notification->show(kPrizeBoxNotification, cApp::getPrizeBoxControl(), flag);
}

void cGame::resetPrizeBoxes()
{
    if (!cApp::m_gameState)
        return;
    if (m_prizeBoxes)
        for (guiObject* object : m_prizeBoxes->getObjects()) {
            auto* box = dynamic_cast<cPrizeBoxButton*>(object);
            if (!box || box->isCollected())
                continue;
            box->dismiss();
            notifyPrizeBox();
        }
    // The list is replaced rather than emptied. updatePrizeBoxes() may be in the middle of
    // processing the old one, and its own shared pointer keeps that list alive until it is done.
    // The count returns to 0, so the next box gets number 1 again.
    m_prizeBoxes = std::make_shared<guiManager>();
    m_prizeBoxCount = 0;
}

void cGame::addPrizeBox(const Engine::cVector2& position)
{
    if (!m_prizeBoxes)
        m_prizeBoxes = std::make_shared<guiManager>();
    const cXmlHolder layout{Engine::cString(kLayoutFile)};
    // A layout without this element gives no box and leaves the count untouched, so box numbers
    // stay without gaps.
    if (!childOf(layout.get(), "prize_button")) {
        Platform::log("(WW) cGame: no prize_button in %s", kLayoutFile);
        return;
    }
    auto* box = new cPrizeBoxButton(m_prizeBoxCount + 1, layout.get());
    box->place(position);
    box->follow(m_camera);
    m_prizeBoxes->addObject(box);
    ++m_prizeBoxCount;
    Platform::log("(II) cGame: prize box %d dropped at %.0f,%.0f", m_prizeBoxCount, position.x, position.y);
}

int cGame::visiblePrizeBoxes() const
{
    int visible = 0;
    if (m_prizeBoxes)
        for (guiObject* object : m_prizeBoxes->getObjects()) {
            auto* box = dynamic_cast<cPrizeBoxButton*>(object);
            visible += box && !box->isCollected() ? 1 : 0;
        }
    return visible;
}

void cGame::updatePrizeBoxes(float dt)
{
    // Twice a frame; an arriving box may end the level's list (a reset).
    for (int pass = 0; pass < 2 && m_prizeBoxes; ++pass) {
        // The local copy keeps the list alive if a box resets the level's list during
        // processInput(); the loop condition then picks up the new one for the second pass. Boxes
        // follow the camera first, so input is tested against their current places. Each pass
        // hands on the full dt.
        const std::shared_ptr<guiManager> boxes = m_prizeBoxes;
        for (guiObject* object : boxes->getObjects())
            if (auto* box = dynamic_cast<cPrizeBoxButton*>(object))
                box->follow(m_camera);
        boxes->processInput(dt);
    }
}

void cGame::updateSantaClausEffect(float dt)
{
    if (m_santaEffect)
        m_santaEffect->update(dt);
}

bool cGame::isSantaClausEffectRunning() const { return m_santaEffect && !m_santaEffect->isFinished(); }

void cGame::drawPrizeBoxes()
{
    // The buttons keep screen points that follow the camera.
    if ((!m_prizeBoxes && !m_santaEffect) || !gfxRenderer::hasInstance())
        return;
    gfxRenderer* renderer = gfxRenderer::getInstance();
    // The flush sends out whatever was queued under the level camera before the camera is changed;
    // those sprites would otherwise be drawn with the neutral one. The second flush does the same
    // for the boxes before the level camera returns.
    renderer->flush();
    renderer->setCameraZoom(1.0f);
    renderer->setCameraPosition(0, 0);
    renderer->applyCamera();
    if (m_prizeBoxes)
        m_prizeBoxes->draw();
    if (m_santaEffect)
        m_santaEffect->draw();
    renderer->flush();
    if (m_camera)
        m_camera->apply();
}

void cGame::startSantaClausEffect()
{
    cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    // The effect object stays in place after its flight has finished, so its mere existence blocks
    // a second flight until it is released. A flight also needs the first state byte at 0xFF and
    // no uncollected box on the level.
    if (m_santaEffect || (state->m_prizeBoxState[0] & 0xFF) != 0xFF || visiblePrizeBoxes() != 0)
        return;
    Platform::log("(II) cGame: Santa Claus flies");
    m_santaEffect = std::make_unique<cNewYear2013SantaClausEffect>();
    onSantaClausRequested();
}

void cGame::showNewYearRescueView()
{
    if (!cApp::m_gameState)
        return;
    m_state = STATE_NEW_YEAR_RESCUE_VIEW;
    if (m_enemyManager)
        m_enemyManager->stopSounds();
    setSpeedUp(false);
    // A closed view has dropped its widgets: each opening runs a new one.
    if (!m_rescueView || !m_rescueView->isShown()) {
        m_rescueView = std::make_shared<cNewYearRescueView>();
        // All three ways out of the view lead to the same handler. It is given this level as its
        // data pointer, so the level has to outlive any callback the view may still make.
        m_rescueView->setResultCallback(&cGame::onRescueViewDone, this);
        m_rescueView->setRightButtonCallback(&cGame::onRescueViewDone, this);
        m_rescueView->setLeftButtonCallback(&cGame::onRescueViewDone, this);
    }
    m_rescueView->show(true);
}

void cGame::onRescueViewDone(void* data)
{
    auto* game = static_cast<cGame*>(data);
    if (game->m_rescueView)
        game->m_rescueView->close();
    // The state goes back to play only if the view still owns it. A state set by something else in
    // the meantime is left as it is.
    if (game->m_state == STATE_NEW_YEAR_RESCUE_VIEW)
        game->m_state = STATE_PLAY;
}

void cGame::showNewYear2014View()
{
    m_newYear2014View = std::make_unique<cNewYear2014View>();
    m_newYear2014View->show(true);
}

bool cGame::isNewYear2014ViewActive() const { return m_newYear2014View && m_newYear2014View->isShown(); }

namespace {

// The chosen child number, or -1: picks uniformly among the candidates and
// drops a kind that cannot be made or does not apply.
template <class List, class Create>
int pickHazard(List& list, const char* listName, const char* prefix, Create create)
{
    // The holder has to live until the function returns, because the list element passed to
    // create() is part of its document.
    const cXmlHolder document{Engine::cString(cGame::kHalloweenFile)};
    const Engine::iXML* model = childOf(document.get(), "model");
    const Engine::iXML* kinds = childOf(model, listName);
    if (!kinds)
        return -1;
    std::vector<int> candidates;
    for (size_t i = 0; i < kinds->getChildCount(); ++i)
        candidates.push_back(static_cast<int>(i));
    while (!candidates.empty()) {
        // The result is used directly as an index, which requires the upper bound to be exclusive:
        // with 3 candidates it must be 0, 1 or 2.
        const int at = Engine::randomInt(0, static_cast<int>(candidates.size()), 0);
        const int i = candidates[static_cast<size_t>(at)];
        // The name is the prefix followed by the child's number, so child 3 of the nasties is
        // looked up as "n03".
        const std::string name = prefix + std::to_string(i);
        auto* made = create(list, kinds, name.c_str());
        if (made && made->isApplicable()) {
            Platform::log("(II) cGame: seasonal %s starts", name.c_str());
            cGameState::setInt(cGame::kHalloweenBuffKey, i);
            made->start();
            return i;
        }
        // Each failed try removes one candidate, so the loop ends after at most as many tries as
        // there are children. Since indexes shift, the candidates hold the child numbers
        // themselves.
        candidates.erase(candidates.begin() + at);
    }
    return -1;
}

} // namespace

bool cGame::applyHalloweenNasties()
{
    if (!cApp::m_gameState)
        return false;
    // Child 0 is a valid pick, so success is tested as 0 or more.
    return pickHazard(m_nasties, "nasties", "n0", createNasty) >= 0;
}

bool cGame::applyHalloweenAmenities()
{
    if (!cApp::m_gameState)
        return false;
    return pickHazard(m_amenities, "amenities", "a0", createAmenity) >= 0;
}

bool cGame::isHazardActive() const
{
    // While this is true the ability countdowns are held. The seasonal figure counts only while
    // its view is really shown, not merely because the wave has one.
    return isNastyActive(m_nasties) || isAmenityActive(m_amenities) ||
           (m_halloweenActive && m_evilView && m_evilView->isShown());
}

// ---- tournament reports ------------------------------------------------------------------------------

void cGame::reportTournamentSupply(const char* name)
{
    const cGameState* state = cApp::m_gameState;
    if (!state || !state->isTournament() || !g_report_system || !name)
        return;
    const std::string wave = std::to_string(m_world ? m_world->getCurrentWave() : 0);
    // The supply's name becomes part of the event name, as in "tournament_supply_god_hand". The
    // closing nullptr ends the variable argument list and must stay last.
    g_report_system->logEventWithParameters(("tournament_supply_" + std::string(name)).c_str(), "wave", wave.c_str(),
                                            nullptr);
}

void cGame::reportTournamentRepairMoney(const cGameState* state, int wave)
{
    if (!state || !state->isTournament() || !g_report_system || wave == 0)
        return;
    const std::string waveText = std::to_string(wave);
    const std::string money = std::to_string(m_repairMoney);
    g_report_system->logEventWithParameters("tournament_repair_money", "wave", waveText.c_str(), "money",
                                            money.c_str(), nullptr);
}

void cGame::reportTournamentLength(const char* reason)
{
    const cGameState* state = cApp::m_gameState;
    if (!state || !state->isTournament())
        return;
    if (g_report_system) {
        const std::string map = std::to_string(state->m_lastMission);
        const std::string waves = std::to_string(state->m_waves);
        // Closes the timed event that startLevelTutorials() opened under the same name, so the two
        // names must match.
        g_report_system->endTimedEventWithParameters("tournament_length", "map_id", map.c_str(), "waves",
                                                     waves.c_str(), "reason", reason ? reason : "", nullptr);
    }
    reportTournamentRepairMoney(state, m_world ? m_world->getCurrentWave() : 0);
}

// ---- level steps --------------------------------------------------------------------------------------

void cGame::onAbilitiesLoaded()
{
    {
        // The level layout's values; the supply buttons' file gives them
        // while the layout has none.
        const cXmlHolder hud{Engine::cString(kSuppliesHudFile)};
        const cXmlHolder layout{Engine::cString(kLayoutFile)};
        // The inner call is the fallback of the outer one: the layout wins, then the supplies
        // file, then 1 second. The strike's values fall back to 0 instead, which makes
        // updateSecurityStrike() end the ring on its first update.
        m_autoRepairTime = readFloat(layout.get(), "btnrepair", "time", readFloat(hud.get(), "btnrepair", "time", 1.0f));
        m_godHandTime = readFloat(layout.get(), "btngodhand", "time", readFloat(hud.get(), "btngodhand", "time", 1.0f));
        m_strikeRadius = readFloat(layout.get(), "btnsecuritystrike", "radius",
                                   readFloat(hud.get(), "btnsecuritystrike", "radius", 0.0f));
        m_strikeSpeed = readFloat(layout.get(), "btnsecuritystrike", "speed",
                                  readFloat(hud.get(), "btnsecuritystrike", "speed", 0.0f));
    }
    m_supplyWidgets = std::make_shared<guiManager>();
    {
        const cXmlHolder hud{Engine::cString(kSuppliesHudFile)};
        const char* const tags[] = {"btnrepair", "btnresurrection", "btnsecuritystrike", "btngodhand"};
        // The tags must stand in the order of the control numbers, because the position in the
        // array is added to CONTROL_REPAIR. Other methods find these widgets again by that number.
        for (int i = 0; i < 4; ++i)
            if (const Engine::iXML* element = childOf(hud.get(), tags[i]))
                m_supplyWidgets->addObject(new cSuppliesButton(CONTROL_REPAIR + i, element));
        // The old ring is dropped first, so loading a file without a ring element leaves none to
        // draw. The number of dots is held between 0 and 360: 400 becomes 360 and a negative value
        // becomes 0.
        m_ringDot.reset();
        m_ringDots = 0;
        if (const Engine::iXML* ring = childOf(hud.get(), "ring")) {
            m_ringDot = std::make_shared<gfxSprite>(ring);
            m_ringDots << ring->getAttribute("dots");
            m_ringRadius << ring->getAttribute("radius");
            m_ringDots = std::clamp(m_ringDots, 0, 360);
        }
    }
    m_autoRepairLeft = -1.0f;
    m_godHandLeft = -1.0f;
    m_strikeRunning = false;
    m_strikeCurrent = 0.0f;
    // The buttons are cleared before updateSupplyButtons() fills them in at the end; the other way
    // round, the captions and locks would be wiped.
    for (sSupplyButton& button : m_supplyButtons)
        button = sSupplyButton();
    deleteNasties(m_nasties);
    deleteAmenities(m_amenities);
    updateSupplyButtons();
}

void cGame::startLevelTutorials()
{
    cGameState* state = cApp::m_gameState;
    // The timed event is started before the tutorial manager is checked, so a tournament's length
    // is measured even when no tutorials can run.
    if (state && state->isTournament() && g_report_system)
        g_report_system->logTimedEvent("tournament_length", 0);
    cTutorialManager* tutorials = cApp::getTutorialManager();
    if (!state || !tutorials)
        return;
    if (!state->isTournament()) {
        tutorials->start(cTutorialManager::TOWER_DEPLOYMENT);
        tutorials->start(cTutorialManager::UNPAUSE_GAME);
    }
    startNewPacksTutorial();
}

bool cGame::startNewPacksTutorial()
{
    cGameState* state = cApp::m_gameState;
    cTutorialManager* tutorials = cApp::getTutorialManager();
    // The same setting decides whether the supply buttons are visible outside co-op, so the
    // tutorial waits until there are buttons to explain. It is not started again once done.
    if (!state || !tutorials || cGameState::getInt(profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), 0) == 0 ||
        tutorials->isDone(cTutorialManager::NEW_PACKS))
        return false;
    auto* packs = static_cast<cTutorialNewPacks*>(tutorials->start(cTutorialManager::NEW_PACKS));
    if (!packs)
        return false;
    if (cApp::m_toolTip) {
        const float point[2] = {packs->getToolTipPoint().x, packs->getToolTipPoint().y};
        cApp::m_toolTip->addSideTip(6, point, false);
    }
    state->save();
    return true;
}

namespace {

// The mission of the seasonal figure: mission 1 of world number 100, as the
// world notifications count it.
bool isSeasonalMission(const cGameState* state)
{
    return state && state->isFirstMission();
}

} // namespace

void cGame::retryHalloweenOverlay()
{
    if (!m_halloweenActive || !isSeasonalMission(cApp::m_gameState))
        return;
    // Each try builds a new view, and the flag takes its answer, so a failed try also ends the
    // figure for this wave.
    m_evilView = std::make_shared<cEvilView>();
    m_halloweenActive = m_evilView->tryShow(-1);
}

void cGame::onAbilitiesWaveStart(int wave)
{
    // The figure belongs to one wave: the flag is cleared first and set again only if the view
    // agrees to show for the new wave. Hazards left from the wave before are stopped at the end,
    // whatever the mission.
    m_halloweenActive = false;
    const cGameState* state = cApp::m_gameState;
    if (isSeasonalMission(state)) {
        m_evilView = std::make_shared<cEvilView>();
        m_halloweenActive = m_evilView->tryShow(wave);
        if (m_halloweenActive)
            Platform::log("(II) cGame: the seasonal figure appears for wave %d", wave);
    }
    stopNasties(m_nasties);
    stopAmenities(m_amenities);
}

void cGame::syncSupplyWidgets()
{
    if (!m_supplyWidgets)
        return;
    for (int control = CONTROL_REPAIR; control <= CONTROL_GODHAND; ++control) {
        auto* button = dynamic_cast<cSuppliesButton*>(m_supplyWidgets->getObject(control));
        if (!button)
            continue;
        // Data flows one way here, from the button records to the widgets. Code that wants to
        // change a button's look should change its record, as a value set on the widget is
        // overwritten at the next update.
        const sSupplyButton& look = supplyButton(control);
        button->m_visible = look.visible;
        button->m_enabled = look.enabled;
        button->setGrayed(look.grey || look.locked);
        button->setCaptionText(look.locked ? Engine::cWString() : look.caption, 0);
    }
}

int cGame::updateAbilities(float dt)
{
    const bool hazardBefore = isHazardActive();
    // The widgets are synced before they process input, so a button disabled since the last update
    // does not take a press on old state.
    syncSupplyWidgets();
    if (m_supplyWidgets && !isModalActive() && !isHudInputHeld()) {
        const int id = m_supplyWidgets->processInput(dt);
        // The 1 asks for the shop and leaves at once: the strike, the countdowns and the hazards
        // do not advance in this update.
        if (id >= CONTROL_REPAIR && id <= CONTROL_GODHAND && pressSupply(id) != 0)
            return 1;
    }
    if (m_halloweenActive && m_evilView)
        m_evilView->update(dt);
    updateSecurityStrike(dt);
    updateAbilityCountdowns(dt);
    updateNasties(m_nasties, dt);
    updateAmenities(m_amenities, dt);
    // While heroes are being collected the hazards are stopped again on each update, after they
    // have been advanced, so one that started meanwhile does not carry on.
    if (cApp::m_gameState && cApp::m_gameState->m_collectingHeroes) {
        stopNasties(m_nasties);
        stopAmenities(m_amenities);
    }
    if (hazardBefore && !isHazardActive())
        Platform::log("(II) cGame: the level takes input again");
    return 0;
}

void cGame::drawHazards()
{
    if (!m_camera || !gfxRenderer::hasInstance())
        return;
    gfxRenderer* renderer = gfxRenderer::getInstance();
    // The mirror image of drawPrizeBoxes(): this one is entered with the screen camera, switches
    // to the level camera and goes back to neutral. The flushes keep each batch under the camera
    // it was queued for.
    renderer->flush();
    m_camera->apply();
    drawAmenities(m_amenities);
    drawNasties(m_nasties);
    renderer->flush();
    renderer->setCameraZoom(1.0f);
    renderer->setCameraPosition(0, 0);
    renderer->applyCamera();
}

void cGame::drawSupplyButtons()
{
    if (!m_supplyWidgets)
        return;
    m_supplyWidgets->draw();
    // The rings are drawn after all the buttons, so their dots lie on top.
    for (int control = CONTROL_REPAIR; control <= CONTROL_GODHAND; ++control)
        drawSupplyRing(control);
}

void cGame::drawSeasonalViews()
{
    if (m_halloweenActive && m_evilView && m_evilView->isShown())
        m_evilView->draw();
    if (m_newYear2014View)
        m_newYear2014View->draw();
    if (m_olympicView)
        m_olympicView->draw();
    if (m_rescueView && m_rescueView->isShown())
        m_rescueView->draw();
}

void cGame::drawSupplyRing(int control)
{
    const sSupplyButton& look = supplyButton(control);
    if (!look.active || !look.visible || !m_ringDot || m_ringDots <= 0 || !m_supplyWidgets)
        return;
    auto* button = dynamic_cast<cSuppliesButton*>(m_supplyWidgets->getObject(control));
    const gfxSprite* sprite = button ? button->getCurrentSprite() : nullptr;
    if (!sprite)
        return;
    // Round the button where it is drawn: its position through its anchor.
    Engine::cVector2 at = button->getPosition();
    sprite->applyAnchor(at);
    const float cx = at.x + static_cast<float>(sprite->getDrawWidth()) * 0.5f;
    const float cy = at.y + static_cast<float>(sprite->getDrawHeight()) * 0.5f;
    // The dot is drawn from its corner, so half its width is taken off both coordinates to centre
    // it on the ring. The width serves for the height too, which suits a square dot.
    const float half = static_cast<float>(m_ringDot->getDrawWidth()) * 0.5f;
    // Lit from the top, clockwise, for the part of the time still to run.
    const float left = 1.0f - std::clamp(look.progress, 0.0f, 1.0f);
    // With 12 dots and progress 0.25, 0.75 * 12 gives 9 lit dots. Rounding up keeps a dot lit
    // until the time is fully used: at progress 0.99 the 0.12 still becomes 1.
    const int lit = static_cast<int>(std::ceil(left * static_cast<float>(m_ringDots)));
    for (int i = 0; i < lit; ++i) {
        // A full turn is split evenly over all the dots, not just the lit ones, so the dots keep
        // their places as the ring shrinks. With 12 dots, dot 0 is at the top and dot 3 at the
        // right; the cosine is subtracted because screen y grows downwards.
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(m_ringDots);
        m_ringDot->draw(cx + m_ringRadius * std::sin(angle) - half, cy - m_ringRadius * std::cos(angle) - half);
    }
}

void cGame::releaseAbilities()
{
    // This goes first because it dismisses the remaining boxes and sends their notifications. It
    // leaves a fresh empty list behind, which the next line drops.
    resetPrizeBoxes();
    m_prizeBoxes.reset();
    m_santaEffect.reset();
    m_evilView.reset();
    m_halloweenActive = false;
    m_rescueView.reset();
    m_newYear2014View.reset();
    m_supplyWidgets.reset();
    m_ringDot.reset();
    deleteNasties(m_nasties);
    deleteAmenities(m_amenities);
    m_strikeRunning = false;
    if (cTutorialManager* tutorials = cApp::getTutorialManager()) {
        tutorials->finish(cTutorialManager::TOWERS_MANAGEMENT);
        tutorials->clear();
    }
}

bool cGame::isBonusActionActive(const char* name) const
{
    // The leading :: picks the free function of the same name; without it the method would call
    // itself without end.
    return ::isBonusActionActive(name);
}
