#pragma once
// A smoke trail attached to a unit: a managed emitter of the particle
// manager kept at an offset from its owner, turning with it.

#include "cVector2.h"
#include "system/drawing/cMatrix.h"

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

    // The emitter follows ownerPosition + R x offset, R the owner's rotation
    // (only its upper-left 2 x 2 part is read).
    void setPosition(const Engine::cVector2& ownerPosition, const cMatrix& ownerRotation);

    const Engine::cVector2& getOffset() const { return m_offset; }
    cEmitter* getEmitter() const { return m_emitter; }

private:
    Engine::cVector2 m_offset{0, 0};
    cEmitter* m_emitter = nullptr;
};
