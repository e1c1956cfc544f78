#pragma once
// The hero slots of the tower bar: one widget per slot in use (the game
// state's hero slot map holds what each slot keeps), the extra-slot button
// while hero towers are collected, and a working copy of the slots that
// the level moves in and out of the game state. Its resume block is the
// text form of every slot, one length-prefixed record each.

#include "state/iSerializable.h"
#include "system/buttons/guiButton.h"

#include "state/cHeroTowerProperties.h"
#include "cVector2.h"

#include <cstdint>
#include <memory>
#include <vector>

class cTowerBase;
class cTowerHeroSlot;
class gfxSprite;
class guiManager;
namespace Engine { class iXML; }

// The button that buys one more hero slot; id 100.
class cHeroTowerSlotAdditional : public guiButton {
public:
    static constexpr int kId = 100;
    explicit cHeroTowerSlotAdditional(const Engine::iXML* hero) : guiButton(kId, hero, "slot_additional") {}
    void setPosition(const Engine::cVector2& position) override { guiButton::setPosition(position); }
};

class cHeroSlots : public iSerializable {
public:
    static constexpr const char* kBoughtKey = "hero_towers_additional";
    // Caps of a resume block: records and bytes of one record.
    static constexpr int32_t kMaxBlockSlots = 256;

    // The layout root of the tower bar ("hero", "slots", "icon_game_frame").
    explicit cHeroSlots(const Engine::iXML* root);
    ~cHeroSlots() override;
    cHeroSlots(const cHeroSlots&) = delete;
    cHeroSlots& operator=(const cHeroSlots&) = delete;

    void draw();
    // The kind of the pressed slot's tower, -1 for none; the game state's
    // selected hero slot becomes minus the slot number.
    int onTap(float dt);
    void setOffset(const Engine::cVector2& offset);
    void rebuild();
    // Whether the point lies on a slot; that slot shows the tower's kind faintly.
    bool highlightSlot(const cTowerBase* tower, const Engine::cVector2& point);
    // The same for a tower kind (-1: no slot shows anything).
    bool highlightKind(int kind, const Engine::cVector2& point);
    // While collecting: the tower goes into the slot under the point and the
    // tower the slot held (when any) stands in its place.
    bool placeTower(cTowerBase* tower, const Engine::cVector2& point);
    const Engine::cVector2& getTappedPoint() const { return m_tappedPoint; }
    const Engine::cVector2& getIconsStep() const { return m_iconsStep; }
    // Slot 1's icon point; false without a slot in use.
    bool getFirstSlotPoint(Engine::cVector2& out) const;
    const std::vector<cHeroTowerProperties>& getSlots() const { return m_list; }
    // The game state's slots 1.. in use into the list; answers the slots in use.
    int readFromState();
    // The list into the game state's slots 1.. in use.
    void writeToState(bool rebuildWidgets);
    bool isDialogClosed() const { return !m_dialogShown; }

    // Buy-slot dialog buttons: buy (stars permitting) and close.
    void buySlot();
    void closeDialog() { m_dialogShown = false; }

    void save(Engine::iFile* file) override;
    void load(Engine::iFile* file) override { loadBlock(file); }
    // False on a damaged block: a count or length beyond its cap, or a
    // block that ends early; the file is then read to its end.
    bool loadBlock(Engine::iFile* file);

    int getSlotsTotal() const { return m_slotsTotal; }
    int getSlotsInUse() const { return m_slotsInUse; }
    int getSlotPrice() const { return m_slotPrice; }
    bool isPlaced() const { return m_placed; }
    void setPlaced(bool placed) { m_placed = placed; }
    guiManager& widgets() const { return *m_widgets; }
    cTowerHeroSlot* getSlot(int number) const;

private:
    const Engine::iXML* m_slots = nullptr;
    const Engine::iXML* m_hero = nullptr;
    const Engine::iXML* m_frame = nullptr;
    unsigned int m_anchor = 0;
    int32_t m_slotsTotal = 1;
    int32_t m_slotsInUse = 1;
    int32_t m_slotPrice = 0;
    bool m_placed = false;
    Engine::cVector2 m_iconsStep{0, 0};
    Engine::cVector2 m_rankDelta{0, 0};
    Engine::cVector2 m_rankIconDelta{0, 0};
    Engine::cVector2 m_startPosition{0, 0};
    Engine::cVector2 m_tappedPoint{0, 0};
    Engine::cVector2 m_offset{0, 0};
    std::unique_ptr<guiManager> m_widgets;
    std::unique_ptr<gfxSprite> m_slotSprite;
    // The buy-slot dialog is the level's (cGame::openBuyHeroSlot); this is whether it is up.
    bool m_dialogShown = false;
    std::vector<cHeroTowerProperties> m_list;
};
