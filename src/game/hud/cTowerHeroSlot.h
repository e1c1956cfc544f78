#pragma once
// One hero slot of the tower bar: the empty-slot picture, or the button of
// the hero tower it holds (the kind's picture with its hero price), its
// rank icon and its perk icon; while a tower is carried over it, that
// kind's button shows faintly.

#include "cTowerSlot.h"
#include "system/widgets/guiObject.h"

#include "cVector2.h"

#include <array>
#include <memory>

class cHeroTowerProperties;
class gfxAnimation2;
class gfxSprite;
namespace Engine { class iXML; }

// The button of a kind in a hero slot; its price is the kind's hero price.
class cTowerHeroSlotPublic : public cTowerSlot {
public:
    cTowerHeroSlotPublic(int id, const Engine::iXML* element, int kind);
    void setPosition(const Engine::cVector2& position) override { guiButton::setPosition(position); }
    void setAnchor(unsigned int anchor) override { guiButton::setAnchor(anchor); }
    int getHeroKind() const { return m_kind; }

private:
    int m_kind;
};

class cTowerHeroSlot : public guiObject {
public:
    // Child i (0..3) of the slots element makes the button of kind i; the
    // frame element is drawn over the perk icon.
    cTowerHeroSlot(int id, const Engine::iXML* slots, const Engine::cVector2& rankIconDelta,
                   const Engine::cVector2& rankDelta, const Engine::iXML* frame);
    ~cTowerHeroSlot() override;

    void draw() override;
    int update(float frameTime) override;
    bool hitTest(const Engine::cVector2& point) override;
    int onClick(bool down) override;
    void setHovered(bool hovered) override;
    // The icon point.
    Engine::cVector2 getPosition() override { return getIconPoint(); }
    void setPosition(const Engine::cVector2& position) override { m_position = position; }
    void reloadTextures() override {}

    virtual void setPrice(int price);
    // The position mapped by the slot sprite's anchor, plus the offset.
    virtual Engine::cVector2 getIconPoint();
    virtual void setSlotSprite(gfxSprite* sprite) { m_slotSprite = sprite; }
    virtual void setSlotAnchor(unsigned int anchor);
    virtual void enable(bool on) { m_enabled = on; }
    // The faint button of that kind while a tower is carried over; -1: none.
    virtual void setHighlight(int kind);
    // The game state's entry of the slot (not owned); null or kind -1: empty.
    virtual void setProperties(cHeroTowerProperties* properties);
    // The game state's entry is looked up again each time: a profile load
    // refills the state's map and would leave a kept pointer dangling.
    virtual cHeroTowerProperties* getProperties() const;

    cTowerHeroSlotPublic* getCurrentButton() const { return m_current; }
    cTowerHeroSlotPublic* getHighlightButton() const { return m_highlight; }
    cTowerHeroSlotPublic* getPublicButton(int kind) const;
    gfxAnimation2* getRankIcon() const { return m_rankIcon; }
    gfxAnimation2* getHeroIcon() const { return m_heroIcon; }

private:
    Engine::cVector2 drawPoint() const;

    cTowerHeroSlotPublic* m_current = nullptr;
    cTowerHeroSlotPublic* m_highlight = nullptr;
    gfxSprite* m_slotSprite = nullptr;
    unsigned int m_anchor = 0;
    gfxAnimation2* m_rankIcon = nullptr;
    gfxAnimation2* m_heroIcon = nullptr;
    std::unique_ptr<gfxAnimation2> m_iconFrame;
    const Engine::iXML* m_frameElement = nullptr;
    Engine::cVector2 m_rankDelta;
    Engine::cVector2 m_rankIconDelta;
    Engine::cVector2 m_position;
    std::array<std::unique_ptr<cTowerHeroSlotPublic>, 4> m_publics;
    cHeroTowerProperties* m_properties = nullptr;
    // m_properties was the game state's entry of slot m_id.
    bool m_stateEntry = false;
};
