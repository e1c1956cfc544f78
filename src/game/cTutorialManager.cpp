/*
 * Runs the in-game tutorials, small state machines that wait for a condition, point the player at
 * an action and finish once it is done. The manager creates them by type, updates and draws those
 * in its list, and records finished ones in a bit mask kept in the profile. A second mask of
 * started types stops one from being started twice. Tutorials hold raw pointers to towers and
 * panels, so a dying tower has to be reported through forgetTower(). Finished tutorials are
 * removed by the manager's update, not by themselves.
 */
#include "cTutorialManager.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "state/cProfileProperties.h"
#include "notifications/cToolTip.h"
#include "cGame.h"
#include "game/hud/cTowerInfo.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/towers/cTowersManager.h"
#include "game/world/cPanZoom.h"
#include "game/world/cWorld.h"
#include "store/cStoreOverlays.h"
#include "system/XmlChild.h"
#include "system/cCountDown.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxAnimation2.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "Platform.h"
#include "cString.h"
#include "iXML.h"

#include <cmath>

namespace {

constexpr int kModeLevel = 3;

bool isCoop() { return cApp::m_gameState && cApp::m_gameState->m_gameMode == 2; }

// A level that runs and takes input.
cGame* freeLevel()
{
    // Null also while a modal dialog is active, so the tutorials that ask through here stand still
    // under a dialog and resume where they were.
    cGame* game = cGame::get();
    if (!game || game->isModalActive())
        return nullptr;
    return game;
}

bool anyTouch()
{
    for (int i = 0; i < 10; ++i)
        if (cApp::pollTouch(static_cast<unsigned>(i)))
            return true;
    return false;
}

// The point is taken by value, so the caller's level position is untouched; without a camera it
// comes back unchanged.
Engine::cVector2 toScreen(const cGame& game, Engine::cVector2 point)
{
    if (game.m_camera)
        game.m_camera->mapToScreen(point);
    return point;
}

float zoomOf(const cGame& game) { return game.m_camera ? game.m_camera->getZoom() : 1.0f; }

// Moves position toward target by speed; true on arrival.
bool moveToward(Engine::cVector2& position, const Engine::cVector2& target, float speed)
{
    // The speed is a distance per call. The arrival test uses the distance before the step, so an
    // overshoot is corrected by the snap to the target: from 120 away at speed 50, two calls leave
    // 70 and then 20, and the third lands exactly and returns true.
    const float dx = target.x - position.x;
    const float dy = target.y - position.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0) {
        const float angle = std::atan2(dy, dx);
        position.x += speed * std::cos(angle);
        position.y += speed * std::sin(angle);
    }
    if (length - speed <= 0) {
        position = target;
        return true;
    }
    return false;
}

float floatAttribute(const Engine::iXML* element, const char* name, float def)
{
    if (!element)
        return def;
    // An empty attribute counts as absent and gives the default, just as a null element does.
    const Engine::cWString& text = element->getAttribute(name);
    if (text.empty())
        return def;
    float value = def;
    value << text;
    return value;
}

Engine::cVector2 vectorAttribute(const Engine::iXML* element, const char* name)
{
    Engine::cVector2 value;
    if (element)
        value << element->getAttribute(name);
    return value;
}

// The caller owns the returned tower and has to cope with null, which comes back when the manager,
// the hierarchy or the node is missing. The ghost must stay out of getTowers(), since
// hasLivingTower() would take it for one the player built.
std::unique_ptr<cTowerBase> ghostOfKind(const cGame& game, int kind, const Engine::cVector2& at)
{
    const cTowersManager* towers = game.getTowersManager();
    if (!towers || !cApp::m_towersHierarchy)
        return nullptr;
    const cNode* node = cApp::m_towersHierarchy->getNode(static_cast<unsigned>(kind));
    if (!node)
        return nullptr;
    return towers->createTower(kind, node, &at);
}

bool hasLivingTower(const cGame& game)
{
    return game.getTowersManager() && !game.getTowersManager()->getTowers().empty();
}

void drawGhost(const cGame& game, cTowerBase& ghost)
{
    const float zoom = zoomOf(game);
    ghost.draw(zoom);
    // The body's layers, then the layer drawn over every tower.
    for (int layer = 0; layer < 4; ++layer)
        ghost.drawLayer(layer, zoom);
    ghost.drawLayer(5, zoom);
}

// The hand beside the ghost: its own position is its offset from it.
void drawPointer(gfxAnimation2& pointer, const Engine::cVector2& at)
{
    pointer.draw(at.x + pointer.getPosition().x, at.y + pointer.getPosition().y);
}

void queueTip(unsigned tip, const Engine::cVector2& at)
{
    if (!cApp::m_toolTip)
        return;
    const float point[2] = {at.x, at.y};
    cApp::m_toolTip->addTip(tip, point, false);
}

} // namespace

// ---- base ------------------------------------------------------------------------------------

const Engine::iXML* cTutorial::section(const char* name) const { return childOf(m_document, name); }

// ---- 0: tower deployment -----------------------------------------------------------------------

cTutorialTowerDeployment::cTutorialTowerDeployment(const Engine::iXML* document) : cTutorial(0, document)
{
    const Engine::iXML* own = section("tower_deployment");
    m_speed = floatAttribute(own, "speed", 50.0f);
    m_sourceDelta = vectorAttribute(own, "source_delta");
    m_defaultTarget = vectorAttribute(own, "default_target");
    if (const Engine::iXML* targets = childOf(own, "targets")) {
        for (size_t i = 0; i < targets->getChildCount(); ++i) {
            Engine::iXML* entry = nullptr;
            if (!targets->getChild(i, entry) || !entry)
                continue;
            unsigned number = 0;
            number << entry->getAttribute("number_of_world");
            // The first entry for a world number wins, because emplace leaves an existing key
            // alone.
            m_targets.emplace(number, vectorAttribute(entry, "target"));
        }
    }
    if (const Engine::iXML* pointer = childOf(own, "pointer"))
        m_pointer = std::make_unique<gfxAnimation2>(pointer);
    m_countDown = std::make_unique<cCountDown>(floatAttribute(own, "timeout", 0.0f));
}

cTutorialTowerDeployment::~cTutorialTowerDeployment() = default;

Engine::cVector2 cTutorialTowerDeployment::targetFor(uint32_t worldNumber) const
{
    // Worlds without an entry of their own use the default target.
    const auto it = m_targets.find(worldNumber);
    return it != m_targets.end() ? it->second : m_defaultTarget;
}

void cTutorialTowerDeployment::update(float dt)
{
    if (m_state == kFinished)
        return;
    cGame* game = freeLevel();
    if (!game)
        return;
    if (m_state == kWaiting) {
        // The demonstration starts only on a level without towers.
        if (hasLivingTower(*game))
            return;
        const Engine::cVector2 slot = game->getTowerSlotPoint(0);
        // The slot point is used as a screen position without conversion, while the target below
        // goes through toScreen().
        m_start = Engine::cVector2(slot.x + m_sourceDelta.x, slot.y + m_sourceDelta.y);
        m_ghost = m_start;
        m_ghostTower = ghostOfKind(*game, 0, m_ghost);
        if (m_pointer)
            m_pointer->setPlaying(true);
        m_step = 0;
        m_state = kRunning;
    }
    // Sampled before the step runs, so an animation started in this update is first looked at in
    // the next one. Without a pointer this is false, and steps 0 and 2 pass at once.
    const bool pointerPlaying = m_pointer && m_pointer->isPlaying();
    // The steps loop until a tower is built: the hand plays (0), the ghost travels to the target
    // (1), the hand plays again in mode 3 (2), the timer runs (3), and the default branch puts
    // everything back to the start (4).
    switch (m_step) {
    case 0:
        if (!pointerPlaying)
            m_step = 1;
        break;
    case 1: {
        const uint32_t number =
            game->getWorld() ? static_cast<uint32_t>(game->getWorld()->getWorldNumberSelected()) : 0;
        // The target is converted on every call, so the ghost keeps heading for the right place
        // when the camera moves or zooms. Without a world the number is 0.
        if (moveToward(m_ghost, toScreen(*game, targetFor(number)), m_speed)) {
            if (m_pointer) {
                m_pointer->setMode(3);
                m_pointer->setPlaying(true);
            }
            m_step = 2;
        }
        break;
    }
    case 2:
        if (!pointerPlaying) {
            m_countDown->restart();
            m_step = 3;
        }
        break;
    case 3:
        if (m_countDown->tick(dt))
            m_step = 4;
        break;
    default:
        m_ghost = m_start;
        if (m_pointer) {
            m_pointer->setMode(1);
            m_pointer->setPlaying(true);
        }
        // A demonstration hidden by a touch becomes visible again only here, at the start of a new
        // loop.
        m_visible = true;
        m_step = 0;
        break;
    }
    if (m_pointer)
        m_pointer->update(dt);
    if (m_ghostTower) {
        m_ghostTower->setPosition(m_ghost);
        m_ghostTower->update(dt, false);
    }
    // A touch hides the demonstration and jumps to the timer. The timer restarts on each update
    // with a finger down, so the loop returns one full timeout after the last touch.
    if (anyTouch()) {
        m_visible = false;
        m_countDown->restart();
        m_step = 3;
    }
    // Checked last, so a tower built at any step ends the tutorial.
    if (hasLivingTower(*game))
        m_state = kFinished;
}

void cTutorialTowerDeployment::draw()
{
    if (m_state != kRunning || !m_visible || cApp::m_mode != kModeLevel)
        return;
    cGame* game = freeLevel();
    if (!game)
        return;
    // The hand is alone during step 0, and the ghost joins it when the move begins.
    if (m_step >= 1 && m_ghostTower)
        drawGhost(*game, *m_ghostTower);
    if (m_step <= 3 && m_pointer)
        drawPointer(*m_pointer, m_ghost);
}

// ---- 1: unpause --------------------------------------------------------------------------------

void cTutorialUnpauseGame::update(float dt)
{
    (void)dt;
    cGame* game = cGame::get();
    cGameState* state = cApp::m_gameState;
    if (!game || !state)
        return;
    if (m_state == kWaiting) {
        if (!hasLivingTower(*game))
            return;
        // The pause state at the first tower is remembered, and the tutorial finishes as soon as
        // the state differs from it. The button is highlighted only if the game was paused at that
        // moment.
        m_paused = state->m_paused;
        if (m_paused)
            game->highlightPauseButton(true);
        m_state = kRunning;
    } else if (m_state == kRunning && state->m_paused != m_paused) {
        game->highlightPauseButton(false);
        m_state = kFinished;
    }
}

// ---- 2: towers management ----------------------------------------------------------------------

cTutorialTowersManagement::cTutorialTowersManagement(const Engine::iXML* document) : cTutorial(2, document)
{
    const Engine::iXML* own = section("towers_management");
    m_speed = floatAttribute(own, "speed", 50.0f);
    m_targetDelta = vectorAttribute(own, "target_delta");
    if (const Engine::iXML* pointer = childOf(own, "pointer"))
        m_pointer = std::make_unique<gfxAnimation2>(pointer);
    m_countDown = std::make_unique<cCountDown>(floatAttribute(own, "timeout", 0.0f));
}

cTutorialTowersManagement::~cTutorialTowersManagement()
{
    // The tutorial can be destroyed in the middle of a loop, so the slot highlight is withdrawn
    // here with kind -1 at a point outside the screen. The level may already be gone.
    if (cGame* game = cGame::get())
        game->highlightHeroSlot(Engine::cVector2(-100, -100), -1);
}

void cTutorialTowersManagement::update(float dt)
{
    // The loop also stands still while the star store is open.
    if (m_state == kFinished || (cApp::m_buyStars && cApp::m_buyStars->isShown()))
        return;
    cGame* game = freeLevel();
    cGameState* state = cApp::m_gameState;
    if (!game || !state)
        return;
    if (m_state == kWaiting) {
        if (!state->m_collectingHeroes || !game->getTowersManager())
            return;
        const cTowerBase* best = nullptr;
        // Picks the tower with the most experience; on a tie the later one wins, so 10, 30, 30
        // gives the third. With no towers the tutorial keeps waiting.
        for (const auto& tower : game->getTowersManager()->getTowers())
            if (!best || tower->getExperience() >= best->getExperience())
                best = tower.get();
        if (!best)
            return;
        // The start is kept in level coordinates and converted again at each loop, so the ghost
        // sets out from the tower even after the camera has moved.
        m_start = best->getPosition();
        m_ghost = toScreen(*game, m_start);
        m_ghostTower = ghostOfKind(*game, best->getKind(), m_ghost);
        m_target = game->getHeroSlotPoint();
        // The tip points at the slot itself, so it is queued before the delta shifts the target.
        queueTip(5, m_target);
        m_target.x += m_targetDelta.x;
        m_target.y += m_targetDelta.y;
        if (m_pointer)
            m_pointer->setPlaying(true);
        m_step = 0;
        m_state = kRunning;
    }
    const bool pointerPlaying = m_pointer && m_pointer->isPlaying();
    switch (m_step) {
    case 0:
        if (!pointerPlaying)
            m_step = 1;
        break;
    case 1:
        if (moveToward(m_ghost, m_target, m_speed)) {
            if (m_pointer) {
                m_pointer->setMode(3);
                m_pointer->setPlaying(true);
            }
            // On arrival the slot is highlighted with the ghost's kind, or with 0 when no ghost
            // could be made.
            game->highlightHeroSlot(m_ghost, m_ghostTower ? m_ghostTower->getKind() : 0);
            m_step = 2;
        }
        break;
    case 2:
        if (!pointerPlaying) {
            m_countDown->restart();
            m_step = 3;
        }
        break;
    case 3:
        if (m_countDown->tick(dt))
            m_step = 4;
        break;
    default:
        // Return to the tower for another loop. The highlight from the last arrival is withdrawn
        // first, so the slot looks empty while the ghost travels.
        m_ghost = toScreen(*game, m_start);
        game->highlightHeroSlot(m_ghost, -1);
        if (m_pointer) {
            m_pointer->setMode(1);
            m_pointer->setPlaying(true);
        }
        m_visible = true;
        m_step = 0;
        break;
    }
    if (m_pointer)
        m_pointer->update(dt);
    if (m_ghostTower) {
        m_ghostTower->setPosition(m_ghost);
        m_ghostTower->update(dt, false);
    }
    if (anyTouch()) {
        m_visible = false;
        m_countDown->restart();
        m_step = 3;
    }
    // The tutorial ends when a hero slot is actually filled, whatever step the loop is in.
    if (game->isHeroSlotPlaced())
        m_state = kFinished;
}

void cTutorialTowersManagement::draw()
{
    if (m_state != kRunning || !m_visible || m_step == 4 || (cApp::m_buyStars && cApp::m_buyStars->isShown()))
        return;
    cGame* game = freeLevel();
    if (!game)
        return;
    // The ghost is drawn only until it arrives; from step 2 on the hand remains with the
    // highlighted slot.
    if (m_step <= 1 && m_ghostTower)
        drawGhost(*game, *m_ghostTower);
    if (m_pointer)
        drawPointer(*m_pointer, m_ghost);
}

// ---- 3, 8: buttons -----------------------------------------------------------------------------

void cTutorialShopButton::update(float dt)
{
    (void)dt;
    // No player action is needed: each update moves the state on by one until it is finished.
    if (m_state < kFinished)
        ++m_state;
}

void cTutorialSpeedupGame::update(float dt)
{
    (void)dt;
    cGame* game = cGame::get();
    cGameState* state = cApp::m_gameState;
    const cTutorialManager* manager = cApp::getTutorialManager();
    // Waits for the unpause tutorial to be done, so the two button highlights do not compete.
    if (!game || !state || !manager || !manager->isDone(cTutorialManager::UNPAUSE_GAME))
        return;
    // The speed-up button is highlighted only once a tower stands and the game runs; switching the
    // speed-up on ends the tutorial.
    if (m_state == kWaiting && hasLivingTower(*game) && !state->m_paused) {
        game->highlightSpeedUpButton(true);
        m_state = kRunning;
    } else if (m_state == kRunning && state->isSpeedUp()) {
        game->highlightSpeedUpButton(false);
        m_state = kFinished;
    }
}

// ---- 5: upgrade --------------------------------------------------------------------------------

void cTutorialTowerUpgrade::setTower(cTowerBase* tower, cTowerInfo* panel)
{
    // Each call starts the tutorial over. A null tower is how forgetTower() detaches it: nothing
    // is highlighted and update() waits for another tower.
    m_state = kWaiting;
    m_tower = tower;
    m_panel = panel;
    if (tower) {
        tower->setHighlighted(true);
        if (cGame* game = cGame::get())
            queueTip(3, toScreen(*game, tower->getPosition()));
    }
}

void cTutorialTowerUpgrade::update(float dt)
{
    (void)dt;
    if (cApp::m_mode != kModeLevel) {
        if (m_state == kRunning) {
            // Leaving the level screen drops the tower, so the tutorial waits for setTower() to
            // name one again.
            m_state = kWaiting;
            m_tower = nullptr;
        }
        return;
    }
    if (m_state == kWaiting) {
        // When the panel opens on the highlighted tower, the hint moves from the tower to the
        // panel's upgrade button.
        if (m_tower && m_panel && m_panel->getTower() == m_tower) {
            m_tower->setHighlighted(false);
            m_panel->setUpgradeGlow(true);
            m_state = kRunning;
        }
    } else if (m_state == kRunning) {
        // From here on the tutorial follows whichever tower the panel shows, so upgrading another
        // one counts too. A tower of level 1 finishes it, one of level 0 does not.
        m_tower = m_panel ? m_panel->getTower() : nullptr;
        if (m_tower && m_tower->getLevel() > 0) {
            m_panel->setUpgradeGlow(false);
            m_state = kFinished;
        }
    }
}

void cTutorialTowerUpgrade::complete()
{
    if (m_tower)
        m_tower->setHighlighted(false);
    m_state = kFinished;
}

// ---- 6: repair ---------------------------------------------------------------------------------

cTutorialTowerRepair::~cTutorialTowerRepair()
{
    // When torn down early, the tutorial takes back its highlight and glow itself. Both pointers
    // are used here, so a tower that dies first has to have been cleared through forgetTower().
    if (m_state == kFinished)
        return;
    if (m_tower)
        m_tower->setHighlighted(false);
    if (m_panel)
        m_panel->setRepairGlow(false);
}

void cTutorialTowerRepair::setTower(cTowerBase* tower, cTowerInfo* panel)
{
    m_state = kWaiting;
    m_tower = tower;
    m_panel = panel;
    if (tower) {
        tower->setHighlighted(true);
        if (cGame* game = cGame::get())
            queueTip(4, toScreen(*game, tower->getPosition()));
    }
}

void cTutorialTowerRepair::update(float dt)
{
    (void)dt;
    if (cApp::m_mode != kModeLevel) {
        if (m_state == kRunning) {
            m_state = kWaiting;
            m_tower = nullptr;
        }
        return;
    }
    if (!m_tower || !m_panel)
        return;
    // Unlike the upgrade tutorial, this one stays with its own tower: the glow goes out while the
    // panel shows another and returns with it. Full health counts only while the panel is on this
    // tower.
    const bool shown = m_panel->getTower() == m_tower;
    if (m_state == kWaiting) {
        if (shown) {
            m_tower->setHighlighted(false);
            m_panel->setRepairGlow(true);
            m_state = kRunning;
        }
    } else if (m_state == kRunning) {
        m_panel->setRepairGlow(shown);
        if (shown && m_tower->getHealthPercent() >= 100) {
            m_panel->setRepairGlow(false);
            m_state = kFinished;
        }
    }
}

void cTutorialTowerRepair::complete()
{
    if (m_panel)
        m_panel->setRepairGlow(false);
    m_state = kFinished;
}

// ---- 7: new packs ------------------------------------------------------------------------------

cTutorialNewPacks::cTutorialNewPacks(const Engine::iXML* document) : cTutorial(7, document)
{
    if (const Engine::iXML* back = section("new_packs_back")) {
        m_back = std::make_unique<gfxSprite>(back);
        m_toolTipPoint = vectorAttribute(back, "tooltip_pos");
        m_back->applyAnchor(m_toolTipPoint);
    }
}

cTutorialNewPacks::~cTutorialNewPacks() = default;

void cTutorialNewPacks::update(float dt)
{
    (void)dt;
    // The first update only starts the tutorial, so a press made at that moment does not dismiss
    // it. After that a touch must have just gone down; a finger held from before does not count.
    // The press is consumed because it served to close the picture.
    if (m_state == kWaiting) {
        m_state = kRunning;
    } else if (m_state == kRunning && cApp::isTouchDown(0) && cApp::isTouchChanged(0)) {
        cApp::consumeTouch(0);
        m_state = kFinished;
    }
}

void cTutorialNewPacks::draw()
{
    if (m_back && m_state != kFinished)
        m_back->draw(m_back->getPosition().x, m_back->getPosition().y);
}

// ---- manager -----------------------------------------------------------------------------------

cTutorialManager::cTutorialManager() = default;

cTutorialManager::~cTutorialManager() = default;

bool cTutorialManager::isActiveGame() { return cApp::m_gameState && !isCoop(); }

void cTutorialManager::loadState()
{
    // Running tutorials are dropped before the masks are replaced. Started is set equal to done,
    // so finished types stay blocked and interrupted ones may start again.
    clear();
    m_doneMask = static_cast<uint32_t>(cGameState::getInt(profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN), 0));
    m_startedMask = m_doneMask;
}

void cTutorialManager::saveState() const
{
    // Only finished types are stored; one that is still running at this point is offered again
    // after the next load.
    cGameState::setInt(profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN), static_cast<int32_t>(m_doneMask));
}

cTutorial* cTutorialManager::start(int type)
{
    // Null means nothing was started: no game state, a coop game, a type out of range, or one
    // already done or started.
    if (!isActiveGame() || type < 0 || type >= kTypeCount || isDone(type) || isStarted(type))
        return nullptr;
    m_startedMask |= bit(type);
    // The kinds read their sections while they are built; the document is
    // not kept, so no other reader of it can pull it away from under them.
    const cXmlHolder holder{Engine::cString(kFileName)};
    const Engine::iXML* doc = holder.get();
    std::unique_ptr<cTutorial> tutorial;
    switch (type) {
    case TOWER_DEPLOYMENT: tutorial = std::make_unique<cTutorialTowerDeployment>(doc); break;
    case UNPAUSE_GAME: tutorial = std::make_unique<cTutorialUnpauseGame>(doc); break;
    case TOWERS_MANAGEMENT: tutorial = std::make_unique<cTutorialTowersManagement>(doc); break;
    case SHOP_BUTTON: tutorial = std::make_unique<cTutorialShopButton>(doc); break;
    case SHOP_BUY_UPGRADE: tutorial = std::make_unique<cTutorialShopBuyUpgrade>(doc); break;
    case TOWER_UPGRADE: tutorial = std::make_unique<cTutorialTowerUpgrade>(doc); break;
    case TOWER_REPAIR: tutorial = std::make_unique<cTutorialTowerRepair>(doc); break;
    case NEW_PACKS: tutorial = std::make_unique<cTutorialNewPacks>(doc); break;
    // A new type needs a case of its own above, or it would run as the speed-up tutorial.
    default: tutorial = std::make_unique<cTutorialSpeedupGame>(doc); break;
    }
    // The holder and its document end with this method, so the tutorial has to let go of its
    // pointer before then.
    tutorial->forgetDocument();
    Platform::log("(II) cTutorialManager: tutorial %d starts", type);
    cTutorial* started = tutorial.get();
    // The list takes ownership and the returned pointer is borrowed. It stays valid after the move
    // because add() repeats the active-game test already passed above, and so keeps the tutorial.
    add(std::move(tutorial));
    return started;
}

void cTutorialManager::add(std::unique_ptr<cTutorial> tutorial)
{
    if (!tutorial || !isActiveGame())
        return;
    auto at = m_running.end();
    // New packs go in front of tower deployment, so they are updated first and can consume a press
    // before deployment polls the touches. With unpause and deployment running, the order becomes
    // unpause, new packs, deployment.
    if (tutorial->getType() == NEW_PACKS)
        for (auto it = m_running.begin(); it != m_running.end(); ++it)
            if (*it && (*it)->getType() == TOWER_DEPLOYMENT) {
                at = it;
                break;
            }
    m_running.insert(at, std::move(tutorial));
}

cTutorial* cTutorialManager::find(int type) const
{
    for (const auto& tutorial : m_running)
        if (tutorial && tutorial->getType() == type)
            return tutorial.get();
    return nullptr;
}

void cTutorialManager::finish(int type)
{
    // The started bit is cleared in every case, but the done bit is set only for a finished
    // tutorial. One cut short can therefore start again, while a finished one stays blocked by the
    // done mask.
    m_startedMask &= ~bit(type);
    for (auto it = m_running.begin(); it != m_running.end(); ++it)
        if (*it && (*it)->getType() == type) {
            if ((*it)->isFinished())
                m_doneMask |= bit(type);
            dispose(it);
            return;
        }
}

void cTutorialManager::forgetTower(const cTowerBase* tower)
{
    for (const auto& tutorial : m_running) {
        // A null entry fails both casts and is skipped. A match is only detached, not removed, so
        // the tutorial stays in the list without a tower.
        if (auto* upgrade = dynamic_cast<cTutorialTowerUpgrade*>(tutorial.get())) {
            if (upgrade->getTower() == tower)
                upgrade->setTower(nullptr, nullptr);
        } else if (auto* repair = dynamic_cast<cTutorialTowerRepair*>(tutorial.get())) {
            if (repair->getTower() == tower)
                repair->setTower(nullptr, nullptr);
        }
    }
}

void cTutorialManager::update(float dt)
{
    if (!isActiveGame())
        return;
    for (auto it = m_running.begin(); it != m_running.end();) {
        if (*it)
            (*it)->update(dt);
        // Empty entries are swept out together with finished tutorials. The type is recorded
        // before dispose() destroys the object, and the loop goes on from the iterator it returns.
        if (!*it || (*it)->isFinished()) {
            if (*it) {
                m_doneMask |= bit((*it)->getType());
                Platform::log("(II) cTutorialManager: tutorial %d done", (*it)->getType());
            }
            it = dispose(it);
        } else {
            ++it;
        }
    }
}

std::list<std::unique_ptr<cTutorial>>::iterator cTutorialManager::dispose(
    std::list<std::unique_ptr<cTutorial>>::iterator at)
{
    // Out of the list first: a dying ghost tower calls forgetTower.
    std::list<std::unique_ptr<cTutorial>> dying;
    // The successor has to be taken before the splice, since the node then belongs to the other
    // list. Splicing moves the node without copying, and the tutorial is destroyed on return.
    const auto next = std::next(at);
    dying.splice(dying.begin(), m_running, at);
    return next;
}

void cTutorialManager::clear()
{
    std::list<std::unique_ptr<cTutorial>> dying;
    // The swap leaves m_running empty before any destructor runs, so a forgetTower() call from a
    // dying ghost finds nothing to walk over. The masks are left as they are.
    dying.swap(m_running);
}

void cTutorialManager::draw()
{
    if (screenChanged) {
        // Deleted tutorials may start again: their started bits go too.
        for (const auto& tutorial : m_running)
            if (tutorial)
                m_startedMask &= ~bit(tutorial->getType());
        clear();
    }
    for (const auto& tutorial : m_running)
        if (tutorial)
            tutorial->draw();
}
