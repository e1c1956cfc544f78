// The level's smaller dialogs: the sell confirmation, the survival game-over
// dialog with its again, exit and continue buttons, the offer to buy the
// next missions with its store notices, and the all-missions-completed
// dialog.

#include "cGame.h"

#include "game/dialogs/cSurvivalOver.h"
#include "game/towers/cTowersManager.h"
#include "game/units/cEnemyManager.h"
#include "game/world/cWorld.h"
#include "social/cTournament.h"
#include "system/dialogs/cDialog.h"

#include "shell/AppGlue.h"
#include "shell/GameHelpers.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "cInAppPurchase.h"
#include "map/cMissionSelector.h"
#include "iEngine.h"

#include <algorithm>

namespace {

// Every callback below gets its data as void* and casts it straight back to cGame, so the pointer
// registered with it must be a cGame*, as createSurvivalOver() makes sure.
cGame& level(void* data) { return *static_cast<cGame*>(data); }
cGameState* gameState() { return cApp::m_gameState; }
bool isCoop() { return cApp::m_gameState && cApp::m_gameState->m_gameMode == 2; }

void survivalAgain(void* d) { level(d).onSurvivalAgain(); }
void survivalExit(void* d) { level(d).onSurvivalExit(); }
void survivalContinue(void* d) { level(d).onSurvivalContinue(); }

// A dialog of that layout, shown; null (logged) when the layout has no button.
std::unique_ptr<cDialog> openDialog(const char* file)
{
    // Objects 1 and 2 are the buttons looked for, and either one is enough. A dialog without them
    // could not be answered, so null is returned and the caller's member stays empty, which the
    // update and draw methods below treat as no dialog.
    auto dialog = std::make_unique<cDialog>(file);
    if (!dialog->getObject(1) && !dialog->getObject(2)) {
        Platform::log("(EE) cGame: '%s' has no button; it is not shown.", file);
        return nullptr;
    }
    dialog->show(true);
    return dialog;
}

} // namespace

// ---- sell confirmation ---------------------------------------------------------------

void cGame::confirmSell()
{
    // One confirmation at a time: the open one is answered first.
    if (m_confirmation)
        return;
    // The flag goes up before the layout is loaded, so the failure path below has to take it down
    // again.
    m_sellConfirmOpen = true;
    auto dialog = std::make_unique<cDialog>("game/confirmation_sell.xml");
    if (!dialog->getObject(1)) {
        // Unasked, nothing is sold and the level takes input again.
        Platform::log("(EE) cGame: 'game/confirmation_sell.xml' has no left button; the tower is not sold.");
        m_sellConfirmOpen = false;
        return;
    }
    m_confirmation = std::move(dialog);
    m_confirmation->show(true);
    m_confirmKind = CONFIRM_SELL;
}

// ---- survival over -------------------------------------------------------------------

void cGame::createSurvivalOver()
{
    // The dialog is owned by this level through m_survivalOver, so the raw pointer its callbacks
    // hold is not left behind when the level releases it.
    void* self = this;
    m_survivalOver = std::make_unique<cSurvivalOver>();
    m_survivalOver->setLeftButtonCallback(survivalAgain, self);
    m_survivalOver->setRightButtonCallback(survivalExit, self);
    m_survivalOver->setResumeCallback(survivalContinue, self);
}

void cGame::showSurvivalOver()
{
    m_survivalOverShown = true;
    if (!m_survivalOver)
        return;
    m_survivalOver->show(true);
    Platform::log("(II) cGame: the survival-over dialog");
}

int cGame::processSurvivalOver(float dt)
{
    // Zero means there is nothing to act on yet: no dialog, or input that has not completed an
    // answer. The shown flag is copied from the dialog only after a completed answer.
    if (!m_survivalOver || !m_survivalOver->processInput(dt))
        return 0;
    m_survivalOverShown = m_survivalOver->isShown();
    return m_survivalOver->getResult();
}

void cGame::drawSurvivalOver()
{
    if (m_survivalOver && m_survivalOver->isShown())
        m_survivalOver->draw();
}

int32_t cGame::survivalScore() const
{
    const cGameState* state = cApp::m_gameState;
    if (!state)
        return 0;
    // Money left and money spent both count, and the starting money is taken off so that it earns
    // nothing by itself. With 40 enemies destroyed, 300 spent, 150 left, 6 towers built and 200 to
    // start with, the score is 40 + 300 + 150 + 6 - 200 = 296.
    return state->m_enemiesDestroyed + state->m_moneySpent + state->getMoney(false) +
           (m_towersManager ? m_towersManager->getTowersBuilt() : 0) - (m_world ? m_world->getStartMoney(false) : 0);
}

int32_t cGame::scoreSurvival()
{
    cGameState* state = gameState();
    if (!state)
        return 0;
    const int32_t score = survivalScore();
    cTournamentEventManager* tournament = cApp::m_tournamentEvents;
    if (tournament)
        tournament->submitScore(score);
    int32_t stars = 0;
    if (m_survivalOver && m_world) {
        const int wave = m_world->getCurrentWave();
        // Only waves beyond the last rewarded one pay, so a player who continues is not paid twice
        // for the same waves. With wave 8 reached, 5 already rewarded and a multiplier of 2, this
        // gives 6 stars; continuing to wave 10 then gives 4 more. The max keeps a lower wave from
        // taking stars away.
        stars = std::max(wave - m_survivalOver->m_rewardedWave, 0) * (tournament ? tournament->getRewardMultiplier() : 1);
        m_survivalOver->m_rewardedWave = wave;
    }
    state->setStars(state->getStars() + stars);
    state->save();
    Platform::log("(II) cGame: the survival game scored %d, %d stars", score, stars);
    if (m_survivalOver) {
        // The result is handed over before the friends list is filled, and both come after the
        // stars have been added and saved.
        m_survivalOver->setResult(score, stars);
        m_survivalOver->fillFriendsList();
    }
    reportTournamentLength("finish");
    return score;
}

// Both ways out of the survival dialog: the enemies cleared, the rewarded
// waves forgotten and the tournament played today.
void cGame::endSurvival()
{
    if (m_enemyManager)
        m_enemyManager->clear();
    if (m_survivalOver) {
        // Zero makes the next survival game pay from its first wave again; onSurvivalContinue()
        // does not come through here, so there the count is kept.
        m_survivalOver->m_rewardedWave = 0;
        m_survivalOver->show(false);
    }
    m_survivalOverShown = false;
    if (cApp::m_tournamentEvents)
        cApp::m_tournamentEvents->markPlayedToday();
}

void cGame::onSurvivalAgain()
{
    // The old game has to be closed first: its enemies are cleared and its dialog hidden before
    // the mission starts over.
    endSurvival();
    restartMission();
}

void cGame::onSurvivalExit()
{
    endSurvival();
    writeHeroSlots(false);
    leaveTo(5, true);
}

void cGame::onSurvivalContinue()
{
    cGameState* state = gameState();
    if (!state || !m_survivalOver)
        return;
    const int32_t price = m_survivalOver->getPrice();
    // The price is checked before anything changes, so a player with 50 stars facing a price of 60
    // gets the star store, keeps all 50 and still has the dialog open.
    if (state->getStars() < price) {
        openBuyStars();
        return;
    }
    const int32_t lives = m_survivalOver->getLives();
    // Lives are set both in the game state and in the level.
    state->setLives(lives);
    setLives(lives);
    // The strikes that come with the purchase are added to those the player already has.
    cGameState::setInt("securitystrikes", cGameState::getInt("securitystrikes", 0) + m_survivalOver->getStrikes());
    state->setStars(state->getStars() - price);
    reportSpent("securitystrikes", "cSurvivalOver", price, "stars");
    if (m_world)
        m_world->setGameOver(false);
    runSecurityStrike();
    m_survivalOver->show(false);
    m_survivalOverShown = false;
    if (cGameState::getInt("new_packs_already_shown", 0) == 0)
        cGameState::setInt("new_packs_already_shown", 1);
    // Saved once the stars, lives, strikes and the pack flag have all been changed, so that they
    // are written together.
    state->save();
    updateSupplyButtons();
    m_state = STATE_PLAY;
}

// ---- buy next missions, all missions completed, store notices ------------------------

void cGame::showAllMissionsCompleted()
{
    ++m_allMissionsRequests;
    m_allMissionsDialog = openDialog("game/all_missions_completed.xml");
}

void cGame::showBuyNextMissions()
{
    // The request is counted even when the layout cannot be shown.
    ++m_buyMissionsRequests;
    m_buyMissionsDialog = openDialog("game/buy_next_missions.xml");
}

void cGame::openMessageDialog(const char* file)
{
    m_messageDialog = openDialog(file);
}

bool cGame::updateMessageDialog(float dt, int& result)
{
    if (!m_messageDialog || !m_messageDialog->processInput(dt))
        return false;
    // Answering the notice also closes the purchase dialog beneath it and drops any pending
    // result, so updateBuyMissions() does not go on to the next mission. The result is 3 in every
    // mode, but in coop the method still returns false.
    m_buyMissionsDialog.reset();
    m_messageDialog.reset();
    m_pendingResult = 0;
    cApp::playMusic(nullptr);
    result = 3;
    return !isCoop();
}

bool cGame::updateBuyMissions(float dt, int& result)
{
    if (!m_buyMissionsDialog)
        return false;
    result = 0;
    // A nonzero result means the dialog was answered in an earlier update, so its input is not
    // processed again while a notice is open.
    if (m_buyMissionsDialog->getResult() == 0) {
        if (!m_buyMissionsDialog->processInput(dt))
            return true;
        const int pressed = m_buyMissionsDialog->getResult();
        Platform::log("buy_next_missions %d", pressed);
        if (pressed == 1) {
            Engine::iEngine* engine = Engine::iEngine::m_this;
            const cGameState* state = gameState();
            // The checks run in order and only the first failure is reported: network, then
            // payments, then the purchase itself. Without a game state nothing is bought and the
            // flow goes on to the next mission.
            if (!engine || !engine->isNetworkAvailable())
                openMessageDialog("common/internet_is_not_available.xml");
            else if (!g_in_app_purchase || !g_in_app_purchase->canMakePayments())
                openMessageDialog("common/purchasesnotenable.xml");
            else if (state)
                cMissionSelector::purchaseWorld(state->m_lastWorld);
        }
    }
    // The notice closes both dialogs (update step of the message dialog).
    if (m_messageDialog)
        return true;
    // The dialog is gone before nextMission() runs. The pending result is read after that call, so
    // a value set during it is passed on, and is then zeroed so that it is delivered once.
    m_buyMissionsDialog.reset();
    nextMission();
    result = m_pendingResult;
    m_pendingResult = 0;
    return true;
}

bool cGame::updateAllMissions(float dt, int& result)
{
    if (!m_allMissionsDialog)
        return false;
    result = 0;
    if (!m_allMissionsDialog->processInput(dt))
        return true;
    // Button 2 opens the mail first; either answer then closes the dialog and ends with result 3.
    if (m_allMissionsDialog->getResult() == 2)
        composeMail("subscribe", 1);
    m_allMissionsDialog.reset();
    cApp::playMusic(nullptr);
    result = 3;
    return true;
}

void cGame::drawPurchaseDialogs()
{
    if (m_buyMissionsDialog)
        m_buyMissionsDialog->draw();
    if (m_allMissionsDialog)
        m_allMissionsDialog->draw();
}

void cGame::drawMessageDialog()
{
    if (m_messageDialog)
        m_messageDialog->draw();
}

void cGame::releaseLevelMessages()
{
    m_buyMissionsDialog.reset();
    m_allMissionsDialog.reset();
    m_survivalOver.reset();
    m_messageDialog.reset();
}
