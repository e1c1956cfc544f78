#pragma once
// The base of the drawing objects, the batched vertex and quad, and the
// anchor helpers of the virtual screen.

#include "cPoint.h"
#include "cVector2.h"

#include <cstdint>

// One batched vertex as handed to GL: position, colour bytes R,G,B,A (the
// little-endian word 0xAABBGGRR), texture coordinates.
struct gfxVertex {
    float x = 0;
    float y = 0;
    uint32_t color = 0xFFFFFFFFu;
    float u = 0;
    float v = 0;
};
static_assert(sizeof(gfxVertex) == 20, "batched vertex layout");

// Four vertices (top-left, top-right, bottom-left, bottom-right) and the
// render key that decides which quads share a draw call.
struct gfxQuad {
    gfxVertex v[4];
    uint32_t texture = 0;
    int blendSrc = 770;  // GL_SRC_ALPHA
    int blendDst = 771;  // GL_ONE_MINUS_SRC_ALPHA
    bool filter = false;
};

class gfxObject {
public:
    virtual ~gfxObject() = default;

    virtual Engine::cVector2 getPosition() const = 0;
    virtual void setPosition(const Engine::cVector2& position) = 0;
    virtual bool getFilter() const = 0;
    virtual void setFilter(bool filter) = 0;
    virtual uint32_t getColor() const = 0;
    virtual void setColor(uint32_t color) = 0;
    virtual float getAlpha() const { return m_alpha; }
    virtual void setAlpha(float alpha) = 0;
    virtual unsigned int getAnchor() const { return m_anchor; }
    virtual void setAnchor(unsigned int anchor) { m_anchor = anchor; }
    virtual bool getAnchorRelativeParent() const { return m_anchorRelativeParent; }
    virtual void setAnchorRelativeParent(bool relative) { m_anchorRelativeParent = relative; }
    virtual void setFlip(bool vertical, bool horizontal);
    virtual void getFlip(bool& vertical, bool& horizontal) const;
    // Moves (x, y) by the screen anchor table of the object's mode.
    virtual void applyAnchor(float& x, float& y) const;
    virtual void applyAnchor(Engine::cVector2& position) const;
    virtual void reloadTexture() = 0;

protected:
    unsigned int m_anchor = 0;
    bool m_anchorRelativeParent = false;
    bool m_flipV = false;
    bool m_flipH = false;
    float m_alpha = 1.0f;
};

// The screen anchor table for *mode (null: none), then adds the camera position.
void applyScreenAnchor(const unsigned int* mode, float& x, float& y);
// Aligns (x, y) inside a box of that centre and size, then adds the camera position.
void applyBoxAnchor(const unsigned int* mode, const Engine::cVector2& centre, const Engine::cPoint& size,
                    float& x, float& y);
// The screen anchor table only (what gfxObject::applyAnchor does).
void applyAnchorTable(unsigned int mode, float& x, float& y);
