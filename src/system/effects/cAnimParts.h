#pragma once
// An animated part of a game unit (a rotor, a flag): a strip animation kept
// at an offset from its owner and turned with it.

#include "cVector2.h"

#include <cstdint>
#include <memory>

class cMatrix;
class gfxAnimation2;
namespace Engine { class iXML; }

class cAnimParts {
public:
    // "position" (the offset in the owner's frame) and the animation of the
    // element itself, playing.
    explicit cAnimParts(const Engine::iXML* element);
    ~cAnimParts();
    cAnimParts(const cAnimParts&) = delete;
    cAnimParts& operator=(const cAnimParts&) = delete;

    // Placed at base + M x offset (the upper-left 2 x 2 of M), drawn at angle.
    void place(const Engine::cVector2& base, float angle, const cMatrix& matrix);
    void setColor(uint32_t color);
    void update(float dt);
    void draw();

    const Engine::cVector2& getPlacedPosition() const { return m_placed; }
    const Engine::cVector2& getOffset() const { return m_offset; }
    float getAngle() const { return m_angle; }
    gfxAnimation2* getAnimation() const { return m_animation.get(); }

private:
    std::unique_ptr<gfxAnimation2> m_animation;
    float m_angle = 0.0f;
    Engine::cVector2 m_offset{0, 0};
    Engine::cVector2 m_placed{0, 0};
};
