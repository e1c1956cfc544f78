/*
 * Runs the in-level money and lives panel: update copies the current values from the shared
 * cApp::m_gameState into two animated counters, switches their glow and routes a press on either
 * one to the exchange dialog. The layout is built once in the constructor; without it or without a
 * game state the widgets and the dialog stay null, so the other methods check them before use.
 * readLivesStart must run before the lives counter can glow. setPulse arms a scale wave that
 * update advances and draw applies to the money counter alone. save and load share one fixed order
 * of four numbers.
 */
#include "cStatistic.h"

#include "cOpponentView.h"
#include "cTrackingPerson.h"

#include "game/cGame.h"
#include "game/dialogs/cGetMoneyLives.h"
#include "game/units/cEnemyManager.h"
#include "system/XmlChild.h"
#include "system/widgets/cAnimatedText.h"
#include "system/dialogs/cDialog.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxRenderer.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiManager.h"

#include "Conversions.h"
#include "shell/GameHelpers.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "state/cResumeGame.h"
#include "notifications/cToolTip.h"
#include "iFile.h"
#include "iXML.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kTwoPi = 6.2831853f;

void clearToolTips()
{
    if (cToolTip* tips = cApp::m_toolTip) {
        tips->clear();
        if (cToolTipBack* balloon = tips->balloon())
            balloon->m_visible = false;
    }
}

} // namespace

cStatistic::cStatistic()
{
    const cXmlHolder layout{Engine::cString(kLayoutFile)};
    if (layout && cApp::m_gameState) {
        const Engine::iXML* root = layout.get();
        m_moneyThreshold << root->getAttribute("money_threshold");
        m_livesThresholdPercent << root->getAttribute("lives_threshold_percent");
        m_widgets = std::make_unique<guiManager>();
        // The ids 1 to 4 matter later: draw pulls the money text out by id 1, and update opens the
        // exchange for ids 2 and 4.
        m_moneyText = new cAnimatedText(1, root, "money");
        m_widgets->addObject(m_moneyText);
        m_widgets->addObject(new guiButtonEx(2, root, "btnmoney"));
        m_livesText = new cAnimatedText(3, root, "lives");
        m_widgets->addObject(m_livesText);
        m_widgets->addObject(new guiButtonEx(4, root, "btnlives"));
        if (cApp::m_gameState->m_gameMode == 1)
            m_avatar = std::make_unique<cTrackingPerson>(root, "tracking_person");
        else if (cApp::m_gameState->m_gameMode == 2)
            m_avatar = std::make_unique<cOpponentView>(root, "opponent_person");
        if (const Engine::iXML* element = childOf(root, cGetMoneyLives::kElement)) {
            auto dialog = std::make_unique<cGetMoneyLives>(element);
            // The handlers are set while the pointer still has its concrete type; m_exchangeDialog
            // keeps only the cDialog base.
            dialog->setOnLivesVideo([](cGetMoneyLives& exchange) { exchange.onLivesVideo(); });
            dialog->setOnMoneyVideo([](cGetMoneyLives& exchange) { exchange.onMoneyVideo(); });
            m_exchangeDialog = std::move(dialog);
        }
    }
    reset();
}

cStatistic::~cStatistic() = default;

bool cStatistic::moneyGlows(int32_t threshold, int32_t money)
{
    // The threshold itself counts: with a threshold of 100, money of 100 glows and 101 does not.
    return threshold >= money;
}

bool cStatistic::livesGlow(float thresholdPercent, int32_t lives, int32_t livesStart)
{
    // Without starting lives the fraction is undefined: no glow.
    if (livesStart <= 0)
        return false;
    // The casts keep the fraction, since 5 / 20 in integers would be 0. With a threshold of 0.25
    // and 20 starting lives, 5 lives give 0.25 and glow, while 6 give 0.3 and do not.
    return thresholdPercent >= static_cast<float>(lives) / static_cast<float>(livesStart);
}

void cStatistic::reset()
{
    const cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    if (m_moneyText) {
        m_moneyText->setValue(state->getMoney(false), true);
        m_moneyText->setStringAfter(Engine::cWString(L" ="));
    }
    if (m_livesText) {
        m_livesText->setValue(state->getLives(), true);
        m_livesText->setStringAfter(Engine::cWString());
    }
    if (m_avatar)
        m_avatar->setPerson(nullptr);
}

void cStatistic::setSurvivalScore(int32_t score)
{
    // The cast gives null for a cOpponentView or a missing avatar, and the score is then dropped.
    if (auto* tracking = dynamic_cast<cTrackingPerson*>(m_avatar.get()))
        tracking->setScore(score);
}

void cStatistic::readLivesStart()
{
    m_livesStart = cGameState::getInt("mission_lives_start", 0);
}

void cStatistic::setExchangeDialog(std::unique_ptr<cDialog> dialog)
{
    m_exchangeDialog = std::move(dialog);
}

bool cStatistic::isDialogOpen() const
{
    return m_exchangeDialog && m_exchangeDialog->isShown();
}

void cStatistic::openMoneyLivesDialog()
{
    // The request is counted even when no dialog is set. The callback comes last, so it runs with
    // the dialog already shown and the enemy sounds stopped.
    ++m_exchangeRequests;
    clearToolTips();
    if (m_exchangeDialog)
        m_exchangeDialog->show(true);
    cApp::showBanner();
    if (cGame* game = cGame::get()) {
        if (cEnemyManager* enemies = game->getEnemyManager())
            enemies->stopSounds();
    }
    if (m_onOpenExchange)
        m_onOpenExchange();
}

void cStatistic::refreshMoneyLivesDialog()
{
    if (!isDialogOpen())
        return;
    // setExchangeDialog accepts any cDialog, so only a real cGetMoneyLives has its counters
    // refreshed.
    if (auto* exchange = dynamic_cast<cGetMoneyLives*>(m_exchangeDialog.get()))
        exchange->refreshCounters(false);
}

void cStatistic::update(float dt)
{
    const cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    if (m_avatar)
        m_avatar->update(dt);
    const int32_t money = state->getMoney(false);
    const int32_t lives = state->getLives();
    if (m_moneyText) {
        m_moneyText->setValue(money, false);
        m_moneyText->setGlowEnabled(moneyGlows(m_moneyThreshold, money));
    }
    if (m_livesText) {
        m_livesText->setValue(lives, true);
        m_livesText->setGlowEnabled(livesGlow(m_livesThresholdPercent, lives, m_livesStart));
    }
    // The panel's own input is processed even while the dialog is open, but its result is then
    // ignored. A press that opens the dialog is not passed on to it in the same update, because
    // the two branches below exclude each other.
    const int pressed = m_widgets ? m_widgets->processInput(dt) : 0;
    if (isDialogOpen()) {
        if (m_exchangeDialog->processInput(dt))
            m_exchangeDialog->show(false);
    } else if (pressed == 2 || pressed == 4) {
        reportEvent("tap_game_moneylives");
        openMoneyLivesDialog();
    }
    if (m_pulse && m_pulseCount != 0) {
        // The period is shared by m_pulseCount waves, and the test above keeps the divisor from
        // being 0. With period 3 and count 2 a cycle lasts 1.5; at time 0.375, a quarter of it,
        // the sine is 1 and the scale 1.2. The scale swings between 0.8 and 1.2.
        const float cycle = m_pulsePeriod / static_cast<float>(m_pulseCount);
        m_pulseTime += dt;
        if (m_pulseTime > cycle)
            m_pulseTime -= cycle;
        m_pulseScale = cycle > 0.0f ? 1.0f + 0.2f * std::sin(kTwoPi * m_pulseTime / cycle) : 1.0f;
    }
}

void cStatistic::setPulse(bool on, float period, uint32_t count, float unused)
{
    (void)unused;
    m_pulse = on;
    if (on) {
        m_pulseTime = 0.0f;
        m_pulsePeriod = period;
        m_pulseCount = count;
    } else {
        // update leaves the scale alone once the pulse is off, so it is returned to normal size
        // here.
        m_pulseScale = 1.0f;
    }
}

void cStatistic::draw()
{
    const bool pulsing = m_pulse && m_moneyText && m_widgets;
    // The money text leaves the manager so that the manager's draw skips it; it is drawn last with
    // its own zoom. It has to be added back at the end, or later updates and draws of the manager
    // would lack it.
    guiObject* money = pulsing ? m_widgets->removeObject(1) : nullptr;
    if (m_widgets)
        m_widgets->draw();
    if (m_avatar)
        m_avatar->draw();
    if (m_exchangeDialog)
        m_exchangeDialog->draw();
    if (!money)
        return;
    gfxRenderer* renderer = gfxRenderer::getInstance();
    const float zoom = renderer->getCameraZoom();
    // What was queued so far is flushed before the zoom changes, so the pulse does not scale it.
    renderer->flush();
    renderer->setCameraZoom(m_pulseScale);
    renderer->applyCamera();
    money->draw();
    renderer->setCameraZoom(zoom);
    renderer->applyCamera();
    renderer->flush();
    m_widgets->addObject(money);
}

void cStatistic::save(Engine::iFile* file)
{
    const cGameState* state = cApp::m_gameState;
    if (!file || !state)
        return;
    // This order is the file format: load picks the same four values by index, 16 bytes in all. A
    // change here must be repeated there and in kBlockSize.
    const int32_t values[4] = {state->getMoney(false), state->m_moneySpent, state->getLives(),
                               state->m_enemiesDestroyed};
    file->write(values, sizeof values);
}

void cStatistic::load(Engine::iFile* file)
{
    cGameState* state = cApp::m_gameState;
    if (!file || !state)
        return;
    // The block goes into a local array first, so a failed read has not yet touched the game
    // state.
    int32_t values[4] = {0, 0, 0, 0};
    if (!readResumeBytes(file, values, sizeof values)) {
        Platform::log("(WW) Statistic block: damaged; money and lives are not restored.");
        return;
    }
    state->setMoney(values[0], false);
    state->m_moneySpent = values[1];
    state->setLives(values[2]);
    state->m_enemiesDestroyed = values[3];
    // A running game is told the lives separately from the game state, so that both hold the same
    // number.
    if (cGame* game = cGame::get())
        game->setLives(values[2]);
}
