/*
 * Runs the level screen: it builds a world with its HUD and managers, steps a state machine once
 * per frame and draws the result. loadStep calls loadLevel when the resources are in; update then
 * serves blocking dialogs first, next effects and the HUD, and last stepState, which acts on
 * m_state. A win and a loss both pass through enterCollection and finishCollection before their
 * result dialog opens. Requests to leave the screen travel in m_pendingResult, which update
 * returns to its caller. Progress is kept in the shared game state under keys made of world number
 * and mission, while save and load handle the level's part of the resume file.
 */
#include "cGame.h"

#include "FacebookDelegate.h"
#include "online/cFacebookStoriesManager.h"

#include "cNewPacks.h"
#include "game/seasonal/cEvilView.h"
#include "game/seasonal/cNewYear2013SantaClausEffect.h"
#include "notifications/cPrizeBoxAdditionalContol.h"
#include "game/seasonal/cNewYear2014View.h"
#include "game/seasonal/cNewYearRescueView.h"
#include "game/seasonal/cOlympicBonusView.h"
#include "game/cooperation/cBotsManager.h"
#include "game/cooperation/cSuppliesControl.h"
#include "game/dialogs/cBonusDialog.h"
#include "game/dialogs/cGameOver.h"
#include "game/dialogs/cInGameMenu.h"
#include "game/dialogs/cNextMission.h"
#include "game/dialogs/cSurvivalOver.h"
#include "game/hud/cBonusButton.h"
#include "game/hud/cEntryPointMarkers.h"
#include "game/hud/cCollectHeroTowers.h"
#include "game/hud/cTowersBar.h"
#include "game/hud/cStatistic.h"
#include "game/towers/cBulletsManager.h"
#include "game/towers/cFloatedTower.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/towers/cTowersManager.h"
#include "game/units/cEnemyManager.h"
#include "game/waves/cNextAttack.h"
#include "game/world/cPanZoom.h"
#include "game/world/cWorld.h"
#include "cTutorialManager.h"
#include "system/XmlChild.h"
#include "system/dialogs/cDialog.h"
#include "system/effects/cDissolvingManager.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/effects/cFloatingText.h"
#include "system/cGameSoundManager.h"
#include "system/buttons/cGlowCheckBox.h"
#include "system/effects/cWaveInfoEffect.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiTextUrgent.h"

#include "Conversions.h"
#include "shell/GameHelpers.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "cLeaderboardsSystem.h"
#include "menus/cMainMenu.h"
#include "notifications/cNotification.h"
#include "state/cResumeGame.h"
#include "game/supplies/cSuppliesControl.h"
#include "notifications/cToolTip.h"
#include "iFile.h"
#include "iReportSystem.h"
#include "iXML.h"
#include "social/cRateMe.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

const char* const cGame::kPrecacheFiles[cGame::kPrecacheCount] = {
    "game/bullets.xml",      "game/collect_hero_towers.xml", "game/confirmation_hero.xml",
    "game/confirmation_sell.xml", "game/dissolvings.xml",    "game/entrypointmarkers.xml",
    "game/game.xml",         "game/game_over.xml",           "game/healthbar.xml",
    "game/in_game_menu.xml", "game/next_attack.xml",         "game/next_mission.xml",
    "game/soundmanager.xml", "game/statistic.xml",           "game/towerinfo.xml",
    "game/towers.xml",       "game/towers_bar.xml",
};

namespace {

// One sixtieth of a second: the longest simulation step while speed-up is off.
constexpr float kSubStep = 0.016666668f;
constexpr float kSilverShare = 0.45f;
constexpr int32_t kFullRestoreLives = 100;
constexpr int32_t kPartialRestoreLives = 5;

cGameState* gameState()
{
    return cApp::m_gameState;
}

// Game mode 2 is the cooperative game. Without a game state the answer is false, so callers need
// no check of their own.
bool isCoop()
{
    const cGameState* state = gameState();
    return state && state->m_gameMode == 2;
}

// "world_%d_mission_%d_<suffix>" of the world number and mission.
std::string missionKey(int32_t worldNumber, int32_t mission, const char* suffix)
{
    // The mission is the 0-based index: world number 600, mission 3 and suffix "state" give
    // "world_600_mission_3_state". A longer text would be cut to the buffer, so suffixes have to
    // stay short.
    char key[64];
    std::snprintf(key, sizeof key, "world_%d_mission_%d_%s", worldNumber, mission, suffix);
    return key;
}

// Keys for a whole world, such as "world_600_stars", the sum that awardStars keeps beside the
// per-mission values.
std::string worldKey(int32_t worldNumber, const char* suffix)
{
    char key[48];
    std::snprintf(key, sizeof key, "world_%d_%s", worldNumber, suffix);
    return key;
}

void showNotification(int kind)
{
    if (cNotification* notifications = cApp::getNotification())
        notifications->show(kind);
}

// Empties the tips and also hides the balloon, whose visibility is a flag of its own.
void clearToolTips()
{
    if (cToolTip* tips = cApp::m_toolTip) {
        tips->clear();
        if (cToolTipBack* balloon = tips->balloon())
            balloon->m_visible = false;
    }
}

// Opens a mission whose state is 0 (locked).
void openMission(int32_t worldNumber, int32_t mission)
{
    // A mission that already holds 1 (open) or a medal from 2 to 4 keeps its value, so opening it
    // again cannot take a medal away.
    const std::string key = missionKey(worldNumber, mission, "state");
    if (cGameState::getInt(key.c_str(), 0) == 0)
        cGameState::setInt(key.c_str(), 1);
}

// The stored value is a count, one more than the world number: world 2 gives 3. It only rises
// here, so finishing an early world again does not lock later ones.
void raiseUnlockedWorlds(int32_t worldNumber)
{
    if (cGameState::getInt("unlocked_worlds", 0) < worldNumber + 1)
        cGameState::setInt("unlocked_worlds", worldNumber + 1);
}

} // namespace

cGame::cGame() = default;

// releaseLevel also withdraws this object from cApp::m_game when it was published there, so no
// pointer to a destroyed level stays behind.
cGame::~cGame()
{
    releaseLevel();
}

cGame* cGame::get()
{
    // The level screen object may exist without a level in it; callers get null until loadLevel
    // has set the flag, and again after releaseLevel.
    return cApp::m_game && cApp::m_game->m_levelLoaded ? cApp::m_game : nullptr;
}

// ---- building and leaving ------------------------------------------------------------

void cGame::precache()
{
    // A capable device loads the whole level at once, without the bar.
    if (Platform::getDevice().systemVersion > 3.2f && g_performanceClass >= 1)
        setShowProgress(false);
    precacheFiles(kPrecacheFiles, kPrecacheCount);
}

// Makes the controls from the layout document and reads the ability times and strike values from
// the same elements. With a null layout the manager stays empty but exists, so the level still
// runs without buttons.
void cGame::buildHud(const Engine::iXML* layout)
{
    m_hud = std::make_unique<guiManager>();
    if (!layout)
        return;
    const bool coop = isCoop();
    m_hud->addObject(new guiButtonEx(HUD_BACK, layout, "btnback"));
    if (const Engine::iXML* repair = childOf(layout, "btnrepair"))
        m_autoRepairTime << repair->getAttribute("time");
    if (const Engine::iXML* godHand = childOf(layout, "btngodhand"))
        m_godHandTime << godHand->getAttribute("time");
    if (const Engine::iXML* strike = childOf(layout, "btnsecuritystrike")) {
        m_strikeRadius << strike->getAttribute("radius");
        m_strikeSpeed << strike->getAttribute("speed");
    }
    // restoreCountdown uses these times as divisors, so a zero or negative value from the layout
    // is replaced by one second.
    if (m_autoRepairTime <= 0.0f)
        m_autoRepairTime = 1.0f;
    if (m_godHandTime <= 0.0f)
        m_godHandTime = 1.0f;
    // The ability buttons 7 to 11 come with the supplies; their refresh runs here.
    updateSupplyButtons();
    // The title is built hidden; setPaused shows and hides it together with the pause box.
    auto* title = new guiTextUrgent(HUD_PAUSE_TITLE, layout, "btnpausetitle");
    title->m_visible = false;
    m_hud->addObject(title);
    auto* waiting = new guiTextUrgent(HUD_WAITING, layout, "btnwaiting");
    waiting->m_visible = false;
    m_hud->addObject(waiting);
    auto* pause = new cGlowCheckBox(HUD_PAUSE, layout, "btnpause");
    pause->m_visible = !coop;
    m_hud->addObject(pause);
    // The pause box is hidden in a cooperative game, so the back button takes over its position.
    // This has to come after the box is built, because the position is read from it.
    if (coop) {
        if (guiObject* back = m_hud->getObject(HUD_BACK))
            back->setPosition(pause->getPosition());
    }
    auto* speedUp = new cGlowCheckBox(HUD_SPEED_UP, layout, "btnspeedup");
    speedUp->m_visible = !coop;
    m_hud->addObject(speedUp);
    auto* bank = new guiButtonEx(HUD_BANK, layout, "btnbank");
    bank->m_visible = !coop;
    m_hud->addObject(bank);
    // m_bonusButton is a second pointer to an object handed to m_hud. It is cleared first so that
    // a layout without this button leaves null and not a pointer into an earlier HUD.
    m_bonusButton = nullptr;
    if (childOf(layout, "btnbonus")) {
        m_bonusButton = new cBonusButton(HUD_BONUS, layout, "btnbonus");
        m_bonusButton->m_visible = false;
        m_hud->addObject(m_bonusButton);
    }
}

// Builds the whole level in dependency order and starts the last chosen mission. It empties any
// loaded level first, so it can be called repeatedly. It returns false without a game state, a
// loadable world or a loadable mission; in the last case everything built so far is released
// again.
bool cGame::loadLevel()
{
    releaseLevel();
    cGameState* state = gameState();
    if (!state) {
        Platform::log("(EE) cGame: no game state, no level");
        return false;
    }
    state->m_collectingHeroes = false;
    m_state = STATE_PLAY;
    m_pendingResult = 0;
    m_autoRepairTime = m_godHandTime = 1.0f;
    m_strikeRadius = m_strikeSpeed = 0.0f;
    m_fullRestoreCost = 0;
    // The world stays in a local pointer until its data has loaded. A failure here therefore
    // leaves m_world null, which update and draw test before they touch the level.
    auto world = std::make_unique<cWorld>();
    if (!world->setWorld(state->m_lastWorld, true)) {
        Platform::log("(EE) cGame: world %d mission %d cannot be loaded", state->m_lastWorld, state->m_lastMission);
        return false;
    }
    // A factor of 1 is the fallback for both zooms, used when the element is absent and when a
    // value in it is zero or negative.
    float maxZoom = 1.0f, initialZoom = 1.0f;
    {
        // The document is destroyed at the end of this block, so whatever the level needs from it
        // has to be read inside.
        const cXmlHolder layout{Engine::cString(kLayoutFile)};
        if (!layout)
            Platform::log("(EE) cGame: '%s' not found; the level has no controls.", kLayoutFile);
        if (cPrizeBoxAdditionalContol* prizeBoxes = cApp::getPrizeBoxControl())
            prizeBoxes->load(layout.get());
        buildHud(layout.get());
        if (const Engine::iXML* zoom = childOf(layout.get(), "zoom")) {
            maxZoom << zoom->getAttribute("zoom_in_factor");
            initialZoom << zoom->getAttribute("zoom_initial");
        }
        if (maxZoom <= 0.0f)
            maxZoom = 1.0f;
        if (initialZoom <= 0.0f)
            initialZoom = 1.0f;
        if (const Engine::iXML* overlay = childOf(layout.get(), "overlay"))
            m_overlay = std::make_unique<gfxSprite>(overlay);
        if (const Engine::iXML* floating = childOf(layout.get(), "floating"))
            m_floatingTexts = std::make_unique<cFloatingText>(floating);
        if (const Engine::iXML* restore = childOf(childOf(layout.get(), "game_over_data"), "full_restore")) {
            int cost = 0;
            cost << restore->getAttribute("cost");
            // The cost is kept in 16 bits. Clamping turns 70000 into 65535 and -5 into 0, where a
            // plain cast would wrap to an unrelated price.
            m_fullRestoreCost = static_cast<uint16_t>(std::clamp(cost, 0, 65535));
        }
    }
    if (cApp::m_particles)
        cApp::m_particles->clear();
    if (cNotification* notifications = cApp::getNotification())
        notifications->clear();
    // From here on m_world owns the world. The camera, the markers, the managers and the wave
    // display receive its raw pointer, so they have to be gone before it is destroyed;
    // releaseLevel keeps that order.
    m_world = std::move(world);
    m_ownCamera = std::make_unique<cPanZoom>(m_world.get(), maxZoom, initialZoom);
    m_camera = m_ownCamera.get();
    // The shell's sound manager is borrowed, not owned. m_shellSounds records that, so
    // releaseLevel drops this pointer but leaves alone one that was set from elsewhere.
    if (!m_sounds && cApp::m_gameSounds) {
        m_sounds = cApp::m_gameSounds;
        m_shellSounds = true;
    }
    m_dissolving = std::make_unique<cDissolvingManager>();
    m_bulletsManager = std::make_unique<cBulletsManager>();
    m_statisticPanel = std::make_unique<cStatistic>();
    // The callback holds this object's address. That works because the panel belongs to this
    // object and is destroyed by releaseLevel at the latest.
    m_statisticPanel->m_onOpenExchange = [this] { openGetMoneyLives(); };
    m_statistic = m_statisticPanel.get();
    createDialogs();
    m_nextAttack = std::make_unique<cNextAttack>(m_world.get());
    // Waves name their units through the enemy side and reach the markers
    // through the level: both exist before the mission is read.
    m_levelLoaded = true;
    // A level already published under cApp::m_game is not replaced. m_published records whether
    // this object did the publishing, so that only then the pointer is withdrawn on release.
    if (!cApp::m_game) {
        cApp::m_game = this;
        m_published = true;
    }
    m_entryMarkers = std::make_unique<cEntryPointMarkers>(m_world.get(), m_camera);
    // The shop may have opened tower levels since the last level.
    if (cApp::m_towersHierarchy)
        cApp::m_towersHierarchy->loadShopLevels();
    m_towersManager = std::make_unique<cTowersManager>(m_world.get(), m_camera);
    m_bar = std::make_unique<cTowersBar>();
    m_towersBar = m_bar.get();
    m_collectPanel = std::make_unique<cCollectHeroTowers>();
    // The supply buttons and countdowns exist before the mission starts: a
    // resume file read by the start sets them.
    onAbilitiesLoaded();
    // The world was loaded above with the same index, so this call does not load it again; it adds
    // the weather, the enemy manager and the mission itself.
    if (!startWorldMission(state->m_lastWorld, state->m_lastMission)) {
        Platform::log("(EE) cGame: world %d mission %d cannot be loaded", state->m_lastWorld, state->m_lastMission);
        releaseLevel();
        return false;
    }
    startLevelTutorials();
    // The level's own stories, read again with every level.
    m_storiesManager = std::make_unique<Engine::cFacebookStoriesManager>("facebook/facebook.xml", g_facebook_component);
    // The level has no music.
    cApp::playMusic(nullptr);
    return true;
}

void cGame::setLives(int lives)
{
    if (m_world)
        m_world->setLives(lives);
}

// Answers 0 while there is more to load and 1 when done, also when loadLevel failed. In that case
// m_world is null, so update and draw return early and nothing runs on a half-built level.
int cGame::loadStep()
{
    if (!gameState())
        return 0;
    if (cResourceLoader::loadStep() == 0)
        return 0;
    // A level that cannot be loaded has logged why; the screen then stays empty.
    if (!isLoaded())
        loadLevel();
    return 1;
}

// Clearing the video flag first makes onAdState ignore a dismissal that arrives after the level is
// gone. The player's state is saved last, when the level's objects have finished with it.
void cGame::release()
{
    m_awaitingVideo = false;
    releaseLevel();
    cResourceLoader::release();
    if (cGameState* state = gameState())
        state->save();
}

void cGame::startEnemies()
{
    // Resetting first destroys the old manager before the new one is built. A plain assignment
    // would have both alive at once, since the new object is made before the old one is dropped.
    m_enemyManager.reset();
    if (m_world)
        m_enemyManager = std::make_unique<cEnemyManager>(m_world.get(), m_camera);
}

// Takes the level down in reverse dependency order and leaves the members ready for another
// loadLevel. It tolerates a level that was only partly built, as happens when the mission fails to
// load.
void cGame::releaseLevel()
{
    releaseAbilities();
    // Units reach the level while they go: the manager goes first.
    m_enemyManager.reset();
    m_floatingTexts.reset();
    m_dissolving.reset();
    m_bulletsManager.reset();
    m_waveInfo.reset();
    // m_statistic may have been pointed at another object. It is cleared only when it refers to
    // the panel destroyed on the next lines; the bar and the camera below follow the same rule.
    if (m_statistic == m_statisticPanel.get())
        m_statistic = nullptr;
    m_statisticPanel.reset();
    m_nextAttack.reset();
    m_entryMarkers.reset();
    if (m_shellSounds)
        m_sounds = nullptr;
    m_shellSounds = false;
    if (m_towersBar == m_bar.get())
        m_towersBar = nullptr;
    m_bar.reset();
    m_collectPanel.reset();
    m_towersManager.reset();
    releaseDialogs();
    m_hud.reset();
    m_confirmation.reset();
    m_confirmKind = CONFIRM_NONE;
    m_newPacks.reset();
    m_olympicView.reset();
    m_sellConfirmOpen = false;
    m_overlay.reset();
    // startWorldMission takes this emitter off the particle manager's list, so it is deleted here.
    // Deleting null is harmless when the world has no weather.
    delete m_worldEffect;
    m_worldEffect = nullptr;
    if (m_camera == m_ownCamera.get())
        m_camera = nullptr;
    m_ownCamera.reset();
    // The world goes last among the level's objects, after the managers and the camera that were
    // given its raw pointer.
    m_world.reset();
    m_levelLoaded = false;
    if (m_published && cApp::m_game == this)
        cApp::m_game = nullptr;
    m_published = false;
}

// ---- HUD helpers ---------------------------------------------------------------------

void cGame::checkControl(int id, bool checked)
{
    if (!m_hud)
        return;
    // The cast gives null both for an id that is not in the HUD and for a control of another type,
    // so such calls do nothing.
    if (auto* box = dynamic_cast<guiCheckBox*>(m_hud->getObject(id)))
        box->setState(checked ? 1u : 0u);
}

bool cGame::isControlChecked(int id)
{
    if (!m_hud)
        return false;
    // A control that is absent or is no check box reads as unchecked.
    auto* box = dynamic_cast<guiCheckBox*>(m_hud->getObject(id));
    return box && box->isChecked();
}

// Changes the flag, the check box and the title together so that they cannot disagree. When
// applyPauseState answers true, speed-up is switched off as well; callers that want to keep the
// speed-up setting have to put it back afterwards, as reactToHud does.
void cGame::setPaused(bool paused)
{
    m_paused = paused;
    m_pauseChecked = paused;
    checkControl(HUD_PAUSE, paused);
    if (m_hud)
        m_hud->setVisible(HUD_PAUSE_TITLE, paused);
    if (applyPauseState())
        setSpeedUp(false);
}

// The flag in the game state is what the rest of the level looks at: stepCollectAfterWin waits
// while it is set, and draw leaves out the HUD and the supply buttons. The bar is told separately
// because it may not exist yet.
void cGame::setHeroPlacement(bool on)
{
    if (cGameState* state = gameState())
        state->m_collectingHeroes = on;
    if (m_bar)
        m_bar->setHeroPlacement(on);
}

// ---- tower bar and the hero-tower collection panel ---------------------------------

bool cGame::isTowersBarIdle() const { return !m_bar || m_bar->isIdle(); }

// Returns the kind of tower to add, or -1 when there is none. The drag origin is cleared on every
// call, so a value from an earlier drag cannot be taken for the current one.
int cGame::updateTowersBar(float dt)
{
    m_dragFromHero = false;
    return m_bar ? m_bar->update(dt, &m_dragFromHero) : -1;
}

void cGame::readHeroSlots()
{
    if (m_bar)
        m_bar->readHeroSlots();
}

void cGame::writeHeroSlots(bool rebuild)
{
    if (m_bar)
        m_bar->writeHeroSlots(rebuild);
}

void cGame::drawTowersBar()
{
    if (m_bar)
        m_bar->draw();
    if (m_collectPanel)
        m_collectPanel->draw();
}

void cGame::startCollectionPanel(bool afterDefeat)
{
    if (m_collectPanel)
        m_collectPanel->start(afterDefeat);
}

void cGame::stopCollectionPanel()
{
    if (m_collectPanel)
        m_collectPanel->stop();
}

bool cGame::isCollectionPanelIdle() const { return !m_collectPanel || m_collectPanel->isIdle(); }

void cGame::updateCollectionPanel(float dt)
{
    if (m_collectPanel)
        m_collectPanel->update(dt);
}

// Gives the position of pointer 0 in map coordinates, so that a tower lands where the finger is at
// the present scroll and zoom. Only the point is used, not the answer whether the touch is down.
Engine::cVector2 cGame::touchOnMap() const
{
    Engine::cVector2 at(0, 0);
    cApp::isTouchDown(0, &at);
    if (m_ownCamera)
        m_ownCamera->screenToMap(at);
    return at;
}

void cGame::playSound(const char* name)
{
    if (m_sounds)
        m_sounds->play(Engine::cString(name));
}

bool cGame::anyEffectRunning() const
{
    // Only the effects the level spawned count; weather, backgrounds and
    // guns run free and never hold a wave.
    return cApp::m_particles && cApp::m_particles->getEmitterCount() > 0;
}

bool cGame::isModalActive() const
{
    // Hazards are asked first because they block play without a dialog of their own in the list
    // below.
    if (isHazardActive())
        return true;
    return m_missionWonShown || m_missionLostShown || m_inGameMenuShown || m_confirmation != nullptr ||
           (m_statisticPanel && m_statisticPanel->isDialogOpen()) || !isTowersBarIdle() || m_sellConfirmOpen ||
           m_noMoneyOpen || m_noStarsOpen || m_buyForStars.open || m_buyMissionsDialog || m_allMissionsDialog ||
           m_newPacks != nullptr || isOlympicViewActive() || isNewYear2014ViewActive();
}

// The view object stays in place after it is closed, so a non-null pointer alone does not mean
// that it is on the screen.
bool cGame::isOlympicViewActive() const
{
    return m_olympicView && m_olympicView->isShown();
}

// ---- the resume block ----------------------------------------------------------------

void cGame::save(Engine::iFile* file)
{
    const cGameState* state = gameState();
    if (!file || !state)
        return;
    // The order and sizes written here are the file format, and load has to read them alike: three
    // 32-bit values, the towers block, four floats and one byte. Inserting a field in between
    // would shift everything after it for existing files.
    const int32_t levelState = m_state;
    int32_t wave = state->m_waves;
    // A wave before the current one while a prize box is pending; never
    // below wave 0, which the wave start would refuse.
    if (cApp::m_prizeBoxFlag)
        wave = std::max(wave - 1, 0);
    // This value is written as zero; load reads it as the third head value and does not use it,
    // but it keeps the following data in place.
    const int32_t worldBlock = 0;
    file->write(&levelState, sizeof levelState);
    file->write(&wave, sizeof wave);
    file->write(&worldBlock, sizeof worldBlock);
    if (m_towersManager) {
        m_towersManager->save(file);
    } else {
        // Two zeros take the place of the towers block when there is no manager, so that the
        // countdowns still follow.
        const int32_t none[2] = {0, 0};
        file->write(none, sizeof none);
    }
    // Each ability writes the time left and then the full time; load picks them up by the same
    // four indexes.
    const float timers[4] = {m_autoRepairLeft, m_autoRepairTime, m_godHandLeft, m_godHandTime};
    file->write(timers, sizeof timers);
    const uint8_t halloween = m_halloweenActive ? 1 : 0;
    file->write(&halloween, sizeof halloween);
}

void cGame::load(Engine::iFile* file)
{
    cGameState* state = gameState();
    if (!file || !state)
        return;
    // The three head values are read in one piece, matching the three separate writes in save.
    int32_t head[3] = {0, 0, 0};   // state, wave, world block
    if (!readResumeBytes(file, head, sizeof head)) {
        Platform::log("(WW) Level block: damaged; the mission starts afresh.");
        return;
    }
    m_state = head[0];
    // While this flag is set, startWave does not write a resume file, which would replace the very
    // file being read. startWave clears the flag itself on success; the line after the call covers
    // the case where it refuses the wave.
    state->m_resumeFlag = true;
    const bool started = startWave(head[1]);
    state->m_resumeFlag = false;
    if (!started) {
        // A level without a running wave cannot be played on.
        Platform::log("(WW) Level block: wave %d cannot be started; the mission starts afresh.", head[1]);
        // load returns nothing, so the failure has to be reported through this mark.
        markResumeBlockFailed();
        return;
    }
    // The countdowns come after the towers in the file, so once the towers block fails the read
    // position is unknown and nothing further can be read.
    if (m_towersManager && !m_towersManager->loadBlock(file)) {
        markResumeBlockFailed();
        return;
    }
    // A negative time left means that the ability is not running. The full times default to 1
    // because they serve as divisors.
    float timers[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    if (!readResumeBytes(file, timers, sizeof timers)) {
        Platform::log("(WW) Level block: damaged countdowns.");
        return;
    }
    m_autoRepairLeft = timers[0];
    // A damaged or zero full time is replaced by one second, the same floor that buildHud applies
    // to the layout's values.
    m_autoRepairTime = timers[1] > 0.0f ? timers[1] : 1.0f;
    m_godHandLeft = timers[2];
    m_godHandTime = timers[3] > 0.0f ? timers[3] : 1.0f;
    restoreCountdown(CONTROL_REPAIR, m_autoRepairLeft, m_autoRepairTime, "autorepairs");
    if (m_autoRepairLeft >= 0.0f)
        Platform::log("(II) cGame: auto repair resumed, %.1f s left", static_cast<double>(m_autoRepairLeft));
    if (m_godHandLeft >= 0.0f)
        Platform::log("(II) cGame: god hand resumed, %.1f s left", static_cast<double>(m_godHandLeft));
    // The towers come back from their own block, so the running repair has to be switched on again
    // in the manager after they are loaded.
    if (m_towersManager)
        m_towersManager->setAutoRepair(m_autoRepairLeft >= 0.0f, true);
    restoreCountdown(CONTROL_GODHAND, m_godHandLeft, m_godHandTime, "godhands");
    if (m_enemyManager)
        m_enemyManager->m_godHandActive = m_godHandLeft >= 0.0f;
    // While the god hand runs, double-tap zoom is off, so that quick taps do not move the camera.
    if (m_camera)
        m_camera->m_doubleTapZoom = m_godHandLeft < 0.0f;
    // Resume files of a lower version are taken to end at the countdowns. Trying to read the
    // Halloween byte from one of them would report a damaged file.
    if (g_resumeFileVersion < 10700)
        return;
    m_evilView = std::make_shared<cEvilView>();
    uint8_t halloween = 0;
    if (!readResumeBytes(file, &halloween, sizeof halloween)) {
        Platform::log("(WW) Level block: damaged Halloween mark.");
        return;
    }
    m_halloweenActive = halloween != 0;
    retryHalloweenOverlay();
}

void cGame::restoreCountdown(int control, float left, float duration, const char* counterKey)
{
    // Puts the button into the state that matches the countdown. With a duration of 20 s and 5 s
    // left the progress is (20 - 5) / 20 = 0.75. A time left of exactly 0 still counts as running;
    // a negative one makes the button available and leaves the progress as it was.
    sSupplyButton& button = supplyButton(control);
    const bool on = left >= 0.0f;
    button.enabled = !on;
    button.active = on;
    if (on)
        button.progress = duration > 0.0f ? (duration - left) / duration : 0.0f;
    // The caption is the number of supplies the player still owns, read from the profile and not
    // from the resume file.
    button.caption = Engine::cWString(static_cast<int>(cGameState::getInt(counterKey, 0)));
}

// ---- rules ---------------------------------------------------------------------------

int cGame::medalFor(int32_t lives, int32_t livesStart)
{
    // Without a recorded number of starting lives there is no share to compute: having lives left
    // gives the best medal, otherwise the lowest.
    if (livesStart <= 0)
        return lives > 0 ? 4 : 2;
    // With 20 starting lives, 20 left give 4, 10 left give 0.5 and so 3, and 8 left give 0.4 and
    // so 2. The result is never below 2, so a finished mission is told apart from an open one,
    // which holds 1.
    const float r = static_cast<float>(lives) / static_cast<float>(livesStart);
    if (r >= 1.0f)
        return 4;
    if (r >= kSilverShare)
        return 3;
    return 2;
}

// Splits a stretch of game time into short steps, so that fast play does not move units and
// bullets in one big jump. The steps come in order and each is positive.
std::vector<float> cGame::subSteps(float t, bool speedUp, int factor)
{
    std::vector<float> steps;
    // Written as a negated comparison so that a value that is not a number is also turned away,
    // which a test for t <= 0 would let through.
    if (!(t > 0.0f))
        return steps;
    // stepPlay has already multiplied the time by the factor. Dividing by it again gives steps as
    // long as the real frame: a 0.02 s frame at factor 6 arrives as 0.12 and becomes six steps of
    // 0.02.
    const float h = speedUp && factor > 0 ? t / static_cast<float>(factor) : kSubStep;
    // A step length that has rounded down to zero would keep the loop below from ending.
    if (!(h > 0.0f))
        return steps;
    // Rounding may leave a sliver below a millionth of a step: it is dropped.
    while (t > h * 1e-4f) {
        // The last step takes what is left: 0.04 s at normal speed becomes two steps of 0.016667
        // and one of about 0.006667.
        const float s = std::min(t, h);
        steps.push_back(s);
        t -= s;
    }
    return steps;
}

// Switches to the given world if needed and starts one of its missions. The enemy manager is made
// anew each time, before startMission uses it. On a false result the caller has to leave the level
// or release it.
bool cGame::startWorldMission(int worldIndex, int mission)
{
    cGameState* state = gameState();
    if (!state || !m_world)
        return false;
    // A world that is already selected is not loaded again, which is the case right after
    // loadLevel and when the next mission is in the same world.
    if (worldIndex != m_world->getWorldIndexSelected() && !m_world->setWorld(worldIndex, false))
        return false;
    state->m_lastWorld = worldIndex;
    delete m_worldEffect;
    m_worldEffect = nullptr;
    const std::string weather = cWorld::getWeatherName(worldIndex);
    if (!weather.empty() && cApp::m_particles) {
        // Once taken off the manager's list of free emitters, the weather belongs to this object.
        // It is updated and drawn on its own in update and draw, and deleted here or in
        // releaseLevel.
        m_worldEffect = cApp::m_particles->createEmitter(weather.c_str(), nullptr);
        if (m_worldEffect)
            cApp::m_particles->unregisterFreeEmitter(m_worldEffect);
    }
    startEnemies();
    if (!startMission(mission))
        return false;
    startCoopMission();
    return true;
}

// Empties everything a mission leaves on the map and zeroes the counters that go into the score.
// startMission calls it a second time after a failed resume, to remove towers and units that were
// restored before the damage was found.
void cGame::resetForMission()
{
    cGameState* state = gameState();
    m_strikeRunning = false;
    if (m_ownCamera)
        m_ownCamera->reset();
    if (m_dissolving)
        m_dissolving->clear();
    if (m_towersManager)
        m_towersManager->clear();
    if (m_enemyManager)
        m_enemyManager->clear();
    if (m_bulletsManager)
        m_bulletsManager->clear();
    if (m_statisticPanel)
        m_statisticPanel->reset();
    if (state) {
        // makeResults adds these two counters into the mission score, so values carried over from
        // the last mission would raise it.
        state->m_enemiesDestroyed = 0;
        state->m_moneySpent = 0;
    }
}

// Loads a mission, brings the level to a clean paused state and then either resumes a saved wave
// or starts wave 0. It returns false without changing the stored mission number when the mission
// cannot be loaded.
bool cGame::startMission(int mission)
{
    cGameState* state = gameState();
    if (!state || !m_world)
        return false;
    if (cApp::m_particles)
        cApp::m_particles->clear();
    if (!m_world->loadMission(mission))
        return false;
    // A player who has not finished a mission yet sees no advertisement, and a cooperative game is
    // not interrupted by one.
    if (cGameState::getInt("finish_missions_count", 0) > 0 && !isCoop())
        cApp::showInterstitial("StartLevel", false);
    updateSupplyButtons();
    if (g_report_system) {
        char event[64];
        std::snprintf(event, sizeof event, "play_world_%d_mission_%d",
                      static_cast<int>(cWorld::getWorldNumber(state->m_lastWorld)), mission);
        // The timed event stays open during the mission; endMissionEvent closes it with the reason
        // why the mission ended.
        g_report_system->logTimedEvent(event, 0);
    }
    resetPrizeBoxes();
    // Set only after the mission has loaded. The keys for medals, stars and score are built from
    // this number, so it has to match the mission on the map.
    state->m_lastMission = mission;
    // A countdown of 0 ends on the next frame and switches its ability off.
    for (const auto& [control, left] : {std::pair<int, float*>{CONTROL_REPAIR, &m_autoRepairLeft},
                                        std::pair<int, float*>{CONTROL_GODHAND, &m_godHandLeft}}) {
        if (*left == 0.0f)
            continue;
        sSupplyButton& button = supplyButton(control);
        button.enabled = true;
        button.active = false;
        button.progress = 0.0f;
        *left = 0.0f;
    }
    resetForMission();
    // Every mission starts paused, speed-up off.
    checkControl(HUD_SPEED_UP, false);
    state->m_speedUp = false;
    setPaused(true);
    readHeroSlots();
    m_state = STATE_PLAY;

    const int32_t worldNumber = static_cast<int32_t>(cWorld::getWorldNumber(state->m_lastWorld));
    // Decides whether the mission goes on from a file. When the file loads, load has already
    // started its wave, and startWave(0) at the end must not run over it.
    bool resumed = false;
    if (!isCoop() && hasResumeGame()) {
        // Only a file for this very mission resumes it; another one is stale.
        int32_t number = mission;
        if (isResumeGameFor(worldNumber, number)) {
            resumed = loadResumeGame();
            if (!resumed) {
                // The damaged file is gone; the mission starts afresh.
                m_world->loadMission(mission);
                // The failed attempt may have placed towers and changed the pause, so the map is
                // emptied and the pause set again before wave 0 starts.
                resetForMission();
                setPaused(true);
            }
        } else {
            const std::string problem = resumeGameHeaderProblem();
            if (problem.empty())
                Platform::log("(WW) cGame: the resume file is for another mission; it is deleted.");
            else
                Platform::log("(WW) cGame: the resume file is not used, %s; it is deleted.", problem.c_str());
            // Removing the file here keeps it from being examined again at the next mission start.
            deleteResumeGame();
        }
    }
    // Wave 0 writes no resume file of its own, so a mission left during its first wave starts from
    // the beginning next time.
    if (!resumed)
        startWave(0);
    return true;
}

void cGame::restartMission()
{
    cGameState* state = gameState();
    if (!state)
        return;
    // This has to come before startMission, which would otherwise find the file and resume the old
    // wave where a fresh start is wanted.
    deleteResumeGame();
    leaveCoopSession("restart");
    reportEvent("tap_restart_on_endgame");
    onTutorial(cTutorialManager::TOWERS_MANAGEMENT, false);
    if (state->isTournament()) {
        if (g_report_system && m_world) {
            // The wave is read before reloadWorld and startMission, so that the report names the
            // wave the player had reached.
            const std::string wave = std::to_string(m_world->getCurrentWave());
            g_report_system->logEventWithParameters("tournament_restart", "wave", wave.c_str(), nullptr);
        }
        if (m_world)
            m_world->reloadWorld();
    }
    writeHeroSlots(true);
    hideMissionWon();
    hideMissionLost();
    m_inGameMenuShown = false;
    m_survivalOverShown = false;
    // enterCollection sets the game-over mark after a loss; it has to be lifted before the mission
    // can run again.
    if (m_world)
        m_world->setGameOver(false);
    startMission(state->m_lastMission);
}

// Takes the player back to the start of the current wave after lives were bought or earned. The
// resume file is preferred, because it holds the towers as they stood when the wave began; without
// it the wave starts on an empty map.
void cGame::restartWave()
{
    cGameState* state = gameState();
    if (!state || !m_world)
        return;
    // Read before loadMission resets the mission, as the last line needs the number when there is
    // no resume file to load.
    const int wave = m_world->getCurrentWave();
    m_world->loadMission(state->m_lastMission);
    m_world->setGameOver(false);
    if (m_towersManager)
        m_towersManager->clear();
    writeHeroSlots(true);
    if (m_dissolving)
        m_dissolving->clear();
    if (m_enemyManager)
        m_enemyManager->clear();
    if (m_bulletsManager)
        m_bulletsManager->clear();
    const int32_t worldNumber = static_cast<int32_t>(cWorld::getWorldNumber(state->m_lastWorld));
    int32_t mission = state->m_lastMission;
    if (!isCoop() && isResumeGameFor(worldNumber, mission) && loadResumeGame())
        return;
    startWave(wave);
}

// Starts wave n, counted from 0, and returns false when there is no such wave. finishWave relies
// on that answer: after the last wave the refusal is what makes the mission a victory.
bool cGame::startWave(int n)
{
    cGameState* state = gameState();
    if (!state || !m_world)
        return false;
    m_state = STATE_PLAY;
    const bool tournament = state->isTournament();
    // The casts turn a negative n into a very large number, so a single comparison rejects both
    // ends. With 10 waves, 9 is accepted and 10 is refused. A tournament has no upper end here.
    if (!tournament && static_cast<unsigned>(n) >= static_cast<unsigned>(std::max(m_world->getWaveCount(), 0)))
        return false;
    // Still needed for tournaments, which skip the comparison above.
    if (n < 0)
        return false;
    reportTournamentRepairMoney(state, n);
    m_repairMoney = 0;
    onAbilitiesWaveStart(n);
    m_world->startWave(n);
    state->m_waves = n;
    Platform::log("(II) cGame: wave %d of %d", n + 1, m_world->getWaveCount());
    if (m_statisticPanel)
        m_statisticPanel->readLivesStart();
    // The display counts from 1, so wave 0 appears as wave 1.
    if (m_nextAttack)
        m_nextAttack->setWave(static_cast<unsigned>(n) + 1, static_cast<unsigned>(m_world->getWaveCount()));
    if (!m_waveInfo)
        m_waveInfo = std::make_unique<cWaveInfoEffect>();
    m_waveInfo->start(n + 1);
    // The file written here is what restartWave and a later start return to. Nothing is written
    // for wave 0, in a cooperative game, or while a file is being read.
    if (!state->m_resumeFlag && n != 0 && !isCoop())
        saveResumeGame();
    state->m_resumeFlag = false;
    return true;
}

// Advances the running level by the given game time, one short step at a time. It returns early
// when the lives are gone or when a step has changed m_state, and the rest of the time is then
// dropped.
void cGame::playStep(float t)
{
    cGameState* state = gameState();
    if (!state || !m_world)
        return;
    for (const float s : subSteps(t, state->isSpeedUp(), state->getSpeedUpFactor())) {
        // Checked before each step, so a defeat in the last step of a frame is handled in the next
        // frame. The end waits until running effects have finished and the in-game menu is closed.
        if (state->getLives() < 1) {
            if (anyEffectRunning() || m_inGameMenuShown)
                return;
            playSound(state->isTournament() ? "mission_completed" : "game_over");
            // A tournament run cannot be won, so losing all lives is its regular end: it gets the
            // completed sound and a score. Other missions go on to the defeat dialog.
            if (state->isTournament()) {
                enterCollection(STATE_SURVIVAL_OVER);
                scoreSurvival();
            } else {
                if (isCoop())
                    reportCoopEnd("mission_opened");
                // With no lives left medalFor gives 2 here, whatever the number of starting lives.
                if (cApp::m_rateMe)
                    cApp::m_rateMe->onMissionResult(
                        medalFor(state->getLives(), cGameState::getInt("mission_lives_start", 0)));
                enterCollection(STATE_MISSION_LOST);
            }
            return;
        }
        const int kind = updateTowersBar(s);
        // The second argument tells where the tower comes from: 2 for a hero slot, 1 for an
        // ordinary one. stepCollectAfterWin passes 3 during the collection.
        if (kind >= 0 && m_towersManager)
            m_towersManager->addTower(kind, isDragFromHeroSlot() ? 2 : 1, touchOnMap());
        // The bar and the towers are served before the pause test below, which lets the player
        // place towers while the enemies stand still.
        if (m_towersManager)
            m_towersManager->update(s);
        // The bot partner runs while the level waits for the partner's "fight".
        if (cBotsManager* bots = m_world->getBotsManager())
            bots->update(s);
        // Skips to the next step and does not leave the loop, so the bar and the towers still get
        // their full time while enemies, bullets and the world are held.
        if (state->m_paused)
            continue;
        if (m_dissolving)
            m_dissolving->update(s);
        if (m_enemyManager)
            m_enemyManager->update(s);
        if (m_bulletsManager)
            m_bulletsManager->update(s);
        const bool sentOut = m_world->update(s);
        // A wave is over when the world has sent out all units and none is left on the map; either
        // condition alone also holds in the middle of a wave.
        if (sentOut && m_enemyManager && m_enemyManager->getUnits().empty()) {
            // The Olympic offer before the last wave's end of world 600's last mission, once per profile.
            if (m_world->getMissionCount() == state->m_lastMission + 1 &&
                cWorld::getWorldNumber(state->m_lastWorld) == 600 &&
                cGameState::getInt("is_olympic_bonus_shown", 0) == 0 &&
                m_world->getCurrentWave() + 1 == m_world->getWaveCount()) {
                // Showing the view here makes the test below fail, so the wave end waits until the
                // player has closed it. The profile flag keeps it from opening again.
                m_olympicView = std::make_unique<cOlympicBonusView>();
                m_olympicView->show(true);
                cGameState::setInt("is_olympic_bonus_shown", 1);
                Platform::log("(II) cGame: the Olympic bonus view");
            }
            // If anything in this list is still on the screen, the state stays STATE_PLAY and the
            // same test runs again in the next step. The wave end is therefore delayed and not
            // lost.
            if (!anyEffectRunning() && !m_inGameMenuShown && !isOlympicViewActive() && visiblePrizeBoxes() == 0 &&
                !isSantaClausEffectRunning() && !(m_rescueView && m_rescueView->isShown()) &&
                !isNewYear2014ViewActive())
                m_state = STATE_WAVE_END;
        }
        // Once a step has ended the wave, the remaining steps of this frame would play on in a
        // finished wave.
        if (m_state != STATE_PLAY)
            return;
    }
}

// Records the medal under the mission's state key, where 0 is locked, 1 open and 2 to 4 are the
// medals. A stored value is replaced only by a higher one, so a poor replay does not cost the
// player a medal.
void cGame::storeMedal(int medal)
{
    const cGameState* state = gameState();
    if (!state)
        return;
    const int32_t worldNumber = static_cast<int32_t>(cWorld::getWorldNumber(state->m_lastWorld));
    const std::string key = missionKey(worldNumber, state->m_lastMission, "state");
    // A default of -1 sets a mission without an entry apart from a locked one, which holds 0.
    const int32_t previous = cGameState::getInt(key.c_str(), -1);
    if (previous < medal)
        cGameState::setInt(key.c_str(), medal);
    if (isCoop()) {
        static const char* const kResults[] = {"mission_locked", "mission_opened", "mission_bronse", "mission_silver",
                                               "mission_gold"};
        // The remainder is taken twice so that the index stays within the five names for any
        // input; medal 4 selects "mission_gold".
        reportCoopEnd(kResults[((medal % 5) + 5) % 5]);
    }
    // Uses the value from before the update. A mission counts as newly finished when it had no
    // entry or was merely open, so replaying one that has a medal does not add to the count.
    if (previous == -1 || previous == 1)
        cGameState::addInt("finish_missions_count", 1);
}

void cGame::autoBalance(int medal)
{
    cGameState* state = gameState();
    if (!state)
        return;
    // The best medal sets both factors to their upper limit. Any other result lowers them by one
    // decrease, as long as the health factor is above the lower limit; the speed factor has no
    // test of its own and moves along.
    if (medal == 4) {
        state->setHealthFactor(state->m_balanceMax);
        state->setSpeedFactor(state->m_balanceMax);
    } else if (state->getHealthFactor() > state->m_balanceMin) {
        state->setHealthFactor(state->getHealthFactor() - state->m_balanceDecrease);
        state->setSpeedFactor(state->getSpeedFactor() - state->m_balanceDecrease);
    }
}

// Returns the stars to add to the player's balance; the balance itself is changed by
// creditVictory. Only an improvement over the best earlier result is paid, so a mission cannot be
// repeated for the same stars.
int32_t cGame::awardStars(int medal)
{
    const cGameState* state = gameState();
    if (!state || !m_world)
        return 0;
    const auto& finish = m_world->getFinishMoney();
    const size_t count = finish.size();
    if (count == 0)
        return 0;
    // The list starts with the best medal: 4 takes entry 0, 3 takes entry 1 and 2 takes entry 2.
    // The remainder keeps the index inside a shorter list.
    const int32_t value = finish[static_cast<size_t>(4 - std::clamp(medal, 2, 4)) % count];
    const int32_t worldNumber = static_cast<int32_t>(cWorld::getWorldNumber(state->m_lastWorld));
    const std::string key = missionKey(worldNumber, state->m_lastMission, "stars");
    const int32_t old = cGameState::getInt(key.c_str(), 0);
    int32_t gain = 0;
    // With 5 stars stored and 8 earned now, the key becomes 8, and both the world's sum and the
    // gain grow by 3.
    if (old < value) {
        cGameState::setInt(key.c_str(), value);
        cGameState::addInt(worldKey(worldNumber, "stars").c_str(), value - old);
        gain = value - old;
    }
    // The partner bonus is a share of the first entry, with fractions cut off. It is not part of
    // the stored value, so it is paid on every cooperative win.
    if (isCoop())
        gain += static_cast<int32_t>(m_world->getCooperationBonus() * static_cast<float>(finish[0]));
    return gain;
}

// Collects the figures for the result dialog without storing any of them. creditVictory fills in
// the stars afterwards, and updateScore refreshes the world score.
cGame::sResults cGame::makeResults() const
{
    sResults r;
    const cGameState* state = gameState();
    if (!state)
        return r;
    r.killed = state->m_enemiesDestroyed;
    r.built = m_towersManager ? m_towersManager->getTowersBuilt() : 0;
    r.spent = state->m_moneySpent;
    r.saved = state->getMoney(false);
    // The four figures count one to one: 40 killed, 6 built, 300 spent and 150 saved make 496.
    r.missionScore = r.killed + r.built + r.spent + r.saved;
    r.worldScore = state->getWorldScore(cWorld::getWorldNumber(state->m_lastWorld));
    // The dialog counts missions from 1.
    r.mission = state->m_lastMission + 1;
    if (m_world) {
        const Engine::cWString& title = m_world->getTitle();
        r.worldName.assign(title.c_str(), title.size());
    }
    return r;
}

// Stores a new best score and returns the score of this run, best or not. The argument is changed
// too: its world score is brought up to date.
int32_t cGame::updateScore(sResults& results)
{
    cGameState* state = gameState();
    if (!state)
        return 0;
    const uint32_t worldNumber = cWorld::getWorldNumber(state->m_lastWorld);
    const std::string key = missionKey(static_cast<int32_t>(worldNumber), state->m_lastMission, "score");
    const int32_t stored = cGameState::getInt(key.c_str(), 0);
    if (results.missionScore > stored) {
        // The world's score moves by the improvement only. With a world score of 900 and a stored
        // 200, a run of 260 gives 900 + 260 - 200 = 960, so the mission is not counted twice.
        const int32_t worldScore = state->getWorldScore(worldNumber) + results.missionScore - stored;
        state->setWorldScore(worldNumber, worldScore);
        // Only ordinary worlds are reported to a leaderboard; a holiday world still keeps its
        // score in the profile.
        if (cWorld::getHolidayWorld(state->m_lastWorld) == 0) {
            if (Engine::cLeaderboardsSystem* boards = g_leaderboards_system.get()) {
                char id[32];
                std::snprintf(id, sizeof id, "World_%u", worldNumber);
                // A negative score would become a huge number as an unsigned value, so it is
                // raised to 0 first.
                boards->reportScore(Engine::cString(id), static_cast<uint32_t>(std::max(worldScore, 0)));
            }
        }
        cGameState::setInt(key.c_str(), results.missionScore);
    }
    // Outside the branch, so the dialog gets the world score also when this run was no new best.
    results.worldScore = state->getWorldScore(worldNumber);
    return results.missionScore;
}

void cGame::unlockNext()
{
    const cGameState* state = gameState();
    if (!state || !m_world)
        return;
    const int32_t worldNumber = static_cast<int32_t>(cWorld::getWorldNumber(state->m_lastWorld));
    // Missions count from 0, so the last one has the number count - 1. After it the first mission
    // of the following world opens; a negative world number means that none follows.
    if (m_world->getMissionCount() == state->m_lastMission + 1) {
        const int next = m_world->getNextWorldNumber();
        if (next >= 0) {
            raiseUnlockedWorlds(next);
            openMission(next, 0);
        }
    } else {
        openMission(worldNumber, state->m_lastMission + 1);
    }
}

// Queues the notices for a finished world and for a world completed with the best medals. It has
// to run after storeMedal, because the check reads the stored medals and the mission just won has
// to be among them.
void cGame::queueWorldNotifications()
{
    const cGameState* state = gameState();
    if (!state || !m_world)
        return;
    const int32_t n = static_cast<int32_t>(cWorld::getWorldNumber(state->m_lastWorld));
    const int h = cWorld::getHolidayWorld(state->m_lastWorld);
    const int count = m_world->getMissionCount();
    if (count == state->m_lastMission + 1) {
        if (h != 0) {
            // Finishing holiday world h queues kind 14 + 2h, held at 23: h = 1 gives 16 and h = 5
            // gives 23. World number 500 queues nothing here.
            if (n != 500)
                showNotification(std::min(14 + 2 * h, 23));
        } else if (n >= 0 && n <= 2) {
            // The ordinary worlds 0 to 2 use kinds 1 to 3 when finished, and 4 to 6 further down
            // when every mission has the best medal.
            showNotification(n + 1);
        }
    }
    // Starting from the count keeps a world without missions from passing as complete, since the
    // loop would then find nothing to object to.
    bool allGold = count > 0;
    for (int m = 0; m < count && allGold; ++m)
        allGold = cGameState::getInt(missionKey(n, m, "state").c_str(), 0) == 4;
    if (allGold) {
        if (h != 0) {
            if (n != 500)
                showNotification(std::min(15 + 2 * h, 23));
        } else if (n >= 0 && n <= 2) {
            showNotification(n + 4);
        }
    }
    if (n == 100 && state->m_lastMission == 1 && cGameState::getInt(missionKey(n, 1, "state").c_str(), 0) == 4)
        showNotification(31);
}

// Runs when a wave has been cleared. It either moves on to the next wave or, when startWave
// refuses because there is none, credits the victory.
void cGame::finishWave(float dt)
{
    cGameState* state = gameState();
    if (!state || !m_world)
        return;
    callPartnerAtWaveEnd();
    if (startWave(m_world->getCurrentWave() + 1))
        return;
    // Victory: the whole credit goes into one save that also marks the resume
    // file won; the file goes right after, so a restart cannot replay the win.
    {
        const cGameState::cSaveBatch batch(*state);
        markResumeGameWon();
        creditVictory(dt);
    }
    removeWonResumeGame();
}

// Books everything a won mission earns, in an order that matters: the medal before the notices
// that read it, and the results before the score that completes them. The caller has already made
// sure that a game state and a world exist.
void cGame::creditVictory(float dt)
{
    cGameState* state = gameState();
    if (m_statisticPanel)
        m_statisticPanel->update(dt);
    const int32_t worldNumber = static_cast<int32_t>(cWorld::getWorldNumber(state->m_lastWorld));
    // World number 600 has its own sound and notice in place of the general completion sound.
    if (worldNumber == 600) {
        playSound("world_4_mission_completed");
        showNotification(20);
    } else {
        playSound("mission_completed");
    }
    const int medal = medalFor(state->getLives(), cGameState::getInt("mission_lives_start", 0));
    if (medal == 4)
        showNotification(0);
    autoBalance(medal);
    storeMedal(medal);
    if (cApp::m_rateMe)
        cApp::m_rateMe->onMissionResult(medal);
    const int32_t gain = awardStars(medal);
    sResults results = makeResults();
    updateScore(results);
    results.stars = gain;
    cGameState::setInt("last_played_world", worldNumber);
    // The result dialog opens later, after the hero-tower collection and possibly the new-packs
    // dialog, so the medal and the figures are kept in members until then.
    m_shownMedal = medal;
    m_shownResults = results;
    state->setStars(state->getStars() + gain);
    unlockNext();
    queueWorldNotifications();
    enterCollection(STATE_MISSION_WON);
    state->save();
}

// Opens the hero-tower collection that comes between the end of play and the result dialog. The
// state that is to follow is kept in m_collectionFinalState, and finishCollection enters it.
// Calling this again with the same final state restarts the collection, which confirmationPressed
// uses when the player declines.
void cGame::enterCollection(int finalState)
{
    cGameState* state = gameState();
    if (!state)
        return;
    m_state = finalState == STATE_MISSION_LOST || finalState == STATE_SURVIVAL_OVER ? STATE_COLLECT_AFTER_LOSS
                                                                                     : STATE_COLLECT_AFTER_WIN;
    // The box and the flag are separate, so both have to be reset; otherwise the HUD would show a
    // speed-up that is not running, or the reverse.
    checkControl(HUD_SPEED_UP, false);
    state->m_speedUp = false;
    if (m_bulletsManager)
        m_bulletsManager->clear();
    // After a survival run the enemies stay on the map behind the collection panel; in the other
    // cases they are removed.
    if (finalState != STATE_SURVIVAL_OVER && m_enemyManager)
        m_enemyManager->clear();
    // A tower still held in the hand is let go, since play has ended and it can no longer be set
    // down.
    if (m_towersManager)
        m_towersManager->dropHand();
    if (m_state == STATE_COLLECT_AFTER_WIN) {
        setHeroPlacement(true);
        // With no towers on the map there is nothing to collect. Marking the collection as changed
        // lets stepCollectAfterWin finish without asking for a confirmation.
        if (m_towersManager && m_towersManager->getTowers().empty())
            m_towersManager->m_collectionChanged = true;
    }
    m_collectionFinalState = finalState;
    Platform::log("(II) cGame: the hero-tower collection after a %s",
                  m_state == STATE_COLLECT_AFTER_LOSS ? "loss" : "win");
    startCollectionPanel(m_state == STATE_COLLECT_AFTER_LOSS);
    // A win passes false here, so a game-over mark does not stay on the world.
    if (m_world)
        m_world->setGameOver(m_state == STATE_COLLECT_AFTER_LOSS);
}

// Leaves the collection, enters the state chosen by enterCollection and opens its dialog. It is
// reached from the collection steps, from the confirmed question, and directly when that question
// has no layout.
void cGame::finishCollection()
{
    if (!gameState())
        return;
    m_state = m_collectionFinalState;
    stopCollectionPanel();
    switch (m_state) {
    case STATE_SURVIVAL_OVER:
        showSurvivalOver();
        break;
    case STATE_MISSION_LOST:
        endMissionEvent("game_over");
        showMissionLost();
        break;
    case STATE_MISSION_WON:
        // A cooperative game stores its hero slots, while an ordinary one reads them again from
        // storage.
        if (isCoop())
            writeHeroSlots(true);
        else
            readHeroSlots();
        gameState()->save();
        // An offer of new supplies comes first. The mission event and the won dialog are then left
        // to onNewPacksClosed, so that they do not run twice.
        if (const int type = newPackToShow(); type >= 0) {
            openNewPacks(type);
        } else {
            endMissionEvent("win");
            showMissionWon(m_shownMedal, m_shownResults);
        }
        break;
    default:
        break;
    }
    onTutorial(cTutorialManager::TOWERS_MANAGEMENT, false);
    cApp::runProfileBackup(nullptr);
}

void cGame::endMissionEvent(const char* reason) const
{
    if (g_report_system)
        g_report_system->endTimedEventWithParameters(getPlayMissionEventName(), "reason", reason, nullptr);
}

// Returns the lowest supply type that is still locked and whose required number of finished
// missions has been reached, or -1. A type that requires 3 is offered from the third finished
// mission on.
int cGame::newPackToShow()
{
    const cSuppliesControl* supplies = cApp::m_suppliesControl;
    if (!supplies)
        return -1;
    const uint32_t finished = static_cast<uint32_t>(cGameState::getInt("finish_missions_count", 0));
    for (int type = 0; type < cSuppliesControl::kTypeCount; ++type)
        if (!supplies->checkUnlock(type) && finished >= supplies->getSettings(type).availableAfterMission)
            return type;
    return -1;
}

// The profile mark is saved before the dialog appears, so closing the program while it is open
// does not lose the mark.
void cGame::openNewPacks(int type)
{
    cGameState::setInt("new_packs_already_shown", 1);
    if (cGameState* state = gameState())
        state->save();
    m_newPacks = std::make_unique<cNewPacks>();
    // A lambda without captures can serve as a plain function pointer, so the object travels as
    // the second argument. The dialog calls it while handling its own input, so onNewPacksClosed
    // must not destroy the dialog; update does that afterwards.
    m_newPacks->setCallback([](void* self) { static_cast<cGame*>(self)->onNewPacksClosed(); }, this);
    m_newPacks->show(type);
    Platform::log("(II) cGame: the new-packs dialog, supply %d", type);
}

void cGame::onNewPacksClosed()
{
    endMissionEvent("win");
    showMissionWon(m_shownMedal, m_shownResults);
    onTutorial(cTutorialManager::TOWERS_MANAGEMENT, false);
}

// Pays stars to continue a lost mission from the start of its wave. Without enough stars the
// purchase dialog opens and the lost dialog stays as it is.
void cGame::fullRestore()
{
    cGameState* state = gameState();
    if (!state)
        return;
    if (state->getStars() < m_fullRestoreCost) {
        openBuyStars();
        return;
    }
    hideMissionLost();
    state->setStars(state->getStars() - m_fullRestoreCost);
    reportSpent("FuulRestoreHealth", "GameOver", m_fullRestoreCost, "stars");
    updateSupplyButtons();
    restartWave();
    // The lives are set after restartWave, which reloads the mission or the resume file and would
    // otherwise overwrite them. Both the player's state and the world receive the new number.
    state->setLives(kFullRestoreLives);
    setLives(kFullRestoreLives);
    // Saved once more so that the resume file holds the restored lives and not those from the
    // start of the wave.
    saveResumeGame();
}

// Starts the free way to continue, in three stages: the flag marks the video as requested by this
// level, onAdState notes its dismissal, and the next update calls completePartialRestore.
void cGame::partialRestore()
{
    m_videoRewardPending = false;
    m_awaitingVideo = true;
    showVideo();
}

void cGame::onAdState(int state)
{
    // Only the dismissal of the video this level asked for counts.
    if (!m_awaitingVideo || state != 5)
        return;
    // Clearing the flag at once makes a second dismissal message count for nothing. The wave is
    // restarted from update and not from here, so the level is not rebuilt in the middle of an
    // advertisement callback.
    m_awaitingVideo = false;
    m_videoRewardPending = true;
    hideMissionLost();
    loadNextVideo();
}

// Follows fullRestore without the payment and with fewer lives; here too the lives are set after
// the restart and the file is saved last.
void cGame::completePartialRestore()
{
    cGameState* state = gameState();
    if (!state)
        return;
    updateSupplyButtons();
    restartWave();
    state->setLives(kPartialRestoreLives);
    setLives(kPartialRestoreLives);
    saveResumeGame();
}

// Goes on after a win, trying in turn the next mission of this world, the first mission of the
// next world, and the mission list. A cooperative game goes straight to the list.
void cGame::nextMission()
{
    cGameState* state = gameState();
    if (!state || !m_world)
        return;
    if (isCoop()) {
        leaveCoopSession("go_mission_list");
        m_pendingResult = 3;
        return;
    }
    const int32_t total = cWorld::getTotalMissionCount();
    const int32_t finished = cGameState::getInt("finish_missions_count", 0);
    // The count at which the dialog was shown is stored. With 45 of 45 finished it appears once;
    // if missions are added later and finished too, the number differs and it appears again.
    if (total == finished && finished != cGameState::getInt("all_missions_complite_dlg_showed_mission", 0)) {
        cGameState::setInt("all_missions_complite_dlg_showed_mission", finished);
        state->save();
        showAllMissionsCompleted();
        return;
    }
    hideMissionWon();
    // startMission is part of the condition, so a mission that cannot be loaded falls through to
    // the next world.
    if (state->m_lastMission + 1 < m_world->getMissionCount() && startMission(state->m_lastMission + 1)) {
        cGameState::setInt("shop_last_opened_page", 0);
        m_pendingResult = 2;
        return;
    }
    const int next = m_world->getNextWorldNumber();
    const int index = next >= 0 ? cWorld::getWorldIndex(static_cast<uint32_t>(next)) : -1;
    // The next world has to be in the world list and must not be marked as coming soon; otherwise
    // the player returns to the mission list.
    if (index < 0 || index >= state->getWorldCount() || state->isWorldComingSoon(static_cast<uint32_t>(index))) {
        leaveTo(3, true);
        return;
    }
    raiseUnlockedWorlds(next);
    openMission(next, 0);
    if (!startWorldMission(index, 0))
        leaveTo(3, true);
}

// Only notes the wish to leave. The level keeps running until update returns the value and its
// caller changes the screen.
void cGame::leaveTo(int result, bool stopMusic)
{
    m_pendingResult = result;
    if (stopMusic)
        cApp::playMusic(nullptr);
}

void cGame::onMissionWonNext()
{
    const cGameState* state = gameState();
    if (!state || !m_world)
        return;
    // After the last mission of a world the lite edition offers the following missions for sale,
    // unless the world's stored missions count is -1. In the other cases the normal path
    // continues.
    if (state->m_lastMission + 1 >= m_world->getMissionCount()) {
        const int32_t worldNumber = static_cast<int32_t>(cWorld::getWorldNumber(state->m_lastWorld));
        if (cGameState::getInt(worldKey(worldNumber, "missions_count").c_str(), 0) != -1 && state->m_lite) {
            showBuyNextMissions();
            return;
        }
    }
    nextMission();
}

// Shared by the won dialog, the lost dialog and the confirmed exit from the menu. The hero slots
// are written first, while the level still exists.
void cGame::onMissionWonMainMenu()
{
    writeHeroSlots(false);
    m_pendingResult = 6;
    endMissionEvent("go_mainmenu");
    leaveCoopSession("go_mainmenu");
}

void cGame::onMissionWonMissions()
{
    writeHeroSlots(false);
    leaveTo(3, true);
    leaveCoopSession("go_mission_list");
}

void cGame::onMissionLostRestart()
{
    hideMissionLost();
    deleteResumeGame();
    restartMission();
}

void cGame::onMissionLostShop()
{
    cGameState::setInt("shop_last_opened_page", 0);
    m_pendingResult = 1;
}

void cGame::onMissionLostMainMenu()
{
    // A lost mission must not be resumed later, so its file goes before the common path is taken;
    // onMissionLostMissions does the same.
    deleteResumeGame();
    onMissionWonMainMenu();
}

void cGame::onMissionLostMissions()
{
    deleteResumeGame();
    onMissionWonMissions();
}

void cGame::onMenuResume()
{
    hideInGameMenu();
    m_state = STATE_PLAY;
}

void cGame::onMenuShop()
{
    cGameState::setInt("shop_last_opened_page", 0);
    m_pendingResult = 1;
}

// Shows a yes-or-no question for the given kind. The answer is not returned here: update polls the
// dialog and passes the result to confirmationPressed together with the remembered kind.
void cGame::openConfirmation(eConfirmation kind)
{
    const char* file = nullptr;
    switch (kind) {
    case CONFIRM_EXIT:
    case CONFIRM_MISSIONS: file = "game/confirmation_exit.xml"; break;
    case CONFIRM_RESTART: file = "game/confirmation_restart.xml"; break;
    case CONFIRM_HERO: file = "game/confirmation_hero.xml"; break;
    default: return;
    }
    // The dialog is held locally until its first button is known to exist. One without buttons
    // could not be closed and would block update in every frame.
    auto dialog = std::make_unique<cDialog>(file);
    if (!dialog->getObject(1)) {
        // Without its layout the question cannot be answered: the hero
        // placement ends as if confirmed, the others stay unasked.
        Platform::log("(EE) cGame: '%s' has no left button; the confirmation is not shown.", file);
        if (kind == CONFIRM_HERO)
            finishCollection();
        return;
    }
    m_confirmation = std::move(dialog);
    m_confirmation->show(true);
    m_confirmKind = kind;
}

// Carries out the answer to a question, where 1 means yes. The dialog itself is already gone when
// update calls this, so a new one may be opened from here.
void cGame::confirmationPressed(eConfirmation kind, int result)
{
    if (kind == CONFIRM_SELL) {
        m_sellConfirmOpen = false;
        if (result == 1 && m_towersManager)
            m_towersManager->sellSelected();
        return;
    }
    // Kinds from CONFIRM_NO_STARS upward belong to the star dialogs. The comparison depends on the
    // order of the enumeration, so a new kind has to be put on the right side of it.
    if (kind >= CONFIRM_NO_STARS) {
        starConfirmationPressed(kind, result);
        return;
    }
    const cGameState* state = gameState();
    // Yes ends the hero placement. No closes the panel and starts the collection again, with the
    // same final state, so the win is not credited a second time.
    if (kind == CONFIRM_HERO) {
        if (result == 1) {
            finishCollection();
        } else {
            stopCollectionPanel();
            enterCollection(m_collectionFinalState);
        }
        return;
    }
    // Declining to exit, restart or leave returns to play.
    if (result != 1) {
        m_state = STATE_PLAY;
        return;
    }
    hideInGameMenu();
    switch (kind) {
    case CONFIRM_EXIT: onMissionWonMainMenu(); break;
    case CONFIRM_RESTART:
        m_state = STATE_PLAY;
        restartMission();
        break;
    case CONFIRM_MISSIONS:
        // A tournament answers 5 and does not go to the mission list, which has the value 3.
        if (state && state->isTournament()) {
            writeHeroSlots(false);
            leaveTo(5, true);
        } else {
            onMissionWonMissions();
        }
        break;
    default: break;
    }
}

// ---- frame ---------------------------------------------------------------------------

void cGame::openInGameMenu()
{
    // While a question is open, the menu must not open beneath it.
    if (m_confirmation)
        return;
    reportEvent("tap_game_menu");
    clearToolTips();
    m_state = STATE_IN_GAME_MENU;
    cApp::showBanner();
    // In a cooperative game play continues under the menu, as stepState shows, so the enemies keep
    // their sounds there.
    if (!isCoop() && m_enemyManager)
        m_enemyManager->stopSounds();
    showInGameMenu();
}

// Acts on the id of the control that was used in this frame. Most cases only set a state or a
// flag, and the work follows in stepState or in a later frame.
void cGame::reactToHud(int id)
{
    cGameState* state = gameState();
    switch (id) {
    // No control was used, so a pending back key is taken as a press of the back button. The
    // request is cleared at once, so that nothing else answers the same key press.
    case 0:
        if (cApp::m_backRequest) {
            cApp::m_backRequest = false;
            openInGameMenu();
        }
        break;
    case HUD_BACK: openInGameMenu(); break;
    case HUD_PAUSE:
        reportEvent("tap_game_pause");
        // The tap on the button must not count as the first half of a double tap on the map.
        if (m_camera)
            m_camera->m_tapCount = 0;
        setPaused(isControlChecked(HUD_PAUSE));
        break;
    case HUD_START_WAVE: m_state = STATE_START_WAVE; break;
    case HUD_SPEED_UP: {
        reportEvent("tap_game_speedup");
        if (m_camera)
            m_camera->m_tapCount = 0;
        // The box is read before setPaused, which may switch speed-up off, and is then put back.
        // Using the speed-up control therefore also ends the pause.
        const bool speedUp = isControlChecked(HUD_SPEED_UP);
        setPaused(false);
        checkControl(HUD_SPEED_UP, speedUp);
        if (state)
            state->m_speedUp = speedUp;
        break;
    }
    case HUD_REPAIR:
    case HUD_RESURRECTION:
    case HUD_STRIKE:
    case HUD_GOD_HAND:
    case HUD_BONUS: onAbilityButton(id); break;
    case HUD_BANK:
        reportEvent("tap_game_bank");
        if (m_statisticPanel)
            m_statisticPanel->openMoneyLivesDialog();
        else
            openGetMoneyLives();
        break;
    default: break;
    }
}

// Runs one frame of play. Views and dialogs that cover the map get their input first and then end
// the frame early, so that game time stands still behind them.
void cGame::stepPlay(float dt)
{
    cGameState* state = gameState();
    const bool statisticOpen = m_statisticPanel && m_statisticPanel->isDialogOpen();
    // The camera ignores the touch while a tower is being dragged, a tower control has taken the
    // touch, or a dialog or view is open; otherwise the map would scroll along with the drag.
    const bool cameraInput = isTowersBarIdle() && !(m_towersManager && m_towersManager->isInputTaken()) &&
                             !statisticOpen && !isOlympicViewActive() && !isNewYear2014ViewActive();
    if (m_ownCamera)
        m_ownCamera->processInput(cameraInput);
    if (m_newYear2014View)
        m_newYear2014View->processInput(dt);
    if (m_olympicView)
        m_olympicView->processInput(dt);
    // Asked after the views have had their input, so that a view closed in this frame lets play
    // continue at once.
    if (isOlympicViewActive() || isNewYear2014ViewActive())
        return;
    if (m_statisticPanel)
        m_statisticPanel->update(dt);
    // Asked again because the update above may have just opened the dialog.
    if (m_statisticPanel && m_statisticPanel->isDialogOpen())
        return;
    updatePrizeBoxes(dt);
    updateSantaClausEffect(dt);
    // With a factor of 6, a frame of 0.02 s becomes 0.12 s of game time, which playStep divides
    // into short steps again. Prize boxes and the Santa effect above run in real time.
    const float f = state && state->isSpeedUp() ? static_cast<float>(state->getSpeedUpFactor()) : 1.0f;
    playStep(f * dt);
}

// Lets the player keep towers as heroes after a win. It goes on until the collecting flag in the
// game state is cleared, and then finishes or asks for a confirmation.
void cGame::stepCollectAfterWin(float dt)
{
    cGameState* state = gameState();
    if (m_ownCamera)
        m_ownCamera->processInput(isTowersBarIdle() && !(m_towersManager && m_towersManager->isInputTaken()));
    updateCollectionPanel(dt);
    if (isCollectionPanelIdle())
        onTutorial(cTutorialManager::TOWERS_MANAGEMENT, true);
    const int kind = updateTowersBar(dt);
    // Only one tower can be held at a time, so a new one is taken when the hand is empty.
    if (kind >= 0 && m_towersManager && m_towersManager->getHand()->empty())
        m_towersManager->addTower(kind, 3, touchOnMap());
    if (m_towersManager)
        m_towersManager->update(dt);
    if (!state || state->m_collectingHeroes)
        return;
    // If the player has changed something, no question is needed. A cooperative game does not ask
    // either.
    if ((m_towersManager && m_towersManager->m_collectionChanged) || isCoop()) {
        cApp::runProfileBackup(nullptr);
        finishCollection();
    }
    else if (!m_confirmation)
        openConfirmation(CONFIRM_HERO);
}

void cGame::stepCollectAfterLoss(float dt)
{
    cGameState* state = gameState();
    if (state && state->getHealthFactor() > state->m_balanceMin) {
        state->setHealthFactor(state->getHealthFactor() - state->m_balanceDecrease);
        state->setSpeedFactor(state->getSpeedFactor() - state->m_balanceDecrease);
    }
    updateCollectionPanel(dt);
    // After a loss there is nothing to place, so the result dialog follows as soon as the panel
    // has finished.
    if (isCollectionPanelIdle())
        finishCollection();
}

// Runs the current state for one frame. True means that a dialog has closed, and tells update to
// hand over m_pendingResult and clear it.
bool cGame::stepState(float dt)
{
    switch (m_state) {
    case STATE_PLAY: stepPlay(dt); break;
    case STATE_IN_GAME_MENU:
        if (const int pressed = processInGameMenu(dt)) {
            onInGameMenuPressed(pressed);
            return true;
        }
        // The partner plays on, so a cooperative game does not stop for the menu.
        if (isCoop())
            stepPlay(dt);
        break;
    case STATE_WAVE_END: finishWave(dt); break;
    case STATE_START_WAVE:
        if (m_world)
            startWave(m_world->getCurrentWave() + 1);
        // startWave sets this state itself, but it is not called without a world. If it refuses
        // the wave, play continues with the current one.
        m_state = STATE_PLAY;
        break;
    case STATE_MISSION_WON: return processMissionWon(dt) != 0;
    case STATE_COLLECT_AFTER_WIN: stepCollectAfterWin(dt); break;
    case STATE_COLLECT_AFTER_LOSS: stepCollectAfterLoss(dt); break;
    case STATE_MISSION_LOST: return processMissionLost(dt) != 0;
    case STATE_SURVIVAL_OVER: processSurvivalOver(dt); break;
    case STATE_NEW_YEAR_RESCUE_VIEW:
        if (m_rescueView && m_rescueView->processInput(dt))
            Platform::log("STATE_NEW_YEAR_RESCUE_VIEW was updated");
        break;
    default: break;
    }
    return false;
}

// While one of these is open, the HUD gets no input, so a tap on a dialog cannot also press a
// button beneath it. Open confirmations are not listed because update handles them earlier.
bool cGame::isHudInputHeld() const
{
    const cGameState* state = gameState();
    return (state && state->m_collectingHeroes) || m_missionWonShown || m_missionLostShown || m_inGameMenuShown ||
           m_survivalOverShown || (m_statisticPanel && m_statisticPanel->isDialogOpen()) || m_newPacks ||
           isOlympicViewActive() || isNewYear2014ViewActive() || (m_rescueView && m_rescueView->isShown());
}

// Runs one frame and returns 0 to stay or a code to leave the screen. The order decides who gets
// the touch: message, confirmation, new packs, purchase and bonus dialogs come first, then the
// HUD, then the state. An early return keeps everything below it from running.
int cGame::update(float dt)
{
    cGameState* state = gameState();
    if (!state) {
        m_pendingResult = 0;
        return 3;
    }
    if (!m_world || !m_ownCamera)
        return 0;
    int held = 0;
    if (updateMessageDialog(dt, held))
        return held;
    // The second half of the video reward: onAdState only sets the flag, and the wave is rebuilt
    // here, outside the advertisement callback.
    if (m_videoRewardPending) {
        m_videoRewardPending = false;
        completePartialRestore();
    }
    if (m_confirmation) {
        // Kind and result are copied and the dialog is destroyed before the answer is acted on.
        // The action may open another confirmation, which a later reset would throw away.
        const eConfirmation kind = m_confirmKind;
        if (m_confirmation->processInput(dt)) {
            const int result = m_confirmation->getResult();
            m_confirmation.reset();
            m_confirmKind = CONFIRM_NONE;
            confirmationPressed(kind, result);
        }
        // An ordinary game stands still behind the question and also for the frame in which it is
        // answered. A result set by the answer, such as 3 for the mission list, is therefore
        // returned in the next frame.
        if (!isCoop())
            return 0;
    }
    // The new-packs dialog goes once clicked (its callback shows the won dialog).
    if (m_newPacks && m_newPacks->processInput(dt)) {
        // Destroyed only after its processInput has returned, since its callback runs inside that
        // call.
        m_newPacks.reset();
        return 0;
    }
    if (updateBuyMissions(dt, held) || updateAllMissions(dt, held))
        return held;
    if (updateBonusDialog(dt))
        return 0;
    // Per-frame effects.
    m_ownCamera->update(dt);
    // Only the floating texts follow the game speed, as they belong to events on the map. Camera,
    // weather, particles and the wave title keep real time.
    const float f = state->isSpeedUp() ? static_cast<float>(state->getSpeedUpFactor()) : 1.0f;
    if (m_worldEffect)
        m_worldEffect->update(dt);
    if (cApp::m_particles)
        cApp::m_particles->update(dt);
    if (m_floatingTexts)
        m_floatingTexts->update(f * dt);
    if (m_waveInfo) {
        m_waveInfo->update(dt);
        // State 0 means that the title has finished; startWave makes a new object for the next
        // wave.
        if (m_waveInfo->getState() == 0)
            m_waveInfo.reset();
    }
    if (m_entryMarkers)
        m_entryMarkers->update(dt);
    // The tracked friend follows the running survival score.
    if (state->isTournament() && m_statisticPanel)
        m_statisticPanel->setSurvivalScore(survivalScore());
    if (Cooperation::cSuppliesControl* partnerSupplies = Cooperation::cSuppliesControl::get())
        partnerSupplies->update(dt);
    if (updateAbilities(dt) != 0)
        return 1;

    if (!isHudInputHeld() && m_hud) {
        reactToHud(m_hud->processInput(dt));
        // A request for the shop is cleared as it is handed over, so that coming back from the
        // shop does not open it again.
        if (m_shopRequested) {
            m_shopRequested = false;
            return 1;
        }
    }
    // A dialog that closed hands its result over once.
    if (stepState(dt)) {
        // Cleared before returning, so a result is delivered once and does not close the level
        // again when it is next entered.
        const int result = m_pendingResult;
        m_pendingResult = 0;
        return result;
    }
    // Set by actions outside a closing dialog, for instance a confirmed exit, and returned without
    // being cleared. It is 0 while the level should go on.
    return m_pendingResult;
}

// Draws the frame from back to front, switching between two cameras: map coordinates for what
// belongs to the world and screen coordinates for the interface. Whatever is drawn after a switch
// uses that camera, so moving a call across one changes its place and size.
void cGame::draw()
{
    if (!m_world || !m_ownCamera)
        return;
    // The camera's limits depend on the screen size, so it starts over when that has changed.
    if (screenChanged)
        m_ownCamera->reset();
    gfxRenderer* renderer = gfxRenderer::getInstance();
    // Zoom 1 at position 0, 0 makes one unit equal one screen pixel.
    const auto screenSpace = [renderer] {
        renderer->setCameraZoom(1.0f);
        renderer->setCameraPosition(0, 0);
        renderer->applyCamera();
    };
    m_ownCamera->apply();
    m_world->drawMap();
    if (m_dissolving)
        m_dissolving->draw();
    if (m_enemyManager)
        m_enemyManager->drawGround();
    // The building places lie above the ground enemies' layer but below the towers.
    m_world->drawPlaces();
    if (m_towersManager) {
        m_towersManager->draw();
        m_towersManager->drawLayers();
    }
    if (m_bulletsManager)
        m_bulletsManager->draw();
    if (m_enemyManager) {
        // Flying units and all health bars come after towers and bullets, so they are not covered
        // by them.
        m_enemyManager->drawAir();
        m_enemyManager->drawHealthBars();
    }
    if (m_towersManager)
        m_towersManager->drawBars();
    if (cApp::m_particles)
        cApp::m_particles->draw();
    if (m_floatingTexts)
        m_floatingTexts->draw();
    drawPrizeBoxes();
    if (m_worldEffect)
        m_worldEffect->draw(-1);
    screenSpace();
    // The overlay is stretched over the whole screen: an image of 480 by 320 on a screen of 960 by
    // 640 is drawn at 2 and 2. The lower bound of 1 prevents a division by zero.
    if (m_overlay && m_overlay->hasTexture()) {
        const int w = std::max(m_overlay->getDrawWidth(), 1);
        const int h = std::max(m_overlay->getDrawHeight(), 1);
        m_overlay->draw(0, 0, 0.0f, static_cast<float>(screenWidth) / static_cast<float>(w),
                        static_cast<float>(screenHeight) / static_cast<float>(h));
    }
    if (m_entryMarkers)
        m_entryMarkers->draw();
    if (m_waveInfo)
        m_waveInfo->draw();
    // Back to map coordinates for the tower in the hand, which follows the map's zoom but has to
    // appear above the overlay and the markers.
    m_ownCamera->apply();
    if (m_towersManager)
        m_towersManager->drawHand();
    screenSpace();
    if (m_nextAttack)
        m_nextAttack->draw();
    drawHazards();
    const cGameState* state = gameState();
    // During the hero placement the ordinary controls take no input, as isHudInputHeld shows, so
    // they are not drawn either. The towers bar below stays visible because the placement needs
    // it.
    if (!(state && state->m_collectingHeroes)) {
        if (m_hud)
            m_hud->draw();
        drawSupplyButtons();
        if (Cooperation::cSuppliesControl* partnerSupplies = Cooperation::cSuppliesControl::get())
            partnerSupplies->draw();
    }
    drawTowersBar();
    if (m_towersManager)
        m_towersManager->drawPanel();
    if (m_statisticPanel)
        m_statisticPanel->draw();
    // Dialogs come after the whole interface. Their order follows their priority for touches in
    // update only in part, so a new dialog needs a fitting place in both.
    drawDialogs();
    if (m_confirmation)
        m_confirmation->draw();
    drawPurchaseDialogs();
    if (m_newPacks)
        m_newPacks->draw();
    drawBonusDialog();
    drawMessageDialog();
    drawSeasonalViews();
}
