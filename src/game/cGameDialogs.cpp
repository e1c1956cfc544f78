// The level's own dialogs: the mission-won dialog, the mission-lost dialog
// and the pause menu, their callbacks (each with the level as user word),
// their frames and drawing, leaving a co-op session through them, and the
// rewarded video of the partial restore through the advertisement adapter.

#include "cGame.h"

#include "game/dialogs/cBonusDialog.h"
#include "game/dialogs/cBuyHeroDlg.h"
#include "game/dialogs/cGameOver.h"
#include "game/dialogs/cInGameMenu.h"
#include "game/dialogs/cNextMission.h"
#include "game/dialogs/cStarsDialog.h"
#include "cTutorialManager.h"
#include "game/cooperation/cSessionState.h"
#include "game/cooperation/cTowerCommands.h"
#include "game/cooperation/iCloudMessaging.h"
#include "game/hud/cHeroSlots.h"
#include "game/hud/cTowersBar.h"
#include "game/towers/cTowersManager.h"
#include "game/world/cWorld.h"
#include "store/cStoreOverlays.h"
#include "system/XmlChild.h"

#include "shell/cApp.h"
#include "iReportSystem.h"
#include "state/cGameState.h"
#include "state/cProfileProperties.h"
#include "notifications/cToolTip.h"
#include "Platform.h"
#include "cMoPubDelegate.h"
#include "iStringManager.h"

namespace {

// Begun at a co-op mission's start, ended by the level's exits.
const char* const kCoopEndEvent = "cooperation_end_mission";

// The user word comes back as a bare void pointer, so this cast is valid only if the registration
// passed a cGame pointer, as createDialogs and onBonusDialogRequested do.
cGame& level(void* data) { return *static_cast<cGame*>(data); }

// Trampolines for the dialogs' plain callbacks.
void wonRestart(void* d) { level(d).onMissionWonRestart(); }
void wonNext(void* d) { level(d).onMissionWonNext(); }
void wonMainMenu(void* d) { level(d).onMissionWonMainMenu(); }
void wonMissions(void* d) { level(d).onMissionWonMissions(); }
void lostRestart(void* d) { level(d).onMissionLostRestart(); }
void lostShop(void* d) { level(d).onMissionLostShop(); }
void lostMainMenu(void* d) { level(d).onMissionLostMainMenu(); }
void lostMissions(void* d) { level(d).onMissionLostMissions(); }
void lostFullRestore(void* d) { level(d).fullRestore(); }
void lostPartialRestore(void* d) { level(d).partialRestore(); }
void menuExit(void* d) { level(d).onMenuExit(); }
void menuResume(void* d) { level(d).onMenuResume(); }
void menuRestart(void* d) { level(d).onMenuRestart(); }
void menuMissions(void* d) { level(d).onMenuMissions(); }
void menuShop(void* d) { level(d).onMenuShop(); }
void menuOptions(void* d) { level(d).onMenuOptions(); }

// A press reported by a dialog whose result id may be 0.
int pressedId(const cDialog& dialog)
{
    // Callers treat 0 as "nothing pressed this frame", so a real press with result id 0 is
    // returned as -1; an id of 2 stays 2.
    const int id = dialog.getResult();
    return id != 0 ? id : -1;
}

} // namespace

// Builds the three dialogs and wires their buttons to the trampolines above. The dialogs keep a
// raw pointer to this level, so they must not fire after it is gone; releaseDialogs destroys them.
void cGame::createDialogs()
{
    // Converted from cGame* directly, which is the type level() casts back to; a base class
    // pointer here could give a wrong address after the round trip.
    void* self = this;
    m_missionWon = std::make_unique<cNextMission>();
    m_missionWon->setLeftButtonCallback(wonRestart, self);
    m_missionWon->setRightButtonCallback(wonNext, self);
    m_missionWon->setOnMainMenu(wonMainMenu, self);
    m_missionWon->setOnMissionList(wonMissions, self);

    m_missionLost = std::make_unique<cGameOver>();
    m_missionLost->setLeftButtonCallback(lostRestart, self);
    m_missionLost->setRightButtonCallback(lostShop, self);
    m_missionLost->setOnMainMenu(lostMainMenu, self);
    m_missionLost->setOnMissionList(lostMissions, self);
    m_missionLost->setOnFullRestore(lostFullRestore, self);
    m_missionLost->setOnPartialRestore(lostPartialRestore, self);

    m_inGameMenu = std::make_unique<cInGameMenu>();
    m_inGameMenu->setLeftButtonCallback(menuExit, self);
    m_inGameMenu->setRightButtonCallback(menuResume, self);
    m_inGameMenu->setOnRestart(menuRestart, self);
    m_inGameMenu->setOnMissionList(menuMissions, self);
    m_inGameMenu->setOnShop(menuShop, self);
    m_inGameMenu->setOnOptions(menuOptions, self);
    // Unlike the plain callbacks, this one is a lambda that captures the level, so it carries the
    // same lifetime limit without needing a user word.
    m_inGameMenu->setTournamentReport([this](const char* reason) { reportTournamentLength(reason); });
    createSurvivalOver();
}

// Undoes createDialogs and showVideo, and also drops an open bonus dialog. Resetting an empty
// pointer does nothing, so it can run when some dialogs were not created.
void cGame::releaseDialogs()
{
    // The signal holds a reference to this level from showVideo on, so it is detached here or a
    // later ad event would call into a destroyed level. The adapter may already be gone, hence the
    // second test.
    if (m_adAttached && cMoPubDelegate::m_this)
        cMoPubDelegate::m_this->m_stateChanged.detach(this, &cGame::onAdSignal);
    m_adAttached = false;
    m_awaitingVideo = false;
    m_missionWon.reset();
    m_missionLost.reset();
    m_inGameMenu.reset();
    m_bonusDialog.reset();
    releaseLevelMessages();
}

// Later calls paint over earlier ones, so the pause menu ends up on top. The bonus dialog is not
// drawn here but by drawBonusDialog.
void cGame::drawDialogs()
{
    if (m_missionWon && m_missionWon->isShown())
        m_missionWon->draw();
    if (m_missionLost && m_missionLost->isActive())
        m_missionLost->draw();
    drawSurvivalOver();
    if (m_inGameMenu && m_inGameMenu->isShown())
        m_inGameMenu->draw();
}

// ---- mission won ---------------------------------------------------------------------

void cGame::showMissionWon(int medal, const sResults& results)
{
    // The flag, medal and results are stored before the null check, so they are kept even when
    // there is no dialog to fill.
    m_missionWonShown = true;
    m_shownMedal = medal;
    m_shownResults = results;
    if (!m_missionWon)
        return;
    // The dialog has its own results type, so the values are copied field by field; a new field in
    // the level's results must be added here as well to reach the dialog.
    cNextMission::sResults shown;
    shown.killed = results.killed;
    shown.built = results.built;
    shown.spent = results.spent;
    shown.saved = results.saved;
    shown.missionScore = results.missionScore;
    shown.worldScore = results.worldScore;
    shown.stars = results.stars;
    shown.missionNumber = results.mission;
    // The dialog translates the world's title key itself.
    if (m_world)
        shown.worldName = Engine::cString(m_world->getTitle());
    // Filled before it is shown, so the dialog does not appear with the values of an earlier
    // result.
    m_missionWon->fill(medal, shown);
    m_missionWon->show(true);
    Platform::log("(II) cGame: the mission-won dialog, medal %d", medal);
}

void cGame::hideMissionWon()
{
    m_missionWonShown = false;
    if (m_missionWon)
        m_missionWon->show(false);
}

// Returns 0 while nothing was pressed, otherwise the pressed id with 0 mapped to -1. It also
// returns 0 when the dialog does not exist.
int cGame::processMissionWon(float dt)
{
    if (!m_missionWon)
        return 0;
    if (!m_missionWon->processInput(dt))
        return 0;
    // Read back after the input step, because a button may have left the dialog open or closed it;
    // on frames without a press the flag is left as it was.
    m_missionWonShown = m_missionWon->isShown();
    return pressedId(*m_missionWon);
}

// ---- mission lost --------------------------------------------------------------------

void cGame::showMissionLost()
{
    m_missionLostShown = true;
    if (!m_missionLost)
        return;
    m_missionLost->show(true);
    Platform::log("(II) cGame: the mission-lost dialog");
}

void cGame::hideMissionLost()
{
    m_missionLostShown = false;
    if (m_missionLost)
        m_missionLost->show(false);
}

// Same return values as processMissionWon, but the shown flag is checked on each call and not just
// after a press.
int cGame::processMissionLost(float dt)
{
    if (!m_missionLost)
        return 0;
    // The result is kept in a local so that the flag below is updated before returning, whether or
    // not a button fired.
    const bool fired = m_missionLost->processInput(dt);
    // Main menu and the mission list hide the dialog themselves.
    if (!m_missionLost->isActive())
        m_missionLostShown = false;
    return fired ? pressedId(*m_missionLost) : 0;
}

// ---- pause menu ----------------------------------------------------------------------

void cGame::showInGameMenu()
{
    m_inGameMenuShown = true;
    if (!m_inGameMenu)
        return;
    // Without a world the name stays empty, and without a game state the mission number is 0; the
    // menu opens either way.
    const cGameState* state = cApp::m_gameState;
    Engine::cWString worldName;
    if (m_world) {
        worldName = m_world->getTitle();
        // The title is a translation key. Here it is translated before it is handed over, whereas
        // the mission-won dialog gets the raw key. With no string manager the key itself is shown.
        if (Engine::iStringManager* strings = Engine::iStringManager::m_this)
            worldName = strings->translate(worldName);
    }
    m_inGameMenu->setMissionInfo(worldName, state ? state->m_lastMission : 0);
    m_inGameMenu->show(true);
    Platform::log("(II) cGame: the pause menu");
}

void cGame::hideInGameMenu()
{
    m_inGameMenuShown = false;
    if (m_inGameMenu)
        m_inGameMenu->show(false);
}

// Steps the menu's input and returns the pressed id, -1 for id 0, or 0 when nothing fired.
int cGame::processInGameMenu(float dt)
{
    if (!m_inGameMenu)
        return 0;
    const bool fired = m_inGameMenu->processInput(dt);
    // Every button but shop, options and quit closes the menu.
    m_inGameMenuShown = m_inGameMenu->isShown();
    return fired ? pressedId(*m_inGameMenu) : 0;
}

// The banner is hidden for any result. The rest runs only for result 1, when the profile says the
// new packs were already shown and their tutorial is not done yet.
void cGame::onInGameMenuPressed(int result)
{
    cApp::hideBanner();
    cGameState* state = cApp::m_gameState;
    cTutorialManager* tutorials = cApp::getTutorialManager();
    if (result != 1 || !state || !tutorials ||
        cGameState::getInt(profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), 0) == 0 ||
        tutorials->isDone(cTutorialManager::NEW_PACKS))
        return;
    // start() returns a general tutorial, and the tooltip point exists only on the new-packs type.
    // If nothing or another type comes back, the method ends without a tooltip or a save.
    auto* packs = dynamic_cast<cTutorialNewPacks*>(tutorials->start(cTutorialManager::NEW_PACKS));
    if (!packs)
        return;
    if (cApp::m_toolTip) {
        const float point[2] = {packs->getToolTipPoint().x, packs->getToolTipPoint().y};
        cApp::m_toolTip->addSideTip(6, point, false);
    }
    state->save();
}

// ---- co-op ---------------------------------------------------------------------------

void cGame::leaveCoopSession(const char* reason)
{
    Cooperation::cSessionState* session = Cooperation::cSessionState::get();
    if (!session)
        return;
    // Ends the timed event that startCoopMission began, under the same name, and does so before
    // the session is torn down.
    if (g_report_system)
        g_report_system->endTimedEventWithParameters(kCoopEndEvent, "reason", reason, nullptr);
    // The session is disconnected while the object still exists, then deleted. Pointers taken
    // earlier from cSessionState::get() are dangling after this call.
    session->disconnect(0);
    delete session;
    Platform::log("(II) cGame: the co-op session is left");
}

void cGame::reportCoopEnd(const char* result) const
{
    const Cooperation::cSessionState* session = Cooperation::cSessionState::get();
    if (!g_report_system)
        return;
    // Only bot mode 1 is reported as "bot"; any other mode, and also a missing session, counts as
    // "real".
    const char* opponent = session && session->getBotMode() == 1 ? "bot" : "real";
    g_report_system->logEventWithParameters(kCoopEndEvent, "result", result, "opponent type", opponent,
                                            nullptr);
}

namespace {

iCloudMessaging* coopLink()
{
    // The holder and the link inside it can each be missing; both cases give null, which callers
    // take as "no co-op connection".
    CloudMessagingHolder* holder = cApp::getCloudMessaging();
    return holder ? holder->get() : nullptr;
}

} // namespace

void cGame::startCoopMission()
{
    Cooperation::cSessionState* session = Cooperation::cSessionState::get();
    iCloudMessaging* link = coopLink();
    const cGameState* state = cApp::m_gameState;
    // The link is only tested here, not used directly; messages go out through Cooperation::send.
    // Outside game mode 2 the call has no effect.
    if (!state || state->m_gameMode != 2 || !session || !link)
        return;
    if (g_report_system)
        g_report_system->logTimedEvent(kCoopEndEvent, 0);
    // Set for a bot as well as for a real partner, and before the message goes out, so the wait is
    // already recorded when an answer comes in.
    session->m_fightWaiting = true;
    if (session->getBotMode() != 1) {
        // Paused until the partner's "fight" arrives.
        Cooperation::send(Cooperation::cFight());
        return;
    }
    // A bot sends no "fight", so the mission starts at once, with the speed-up on.
    setPaused(false);
    setSpeedUp(true);
}

// Holds the level at the end of a wave until the partner is ready. Against a bot only the waiting
// flag is set, and the level is not paused.
void cGame::callPartnerAtWaveEnd()
{
    Cooperation::cSessionState* session = Cooperation::cSessionState::get();
    iCloudMessaging* link = coopLink();
    const cGameState* state = cApp::m_gameState;
    if (!state || state->m_gameMode != 2 || !session || !link)
        return;
    session->m_fightWaiting = true;
    if (session->getBotMode() == 1)
        return;
    // Cleared before the new "fight" is sent, so an answer from an earlier wave is not taken for
    // the answer to this one.
    session->m_fightAnswered = false;
    setPaused(true);
    Cooperation::send(Cooperation::cFight());
}

// ---- rewarded video ------------------------------------------------------------------

void cGame::showVideo()
{
    ++m_videoRequests;
    cMoPubDelegate* ads = cMoPubDelegate::m_this;
    if (!ads)
        return;
    // The level attaches itself once, on the first request that finds an adapter. Without this
    // guard, repeated videos would attach the handler again, while releaseDialogs detaches it
    // once.
    if (!m_adAttached) {
        ads->m_stateChanged.attach(this, &cGame::onAdSignal);
        m_adAttached = true;
    }
    ads->showMoPub();
}

void cGame::loadNextVideo()
{
    if (cMoPubDelegate* ads = cMoPubDelegate::m_this)
        ads->loadAd();
}

// ---- star confirmations --------------------------------------------------------------

void cGame::openStarConfirmation(eConfirmation kind, std::unique_ptr<cDialog> dialog)
{
    // Object 2 stands as the test for a loaded layout. On failure the new dialog is dropped, and
    // the previous confirmation and its kind stay untouched.
    if (!dialog || !dialog->getObject(2)) {
        Platform::log("(EE) cGame: star confirmation %d has no layout; it is not shown.", static_cast<int>(kind));
        return;
    }
    // Assigning destroys the confirmation held before, so at most one is open. The kind is set
    // only on this path, which openBuyHeroSlot relies on.
    m_confirmation = std::move(dialog);
    m_confirmation->show(true);
    m_confirmKind = kind;
}

// Opens one of two layouts for the same star amount. With offerStars(30, true) and a balance of
// 12, the no-stars layout is built with 30, 12 and 30.
void cGame::offerStars(int stars, bool inStars)
{
    // The two flags are set as opposites, so an offer of one sort clears the mark of the other.
    m_noStarsOpen = inStars;
    m_noMoneyOpen = !inStars;
    m_offeredStars = stars;
    const cGameState* state = cApp::m_gameState;
    const int32_t balance = state ? state->getStars() : 0;
    const char* file = inStars ? "game/confirmation_nostars.xml" : "game/confirmation_nomoney.xml";
    openStarConfirmation(inStars ? CONFIRM_NO_STARS : CONFIRM_NO_MONEY,
                         std::make_unique<cStarsDialog>(file, stars, balance, stars));
}

void cGame::offerBuyForStars(int money, int stars, int missing)
{
    // The offer is stored because the press arrives later, in starConfirmationPressed, which
    // passes these amounts on to the towers manager.
    m_buyForStars.open = true;
    m_buyForStars.money = money;
    m_buyForStars.stars = stars;
    m_buyForStars.missing = missing;
    Platform::log("(II) cGame: buy-for-stars offer: money %d, stars %d, %d stars missing", money, stars, missing);
    // The left button shows while the balance pays the price, else "buy stars".
    openStarConfirmation(CONFIRM_BUY_FOR_STARS,
                         std::make_unique<cStarsDialog>("game/confirmation_buy_for_stars.xml", missing, stars, missing));
}

void cGame::openBuyStars()
{
    ++m_buyStarsRequests;
    if (cApp::m_buyStars)
        cApp::m_buyStars->show(true);
}

void cGame::openBuyHeroSlot(int stars)
{
    ++m_buyHeroSlotRequests;
    m_buyHeroSlotPrice = stars;
    // The bar holds "game/towers_bar.xml" (its hero slots read it while they live).
    if (m_bar) {
        auto dialog = std::make_unique<cBuyHeroDlg>(childOf(childOf(m_bar->getLayout(), "hero"), "confirmation_dialog"));
        // The price is set before the move below, which leaves this pointer empty.
        dialog->setPrice(stars);
        openStarConfirmation(CONFIRM_HERO_SLOT, std::move(dialog));
    }
    // Unasked, the slots take taps again.
    if (m_confirmKind != CONFIRM_HERO_SLOT && m_bar && m_bar->getHeroSlots())
        m_bar->getHeroSlots()->closeDialog();
}

// Carries out the choice made in a star confirmation. The kind selects the action, and any result
// that is not a left press counts as a refusal.
void cGame::starConfirmationPressed(eConfirmation kind, int result)
{
    // Result 101 ("buy stars") runs the left action too.
    const bool left = result == 1 || result == cStarsDialog::kBuyStars;
    switch (kind) {
    case CONFIRM_NO_STARS:
        m_noStarsOpen = false;
        if (left)
            openBuyStars();
        break;
    case CONFIRM_NO_MONEY:
        m_noMoneyOpen = false;
        if (left && m_towersManager)
            m_towersManager->upgradeWithStars();
        break;
    case CONFIRM_BUY_FOR_STARS:
        if (!m_towersManager)
            break;
        if (left) {
            // Which tower is bought, and where, is read from the manager's pending placement and
            // hero slot; only the price comes from the stored offer.
            m_towersManager->buyPendingTower(m_towersManager->getPendingPlacement(),
                                             m_towersManager->getPendingHeroSlot(), m_buyForStars.missing,
                                             m_buyForStars.money);
        } else {
            // A refusal drops the pending tower and puts the level back into play; the purchase
            // branch does not touch m_state here.
            m_towersManager->cancelPendingTower();
            m_state = STATE_PLAY;
        }
        m_buyForStars.open = false;
        break;
    case CONFIRM_HERO_SLOT: {
        cHeroSlots* slots = m_bar ? m_bar->getHeroSlots() : nullptr;
        if (!slots)
            break;
        // Only result 1 buys; unlike the cases above, 101 is not accepted. The slots are told the
        // dialog is closed after either answer.
        if (result == 1)
            slots->buySlot();
        slots->closeDialog();
        break;
    }
    default:
        break;
    }
}

// ---- bonus dialog --------------------------------------------------------------------

void cGame::onBonusDialogRequested()
{
    ++m_bonusDialogRequests;
    // A repeated request replaces the bonus dialog that is still open.
    m_bonusDialog = std::make_unique<cBonusDialog>();
    // A lambda without captures converts to a plain function pointer, so the level travels as the
    // user word, as with the trampolines.
    m_bonusDialog->setLeftButtonCallback([](void* d) { level(d).openBuyStars(); }, this);
    m_bonusDialog->show(true);
}

// Returns true while the bonus dialog takes the frame, including the frame in which it closes, so
// a caller can hold back other input for that press.
bool cGame::updateBonusDialog(float dt)
{
    if (!m_bonusDialog)
        return false;
    // Deleted after its input step: the callbacks never outlive it.
    if (m_bonusDialog->processInput(dt))
        m_bonusDialog.reset();
    return true;
}

void cGame::drawBonusDialog()
{
    if (m_bonusDialog)
        m_bonusDialog->draw();
}
