/*
 * Keeps a level's towers in two owning lists, standing and destroyed, and moves them between these
 * lists, the player's dragging hand and a second hand for the co-op partner. update() drives a
 * frame: panel buttons first, then the towers, then touches, then the hands. The panel, the
 * tutorials and several members hold raw tower pointers, so forget() has to clear them before a
 * tower goes away. The player's changes are sent out as cooperation commands, and the partner
 * methods apply those that come in. save() and loadBlock() share one record order.
 */
#include "cTowersManager.h"

#include "game/cGame.h"
#include "game/cTutorialManager.h"
#include "game/cooperation/cSuppliesControl.h"
#include "game/cooperation/cTowerCommands.h"
#include "game/hud/cHealthBar.h"
#include "game/hud/cHeroSlots.h"
#include "game/hud/cTowersBar.h"
#include "game/hud/cTowerInfo.h"
#include "TowerEffects.h"
#include "cFloatedTower.h"
#include "cNode.h"
#include "cTowerBase.h"
#include "cTowersHierarchy.h"
#include "game/units/cEnemyManager.h"
#include "game/world/cPanZoom.h"
#include "game/world/cWorld.h"
#include "system/XmlChild.h"
#include "system/drawing/cGlow.h"
#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "shell/GameHelpers.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "notifications/cNotification.h"
#include "state/cResumeGame.h"
#include "game/supplies/cSuppliesControl.h"
#include "cXML.h"
#include "iFile.h"
#include "iReportSystem.h"
#include "iFileManager.h"
#include "iXML.h"
#include "sound/cMemoryFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

cGameState* state() { return cApp::m_gameState; }

// Reads the player's own purse. Without a game state it is 0, so nothing with a price above 0
// counts as affordable.
int32_t ownMoney()
{
    const bool partner = false;
    return state() ? state()->getMoney(partner) : 0;
}

void setOwnMoney(int32_t value)
{
    const bool partner = false;
    if (state())
        state()->setMoney(value, partner);
}

bool collecting() { return state() && state()->m_collectingHeroes; }

// The tower bar's hero slots of the running level; null without them.
cHeroSlots* heroSlots()
{
    const cGame* game = cGame::get();
    const cTowersBar* bar = game ? game->getTowersBar() : nullptr;
    return bar ? bar->getHeroSlots() : nullptr;
}

Engine::cVector2 readDelta(const Engine::iXML* root, const char* name)
{
    Engine::cVector2 delta(0, 0);
    if (root && !root->getAttribute(name).empty())
        delta << root->getAttribute(name);
    return delta;
}

// Moves the raw bytes of the value, so the size of T is part of the file format. The callers here
// use int32_t for that reason. A short read returns false and the value must then not be used.
template <typename T>
bool readValue(Engine::iFile* file, T& out)
{
    return file->read(&out, sizeof out) == sizeof out;
}

template <typename T>
void writeValue(Engine::iFile* file, const T& value)
{
    file->write(&value, sizeof value);
}

} // namespace

cTowersManager::cTowersManager(cWorld* world, cPanZoom* camera) : m_world(world), m_camera(camera)
{
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (files && files->exists(Engine::cString(kLookFile))) {
        auto document = std::make_unique<Engine::cXML>(Engine::cString(kLookFile));
        if (document->isLoaded())
            m_look = std::move(document);
    }
    const Engine::iXML* root = m_look.get();
    // A null root has two causes, told apart by asking for the file once more: it is there but did
    // not load, or it is missing. In both cases the manager goes on with a null look.
    if (!root && files && files->exists(Engine::cString(kLookFile)))
        Platform::log("(WW) %s: not a readable XML document; towers have no look.", kLookFile);
    else if (!root)
        Platform::log("(EE) File '%s' not found.", kLookFile);
    else if (const Engine::iXML* looks = childOf(root, "towers"); !looks || looks->getChildCount() == 0)
        Platform::log("(WW) %s: no <towers> element with tower looks; towers have no look.", kLookFile);
    m_info = std::make_unique<cTowerInfo>(world, camera);
    m_healthBar = std::make_unique<cHealthBar>();
    const Engine::cVector2 delta =
        readDelta(root, Platform::isIPad() ? "floating_tower_delta_ipad" : "floating_tower_delta_iphone");
    m_hand = std::make_unique<cFloatedTower>(camera, delta);
    m_partnerHand = std::make_unique<cFloatedTower>(camera, delta);
    if (const Engine::iXML* dead = childOf(root, "dead_tower"))
        m_deadSprite = std::make_unique<gfxSprite>(dead);
    m_deadGlow = std::make_unique<cGlow>(0.5f, 0.9f, 0.5f);
    float radius = 35.0f;
    if (root && !root->getAttribute("tower_max_test_radius").empty())
        radius << root->getAttribute("tower_max_test_radius");
    // Kept squared because update() compares it with squaredDistanceTo() and so needs no square
    // root. The default radius of 35 becomes 1225.
    m_maxTestRadiusSquared = radius * radius;
    // This count outlives the level: it is read here and written back in the destructor, while
    // clear() resets only the per-level counters.
    m_towersCBuilt = cGameState::getInt(kTowersCBuiltKey, 0);
}

cTowersManager::~cTowersManager()
{
    // Has to be set before clear(), which calls dropHand(): with the flag set, dropHand() leaves
    // the world alone while the manager is being destroyed.
    m_closing = true;
    cGameState::setInt(kTowersCBuiltKey, m_towersCBuilt);
    // clear() still uses the panel and both hands, so these are released only after it.
    clear();
    m_partnerHand.reset();
    m_hand.reset();
    m_info.reset();
}

// ---- helpers -----------------------------------------------------------------------

bool cTowersManager::isTopTower(const cTowerBase& tower)
{
    // Level 2 is the last level of a node, so with no child on either branch there is nothing left
    // to upgrade to. A tower without a node is not a top tower.
    const cNode* node = tower.getNode();
    return tower.getLevel() == 2 && node && !node->getChild(0) && !node->getChild(1);
}

bool cTowersManager::isOwn(const cTowerBase& tower) const
{
    // Without a world there are no sides, and every tower counts as the player's own.
    return !m_world || m_world->isOwnSide(tower.getPosition());
}

// Clears the raw pointers to this tower: the panel's, the selected wreck, both pending purchases
// and the tutorials'. It compares addresses and changes no counters, so it also serves when a
// tower only moves from the map to the hand.
void cTowersManager::forget(const cTowerBase* tower)
{
    if (!tower)
        return;
    if (m_info && m_info->getTower() == tower)
        m_info->setTower(nullptr);
    if (m_selectedDead == tower)
        m_selectedDead = nullptr;
    if (m_pendingTower == tower)
        m_pendingTower = nullptr;
    if (m_pendingUpgradeTower == tower)
        m_pendingUpgradeTower = nullptr;
    if (cTutorialManager* tutorials = cApp::getTutorialManager())
        tutorials->forgetTower(tower);
}

// Final exit of a tower: the parameter owns it, so it is destroyed on return. The pointers are
// cleared first, while the object is still alive.
void cTowersManager::discard(std::unique_ptr<cTowerBase> tower)
{
    if (!tower)
        return;
    forget(tower.get());
    // The test against 0 keeps the counter from going negative for a top tower that was never
    // counted.
    if (isTopTower(*tower) && m_topTowers > 0)
        --m_topTowers;
}

// The index is the place the tower had in m_towers before it was erased. Both listeners are
// optional.
void cTowersManager::notifyRemoved(int index)
{
    if (m_hazards)
        m_hazards->onTowerRemoved(index);
    if (m_amenities)
        m_amenities->onTowerRemoved(index);
}

bool cTowersManager::isValidDrop(const Engine::cVector2& point) const
{
    if (!m_world || !m_world->isTowerPlace(point))
        return false;
    // Wrecks do not block a drop, because isPlaceFree() looks at standing towers only. The callers
    // remove the wreck under a new tower themselves.
    return isPlaceFree(point, nullptr) && m_world->isOwnSide(point);
}

int cTowersManager::missingStars(int price, int money)
{
    // Subtracted in 64 bits so that extreme values cannot overflow an int.
    const int64_t missing = static_cast<int64_t>(price) - money;
    if (missing <= 0)
        return 0;
    // One star covers 10 money, rounded up. A price of 125 with 100 in the purse leaves 25
    // missing, and (25 + 9) / 10 gives 3 stars.
    return static_cast<int>((missing + 9) / 10);
}

// Writes the snapped point back into at. Callers go on using it, for instance for removeWreckAt(),
// which needs the exact place.
void cTowersManager::place(cTowerBase& tower, Engine::cVector2& at)
{
    if (m_world)
        m_world->snapToPlace(at);
    tower.setPosition(at);
}

void cTowersManager::removeWreckAt(const Engine::cVector2& at)
{
    for (auto it = m_destroyed.begin(); it != m_destroyed.end();) {
        const Engine::cVector2& p = (*it)->getPosition();
        // The coordinates are compared exactly, so at must already be snapped by place(); a raw
        // touch point would hardly ever match.
        if (p.x == at.x && p.y == at.y) {
            std::unique_ptr<cTowerBase> wreck = std::move(*it);
            it = m_destroyed.erase(it);
            discard(std::move(wreck));
        } else {
            ++it;
        }
    }
}

void cTowersManager::countBuilt(const cTowerBase& tower)
{
    ++m_towersBuilt;
    if (tower.getKind() != 2)
        return;
    ++m_towersCBuilt;
    // Tested for equality, not for a minimum, so the notification comes at the fiftieth tower of
    // kind 2 and not again for the later ones. The count runs across levels.
    if (m_towersCBuilt == 50 && state() && state()->notifications())
        state()->notifications()->show(kNotificationTowersC);
}

const cNode* cTowersManager::nodeAlong(int kind, const cHeroTowerProperties& properties) const
{
    const cTowersHierarchy* tree = cApp::m_towersHierarchy;
    const cNode* node = tree && kind >= 0 ? tree->getNode(static_cast<unsigned>(kind)) : nullptr;
    for (int32_t i = 0; node && i < properties.m_treeLevel; ++i) {
        const int branch = properties.getBranch(i);
        // An undecided branch, -1, is followed as branch 0. With a tree level of 2 and the
        // branches 1 and -1 the walk goes from the root to child 1 and then to its child 0.
        const cNode* next = node->getChild(static_cast<unsigned>(branch < 0 ? 0 : branch));
        // A path longer than the tree ends at the deepest node reached instead of failing.
        // readRecord() is stricter and refuses such a path.
        if (!next)
            break;
        node = next;
    }
    return node;
}

std::unique_ptr<cTowerBase> cTowersManager::buildFromProperties(const cHeroTowerProperties& properties) const
{
    const cNode* node = nodeAlong(properties.m_kind, properties);
    if (!node)
        return nullptr;
    auto tower = createTower(properties.m_kind, node, nullptr);
    tower->applyProperties(properties);
    // Must come after applyProperties(), because the node is looked up by the path in the
    // properties just applied. The position is left for the caller to set.
    tower->rebuildNode();
    return tower;
}

void cTowersManager::applyHeroSlot(cTowerBase& tower, int slot)
{
    if (!state())
        return;
    // Hero slots are addressed by negative numbers, so slot 2 is read and written as -2.
    tower.applyProperties(state()->getHeroTowerProperties(-slot));
    // Kind -1 marks an empty slot. Emptying it as soon as the tower has taken its properties keeps
    // the same hero from being placed twice.
    cHeroTowerProperties empty(-1, 0, 0, 0);
    state()->setHeroTowerProperties(-slot, empty);
}

// ---- list operations --------------------------------------------------------------------

cTowerBase* cTowersManager::addTower(std::unique_ptr<cTowerBase> tower)
{
    if (!tower)
        return nullptr;
    m_towers.push_back(std::move(tower));
    // The list owns the tower. The returned pointer survives growth of the list, since only the
    // unique_ptr moves and not the tower itself.
    return m_towers.back().get();
}

namespace {

template <typename List>
cTowerBase* nearest(const List& list, const Engine::cVector2& position, float margin)
{
    cTowerBase* found = nullptr;
    float limit = margin;
    for (const auto& tower : list) {
        const float dx = tower->getPosition().x - position.x;
        const float dy = tower->getPosition().y - position.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // The tower's own radius widens the reach. With a margin of 1 and a radius of 20, the
        // first tower tested is hit at a distance of 20.5 but not at 21.
        if (distance < limit + tower->getRadius()) {
            found = tower.get();
            limit = distance;
        }
    }
    return found;
}

} // namespace

cTowerBase* cTowersManager::findTower(const Engine::cVector2& position, float margin) const
{
    return nearest(m_towers, position, margin);
}

cTowerBase* cTowersManager::findDeadTower(const Engine::cVector2& position, float margin) const
{
    return nearest(m_destroyed, position, margin);
}

bool cTowersManager::isPlaceFree(const Engine::cVector2& position, const cTowerBase* ignored) const
{
    Engine::cVector2 snapped = position;
    // Standing towers are on snapped places, so the point has to be snapped too before the exact
    // comparison below can find them.
    if (m_world)
        m_world->snapToPlace(snapped);
    for (const auto& tower : m_towers) {
        if (tower.get() == ignored)
            continue;
        if (tower->getPosition().x == snapped.x && tower->getPosition().y == snapped.y)
            return false;
    }
    return true;
}

// Returns false, with nothing changed, when the tower is not among the standing ones. A wreck or a
// tower in the hand is therefore not removed here.
bool cTowersManager::removeTower(cTowerBase* tower)
{
    int index = 0;
    for (auto it = m_towers.begin(); it != m_towers.end(); ++it, ++index) {
        if (it->get() != tower)
            continue;
        // Ownership is taken out before the erase, so that discard() can still look at the tower.
        // The erase invalidates the iterator, which is why the loop is left right afterwards.
        std::unique_ptr<cTowerBase> owned = std::move(*it);
        m_towers.erase(it);
        discard(std::move(owned));
        notifyRemoved(index);
        return true;
    }
    return false;
}

// Moves a standing tower to the wrecks and returns the iterator after it, so that update() can
// kill towers while it walks the list. Returns end() when the tower is not found.
cTowersManager::tList::iterator cTowersManager::killTower(cTowerBase* tower)
{
    int index = 0;
    for (auto it = m_towers.begin(); it != m_towers.end(); ++it, ++index) {
        if (it->get() != tower)
            continue;
        if (isTopTower(*tower) && m_topTowers > 0)
            --m_topTowers;
        // The object lives on as a wreck, so pointers such as the panel's stay valid. Only the
        // waiting upgrade loses its meaning and is dropped.
        if (m_pendingUpgradeTower == tower)
            m_pendingUpgradeTower = nullptr;
        m_destroyed.push_back(std::move(*it));
        auto next = m_towers.erase(it);
        notifyRemoved(index);
        return next;
    }
    return m_towers.end();
}

void cTowersManager::resurrectTower(cTowerBase* tower)
{
    if (!tower)
        return;
    for (auto it = m_destroyed.begin(); it != m_destroyed.end(); ++it) {
        if (it->get() != tower)
            continue;
        tower->resurrect();
        m_towers.push_back(std::move(*it));
        m_destroyed.erase(it);
        // setAutoRepair() reaches standing towers only, so a wreck may have missed a change of the
        // setting and takes the current one here.
        tower->setAutoRepair(m_autoRepair);
        // Counts the tower again, since killTower() took it off the counter.
        if (isTopTower(*tower))
            ++m_topTowers;
        return;
    }
}

void cTowersManager::cureTower(cTowerBase* tower)
{
    if (!tower || !state())
        return;
    // The amount is limited by the purse, but no money is taken here. repairSelected() is the
    // method that charges.
    const int amount = std::min(ownMoney(), tower->getRepairCost());
    tower->repair(static_cast<float>(amount), true);
}

void cTowersManager::setAutoRepair(const bool& on, const bool& ownSide)
{
    if (!m_world)
        return;
    // Only the player's own setting is remembered, because createTower() and resurrectTower() pass
    // it on. For the partner's side only the towers standing now are switched.
    if (ownSide)
        m_autoRepair = on;
    for (const auto& tower : m_towers) {
        if (m_world->isOwnSide(tower->getPosition()) == ownSide)
            tower->setAutoRepair(on);
    }
}

// While this is on, a touch on one of the player's wrecks resurrects it at once; while off, the
// touch only shows it in the panel.
void cTowersManager::setHighlightDead(bool on)
{
    m_highlightDead = on;
    if (m_deadGlow)
        m_deadGlow->setEnabled(on);
}

std::unique_ptr<cTowerBase> cTowersManager::createTower(int kind, const cNode* node,
                                                        const Engine::cVector2* position) const
{
    auto tower = std::make_unique<cTowerBase>(m_look.get(), kind, node);
    // A null position leaves the new tower unplaced, and the caller has to set one.
    if (position)
        tower->setPosition(*position);
    tower->setAutoRepair(m_autoRepair);
    return tower;
}

void cTowersManager::rebuildNodes()
{
    m_collectionChanged = m_towers.empty();
    // Towers hold plain pointers into the tree, and this looks each one up again from its stored
    // path in the tree the application has now.
    for (const auto& tower : m_towers)
        tower->rebuildNode();
}

void cTowersManager::removeTowersAt(const std::vector<Engine::cVector2>& points)
{
    for (auto it = m_towers.begin(); it != m_towers.end();) {
        const Engine::cVector2& p = (*it)->getPosition();
        const bool hit = std::any_of(points.begin(), points.end(), [&p](const Engine::cVector2& q) {
            // The tolerance is a square, edges included. A point at 105,95 hits a tower at
            // 100,100, while one at 106,100 misses it. Wrecks are not tested.
            return std::fabs(p.x - q.x) <= 5.0f && std::fabs(p.y - q.y) <= 5.0f;
        });
        if (hit) {
            std::unique_ptr<cTowerBase> owned = std::move(*it);
            it = m_towers.erase(it);
            discard(std::move(owned));
        } else {
            ++it;
        }
    }
}

void cTowersManager::resurrectAll()
{
    for (auto& wreck : m_destroyed) {
        wreck->resurrect();
        if (isTopTower(*wreck))
            ++m_topTowers;
        // Leaves an empty pointer behind in m_destroyed. Nothing may walk that list until it is
        // cleared after the loop.
        m_towers.push_back(std::move(wreck));
    }
    m_destroyed.clear();
    setHighlightDead(true);
}

std::vector<Engine::cVector2> cTowersManager::getWreckAndDamagedPoints() const
{
    std::vector<Engine::cVector2> points;
    for (const auto& wreck : m_destroyed)
        points.push_back(wreck->getPosition());
    for (const auto& tower : m_towers) {
        // The percentage is rounded up, so a tower at 99.2 percent reads as 100 and is not listed,
        // while one at exactly 99 percent is.
        if (tower->getHealthPercent() <= 99)
            points.push_back(tower->getPosition());
    }
    return points;
}

std::vector<Engine::cVector2> cTowersManager::getTowerPoints() const
{
    std::vector<Engine::cVector2> points;
    for (const auto& tower : m_towers)
        points.push_back(tower->getPosition());
    return points;
}

void cTowersManager::shakeTowers(const int& count, const sShakeParameters& parameters)
{
    // A positive count shakes that many towers from the front of the list. Zero stops the shaking
    // everywhere, and a negative count does nothing.
    if (count > 0) {
        int n = 0;
        for (auto it = m_towers.begin(); it != m_towers.end() && n < count; ++it, ++n)
            (*it)->setShake(true, parameters);
    } else if (count == 0) {
        for (const auto& tower : m_towers)
            tower->setShake(false, parameters);
        // A tower can be destroyed while it shakes, so the stop has to reach the wrecks as well.
        for (const auto& wreck : m_destroyed)
            wreck->setShake(false, parameters);
    }
}

cTowerBase* cTowersManager::getSelected() const
{
    return m_info ? m_info->getTower() : nullptr;
}

void cTowersManager::clear()
{
    if (m_info)
        m_info->setTower(nullptr);
    // Has to come before the lists are emptied: while collecting, dropHand() puts its tower back
    // into m_towers.
    dropHand();
    if (m_partnerHand)
        m_partnerHand->release();
    // forget() is enough here instead of discard(), because the counter that discard() maintains
    // is set to 0 below.
    for (const tList* list : {&m_towers, &m_destroyed})
        for (const auto& tower : *list)
            forget(tower.get());
    m_towers.clear();
    m_destroyed.clear();
    m_selectedDead = nullptr;
    m_pendingTower = nullptr;
    m_pendingUpgradeTower = nullptr;
    setHighlightDead(false);
    m_towersBuilt = 0;
    m_topTowers = 0;
}

// ---- frame ---------------------------------------------------------------------------------

void cTowersManager::onPanelButton(int id)
{
    cTowerBase* tower = getSelected();
    if (!tower || !isOwn(*tower))
        return;
    switch (id) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        // Every money upgrade clears the prepaid mark: only the star "up"
        // purchase leaves the next upgrade paid.
        upgradeByPanel(tower, id <= 3, true);
        // The selection is read again because an upgrade can replace the tower with a new object,
        // after which the old pointer is no longer valid.
        if (cTowerBase* shown = getSelected())
            shown->m_upgradePrepaid = false;
        break;
    case 7: {
        // An earlier prepaid mark is cleared first, so this purchase asks its full price. The mark
        // is set again afterwards for the upgrade that follows.
        tower->m_upgradePrepaid = false;
        const cNode* node = tower->getNode();
        const cNode* left = node ? node->getChild(0) : nullptr;
        // Takes the left branch only when the shop has opened at least one level of it, otherwise
        // the right one. The last argument makes this the purchase that fills the experience and
        // then upgrades.
        upgradeByPanel(tower, left && left->getAvailableLevels() >= 1, false);
        if (cTowerBase* shown = getSelected())
            shown->m_upgradePrepaid = true;
        break;
    }
    case 8:
        repairSelected(tower);
        break;
    case 9:
        // Only asks for confirmation here. sellSelected() does the selling.
        if (cGame* game = cGame::get())
            game->confirmSell();
        break;
    case 10:
        m_selectedDead = tower;
        resurrectSelected();
        break;
    default:
        break;
    }
}

void cTowersManager::update(float dt)
{
    cGame* game = cGame::get();
    if (!state() || !game || !m_world)
        return;
    Engine::cVector2 touch(0, 0);
    const bool touched = cApp::pollTouch(0, &touch);
    if (m_camera)
        m_camera->screenToMap(touch);
    if (m_deadGlow)
        m_deadGlow->update(dt);

    bool panelTaken = false;
    // The panel gets no input while a tower is in the hand, while heroes are being collected or
    // while a modal window is open. Its buttons run before the towers, so an upgraded tower is
    // already the one updated below.
    if (m_hand->empty() && !collecting() && !game->isModalActive() && m_info) {
        const int id = m_info->update(dt, panelTaken);
        if (id != 0)
            onPanelButton(id);
    }
    m_inputTaken = (panelTaken && touched) || (collecting() && !m_hand->empty());

    const bool modal = game->isModalActive();
    const bool mayFire = !game->isPaused();
    cTowerBase* candidate = nullptr;
    // Starts at the largest touch distance, so a tower farther away never becomes the candidate.
    // After that only a strictly closer tower takes over.
    float best = m_maxTestRadiusSquared;
    // The guns' target queries look at the units near each tower only.
    {
        const cEnemyManager::cTargetScope targets(mayFire ? game->getEnemyManager() : nullptr);
        for (auto it = m_towers.begin(); it != m_towers.end();) {
            cTowerBase* tower = it->get();
            if (tower->update(dt, mayFire)) {
                // Sent while the tower still stands in the list. killTower() then hands back the
                // next iterator, so the loop must not advance by itself.
                Cooperation::send(Cooperation::cTowerKilled(tower->getPosition()));
                it = killTower(tower);
                continue;
            }
            if (touched && !modal) {
                const float d = tower->squaredDistanceTo(touch);
                if (d < best) {
                    best = d;
                    candidate = tower;
                }
            }
            startTutorials(*tower);
            ++it;
        }
    }

    if (touched && !modal && !panelTaken && m_hand->empty()) {
        cTowerBase* wreck = nullptr;
        for (const auto& dead : m_destroyed) {
            // The first of the player's wrecks within reach is taken, in list order and not by
            // distance.
            if (isOwn(*dead) && dead->squaredDistanceTo(touch) < m_maxTestRadiusSquared) {
                wreck = dead.get();
                break;
            }
        }
        if (wreck) {
            m_selectedDead = wreck;
            if (m_highlightDead)
                resurrectSelected();
            else if (m_info)
                m_info->setTower(wreck);
        } else {
            // A touch away from the wrecks ends the resurrection mode.
            game->releaseResurrectionButton(touch);
            setHighlightDead(false);
        }
    }

    // Selection and picking up react to a change of the touch, not to every frame of a held
    // finger.
    if (touched && !modal && !panelTaken && cApp::isTouchChanged(0)) {
        // A null candidate, from a touch on empty ground, clears the selection.
        if (m_info)
            m_info->setTower(candidate);
        const bool coop = state()->m_gameMode == 2;
        // Lifting a tower off the map is possible only while collecting heroes outside co-op, and
        // only on the player's own side.
        if (collecting() && !coop && candidate && isOwn(*candidate)) {
            for (auto it = m_towers.begin(); it != m_towers.end(); ++it) {
                if (it->get() != candidate)
                    continue;
                std::unique_ptr<cTowerBase> owned = std::move(*it);
                m_towers.erase(it);
                // The tower is not destroyed, but it leaves the map, so pointers to it as a
                // standing tower are cleared. The counters stay as they are.
                forget(candidate);
                const Engine::cVector2 origin = owned->getPosition();
                // The origin is kept so that a tower no slot takes can go back to where it stood.
                m_hand->take(std::move(owned), cFloatedTower::PickedUp, origin);
                break;
            }
        }
    }

    if (!m_hand->empty()) {
        if (touched)
            handMove(touched, touch, dt);
        else
            handDrop(touched, touch, dt);
    }
    placePartnerTower();
}

void cTowersManager::pauseForTutorial()
{
    if (cGame* game = cGame::get())
        game->setPaused(true);
    if (m_camera) {
        // The view runs its limits again at the zoom it has.
        const Engine::cVector2 offset = m_camera->getOffset();
        m_camera->setView(m_camera->getZoom(), offset.x, offset.y);
    }
}

void cTowersManager::startTutorials(cTowerBase& tower)
{
    cTutorialManager* tutorials = cApp::getTutorialManager();
    if (!tutorials)
        return;
    const int32_t money = ownMoney();
    // The hint needs a tower below half health and enough money for the full repair, so the player
    // can do what it asks.
    if (tower.getHealthPercent() < 50 && money >= tower.getRepairCost()) {
        if (auto* repair = dynamic_cast<cTutorialTowerRepair*>(tutorials->start(cTutorialManager::TOWER_REPAIR))) {
            pauseForTutorial();
            repair->setTower(&tower, m_info.get());
        }
    }
    const cNode* node = tower.getNode();
    if (tower.isReadyToUpgrade() && node && money >= node->getPrice(1)) {
        // A cast of null gives null, so one test covers both a tutorial that does not start and
        // one of another type.
        if (auto* upgrade = dynamic_cast<cTutorialTowerUpgrade*>(tutorials->start(cTutorialManager::TOWER_UPGRADE))) {
            pauseForTutorial();
            upgrade->setTower(&tower, m_info.get());
        }
    }
}

// ---- drawing ------------------------------------------------------------------------------

void cTowersManager::draw()
{
    if (m_amenities)
        m_amenities->draw();
    const cTowerBase* selected = getSelected();
    for (const auto& tower : m_towers) {
        // The selected tower is left out and drawn after the loop, on top of the others and of its
        // own range.
        if (tower.get() != selected)
            tower->draw(1.0f);
    }
    // A selected wreck is skipped here, because the loop below draws it with the dead tower
    // sprite.
    if (m_hand->empty() && selected && !selected->isDestroyed() && m_info) {
        m_info->drawRange();
        const_cast<cTowerBase*>(selected)->draw(1.0f);
    }
    if (m_deadSprite) {
        for (const auto& wreck : m_destroyed) {
            // Only wrecks the player can resurrect glow, and only in resurrection mode.
            const bool glow = m_highlightDead && isOwn(*wreck) && m_deadGlow;
            if (glow)
                m_deadGlow->begin();
            m_deadSprite->draw(wreck->getPosition().x, wreck->getPosition().y);
            if (glow)
                m_deadGlow->end();
        }
    }
}

void cTowersManager::drawLayers()
{
    // The layer is the outer loop, so the guns of all towers lie beneath the fire effects of all
    // towers, even where neighbours overlap.
    for (int layer = 0; layer < 4; ++layer) {
        for (const auto& tower : m_towers)
            tower->drawLayer(layer, 1.0f);
    }
}

void cTowersManager::drawBars()
{
    if (!m_healthBar)
        return;
    const cTowerBase* selected = getSelected();
    for (const auto& tower : m_towers)
        m_healthBar->drawTower(tower.get(), tower.get() == selected, isOwn(*tower));
}

void cTowersManager::drawHand()
{
    cTowerBase* tower = m_hand->get();
    if (!tower)
        return;
    // The panel follows the tower in the hand, so the range drawn below is that tower's.
    if (m_info && m_info->getTower() != tower)
        m_info->setTower(tower);
    if (!m_hand->m_shown)
        return;
    if (m_info)
        m_info->drawRange();
    tower->draw(1.0f);
    // Layer 5 stands for all layers at once. The single tower in the hand needs no sorting against
    // others.
    tower->drawLayer(5, 1.0f);
}

void cTowersManager::drawPanel()
{
    const cTowerBase* selected = getSelected();
    if (!m_hand->empty() || !selected || !m_info)
        return;
    const bool own = isOwn(*selected);
    m_info->drawButtons(own);
}

// ---- building ---------------------------------------------------------------------------

void cTowersManager::addTower(int kind, int placement, const Engine::cVector2& position)
{
    const cTowersHierarchy* tree = cApp::m_towersHierarchy;
    const cNode* node = tree && kind >= 0 ? tree->getNode(static_cast<unsigned>(kind)) : nullptr;
    std::unique_ptr<cTowerBase> tower;
    if (placement == cFloatedTower::Partner) {
        // The partner's tower: its own kind's root, never one of the
        // player's hero slots.
        const Cooperation::cSuppliesControl* supplies = Cooperation::cSuppliesControl::get();
        // The partner's auto repair setting comes from the co-op supplies, so without them the
        // tower is dropped. The player's own setting, which createTower() applied, is overwritten.
        if (!supplies || !node) {
            Platform::log("(WW) Partner tower of kind %d dropped: %s.", kind,
                          node ? "no co-op supplies control" : "no such kind");
            return;
        }
        tower = createTower(kind, node, &position);
        tower->setAutoRepair(supplies->isAutoRepairActive());
        discard(m_partnerHand->release());
        m_partnerHand->take(std::move(tower), placement, position);
        return;
    }
    if (collecting()) {
        const int slot = state()->m_selectedHeroSlot;
        // Slot 0 means that no hero slot is selected, so nothing is taken into the hand.
        if (slot == 0)
            return;
        const cHeroTowerProperties properties = state()->getHeroTowerProperties(-slot);
        tower = createTower(kind, nodeAlong(kind, properties), nullptr);
        tower->applyProperties(properties);
        tower->rebuildNode();
    } else {
        tower = createTower(kind, node, nullptr);
    }
    tower->setPosition(position);
    // A tower still in the hand is discarded before the new one takes its place.
    discard(m_hand->release());
    m_hand->take(std::move(tower), placement, position);
    m_world->m_showPlaces = true;
}

void cTowersManager::handMove(bool down, const Engine::cVector2& point, float dt)
{
    (void)down;
    cTowerBase* tower = m_hand->get();
    if (!tower)
        return;
    m_hand->m_finger = point;
    const float zoom = m_camera && m_camera->getZoom() > 0 ? m_camera->getZoom() : 1.0f;
    // The offset is divided by the zoom to keep its size on the screen: an offset of 40 is 20 map
    // units at zoom 2. It moves the tower away from the finger.
    tower->setPosition(Engine::cVector2(point.x + m_hand->m_delta.x / zoom, point.y + m_hand->m_delta.y / zoom));
    // Updated without permission to fire, so a tower in the hand never shoots.
    tower->update(dt, false);
    // While collecting, the hero slot under the finger shows the tower faintly.
    if (cHeroSlots* slots = collecting() ? heroSlots() : nullptr) {
        Engine::cVector2 screen = point;
        if (m_camera)
            m_camera->mapToScreen(screen);
        // When a slot shows the tower, it is hidden under the finger so that it does not appear
        // twice.
        m_hand->m_shown = !slots->highlightSlot(tower, screen);
    }
}

void cTowersManager::handDrop(bool down, const Engine::cVector2& point, float dt)
{
    (void)down;
    (void)point;
    (void)dt;
    if (!state() || m_hand->empty())
        return;
    m_hand->m_shown = true;
    if (m_world)
        m_world->m_showPlaces = false;
    // While collecting, a tower let go over a hero slot is stored there.
    if (cHeroSlots* slots = collecting() ? heroSlots() : nullptr) {
        // Uses the last point handMove() stored, since the touch has already ended when the drop
        // is handled.
        Engine::cVector2 screen = m_hand->m_finger;
        if (m_camera)
            m_camera->mapToScreen(screen);
        slots->highlightSlot(nullptr, screen);
        // When a slot takes the tower, the drop ends here, and neither a price nor a place on the
        // map is looked at.
        if (slots->placeTower(m_hand->get(), screen)) {
            state()->save();
            return;
        }
    }
    const int32_t money = ownMoney();
    const int placement = m_hand->m_placement;
    const Engine::cVector2 origin = m_hand->m_origin;
    std::unique_ptr<cTowerBase> tower = m_hand->release();
    // drawHand() made this tower the panel's selection. It is cleared before the tower is moved on
    // or destroyed.
    forget(tower.get());
    // Read now, because the cases below reset the selected slot.
    const int slot = state()->m_selectedHeroSlot;
    Engine::cVector2 at = tower->getPosition();
    const cTowersHierarchy* tree = cApp::m_towersHierarchy;
    switch (placement) {
    case cFloatedTower::FromBar:
    case cFloatedTower::FromHeroSlot: {
        const cNode* node = tower->getNode();
        int price = node ? node->getPrice(0) : 0;
        if (placement == cFloatedTower::FromHeroSlot)
            price = tree ? tree->getHeroPrice(static_cast<unsigned>(tower->getKind())) : 0;
        // Money and place must both be right. dropFailed() finds out which of the two was missing.
        if (money >= price && isValidDrop(at)) {
            place(*tower, at);
            tower->update(0.0f, false);
            removeWreckAt(at);
            setOwnMoney(money - price);
            state()->m_moneySpent += price;
            if (m_info)
                m_info->setTower(nullptr);
            if (placement == cFloatedTower::FromHeroSlot)
                applyHeroSlot(*tower, slot);
            // The local pointer is empty after the move, so the steps that follow go through the
            // reference to the tower in the list.
            const cTowerBase& built = *addTower(std::move(tower));
            tower_effects::play(Engine::cString("build_tower"));
            Cooperation::send(Cooperation::cTowerAdded(built.getKind(), built.getPosition()));
            countBuilt(built);
        } else {
            dropFailed(std::move(tower), at, placement, slot);
        }
        if (placement == cFloatedTower::FromHeroSlot)
            state()->m_selectedHeroSlot = 0;
        break;
    }
    case cFloatedTower::Collected:
        // A collected hero is placed free of charge, so only the place decides, and it is not
        // counted as built.
        if (isValidDrop(at)) {
            place(*tower, at);
            tower->update(0.0f, false);
            removeWreckAt(at);
            applyHeroSlot(*tower, slot);
            const cTowerBase& built = *addTower(std::move(tower));
            Cooperation::send(Cooperation::cTowerAdded(built.getKind(), built.getPosition()));
        } else {
            dropFailed(std::move(tower), at, placement, slot);
        }
        state()->m_selectedHeroSlot = 0;
        break;
    case cFloatedTower::PickedUp:
        // No hero slot takes it yet: back to where it was picked up.
        tower->setPosition(origin);
        addTower(std::move(tower));
        break;
    default:
        Platform::log("(EE) Invalid floating tower type!");
        discard(std::move(tower));
        break;
    }
    if (collecting())
        state()->save();
}

void cTowersManager::dropFailed(std::unique_ptr<cTowerBase> tower, const Engine::cVector2& point, int placement,
                                int heroSlot)
{
    if (!tower)
        return;
    // Tests the place again to tell the two failures apart. On a bad place the tower is lost; on a
    // good one only money was short, and the tower is kept for the star offer.
    if (!isValidDrop(point)) {
        discard(std::move(tower));
        return;
    }
    if (placement == cFloatedTower::Collected) {
        // A collection drop costs nothing: only an invalid point fails it.
        discard(std::move(tower));
        return;
    }
    const int missing = placePending(std::move(tower), placement);
    // The hand's slot is reset after the drop: the offer keeps its own.
    m_pendingHeroSlot = heroSlot;
    if (cGame* game = cGame::get())
        game->offerBuyForStars(ownMoney(), state() ? state()->getStars() : 0, missing);
}

int cTowersManager::placePending(std::unique_ptr<cTowerBase> tower, int placement)
{
    if (!tower)
        return 0;
    Engine::cVector2 at = tower->getPosition();
    place(*tower, at);
    const cTowersHierarchy* tree = cApp::m_towersHierarchy;
    int price = tower->getNode() ? tower->getNode()->getPrice(0) : 0;
    if (placement == cFloatedTower::FromHeroSlot)
        price = tree ? tree->getHeroPrice(static_cast<unsigned>(tower->getKind())) : 0;
    // The waiting tower already stands in the list and occupies its place, but stays inactive
    // until it is paid for.
    tower->m_active = false;
    m_pendingTower = addTower(std::move(tower));
    m_pendingPlacement = placement;
    if (m_info)
        m_info->setTower(m_pendingTower);
    // Only the shortfall is asked in stars. A price of 300 with 255 in the purse leaves 45
    // missing, which is 5 stars.
    return missingStars(price, ownMoney());
}

void cTowersManager::cancelPendingTower()
{
    cTowerBase* pending = m_pendingTower;
    if (cGame* game = cGame::get())
        game->m_buyForStars.open = false;
    if (!pending)
        return;
    // removeTower() also clears m_pendingTower, by way of discard() and forget().
    removeTower(pending);
}

void cTowersManager::buyPendingTower(int placement, int heroSlot, int stars, int money)
{
    cGameState* gs = state();
    cTowerBase* tower = m_pendingTower;
    cGame* game = cGame::get();
    if (!gs || !tower)
        return;
    // Both balances are checked again, since they may have changed while the offer was open. If
    // one is too low, the waiting tower is removed, and outside co-op the star shop opens.
    if (gs->getStars() < stars || ownMoney() < money) {
        cancelPendingTower();
        if (gs->m_gameMode != 2 && game)
            game->openBuyStars();
        return;
    }
    if (game)
        game->m_buyForStars.open = false;
    setOwnMoney(ownMoney() - money);
    gs->m_moneySpent += money;
    gs->setStars(gs->getStars() - stars);
    const std::string what = "buyTowerForStarsType:" + std::to_string(placement);
    reportSpent(what.c_str(), "TowerManager", stars, "stars");
    finishPendingTower(placement, heroSlot, tower);
}

void cTowersManager::finishPendingTower(int placement, int heroSlot, cTowerBase* tower)
{
    if (!tower)
        return;
    Engine::cVector2 at = tower->getPosition();
    place(*tower, at);
    if (m_info)
        m_info->setTower(nullptr);
    tower_effects::play(Engine::cString("build_tower"));
    // The wreck underneath is removed only now, after payment, so a cancelled offer leaves it in
    // place.
    removeWreckAt(at);
    if (placement == cFloatedTower::FromHeroSlot && state()) {
        // The hero slot is also emptied only at this point, so a cancelled purchase keeps the hero
        // in its slot.
        applyHeroSlot(*tower, heroSlot);
        state()->m_selectedHeroSlot = 0;
    }
    countBuilt(*tower);
    tower->m_active = true;
    // Sent only once the tower is paid for; while it waits, the partner is told nothing of it.
    Cooperation::send(Cooperation::cTowerAdded(tower->getKind(), tower->getPosition()));
    if (m_pendingTower == tower)
        m_pendingTower = nullptr;
}

void cTowersManager::placePartnerTower()
{
    if (!m_partnerHand || m_partnerHand->empty() || m_partnerHand->m_placement != cFloatedTower::Partner)
        return;
    std::unique_ptr<cTowerBase> tower = m_partnerHand->release();
    // Kind and price are read before the tower is moved into the list, as the local pointer is
    // empty afterwards.
    const int kind = tower->getKind();
    const int price = tower->getNode() ? tower->getNode()->getPrice(0) : 0;
    Engine::cVector2 at = tower->getPosition();
    place(*tower, at);
    tower->update(0.0f, false);
    removeWreckAt(at);
    if (m_info)
        m_info->setTower(nullptr);
    addTower(std::move(tower));
    tower_effects::spawn("tower_adding", at);
    Platform::log("(II) [coop] partner tower %d at %g,%g", kind, static_cast<double>(at.x), static_cast<double>(at.y));
    if (cGameState* gs = state()) {
        const bool partner = true;
        // The price comes out of the partner's purse, not the player's, and stops at 0: 60 minus a
        // price of 100 leaves 0.
        gs->setMoney(std::max(gs->getMoney(partner) - price, 0), partner);
    }
    tower_effects::play(Engine::cString("build_tower"));
}

// ---- upgrades ---------------------------------------------------------------------------

void cTowersManager::upgradeByPanel(cTowerBase* tower, bool left, bool normal)
{
    cGameState* gs = state();
    if (!gs || !tower)
        return;
    // Nothing is charged for a tower that has no level or branch to go to.
    if (!tower->canUpgrade()) {
        Platform::log("(WW) Upgrade refused: the tower cannot upgrade.");
        return;
    }
    // Goes in as the wish to pay with stars and can come back true from getUpgradePrice(), so the
    // currency is known only after that call.
    bool inStars = m_payWithStars;
    int price = 0;
    // A prepaid upgrade skips this and keeps the price of 0.
    if (!tower->m_upgradePrepaid)
        price = tower->getUpgradePrice(left ? 0 : 1, inStars);
    bool paid = false;
    if (inStars) {
        paid = gs->getStars() >= price;
        if (paid) {
            gs->setStars(gs->getStars() - price);
            reportSpent("upgradeTowerBuy", "TowersManager", price, "stars");
        }
        if (g_report_system)
            g_report_system->logEventWithParameters("tap_up_by_stars_button", "result",
                                                    paid ? "success" : "not enough stars", nullptr);
    } else {
        paid = ownMoney() >= price;
        if (paid) {
            setOwnMoney(ownMoney() - price);
            gs->m_moneySpent += price;
        }
    }
    Platform::log("Upgrade price : %d %s %s ", price, inStars ? "stars" : "$", paid ? "CASH" : "fail");
    if (!paid) {
        // Tower and branch are remembered so that upgradeWithStars() can carry out the same
        // upgrade if the player accepts the offer.
        m_pendingUpgradeTower = tower;
        m_pendingUpgradeBranch = left;
        // The offer shows a star price even when the failed payment was in money, hence the forced
        // currency.
        bool forced = true;
        const int stars = tower->getUpgradePrice(left ? 0 : 1, forced);
        if (cGame* game = cGame::get())
            game->offerStars(stars, inStars);
        return;
    }
    m_pendingUpgradeTower = nullptr;
    const cNode* node = tower->getNode();
    // For a tower that is not ready, the payment buys the missing experience and not the level.
    // The upgrade itself takes another press.
    if (normal && !tower->isReadyToUpgrade()) {
        tower->makeReady();
        Engine::cVector2 at = tower->getPosition();
        if (m_healthBar) {
            at.x += m_healthBar->experienceDelta().x;
            at.y += m_healthBar->experienceDelta().y;
        }
        tower_effects::spawn("hard_experience", at);
        return;
    }
    if (!normal) {
        if (tower->getLevel() >= 2 && node) {
            const cNode* b0 = node->getChild(0);
            const cNode* b1 = node->getChild(1);
            const bool open0 = b0 && b0->getAvailableLevels() > 0;
            const bool open1 = b1 && b1->getAvailableLevels() > 0;
            // With both branches open the player has to choose, so the tower is only made ready.
            // The caller then sets the prepaid mark, and the choice costs nothing more.
            if (open0 && open1) {
                tower->makeReady();
                return;
            }
            if (open0 || open1)
                tower->makeReady();
        } else {
            tower->makeReady();
        }
    }
    // At level 2 this replaces the tower with a new object and destroys the old one, so from here
    // on only the result may be used.
    cTowerBase* upgraded = upgradeTower(tower, left);
    if (!upgraded)
        return;
    // The panel stays open only if the tower can be upgraded again straight away.
    if (m_info)
        m_info->setTower(upgraded->isReadyToUpgrade() ? upgraded : nullptr);
    if (isTopTower(*upgraded)) {
        ++m_topTowers;
        // Tested for equality, so the notification appears when the count reaches 7 and not with
        // every further top tower.
        if (m_topTowers == 7 && gs->notifications())
            gs->notifications()->show(kNotificationTopTowers);
    }
    Cooperation::send(Cooperation::cTowerUpgraded(upgraded->getPosition(), left));
    if (cTutorialManager* tutorials = cApp::getTutorialManager()) {
        if (auto* tutorial = dynamic_cast<cTutorialTowerUpgrade*>(tutorials->find(cTutorialManager::TOWER_UPGRADE))) {
            tutorial->complete();
            if (m_info)
                m_info->setUpgradeGlow(false);
            tutorials->finish(cTutorialManager::TOWER_UPGRADE);
        }
    }
    tower_effects::play(Engine::cString("upgrade_tower"));
}

void cTowersManager::upgradeWithStars()
{
    cTowerBase* tower = m_pendingUpgradeTower;
    if (!tower) {
        Platform::log("ASSERT: upgrade tower null!");
        return;
    }
    cGameState* gs = state();
    if (!gs)
        return;
    bool forced = true;
    const int price = tower->getUpgradePrice(m_pendingUpgradeBranch ? 0 : 1, forced);
    if (cGame* game = cGame::get())
        game->m_noMoneyOpen = false;
    // Checked before the upgrade, so a shortage leads to the star shop and not to the same offer
    // again.
    if (gs->getStars() < price) {
        if (cGame* game = cGame::get())
            game->openBuyStars();
        return;
    }
    // upgradeByPanel() reads this flag for its currency. It is set for this one call only, so
    // later upgrades are priced as usual.
    m_payWithStars = true;
    upgradeByPanel(tower, m_pendingUpgradeBranch, true);
    m_payWithStars = false;
}

cTowerBase* cTowersManager::upgradeTower(cTowerBase* tower, const bool& left)
{
    if (!tower || !tower->canUpgrade())
        return nullptr;
    if (tower->getLevel() < 2) {
        // Levels 0 and 1 rise within the same object. Only from level 2 does the tower move on to
        // a child node and become a new object.
        tower->setLevel(tower->getLevel() + 1);
        return tower;
    }
    const cNode* node = tower->getNode();
    if (!node)
        return nullptr;
    cHeroTowerProperties properties = tower->getProperties();
    int branch = properties.getBranch(node->getDepth());
    // A branch already stored for this depth wins over the argument. Only an undecided one, -1,
    // takes the player's choice, with 0 for left and 1 for right.
    if (branch == -1) {
        branch = left ? 0 : 1;
        properties.setBranch(node->getDepth(), branch);
    }
    const cNode* next = node->getChild(static_cast<unsigned>(branch));
    if (!next)
        return nullptr;
    for (auto& slot : m_towers) {
        if (slot.get() != tower)
            continue;
        auto upgraded = createTower(tower->getKind(), next, &tower->getPosition());
        upgraded->setAutoRepair(m_autoRepair);
        upgraded->applyProperties(properties);
        upgraded->copyFrom(*tower);
        // The copy takes the old tower's properties: the branch goes in after it.
        upgraded->getProperties().setBranch(node->getDepth(), branch);
        std::unique_ptr<cTowerBase> old = std::move(slot);
        // The new tower takes the same list position, so the order stays and no removal is
        // announced.
        slot = std::move(upgraded);
        // The old tower goes last, since its data was needed until now. This also clears the panel
        // if it showed that tower, and the caller sets it again.
        discard(std::move(old));
        return slot.get();
    }
    return nullptr;
}

// ---- sell, repair, resurrect ----------------------------------------------------------------

void cTowersManager::sellSelected()
{
    cTowerBase* tower = getSelected();
    if (cGame* game = cGame::get())
        game->m_sellConfirmOpen = false;
    if (!state() || !tower)
        return;
    // Value and position are read first, because removeTower() destroys the tower.
    const int value = tower->getSellPrice();
    const Engine::cVector2 at = tower->getPosition();
    // Money is paid only for a tower that was really removed. A wreck shown in the panel is not in
    // the standing list and brings nothing.
    if (removeTower(tower)) {
        setOwnMoney(ownMoney() + value);
        tower_effects::play(Engine::cString("sell_tower"));
        Cooperation::send(Cooperation::cTowerSold(at));
    }
}

void cTowersManager::repairSelected(cTowerBase* tower)
{
    cGameState* gs = state();
    if (!gs || !tower)
        return;
    // A repair ends the repair hint, and it is never shown afterwards.
    if (cTutorialManager* tutorials = cApp::getTutorialManager()) {
        tutorials->finish(cTutorialManager::TOWER_REPAIR);
        if (auto* tutorial = dynamic_cast<cTutorialTowerRepair*>(tutorials->start(cTutorialManager::TOWER_REPAIR)))
            tutorial->complete();
    }
    // A partial repair is allowed: with a cost of 80 and 50 in the purse, 50 are spent and the
    // tower gets the repair for 50.
    const int amount = std::min(ownMoney(), tower->getRepairCost());
    tower->repair(static_cast<float>(amount), false);
    setOwnMoney(ownMoney() - amount);
    gs->m_moneySpent += amount;
    tower_effects::play(Engine::cString("repair_tower"));
    if (m_info && m_info->getTower() == tower)
        m_info->setTower(nullptr);
    Cooperation::send(Cooperation::cTowerCured(tower->getPosition()));
}

void cTowersManager::resurrectSelected()
{
    cGameState* gs = state();
    cGame* game = cGame::get();
    if (!gs || !game)
        return;
    const cSuppliesControl* supplies = cApp::m_suppliesControl;
    // Needs the supply unlocked, at least one resurrection in stock and a chosen wreck; otherwise
    // the shop opens, except in co-op. The spelling of the key is part of the stored data and must
    // stay.
    if (supplies && supplies->checkUnlock(1) && cGameState::getInt("ressurections", 0) > 0 && m_selectedDead) {
        cTowerBase* tower = m_selectedDead;
        resurrectTower(tower);
        game->onResurrectionUsed();
        setHighlightDead(false);
        if (m_info)
            m_info->setTower(tower);
        m_selectedDead = nullptr;
        // The local pointer is still valid although m_selectedDead is cleared, since resurrecting
        // only moves the owner to the other list.
        Cooperation::send(Cooperation::cTowerResurrected(tower->getPosition()));
        return;
    }
    if (gs->m_gameMode != 2) {
        cGameState::setInt("shop_opened_bonus", 1);
        cGameState::setInt("shop_last_opened_page", 4);
        game->requestShop();
    }
}

void cTowersManager::swapHeroTower(cTowerBase* tower, const cHeroTowerProperties& properties)
{
    m_collectionChanged = true;
    if (tower) {
        // The tower being stored can come from the hand or from the map. If it is in neither, only
        // the pointers to it are cleared.
        if (m_hand->get() == tower) {
            discard(m_hand->release());
        } else if (!removeTower(tower)) {
            forget(tower);
        }
    }
    // Kind -1 means the slot was empty, so no tower comes back in exchange.
    if (properties.m_kind == -1)
        return;
    auto built = buildFromProperties(properties);
    if (!built)
        return;
    // The tower from the slot goes to the hand's origin, so the two trade places.
    built->setPosition(m_hand->m_origin);
    cTowerBase* shown = addTower(std::move(built));
    if (m_info)
        m_info->setTower(shown);
    Cooperation::send(Cooperation::cTowerAdded(shown->getKind(), shown->getPosition()));
}

void cTowersManager::dropHand()
{
    if (!m_hand)
        return;
    m_hand->m_shown = true;
    // Read before the release, while the hand still holds its tower.
    const Engine::cVector2 origin = m_hand->m_origin;
    std::unique_ptr<cTowerBase> tower = m_hand->release();
    if (tower) {
        tower->setPosition(origin);
        // While collecting, the tower came from the map and goes back there. Otherwise it was not
        // yet built or paid for and can be dropped.
        if (collecting())
            addTower(std::move(tower));
        else
            discard(std::move(tower));
    }
    if (!m_closing && m_world)
        m_world->m_showPlaces = false;
}

// ---- the partner's commands ------------------------------------------------------------

cTowerBase* cTowersManager::partnerTowerAt(const char* command, const Engine::cVector2& at) const
{
    // Finds standing towers only. The point may lie up to 1 unit outside the tower's radius.
    cTowerBase* tower = findTower(at, 1.0f);
    if (!tower) {
        Platform::log("(WW) Partner command '%s' refused: no tower at %.1f,%.1f.", command, at.x, at.y);
        return nullptr;
    }
    // Keeps the partner's commands from changing towers on the player's side.
    if (isOwn(*tower)) {
        Platform::log("(WW) Partner command '%s' refused: the tower is on the player's side.", command);
        return nullptr;
    }
    return tower;
}

bool cTowersManager::partnerTowerAdded(int kind, const Engine::cVector2& at)
{
    // A tower still waiting from an earlier command stands first, so it is
    // neither lost nor built over.
    placePartnerTower();
    const cTowersHierarchy* tree = cApp::m_towersHierarchy;
    if (!tree || kind < 0 || static_cast<size_t>(kind) >= tree->getKindCount()) {
        Platform::log("(WW) Partner command 'tower_added' refused: kind %d is not in the tree.", kind);
        return false;
    }
    // The place must be a tower place, on the partner's side and without a standing tower.
    // placePartnerTower() does not repeat these tests.
    if (!m_world || !m_world->isTowerPlace(at) || m_world->isOwnSide(at) || !isPlaceFree(at, nullptr)) {
        Platform::log("(WW) Partner command 'tower_added' refused: %.1f,%.1f is no free place of the partner.",
                      at.x, at.y);
        return false;
    }
    addTower(kind, cFloatedTower::Partner, at);
    // addTower() can still drop the tower, so the hand tells whether it was accepted. It is put on
    // the map by the next update() or the next such command.
    return !m_partnerHand->empty();
}

bool cTowersManager::partnerTowerSold(const Engine::cVector2& at)
{
    cTowerBase* tower = partnerTowerAt("tower_sold", at);
    return tower && removeTower(tower);
}

bool cTowersManager::partnerTowerCured(const Engine::cVector2& at)
{
    cTowerBase* tower = partnerTowerAt("tower_cured", at);
    if (!tower)
        return false;
    // Charges nothing to the player's purse.
    cureTower(tower);
    return true;
}

bool cTowersManager::partnerTowerKilled(const Engine::cVector2& at)
{
    cTowerBase* tower = partnerTowerAt("tower_killed", at);
    if (!tower)
        return false;
    // Only sets the health to 0. The tower becomes a wreck in a later update(), so the lists are
    // not changed here.
    tower->kill();
    return true;
}

bool cTowersManager::partnerTowerResurrected(const Engine::cVector2& at)
{
    // Searches the wrecks directly, because partnerTowerAt() knows standing towers only.
    cTowerBase* wreck = findDeadTower(at, 1.0f);
    if (!wreck || isOwn(*wreck)) {
        Platform::log("(WW) Partner command 'tower_resurrected' refused: no partner's wreck at %.1f,%.1f.", at.x,
                      at.y);
        return false;
    }
    resurrectTower(wreck);
    return true;
}

bool cTowersManager::partnerTowerUpgraded(const Engine::cVector2& at, bool left)
{
    cTowerBase* tower = partnerTowerAt("tower_upgraded", at);
    if (!tower)
        return false;
    if (!upgradeTower(tower, left)) {
        Platform::log("(WW) Partner command 'tower_upgraded' refused: the tower cannot upgrade.");
        return false;
    }
    return true;
}

// ---- towers block ---------------------------------------------------------------------------

void cTowersManager::save(Engine::iFile* file)
{
    if (!file)
        return;
    // Standing towers come first, then wrecks. Each list is a count followed by records of kind,
    // properties, node depth and the tower's own block, the order in which readRecord() reads
    // them.
    for (const tList* list : {&m_towers, &m_destroyed}) {
        writeValue(file, static_cast<int32_t>(list->size()));
        for (const auto& tower : *list) {
            writeValue(file, static_cast<int32_t>(tower->getKind()));
            cHeroTowerProperties properties = tower->getProperties();
            properties.save(file);
            // The depth says how many branches of the path to follow when loading. A root has
            // depth 0, and a tower without a node is written the same way.
            const int32_t depth = tower->getNode() ? tower->getNode()->getDepth() : 0;
            writeValue(file, depth);
            tower->save(file);
        }
    }
}

bool cTowersManager::readRecord(Engine::iFile* file, tList& into)
{
    int32_t kind = 0;
    if (!readValue(file, kind))
        return false;
    const cTowersHierarchy* tree = cApp::m_towersHierarchy;
    // The kind must be in the tree before anything is built from it, which also makes the root
    // found below non-null.
    if (!tree || kind < 0 || static_cast<size_t>(kind) >= tree->getKindCount())
        return false;
    // The properties text: checked here before the record reads it.
    int32_t length = 0;
    if (!readValue(file, length))
        return false;
    // The length is limited before a buffer of that size is made, so a damaged number cannot ask
    // for a huge one. A length of -1 is accepted and gives an empty text.
    if (length < -1 || length > cHeroTowerProperties::kMaxTextLength)
        return false;
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0 && file->read(&text[0], text.size()) != text.size())
        return false;
    cHeroTowerProperties properties;
    properties.fromString(text.c_str());
    const cNode* node = tree->getNode(static_cast<unsigned>(kind));
    // Files up to version 9999 have no depth field. Their towers stay at the root node here, and
    // reading four more bytes would shift the rest of the record.
    if (g_resumeFileVersion > 9999) {
        int32_t depth = 0;
        if (!readValue(file, depth) || depth < 0 || depth > 64)
            return false;
        for (int32_t i = 0; i < depth && node; ++i) {
            const int branch = properties.getBranch(i);
            const cNode* next = node->getChild(static_cast<unsigned>(branch < 0 ? 0 : branch));
            // A path that leaves the tree marks the record as damaged; nodeAlong() would stop at
            // the last node instead.
            if (!next)
                return false;
            node = next;
        }
    }
    // The record's kind stands: properties of another kind (or none) would
    // give the tower a kind outside the tree.
    properties.m_kind = kind;
    auto tower = createTower(kind, node, nullptr);
    tower->applyProperties(properties);
    // One tower's block, read whole before the tower takes it.
    char bytes[cTowerBase::kBlockSize];
    if (file->read(bytes, sizeof bytes) != sizeof bytes)
        return false;
    // The tower reads from this copy, so the file stands at the start of the next record however
    // much load() consumes.
    Engine::cMemoryFile block(bytes, sizeof bytes);
    tower->load(&block);
    // The guns take the loaded level's attack speed.
    for (const auto& gun : tower->getGuns()) {
        gun->setAttackSpeed(node->getAttackSpeed(tower->getLevel()));
        gun->setLevel(tower->getLevel());
    }
    into.push_back(std::move(tower));
    return true;
}

// Appends the stored towers to both lists, or none of them. Towers that were there before stay in
// either case.
bool cTowersManager::loadBlock(Engine::iFile* file)
{
    if (!file)
        return false;
    const size_t living = m_towers.size();
    const size_t destroyed = m_destroyed.size();
    // A damaged block leaves the lists as they were.
    const auto refuse = [this, living, destroyed] {
        // Records are added at the end, so cutting the lists back to their old sizes removes
        // exactly the new ones.
        m_towers.resize(living);
        m_destroyed.resize(destroyed);
        Platform::log("(WW) Towers block: damaged; no tower is restored.");
        return false;
    };
    for (tList* list : {&m_towers, &m_destroyed}) {
        int32_t count = 0;
        // A count outside the limits is refused before any record of that list is read.
        if (!readValue(file, count) || count < 0 || count > kMaxBlockTowers)
            return refuse();
        for (int32_t i = 0; i < count; ++i) {
            if (!readRecord(file, *list))
                return refuse();
        }
    }
    size_t index = 0;
    for (const auto& tower : m_towers) {
        // Skips the towers that were there before, which are already counted. Counting waits until
        // both lists are read, so a refused block needs no correction, and wrecks are left out as
        // in killTower().
        if (index++ >= living && isTopTower(*tower))
            ++m_topTowers;
    }
    return true;
}
