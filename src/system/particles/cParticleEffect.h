#pragma once
// A widget playing one named particle effect (a free emitter of the
// particle manager) at an anchored position, optionally clipped to the
// shape of a mask sprite.

#include "system/widgets/guiObject.h"

#include "cVector2.h"

#include <memory>

namespace Engine { class iXML; }

class cEmitter;
class gfxSprite;

// Deletes a free emitter after taking it off the particle manager's list.
struct cFreeEmitterDeleter {
    void operator()(cEmitter* emitter) const;
};
using cFreeEmitterPtr = std::unique_ptr<cEmitter, cFreeEmitterDeleter>;

class cParticleEffect : public guiObject {
public:
    // "name", "position" (+ offset), "anchor", "visible", "enable" and an
    // optional child "mask"; the argument is handed to createEmitter.
    cParticleEffect(int id, const Engine::iXML* element, const Engine::cVector2& offset, int argument);
    ~cParticleEffect() override;

    void draw() override;
    void setOffset(const Engine::cVector2& offset) override;
    Engine::cVector2 getPosition() override { return m_position; }
    void setPosition(const Engine::cVector2& position) override;
    unsigned int getAnchor() override { return m_anchor; }
    void setAnchor(unsigned int anchor) override { m_anchor = anchor; }
    bool getAnchorRelativeParent() override { return m_anchorRelativeParent; }
    void setAnchorRelativeParent(bool relative) override { m_anchorRelativeParent = relative; }
    void reloadTextures() override {}

    cEmitter* getEmitter() const { return m_emitter.get(); }
    gfxSprite* getMask() const { return m_mask.get(); }
    // The screen point the effect is placed at (anchor, camera and offset applied).
    const Engine::cVector2& getScreenPoint() const { return m_point; }

protected:
    // Places the emitter and the mask at the anchored position plus the offset.
    void applyPosition();

    cFreeEmitterPtr m_emitter;
    std::unique_ptr<gfxSprite> m_mask;
    Engine::cVector2 m_position{0, 0};
    Engine::cVector2 m_maskOffset{0, 0};
    Engine::cVector2 m_point{0, 0};
    bool m_anchorRelativeParent = false;
    unsigned int m_anchor = 0;
};
