/*
 * Holds nine sprites with one shared position, anchor and repeat count, all prepared by the
 * constructor and then read by draw.
 */
#pragma once
// A scalable frame drawn from one nine-part texture region: corners once,
// edges and centre repeated.

#include "guiObject.h"

#include "cPoint.h"
#include "cVector2.h"

#include <array>
#include <memory>

namespace Engine { class iXML; }

class gfxSprite;

class guiTiledImage : public guiObject {
public:
    // The order matters: the constructor finds a part as row * 3 + column, and PART_COUNT sizes
    // the array.
    enum ePart {
        TOP_LEFT, TOP, TOP_RIGHT,
        LEFT, CENTER, RIGHT,
        BOTTOM_LEFT, BOTTOM, BOTTOM_RIGHT,
        PART_COUNT
    };

    guiTiledImage(int id, const Engine::iXML* element);
    // Defined in the source file, where gfxSprite is a complete type, as deleting the sprites
    // requires.
    ~guiTiledImage() override;

    void draw() override;
    Engine::cVector2 getPosition() override { return m_position; }
    void setPosition(const Engine::cVector2& position) override { m_position = position; }
    unsigned int getAnchor() override { return m_anchor; }
    void setAnchor(unsigned int anchor) override { m_anchor = anchor; }
    bool getAnchorRelativeParent() override;
    void setAnchorRelativeParent(bool relative) override;
    void reloadTextures() override;

    gfxSprite* getPart(ePart part) const { return m_parts[part].get(); }
    const Engine::cPoint& getTilesCount() const { return m_tiles; }

protected:
    Engine::cVector2 m_position;
    std::array<std::unique_ptr<gfxSprite>, PART_COUNT> m_parts;
    // Counts the middle tiles only; at 0 the opposite caps touch.
    Engine::cPoint m_tiles{0, 0};
    unsigned int m_anchor = 0;
};
