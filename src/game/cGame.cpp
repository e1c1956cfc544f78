#include "game/cGame.h"

#include "game/hud/cEntryPointMarkers.h"
#include "game/towers/cBulletsManager.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/towers/cTowersManager.h"
#include "game/units/cEnemyManager.h"
#include "game/waves/cNextAttack.h"
#include "game/world/cPanZoom.h"
#include "game/world/cWorld.h"
#include "system/XmlChild.h"
#include "system/cDissolvingManager.h"
#include "system/cExplodingManager.h"
#include "system/cFloatingText.h"
#include "system/cXmlHolder.h"
#include "system/gfxRenderer.h"

#include "Conversions.h"
#include "Platform.h"
#include "cApp.h"
#include "cGameState.h"
#include "iXML.h"

cGame::cGame() = default;

cGame::~cGame()
{
    releaseLevel();
}

cGame* cGame::get()
{
    return cApp::m_game && cApp::m_game->m_levelLoaded ? cApp::m_game : nullptr;
}

bool cGame::loadLevel()
{
    releaseLevel();
    cGameState* state = cApp::m_gameState;
    if (!state) {
        Platform::log("(EE) cGame: no game state, no level");
        return false;
    }
    auto world = std::make_unique<cWorld>();
    if (!world->setWorld(state->m_lastWorld, true)) {
        Platform::log("(EE) cGame: world %d mission %d cannot be loaded", state->m_lastWorld, state->m_lastMission);
        return false;
    }
    float maxZoom = 1.0f, initialZoom = 1.0f;
    {
        const cXmlHolder layout{Engine::cString(kLayoutFile)};
        if (const Engine::iXML* zoom = childOf(layout.get(), "zoom")) {
            maxZoom << zoom->getAttribute("zoom_in_factor");
            initialZoom << zoom->getAttribute("zoom_initial");
        }
        if (const Engine::iXML* floating = childOf(layout.get(), "floating"))
            m_floatingTexts = std::make_unique<cFloatingText>(floating);
    }
    m_world = std::move(world);
    m_ownCamera = std::make_unique<cPanZoom>(m_world.get(), maxZoom, initialZoom);
    m_camera = m_ownCamera.get();
    if (!m_sounds && cApp::m_gameSounds) {
        m_sounds = cApp::m_gameSounds;
        m_shellSounds = true;
    }
    // Waves name their units through the enemy side and reach the markers
    // through the level: both exist before the mission is read.
    m_levelLoaded = true;
    if (!cApp::m_game) {
        cApp::m_game = this;
        m_published = true;
    }
    startEnemies();
    m_entryMarkers = std::make_unique<cEntryPointMarkers>(m_world.get(), m_camera);
    if (!m_world->loadMission(state->m_lastMission)) {
        Platform::log("(EE) cGame: world %d mission %d cannot be loaded", state->m_lastWorld, state->m_lastMission);
        releaseLevel();
        return false;
    }
    m_ownCamera->reset();
    // The shop may have opened tower levels since the last level.
    if (cApp::m_towersHierarchy)
        cApp::m_towersHierarchy->loadShopLevels();
    m_towersManager = std::make_unique<cTowersManager>(m_world.get(), m_camera);
    m_bulletsManager = std::make_unique<cBulletsManager>();
    m_dissolving = std::make_unique<cDissolvingManager>();
    m_nextAttack = std::make_unique<cNextAttack>(m_world.get());
    onAbilitiesLoaded();
    startWave(0);
    return true;
}

void cGame::offerBuyForStars(int money, int stars, int missing)
{
    m_buyForStars.open = true;
    m_buyForStars.money = money;
    m_buyForStars.stars = stars;
    m_buyForStars.missing = missing;
}

void cGame::setLives(int lives)
{
    if (m_world)
        m_world->setLives(lives);
}

bool cGame::startWave(int n)
{
    if (!m_world)
        return false;
    const cGameState* state = cApp::m_gameState;
    const bool tournament = state && state->isTournament();
    if (n < 0 || (!tournament && n >= m_world->getWaveCount()))
        return false;
    onAbilitiesWaveStart(n);
    m_world->startWave(n);
    if (m_nextAttack)
        m_nextAttack->setWave(static_cast<unsigned>(n) + 1, static_cast<unsigned>(m_world->getWaveCount()));
    return true;
}

int cGame::loadStep()
{
    if (cResourceLoader::loadStep() == 0)
        return 0;
    // A level that cannot be loaded has logged why; the screen then stays empty.
    if (!isLoaded())
        loadLevel();
    return 1;
}

void cGame::release()
{
    releaseLevel();
    cResourceLoader::release();
}

void cGame::startEnemies()
{
    m_enemyManager.reset();
    if (m_world)
        m_enemyManager = std::make_unique<cEnemyManager>(m_world.get(), m_camera);
}

void cGame::releaseLevel()
{
    releaseAbilities();
    // Units reach the level while they go: the manager goes first.
    m_enemyManager.reset();
    m_nextAttack.reset();
    m_entryMarkers.reset();
    if (m_shellSounds)
        m_sounds = nullptr;
    m_shellSounds = false;
    m_floatingTexts.reset();
    m_dissolving.reset();
    m_bulletsManager.reset();
    m_towersManager.reset();
    if (m_camera == m_ownCamera.get())
        m_camera = nullptr;
    m_ownCamera.reset();
    m_world.reset();
    m_levelLoaded = false;
    if (m_published && cApp::m_game == this)
        cApp::m_game = nullptr;
    m_published = false;
}

int cGame::update(float dt)
{
    if (!m_world || !m_ownCamera)
        return 0;
    if (m_shopRequested) {
        m_shopRequested = false;
        return 1;
    }
    m_ownCamera->processInput(true);
    m_ownCamera->update(dt);
    if (cApp::m_particles)
        cApp::m_particles->update(dt);
    if (m_floatingTexts)
        m_floatingTexts->update(dt);
    if (m_entryMarkers)
        m_entryMarkers->update(dt);
    if (m_dissolving)
        m_dissolving->update(dt);
    if (m_enemyManager)
        m_enemyManager->update(dt);
    if (m_towersManager)
        m_towersManager->update(dt);
    if (m_bulletsManager)
        m_bulletsManager->update(dt);
    if (updateAbilities(dt) != 0)
        return 1;
    const bool sentOut = m_world->update(dt);
    if (sentOut && m_enemyManager && m_enemyManager->getUnits().empty())
        startWave(m_world->getCurrentWave() + 1);
    return 0;
}

void cGame::draw()
{
    if (!m_world || !m_ownCamera)
        return;
    if (screenChanged)
        m_ownCamera->reset();
    gfxRenderer* renderer = gfxRenderer::getInstance();
    m_ownCamera->apply();
    m_world->drawMap();
    if (m_dissolving)
        m_dissolving->draw();
    if (m_enemyManager)
        m_enemyManager->drawGround();
    m_world->drawPlaces();
    if (m_towersManager) {
        m_towersManager->draw();
        m_towersManager->drawLayers();
    }
    if (m_enemyManager)
        m_enemyManager->drawAir();
    if (m_bulletsManager)
        m_bulletsManager->draw();
    if (m_enemyManager)
        m_enemyManager->drawHealthBars();
    if (m_towersManager) {
        m_towersManager->drawBars();
        m_towersManager->drawHand();
    }
    drawAbilities();
    if (cApp::m_particles)
        cApp::m_particles->draw();
    if (m_floatingTexts)
        m_floatingTexts->draw();
    // The markers and the indicator draw in screen units.
    renderer->setCameraZoom(1.0f);
    renderer->setCameraPosition(0, 0);
    renderer->applyCamera();
    if (m_entryMarkers)
        m_entryMarkers->draw();
    if (m_nextAttack)
        m_nextAttack->draw();
    if (m_towersManager)
        m_towersManager->drawPanel();
}
