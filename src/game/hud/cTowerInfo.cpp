/*
 * Draws the controls of the selected tower: its range circle and the buttons to upgrade, repair,
 * sell or resurrect it. setTower chooses the button set and the upgrade rows, drawButtons
 * refreshes prices, icons and position as it draws, and update returns the id of a pressed button
 * for the caller to act on. m_rowMask links setTower to showUpgradeRows, so setTower must be
 * called again after the tower's level or branch changes. The tower is held as a bare pointer, so
 * setTower(nullptr) must come before it is destroyed.
 */
#include "cTowerInfo.h"

#include "game/cGame.h"
#include "cUpgradeButton.h"
#include "game/towers/cNode.h"
#include "game/towers/cPerks.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersManager.h"
#include "game/world/cPanZoom.h"
#include "game/world/cWorld.h"
#include "system/XmlChild.h"
#include "system/drawing/cGlow.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiManager.h"

#include "Conversions.h"
#include "shell/cApp.h"
#include "cColor.h"
#include "state/cGameState.h"
#include "iXML.h"

#include <algorithm>

namespace {

// Buttons of the "gui" element in layout order: tag, id, row (0 none), column.
struct sButtonDef {
    const char* tag;
    int id;
    int row;
    int column;
};
// Rows 2, 3 and 4 share the tag btnupgrade_c and differ by id, so the pressed id tells them apart.
// Both columns of a row have the same id, except in row 3, whose second column is button 7.
const sButtonDef kButtons[] = {
    {"btnupgrade_l", 1, 1, 0}, {"btnupgrade_l_st", 1, 1, 1}, {"btnupgrade_c", 2, 2, 0},
    {"btnupgrade_c_st", 2, 2, 1}, {"btnupgrade_c", 3, 3, 0}, {"btnupgrade_up", 7, 3, 1},
    {"btnupgrade_c", 4, 4, 0}, {"btnupgrade_c_st", 4, 4, 1}, {"btnupgrade_r", 5, 5, 0},
    {"btnupgrade_r_st", 5, 5, 1}, {"btnrepair", 8, 0, 0}, {"btnsell", 9, 0, 0},
    {"btnresp", 10, 0, 0},
};

// Row -> mask bit.
const uint8_t kRowBits[5] = {cTowerInfo::Row1, cTowerInfo::Row2, cTowerInfo::Row3, cTowerInfo::Row4,
                             cTowerInfo::Row5};

uint32_t readColor(const Engine::iXML* element, const char* name)
{
    // White remains when the element is null or the attribute is empty.
    Engine::cColor color(1, 1, 1, 1);
    if (element && !element->getAttribute(name).empty())
        color << element->getAttribute(name);
    return color.toABGR();
}

// A null node counts as closed, so the result of getChild can be passed in directly.
bool open(const cNode* node) { return node && node->getAvailableLevels() > 0; }

void show(guiObject* button, bool visible)
{
    if (button)
        button->m_visible = visible;
}

} // namespace

cTowerInfo::cTowerInfo(cWorld* world, cPanZoom* camera) : m_world(world), m_camera(camera)
{
    // Built before the layout is read, because update and drawButtons use m_gui without a check,
    // even when the layout did not load.
    m_gui = std::make_unique<guiManager>();
    cXmlHolder layout{Engine::cString(kLayoutFile)};
    const Engine::iXML* root = layout.get();
    if (!root)
        return;
    cArray<float, 4> border;
    // Entries 0 and 1 are the margins at the low and high end of x, entries 2 and 3 those of y;
    // drawButtons clamps with them.
    border << root->getAttribute("border_delta");
    for (size_t i = 0; i < 4; ++i)
        m_border[i] = border[i];
    if (const Engine::iXML* range = childOf(root, "range")) {
        m_range = std::make_unique<gfxSprite>(range);
        if (!range->getAttribute("diameter").empty())
            m_diameter << range->getAttribute("diameter");
        m_goodColor = readColor(range, "color_good");
        m_wrongColor = readColor(range, "color_wrong");
    }
    if (const Engine::iXML* gui = childOf(root, "gui")) {
        for (const sButtonDef& def : kButtons) {
            // A tag missing from the layout leaves its pointer null, which is why the button
            // pointers are checked wherever they are used.
            if (!childOf(gui, def.tag))
                continue;
            cPriceButton* button = nullptr;
            if (def.row > 0) {
                auto* upgrade = new cUpgradeButton(def.id, gui, def.tag);
                // Rows count from 1 because 0 marks a button without a row, so the array index is
                // one less.
                m_upgrade[static_cast<size_t>(def.row - 1)][static_cast<size_t>(def.column)] = upgrade;
                button = upgrade;
            } else {
                button = new cPriceButton(def.id, gui, def.tag);
                if (def.id == Repair)
                    m_repair = button;
                else if (def.id == Sell)
                    m_sell = button;
                else
                    m_resurrect = button;
            }
            m_gui->addObject(button);
        }
    }
}

cTowerInfo::~cTowerInfo() = default;

cUpgradeButton* cTowerInfo::getUpgradeButton(int row, int column) const
{
    if (row < 1 || row > 5 || column < 0 || column > 1)
        return nullptr;
    return m_upgrade[static_cast<size_t>(row - 1)][static_cast<size_t>(column)];
}

void cTowerInfo::setTower(cTowerBase* tower)
{
    m_tower = tower;
    m_rowMask = 0;
    if (!tower) {
        setRepairGlow(false);
        return;
    }
    // The touch in progress is consumed and a delay started, so that the tap which selected the
    // tower does not also press a button appearing under it. update returns no id until both have
    // passed.
    cApp::consumeTouch(0);
    m_inputDelay = kInputDelay;
    if (const cGameState* state = cApp::m_gameState) {
        if (state->isSpeedUp())
            m_inputDelay *= static_cast<float>(state->getSpeedUpFactor());
    }
    for (auto& row : m_upgrade) {
        for (cUpgradeButton* button : row)
            show(button, false);
    }
    if (tower->getHealthPercent() >= 1) {
        const cNode* node = tower->getNode();
        // The branch stored for this node's depth; -1 means that none is chosen yet.
        const int preset = node ? tower->getProperties().getBranch(node->getDepth()) : -1;
        if (node && tower->getLevel() >= 2 && preset == -1) {
            // From level 2 on with no stored branch, the player picks one. Two open children get
            // rows 1 and 5; a single one gets row 2 if it is child 0 or row 4 if it is child 1.
            // showUpgradeRows maps the rows back to children by the same rule.
            const bool open0 = open(node->getChild(0));
            const bool open1 = open(node->getChild(1));
            if (open0 && open1)
                m_rowMask = Row1 | Row5;
            else if (open0)
                m_rowMask = Row2;
            else if (open1)
                m_rowMask = Row4;
        } else {
            // Below level 2 the next upgrade stays on this node, and from level 2 on it leads into
            // the stored child. There preset cannot be -1, because the branch above has taken that
            // case.
            const cNode* next = node;
            if (node && tower->getLevel() >= 2)
                next = node->getChild(static_cast<unsigned>(preset));
            if (open(next))
                m_rowMask = Row3;
        }
        show(m_repair, true);
        show(m_sell, true);
        show(m_resurrect, false);
    } else {
        show(m_repair, false);
        show(m_sell, false);
        show(m_resurrect, true);
    }
}

int cTowerInfo::update(float dt, bool& touchTaken)
{
    touchTaken = false;
    if (!m_tower)
        return 0;
    const int id = m_gui->processInput(dt, &touchTaken);
    // A visible sell button means the panel was set up for a tower with health. Once the health
    // falls below 1, setTower swaps in the resurrect button; it also consumes the touch and
    // restarts the delay, so a press from this same update is dropped.
    if (m_tower->getHealthPercent() < 1 && m_sell && m_sell->m_visible)
        setTower(m_tower);
    m_inputDelay -= dt;
    if (m_inputDelay <= 0.0f && !cApp::isTouchConsumed(0) && id > 0) {
        m_inputDelay = 0.0f;
        cApp::consumeTouch(0);
        return id;
    }
    return 0;
}

uint32_t cTowerInfo::rangeColor() const
{
    if (!m_tower || !m_world)
        return m_wrongColor;
    const Engine::cVector2& at = m_tower->getPosition();
    const cGameState* state = cApp::m_gameState;
    // While heroes are being collected only the side counts; the place and the neighbouring towers
    // are not checked.
    if (state && state->m_collectingHeroes)
        return m_world->isOwnSide(at) ? m_goodColor : m_wrongColor;
    if (!m_world->isTowerPlace(at))
        return m_wrongColor;
    cGame* game = cGame::get();
    const cTowersManager* towers = game ? game->getTowersManager() : nullptr;
    if (towers && !towers->isPlaceFree(at, m_tower))
        return m_wrongColor;
    return m_world->isOwnSide(at) ? m_goodColor : m_wrongColor;
}

void cTowerInfo::drawRange()
{
    cGame* game = cGame::get();
    if (!cApp::m_gameState || !game || !game->getTowersManager() || !m_tower || !m_world || !m_range)
        return;
    const cNode* node = m_tower->getNode();
    // Scales the sprite so that its diameter matches twice the attack radius: a radius of 150 and
    // a diameter of 200 give 300 / 200 = 1.5. Without a node or a positive diameter the scale is
    // 0, which also avoids a division by zero.
    const float scale = node && m_diameter > 0 ? node->getAttackRadius(m_tower->getLevel()) * 2.0f / m_diameter : 0.0f;
    m_range->setColor(rangeColor());
    const Engine::cVector2& at = m_tower->getPosition();
    m_range->draw(at.x, at.y, 0.0f, scale, scale);
}

void cTowerInfo::showUpgradeRows()
{
    const cNode* node = m_tower->getNode();
    const bool ready = m_tower->isReadyToUpgrade();
    // Buttons shown by an earlier call may no longer apply, so each call starts with all of them
    // hidden.
    for (auto& row : m_upgrade) {
        for (cUpgradeButton* button : row)
            show(button, false);
    }
    if (!node || !m_tower->canUpgrade())
        return;
    if (!ready) {
        // Until the tower is ready, this single button stands in for the rows of the mask.
        if (cUpgradeButton* up = getUpgradeButton(3, 1)) {
            bool inStars = false;
            show(up, true);
            up->m_enabled = true;
            up->setPrice(m_tower->getUpgradePrice(-1, inStars));
            up->setPriceShown(true);
            const cNode* next = node;
            if (m_tower->getLevel() >= 2) {
                const int preset = m_tower->getProperties().getBranch(node->getDepth());
                // With no stored branch the icon is taken from child 0.
                next = node->getChild(static_cast<unsigned>(preset < 0 ? 0 : preset));
            }
            if (cApp::m_perks && next)
                up->setIcon(cApp::m_perks->getGameIcon(next->getIconName().c_str()));
        }
        return;
    }
    for (int row = 1; row <= 5; ++row) {
        if (!(m_rowMask & kRowBits[row - 1]))
            continue;
        cUpgradeButton* button = getUpgradeButton(row, 0);
        if (!button)
            continue;
        // Rows 1 and 2 stand for child 0, rows 4 and 5 for child 1. Row 3 offers no choice: below
        // level 2 it stays on the node itself with branch -1, and from level 2 on it follows the
        // stored branch.
        int branch = row <= 2 ? 0 : 1;
        const cNode* next = node->getChild(static_cast<unsigned>(branch));
        if (row == 3) {
            branch = -1;
            next = node;
            if (m_tower->getLevel() >= 2) {
                branch = m_tower->getProperties().getBranch(node->getDepth());
                next = node->getChild(static_cast<unsigned>(branch));
            }
        }
        show(button, true);
        button->m_enabled = true;
        if (cApp::m_perks && next)
            button->setIcon(cApp::m_perks->getGameIcon(next->getIconName().c_str()));
        bool inStars = false;
        button->setPrice(m_tower->getUpgradePrice(branch, inStars));
        // For a prepaid upgrade the rows that pick a branch hide their price; row 3 shows it
        // regardless.
        button->setPriceShown(row == 3 || !m_tower->m_upgradePrepaid);
    }
}

void cTowerInfo::drawButtons(const bool& ownSide)
{
    const cGameState* state = cApp::m_gameState;
    if (!m_tower || (state && state->m_collectingHeroes))
        return;
    // Without health the rows stay hidden, as setTower left them.
    if (m_tower->getHealthPercent() >= 1)
        showUpgradeRows();
    const bool partner = false;
    const int money = state ? state->getMoney(partner) : 0;
    if (m_repair) {
        const int cost = m_tower->getRepairCost();
        m_repair->setPrice(cost);
        // Money of 1 or more enables the repair; the amount is not compared with the cost here.
        m_repair->m_enabled = money >= 1 && cost >= 1 && ownSide;
    }
    if (m_sell) {
        m_sell->setPrice(m_tower->getSellPrice());
        m_sell->m_enabled = ownSide;
    }
    // A copy, because mapToScreen rewrites the point in place and the tower's own position must
    // not change.
    Engine::cVector2 at = m_tower->getPosition();
    if (m_camera)
        m_camera->mapToScreen(at);
    // With a screen width of 800 and margins of 50 and 100, x = 750 becomes 700 and x = 10 becomes
    // 50. max is applied last, so the low margin wins if the two overlap.
    at.x = std::max(m_border[0], std::min(at.x, static_cast<float>(screenWidth) - m_border[1]));
    at.y = std::max(m_border[2], std::min(at.y, static_cast<float>(screenHeight) - m_border[3]));
    m_panelPoint = at;
    m_gui->setOffset(at);
    // Off the own side the panel point is still updated, but no button is drawn.
    if (ownSide)
        m_gui->draw();
}

void cTowerInfo::setRepairGlow(bool on)
{
    // setTower(nullptr) comes through here too, so the glow goes out when the tower is deselected.
    if (m_repair && m_repair->m_glow)
        m_repair->m_glow->setEnabled(on);
}

void cTowerInfo::setUpgradeGlow(bool on)
{
    for (auto& row : m_upgrade) {
        // Only column 0 is switched, so button 7 in the second column of row 3 is not affected.
        if (row[0] && row[0]->m_glow)
            row[0]->m_glow->setEnabled(on);
    }
}
