#pragma once
// An animated menu background: named free emitters read from the children
// of a layout's "particles" element, drawn together.

#include "cParticleEffect.h"

#include "cVector2.h"

#include <map>
#include <string>

namespace Engine { class iXML; }

class cBackground {
public:
    cBackground() = default;
    virtual ~cBackground();

    cBackground(const cBackground&) = delete;
    cBackground& operator=(const cBackground&) = delete;

    // Replaces the effects with those of the element's "particles" child;
    // the offset moves every position, the argument goes to createEmitter.
    virtual void load(const Engine::iXML* element, const Engine::cVector2& offset, int argument);
    virtual void draw();
    virtual void notify(int) {}
    virtual void clear();

    // The emitter stored under that key, or null.
    cEmitter* get(const std::string& key) const;
    const std::map<std::string, cFreeEmitterPtr>& getEmitters() const { return m_emitters; }

private:
    std::map<std::string, cFreeEmitterPtr> m_emitters;
};
