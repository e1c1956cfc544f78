/*
 * Keeps the row of hero slots in step with the game state. The state's records are the source:
 * rebuild() throws all widgets away and lays them out again from those records, so the methods
 * here that change a record or the number of slots call it afterwards, with writeToState leaving
 * that to its caller. Taps and drops find a slot through its widget number, which is also its
 * number in the state, counted from 1. m_list is a separate copy, moved only by readFromState and
 * writeToState. Saving and loading go directly to the state and bypass that copy.
 */
#include "cHeroSlots.h"

#include "game/cGame.h"
#include "cTowerHeroSlot.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersManager.h"
#include "system/XmlChild.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiManager.h"

#include "Conversions.h"
#include "shell/GameHelpers.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iFile.h"
#include "iXML.h"

#include <algorithm>
#include <string>

namespace {

// A missing or empty attribute leaves the caller's value alone, so the defaults of the members
// hold.
void readPoint(const Engine::iXML* element, const char* name, Engine::cVector2& out)
{
    if (element && !element->getAttribute(name).empty())
        out << element->getAttribute(name);
}

void readInt(const Engine::iXML* element, const char* name, int32_t& out)
{
    if (element && !element->getAttribute(name).empty())
        out << element->getAttribute(name);
}

// A partial read counts as failure. The bytes are taken as they lie in memory, so T must match
// what save() wrote.
template <typename T>
bool readValue(Engine::iFile* file, T& out)
{
    return file->read(&out, sizeof out) == sizeof out;
}

// Reads the file to its end, so that the resume reader, which watches for a
// read that comes up short, sees the damage. (The file layer's positions and
// sizes do not agree for scrambled files: nothing here computes with them.)
void markDamaged(Engine::iFile* file)
{
    char chunk[4096];
    // A short read is what ends the loop: with 8192 bytes left there are two full reads, then a
    // third that returns less.
    while (file->read(chunk, sizeof chunk) == sizeof chunk) {
    }
}

} // namespace

cHeroSlots::cHeroSlots(const Engine::iXML* root) : m_widgets(std::make_unique<guiManager>())
{
    // These element pointers are kept, and rebuild() hands them to new widgets later, so the
    // layout document must outlive this object.
    m_hero = childOf(root, "hero");
    m_frame = childOf(root, "icon_game_frame");
    if (m_hero) {
        if (const Engine::iXML* slot = childOf(m_hero, "slot"))
            m_slotSprite = std::make_unique<gfxSprite>(slot);
        readPoint(m_hero, "icons_delta", m_iconsStep);
        readPoint(m_hero, "rank_delta", m_rankDelta);
        readPoint(m_hero, "rank_icon_delta", m_rankIconDelta);
        readPoint(m_hero, "start_pos", m_startPosition);
        int32_t anchor = 0;
        readInt(m_hero, "anchor", anchor);
        m_anchor = static_cast<unsigned int>(anchor);
        readInt(m_hero, "slots_total", m_slotsTotal);
        readInt(m_hero, "slots_in_use", m_slotsInUse);
        readInt(childOf(m_hero, "slot_additional"), "price", m_slotPrice);
    }
    // The total is clamped first because it is the upper bound of the next clamp, which must not
    // lie below 0. With a total of 5, 2 slots in use and 4 bought, the sum of 6 is cut to 5.
    m_slotsTotal = std::clamp(m_slotsTotal, 0, kMaxBlockSlots);
    m_slotsInUse += cGameState::getInt(kBoughtKey, 0);
    // The list and the widgets are sized to the total.
    m_slotsInUse = std::clamp(m_slotsInUse, 0, m_slotsTotal);
    m_slots = childOf(root, "slots");
    if (!m_slots)
        Platform::log("(EE) Slots not defined");
    m_list.resize(static_cast<size_t>(m_slotsTotal));
    rebuild();
}

cHeroSlots::~cHeroSlots() = default;

// Number 100 belongs to the buy button and is outside the range. The cast gives null when no slot
// widget has the number.
cTowerHeroSlot* cHeroSlots::getSlot(int number) const
{
    if (number < 1 || number > 99)
        return nullptr;
    return dynamic_cast<cTowerHeroSlot*>(m_widgets->getObject(number));
}

// Pointers from getSlot() must not be kept across this call, as the widgets are replaced.
void cHeroSlots::rebuild()
{
    m_widgets->clear();
    cGameState* state = cApp::m_gameState;
    Engine::cVector2 p = m_startPosition;
    const bool collecting = state && state->m_collectingHeroes;
    for (int i = 1; i <= m_slotsInUse && state; ++i) {
        cHeroTowerProperties& properties = state->getHeroTowerProperties(i);
        auto* slot = new cTowerHeroSlot(i, m_slots, m_rankIconDelta, m_rankDelta, m_frame);
        // The slot gets the address of the state's own record, not a copy.
        slot->setProperties(&properties);
        slot->setSlotSprite(m_slotSprite.get());
        slot->setSlotAnchor(m_anchor);
        slot->setPosition(p);
        slot->enable(true);
        m_widgets->addObject(slot);
        // An empty slot outside collecting is hidden and does not move the position on, so the
        // next one takes its place: with slot 1 empty, slot 2 stands at the start position.
        if (collecting || properties.m_kind != -1) {
            p.x += m_iconsStep.x;
            p.y += m_iconsStep.y;
        } else {
            slot->m_visible = false;
        }
    }
    // The buy button follows the last slot, and only while the total leaves room for another.
    if (collecting && m_slotsTotal - m_slotsInUse > 0 && m_hero) {
        auto* extra = new cHeroTowerSlotAdditional(m_hero);
        extra->setPosition(p);
        m_widgets->addObject(extra);
    }
    m_widgets->setOffset(m_offset);
}

void cHeroSlots::setOffset(const Engine::cVector2& offset)
{
    m_offset = offset;
    m_widgets->setOffset(offset);
}

void cHeroSlots::draw()
{
    m_widgets->draw();
}

int cHeroSlots::onTap(float dt)
{
    cGameState* state = cApp::m_gameState;
    if (!state || m_dialogShown)
        return -1;
    const int c = m_widgets->processInput(dt);
    // The button's id lies outside 1 to 99, so after asking for the dialog this still answers -1.
    // While m_dialogShown is set, further taps are ignored.
    if (state->m_collectingHeroes && c == cHeroTowerSlotAdditional::kId) {
        m_dialogShown = true;
        if (cGame* game = cGame::get())
            game->openBuyHeroSlot(m_slotPrice);
    }
    if (c < 1 || c > 99)
        return -1;
    cTowerHeroSlot* slot = getSlot(c);
    if (!slot)
        return -1;
    m_tappedPoint = slot->getIconPoint();
    // Tapping slot 3 stores -3. This happens before the kind is looked up, so an empty slot is
    // selected too although the answer is -1.
    state->m_selectedHeroSlot = -c;
    const cHeroTowerProperties* properties = slot->getProperties();
    return properties ? properties->m_kind : -1;
}

bool cHeroSlots::highlightSlot(const cTowerBase* tower, const Engine::cVector2& point)
{
    return highlightKind(tower ? tower->getKind() : -1, point);
}

bool cHeroSlots::highlightKind(int kind, const Engine::cVector2& point)
{
    bool found = false;
    // The loop goes on after a hit, because the remaining slots must lose an earlier highlight.
    for (int i = 1; i <= m_slotsInUse; ++i) {
        cTowerHeroSlot* slot = getSlot(i);
        if (!slot)
            continue;
        if (!found && slot->isVisible() && slot->hitTest(point)) {
            slot->setHighlight(kind);
            found = true;
        } else {
            slot->setHighlight(-1);
        }
    }
    return found;
}

bool cHeroSlots::placeTower(cTowerBase* tower, const Engine::cVector2& point)
{
    cGameState* state = cApp::m_gameState;
    if (!state || !state->m_collectingHeroes || !tower)
        return false;
    for (int i = 1; i <= m_slotsInUse; ++i) {
        cTowerHeroSlot* slot = getSlot(i);
        if (!slot || !slot->isVisible() || !slot->hitTest(point))
            continue;
        // Both records are copied before anything changes: the swap gets the slot's old record,
        // and the slot then gets the record the tower had before the swap.
        const cHeroTowerProperties taken = tower->getProperties();
        const cHeroTowerProperties present = state->getHeroTowerProperties(i);
        cGame* game = cGame::get();
        if (game && game->getTowersManager())
            game->getTowersManager()->swapHeroTower(tower, present);
        state->setHeroTowerProperties(i, taken);
        rebuild();
        m_placed = true;
        return true;
    }
    return false;
}

bool cHeroSlots::getFirstSlotPoint(Engine::cVector2& out) const
{
    if (m_slotsInUse < 1)
        return false;
    cTowerHeroSlot* slot = getSlot(1);
    if (!slot)
        return false;
    out = slot->getIconPoint();
    return true;
}

int cHeroSlots::readFromState()
{
    cGameState* state = cApp::m_gameState;
    if (!state)
        return m_slotsInUse;
    // Entries of the list beyond the slots in use keep their old content.
    for (int i = 1; i <= m_slotsInUse; ++i)
        m_list[static_cast<size_t>(i - 1)] = state->getHeroTowerProperties(i);
    return m_slotsInUse;
}

// Without rebuildWidgets the slots keep the places and visibility of the last layout, even if a
// record became empty or filled.
void cHeroSlots::writeToState(bool rebuildWidgets)
{
    cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    for (int i = 1; i <= m_slotsInUse; ++i)
        state->setHeroTowerProperties(i, m_list[static_cast<size_t>(i - 1)]);
    if (rebuildWidgets)
        rebuild();
}

void cHeroSlots::buySlot()
{
    cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    if (state->getStars() < m_slotPrice) {
        if (cGame* game = cGame::get())
            game->openBuyStars();
        m_dialogShown = false;
        return;
    }
    // The purchase is also added to the stored count under kBoughtKey, which the constructor adds
    // to the layout's number, so the slot is there again next time.
    state->setStars(state->getStars() - m_slotPrice);
    reportSpent("HeroSlots", kBoughtKey, m_slotPrice, "stars");
    cGameState::addInt(kBoughtKey, 1);
    m_slotsInUse = std::min(m_slotsInUse + 1, m_slotsTotal);
    rebuild();
    m_dialogShown = false;
}

void cHeroSlots::save(Engine::iFile* file)
{
    cGameState* state = cApp::m_gameState;
    if (!file || !state)
        return;
    // The count is the total, not the slots in use, so unused slots are written as well. The
    // records come from the state; changes in m_list need writeToState first.
    const int32_t count = static_cast<int32_t>(m_list.size());
    file->write(&count, sizeof count);
    for (int32_t i = 1; i <= count; ++i)
        state->getHeroTowerProperties(i).save(file);
}

// A null file or a missing game state reads nothing and is not reported as damage.
bool cHeroSlots::loadBlock(Engine::iFile* file)
{
    cGameState* state = cApp::m_gameState;
    if (!file || !state)
        return true;
    int32_t count = 0;
    // The count is checked before any record is stored, so a bad one leaves the state unchanged.
    if (!readValue(file, count) || count < 0 || count > kMaxBlockSlots) {
        Platform::log("(EE) Hero slots block: bad slot count %d", count);
        markDamaged(file);
        return false;
    }
    for (int32_t i = 1; i <= count; ++i) {
        int32_t length = 0;
        // A later bad record does not undo the earlier ones already in the state, which is why the
        // widgets are rebuilt before returning. The length limit is checked before memory is
        // reserved for the text.
        if (!readValue(file, length) || length < -1 || length > cHeroTowerProperties::kMaxTextLength) {
            Platform::log("(EE) Hero slots block: bad record %d", i);
            markDamaged(file);
            rebuild();
            return false;
        }
        // A length of 0 or -1 has no text after it, and the slot is overwritten with a default
        // record.
        cHeroTowerProperties properties;
        if (length > 0) {
            std::string text(static_cast<size_t>(length), '\0');
            // This read has itself come up short, so markDamaged is not needed here.
            if (file->read(&text[0], text.size()) != text.size()) {
                Platform::log("(EE) Hero slots block: record %d ends early", i);
                rebuild();
                return false;
            }
            properties.fromString(text.c_str());
        }
        state->setHeroTowerProperties(i, properties);
    }
    rebuild();
    return true;
}
