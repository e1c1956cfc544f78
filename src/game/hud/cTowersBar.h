#pragma once
// The tower bar of the level: one tower button per kind (at most four), the
// hero slots beside them, a tip balloon naming the pressed kind and the
// "done" button that ends the hero-tower collection. A finger that pressed
// a slot and moves beyond the drag length hands the kind to the level, and
// the bar slides out of the way until no finger is left.

#include "state/iSerializable.h"

#include "cString.h"
#include "cVector2.h"

#include <cstdint>
#include <memory>
#include <vector>

class cHeroSlots;
class cToolTipBack;
class cTowerSlot;
class cXmlHolder;
class guiManager;
namespace Engine { class iXML; }

class cTowersBar : public iSerializable {
public:
    static constexpr const char* kLayoutFile = "game/towers_bar.xml";
    static constexpr int kDoneId = 1;
    static constexpr int kTipId = 2;
    static constexpr int kMaxSlots = 4;
    // Units a second the bar slides.
    static constexpr float kSlideSpeed = 300.0f;
    enum eSlide { Shown = 0, Hiding = 1, Hidden = 2, Showing = 3 };

    // The layout of kLayoutFile.
    cTowersBar();
    // A layout document already read (owned from now on).
    explicit cTowersBar(std::unique_ptr<Engine::iXML> layout);
    ~cTowersBar() override;
    cTowersBar(const cTowersBar&) = delete;
    cTowersBar& operator=(const cTowersBar&) = delete;

    // The kind to take into hand, else -1; *fromHero tells whether it came
    // from a hero slot.
    int update(float dt, bool* fromHero = nullptr);
    void draw();
    // Enters (on) or leaves the hero-tower collection.
    void setHeroPlacement(bool on);
    bool isIdle() const;
    int readHeroSlots();
    void writeHeroSlots(bool rebuild);
    // The tip point of the slot of that kind; false without one.
    bool getSlotPoint(int kind, Engine::cVector2& out) const;

    void save(Engine::iFile* file) override;
    void load(Engine::iFile* file) override;

    int getSlideState() const { return m_slide; }
    float getSlideOffset() const { return m_slideOffset; }
    float getHideDelta() const { return m_hideDelta; }
    bool isCollecting() const { return m_collecting; }
    bool isTracking() const { return m_tracking; }
    float getDragLength() const { return m_dragLength; }
    cHeroSlots* getHeroSlots() const { return m_heroSlots.get(); }
    // The bar's layout document, held while the bar lives.
    const Engine::iXML* getLayout() const;
    cTowerSlot* getSlot(int kind) const;
    cToolTipBack* getTip() const { return m_tip; }
    guiManager& barWidgets() const { return *m_barWidgets; }
    guiManager& slotWidgets() const { return *m_slotWidgets; }
    const std::vector<Engine::cWString>& getTipTexts() const { return m_tipTexts; }
    // The tip text of a kind; empty for a kind without one.
    Engine::cWString tipText(int kind) const;

private:
    void readLayout();
    void stopTracking();

    std::unique_ptr<cXmlHolder> m_layout;
    int32_t m_slide = Shown;
    bool m_idle = true;
    bool m_collecting = false;
    float m_slideOffset = 0.0f;
    float m_hideDelta = 0.0f;
    std::unique_ptr<guiManager> m_barWidgets;
    std::unique_ptr<guiManager> m_slotWidgets;
    std::unique_ptr<cHeroSlots> m_heroSlots;
    int32_t m_pressedIndex = -1;
    bool m_pressedHero = false;
    cToolTipBack* m_tip = nullptr;
    bool m_tracking = false;
    float m_tipWidth = 200.0f;
    float m_dragLength = 5.0f;
    Engine::cVector2 m_tipDelta{0, 0};
    Engine::cVector2 m_pressPoint{0, 0};
    std::vector<Engine::cWString> m_tipTexts;
};
