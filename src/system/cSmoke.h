#pragma once
// A smoke trail attached to a unit: a managed emitter of the particle
// manager kept at an offset from its owner, turning with it.

#include "cVector2.h"

namespace Engine { class iXML; }

class cEmitter;

class cSmoke {
public:
    // "position" (the offset from the owner) and "name" (the effect).
    explicit cSmoke(const Engine::iXML* element);
    // Asks the particle manager to remove the emitter.
    virtual ~cSmoke();

    cSmoke(const cSmoke&) = delete;
    cSmoke& operator=(const cSmoke&) = delete;

    // The emitter follows ownerPosition + R x offset; R is the owner's
    // rotation as the rows of a 3 x 4 rotation matrix (only the upper-left
    // 2 x 2 part is read).
    void setPosition(const Engine::cVector2& ownerPosition, const float (&rotation)[3][4]);

    const Engine::cVector2& getOffset() const { return m_offset; }
    cEmitter* getEmitter() const { return m_emitter; }

private:
    Engine::cVector2 m_offset{0, 0};
    cEmitter* m_emitter = nullptr;
};
