#pragma once
// A base of the player: a box with a cup on it that burns more as the base
// lives drop, blinks its overlay when an enemy gets through, shows rising
// texts for lost and won lives and turns into ruins when no life is left.

#include "cVector2.h"

#include <cstdint>
#include <memory>

class cFloatingText;
class gfxAnimation2;
class gfxSprite;
class iBurn;
namespace Engine { class iXML; }

class cBox {
public:
    // blink states
    enum { kStill = 0, kFadingIn = 1, kFadingOut = 2 };

    cBox() = default;
    virtual ~cBox();
    cBox(const cBox&) = delete;
    cBox& operator=(const cBox&) = delete;

    // "count", "timeout", "box_exploding_pos" (read over the point set
    // before) and the pictures, every position moved by the offset. The
    // burn effect is the Olympic flames in world 600. Nothing without a
    // game state.
    void load(const Engine::iXML* element, const Engine::cVector2& offset);
    void update(float dt);
    // Only the ruins once no life is left.
    void draw();
    // The lives left over the mission's lives; an explosion at zero lives.
    void setRatio(float ratio);
    // "+" and the change of lives, when the frame rate allows.
    void showDelta(int delta);
    // A hit: one blink of count fade-in/fade-out pairs unless one runs or
    // the ratio did not drop.
    void startBlink(float ratio);
    // "-1" near the explosion point, when the frame rate allows.
    void showHit();
    void setColor(uint32_t color);

    void setExplosionPoint(const Engine::cVector2& point) { m_explosionPoint = point; }
    const Engine::cVector2& getExplosionPoint() const { return m_explosionPoint; }
    int32_t getBlinkState() const { return m_blinkState; }
    int32_t getBlinkCounter() const { return m_blinkCounter; }
    int32_t getCount() const { return m_count; }
    float getTimeout() const { return m_timeout; }
    float getOverlayAlpha() const { return m_overlayAlpha; }
    float getRatio() const { return m_ratio; }
    const iBurn* getBurn() const { return m_burn.get(); }
    const cFloatingText* getFloatingText() const { return m_floating.get(); }
    const gfxAnimation2* getBox() const { return m_box.get(); }
    const gfxAnimation2* getRuins() const { return m_ruins.get(); }
    const gfxSprite* getOverlay() const { return m_overlay.get(); }

private:
    void explodeIfLost();
    // A random offset within half the overlay's drawn height.
    Engine::cVector2 textPoint() const;

    int32_t m_blinkState = kStill;
    int32_t m_blinkCounter = 0;
    int32_t m_count = 0;
    float m_blinkTimer = 0;
    float m_timeout = 0;
    float m_overlayAlpha = 0;
    float m_ratio = 1.0f;
    Engine::cVector2 m_explosionPoint{0, 0};
    std::shared_ptr<gfxAnimation2> m_ruins;
    std::shared_ptr<gfxAnimation2> m_box;
    std::shared_ptr<gfxSprite> m_overlay;
    std::shared_ptr<iBurn> m_burn;
    std::shared_ptr<gfxAnimation2> m_cup;
    std::shared_ptr<cFloatingText> m_floating;
};
