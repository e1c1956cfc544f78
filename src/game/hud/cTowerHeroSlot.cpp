/*
 * Shows one hero slot and passes input on to the button of the tower in it. The constructor builds
 * up to four buttons, one per kind; setProperties picks the current one and finds its icons
 * through the tower tree and the perks, and draw, hitTest, onClick and update work on that choice.
 * The choice is cached, so setProperties has to be called again when the kind or the path in the
 * tree changes. setHighlight selects a button independently, and draw then shows it instead of the
 * normal picture.
 */
#include "cTowerHeroSlot.h"

#include "game/towers/cNode.h"
#include "game/towers/cPerks.h"
#include "game/towers/cTowersHierarchy.h"
#include "system/drawing/gfxAnimation2.h"
#include "system/drawing/gfxSprite.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "state/cHeroTowerProperties.h"
#include "iXML.h"

cTowerHeroSlotPublic::cTowerHeroSlotPublic(int id, const Engine::iXML* element, int kind)
    : cTowerSlot(id, element), m_kind(kind)
{
    const cTowersHierarchy* tree = cApp::m_towersHierarchy;
    // The price is read once, at construction, and is 0 without a tree or for a negative kind. The
    // sign is tested before the cast, which would turn -1 into a huge index.
    setPrice(tree && kind >= 0 ? tree->getHeroPrice(static_cast<unsigned>(kind)) : 0);
}

// The frame element is kept as a bare pointer and read again by later setProperties calls, so its
// XML must outlive the slot.
cTowerHeroSlot::cTowerHeroSlot(int id, const Engine::iXML* slots, const Engine::cVector2& rankIconDelta,
                               const Engine::cVector2& rankDelta, const Engine::iXML* frame)
    : guiObject(id), m_frameElement(frame), m_rankDelta(rankDelta), m_rankIconDelta(rankIconDelta)
{
    if (!slots)
        return;
    // A missing child leaves its entry null, so whoever takes a button from m_publics has to check
    // it. The buttons all carry the slot's own id.
    for (size_t kind = 0; kind < m_publics.size(); ++kind) {
        Engine::iXML* child = nullptr;
        if (slots->getChild(kind, child) && child)
            m_publics[kind] = std::make_unique<cTowerHeroSlotPublic>(id, child, static_cast<int>(kind));
    }
}

cTowerHeroSlot::~cTowerHeroSlot() = default;

cTowerHeroSlotPublic* cTowerHeroSlot::getPublicButton(int kind) const
{
    if (kind < 0 || kind >= static_cast<int>(m_publics.size()))
        return nullptr;
    return m_publics[static_cast<size_t>(kind)].get();
}

void cTowerHeroSlot::setProperties(cHeroTowerProperties* properties)
{
    m_properties = properties;
    cGameState* state = cApp::m_gameState;
    // True only when the pointer is the address of the state's own entry for this slot; count
    // comes first, so the lookup is made only for an id the state holds. getProperties uses the
    // flag to choose between a fresh lookup and the stored pointer.
    m_stateEntry = properties && state && state->heroTowers().count(m_id) &&
                   &state->getHeroTowerProperties(m_id) == properties;
    // Everything derived from the previous tower is dropped before the early returns, so an
    // emptied slot keeps none of it.
    m_rankIcon = nullptr;
    m_heroIcon = nullptr;
    m_current = nullptr;
    m_iconFrame.reset();
    if (!properties || properties->m_kind == -1)
        return;
    const cTowersHierarchy* tree = cApp::m_towersHierarchy;
    const int kind = properties->m_kind;
    const cNode* node = tree && kind >= 0 ? tree->getNode(static_cast<unsigned>(kind)) : nullptr;
    // A kind outside the tree shows as an empty slot.
    if (!node)
        return;
    // Along the stored path; a missing branch stops at the deepest node there is.
    for (int level = 0; level < properties->m_treeLevel; ++level) {
        // Any branch value other than 1, also -1, leads to child 0. With a tree level of 2 and
        // stored branches 1 and 0, the walk goes to child 1 of the kind's node and then to child 0
        // of that one.
        const int branch = properties->getBranch(level);
        const cNode* child = node->getChild(branch == 1 ? 1u : 0u);
        if (!child)
            break;
        node = child;
    }
    if (const cPerks* perks = cApp::m_perks) {
        const Engine::cString& name = node->getIconName();
        m_rankIcon = perks->getRankIcon(name.c_str(), 1);
        m_heroIcon = perks->getHeroIcon(name.c_str());
    }
    if (m_frameElement)
        m_iconFrame = std::make_unique<gfxAnimation2>(m_frameElement);
    m_current = getPublicButton(kind);
}

cHeroTowerProperties* cTowerHeroSlot::getProperties() const
{
    if (m_stateEntry && cApp::m_gameState)
        return &cApp::m_gameState->getHeroTowerProperties(m_id);
    return m_properties;
}

void cTowerHeroSlot::setSlotAnchor(unsigned int anchor)
{
    m_anchor = anchor;
    if (m_slotSprite)
        m_slotSprite->setAnchor(anchor);
    for (auto& button : m_publics)
        if (button)
            button->setAnchor(anchor);
}

void cTowerHeroSlot::setHighlight(int kind)
{
    // getPublicButton returns null for -1, which ends the highlight.
    m_highlight = getPublicButton(kind);
}

void cTowerHeroSlot::setPrice(int price)
{
    // The new price stays on this kind's button; setProperties does not put the hero price back.
    if (m_current)
        m_current->setPrice(price);
}

Engine::cVector2 cTowerHeroSlot::drawPoint() const
{
    return Engine::cVector2(m_offset.x + m_position.x, m_offset.y + m_position.y);
}

Engine::cVector2 cTowerHeroSlot::getIconPoint()
{
    Engine::cVector2 p = m_position;
    if (m_slotSprite) {
        // applyAnchor moves p according to the sprite's own anchor, so that anchor is set first.
        m_slotSprite->setAnchor(m_anchor);
        m_slotSprite->applyAnchor(p);
    }
    return Engine::cVector2(p.x + m_offset.x, p.y + m_offset.y);
}

void cTowerHeroSlot::draw()
{
    const Engine::cVector2 p = drawPoint();
    const cHeroTowerProperties* properties = getProperties();
    if (m_highlight) {
        m_highlight->setAnchor(m_anchor);
        m_highlight->setPosition(p);
        m_highlight->updateVisual();
        gfxSprite* sprite = m_highlight->getCurrentSprite();
        // The alpha is lowered for this one draw only. The whole colour is saved and put back,
        // because the same button may also be the slot's current one.
        const uint32_t color = sprite ? sprite->getColor() : 0;
        if (sprite)
            sprite->setAlpha(0.2f);
        m_highlight->draw();
        if (sprite)
            sprite->setColor(color);
        return;
    }
    if ((!properties || properties->m_kind == -1) && m_slotSprite)
        m_slotSprite->draw(p.x, p.y);
    if (!m_current)
        return;
    m_current->setAnchor(m_anchor);
    m_current->setPosition(p);
    m_current->draw();
    if (m_rankIcon) {
        Engine::cVector2 q(p.x + m_rankDelta.x, p.y + m_rankDelta.y);
        if (m_slotSprite)
            m_slotSprite->applyAnchor(q);
        // The icon comes from cPerks and is not owned here, so its anchor is restored after
        // drawing. The point q has already been through applyAnchor when there is a slot sprite,
        // and the icon itself is drawn with anchor 0.
        const unsigned int anchor = m_rankIcon->getAnchor();
        m_rankIcon->setFrame(properties ? properties->m_level : 0);
        m_rankIcon->setColor(0xFFFFFFFFu);
        m_rankIcon->setAnchor(0);
        m_rankIcon->draw(q.x, q.y);
        m_rankIcon->setAnchor(anchor);
    }
    // At tree level 0 no branch has been taken yet, so there is no perk icon to show.
    if (properties && properties->m_treeLevel > 0 && m_heroIcon) {
        Engine::cVector2 r(p.x + m_rankIconDelta.x, p.y + m_rankIconDelta.y);
        if (m_slotSprite)
            m_slotSprite->applyAnchor(r);
        m_heroIcon->draw(r.x, r.y);
        if (m_iconFrame)
            m_iconFrame->draw(r.x, r.y);
    }
}

int cTowerHeroSlot::update(float frameTime)
{
    if (m_current)
        m_current->update(frameTime);
    if (m_iconFrame)
        m_iconFrame->update(frameTime);
    return m_id;
}

bool cTowerHeroSlot::hitTest(const Engine::cVector2& point)
{
    if (m_current) {
        // Anchor and position are set just as in draw, so the test fits the slot's present place
        // even if it moved since the last draw.
        m_current->setAnchor(m_anchor);
        m_current->setPosition(drawPoint());
        return m_current->hitTest(point);
    }
    if (!m_slotSprite)
        return false;
    // The slot sprite is not owned, so its position is changed only for the test and then
    // restored. The point loses its fraction on the way: 12.7 is tested as 12.
    const Engine::cVector2 saved = m_slotSprite->getPosition();
    m_slotSprite->setPosition(drawPoint());
    const bool hit = m_slotSprite->hitTest(
        Engine::cPoint(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)), 1.0f, 1.0f);
    m_slotSprite->setPosition(saved);
    return hit;
}

int cTowerHeroSlot::onClick(bool down)
{
    // Without a current button a click has no effect and yields 0.
    return m_current ? m_current->onClick(down) : 0;
}

void cTowerHeroSlot::setHovered(bool hovered)
{
    m_hovered = hovered;
    if (m_current)
        m_current->setHovered(hovered);
}
