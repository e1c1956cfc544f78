#pragma once
// The control shown with the prize-box notification (kind 27): eight box
// sprites over a back sprite, lit one per box found; when the banner has
// slid in the next box lights up with the prize effect. The game state
// owns it.

#include "cNotificationControl.h"

#include "system/particles/cParticleEffect.h"

#include "cVector2.h"

#include <array>
#include <memory>

namespace Engine {
class iXML;
}
class gfxSprite;

class cPrizeBoxAdditionalContol : public cNotificationControl {
public:
    static constexpr int kNotificationKind = 27;
    static constexpr size_t kBoxes = 8;

    cPrizeBoxAdditionalContol();
    ~cPrizeBoxAdditionalContol() override;

    void move(const Engine::cVector2& offset) override;
    // Lights box min(count, 7) with the prize effect and counts it.
    void onShown() override;
    void draw() override;
    // Every sprite back at its stored position.
    void onHidden() override;
    // The game state owns the control.
    void release() override {}
    // Once: "prize_box_control" of the level layout (its root given).
    void load(const Engine::iXML* layout);

    bool isLoaded() const { return m_loaded; }
    unsigned getCount() const { return m_count; }
    bool isBoxVisible(size_t i) const { return i < kBoxes && m_boxes[i].visible; }
    gfxSprite* getBox(size_t i) const { return i < kBoxes ? m_boxes[i].sprite.get() : nullptr; }
    gfxSprite* getBack() const { return m_back.get(); }
    cEmitter* getPrizeEffect() const { return m_prizeEffect.get(); }

private:
    struct sBox {
        std::unique_ptr<gfxSprite> sprite;
        bool visible = false;
        Engine::cVector2 position;
    };

    unsigned m_count = 0;
    std::array<sBox, kBoxes> m_boxes;
    std::unique_ptr<gfxSprite> m_back;
    Engine::cVector2 m_backPosition;
    cFreeEmitterPtr m_prizeEffect;
    Engine::cVector2 m_effectPoint;
    bool m_loaded = false;
};
