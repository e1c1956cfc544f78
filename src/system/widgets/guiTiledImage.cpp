/*
 * Cuts one texture region into a grid of three by three sprites and draws them as a frame of
 * variable size. The constructor does all the measuring: it works out the cap sizes, the number of
 * middle tiles and the source rectangle of each part. draw then only adds up part sizes and repeat
 * counts from the top-left corner. Position, anchor and offset belong to the whole frame, while
 * the sprites are drawn at coordinates computed for them.
 */
#include "guiTiledImage.h"

#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "Platform.h"
#include "cRect.h"
#include "iXML.h"

#include <algorithm>

namespace {

// The right and bottom fields carry a width and a height here, not edges; the constructor reads
// the sprite's rectangle in the same way.
Engine::cRect region(int x, int y, int width, int height)
{
    Engine::cRect rect;
    rect.left = static_cast<float>(x);
    rect.top = static_cast<float>(y);
    rect.right = static_cast<float>(width);
    rect.bottom = static_cast<float>(height);
    rect.empty = false;
    return rect;
}

// Repeats that fit the span; a tile of size 0 is refused.
int32_t fitTiles(float span, int32_t tile, const char* axis)
{
    // Dividing by a zero tile would give a value that cannot be converted to an integer.
    if (tile == 0) {
        Platform::log("(EE) guiTiledImage: tile size %s is 0, no middle tiles", axis);
        return 0;
    }
    // The division is cut to whole tiles: a span of 84 with tiles of 16 gives 5, and a negative
    // span gives 0.
    return std::max<int32_t>(0, static_cast<int32_t>(span / static_cast<float>(tile)));
}

} // namespace

guiTiledImage::guiTiledImage(int id, const Engine::iXML* element) : guiObject(id)
{
    if (element)
        m_depth << element->getAttribute("deep");

    auto topLeft = std::make_unique<gfxSprite>(element, nullptr);
    // The anchor moves from the sprite to the widget and the sprite's own is cleared, so that draw
    // anchors the frame once as a whole. This comes before cloning, as the other parts are made
    // from this sprite.
    m_anchor = topLeft->getAnchor();
    topLeft->setAnchor(0);
    topLeft->setHotspot(Engine::cPoint(0, 0));
    for (int part = TOP; part < PART_COUNT; ++part)
        m_parts[part].reset(topLeft->clone());
    // Moved in last because the loop above still clones from it. From here on all nine slots are
    // filled, even for a null element, and the other methods use them without a test.
    m_parts[TOP_LEFT] = std::move(topLeft);
    if (!element)
        return;

    Engine::cRect whole;
    m_parts[TOP_LEFT]->getRect(whole);
    const int32_t rx = static_cast<int32_t>(whole.left);
    const int32_t ry = static_cast<int32_t>(whole.top);
    const int32_t rw = static_cast<int32_t>(whole.right);
    const int32_t rh = static_cast<int32_t>(whole.bottom);

    Engine::cPoint tile;
    tile << element->getAttribute("tile_size");
    m_tiles << element->getAttribute("tiles_count");
    Engine::cVector2 extents;
    extents << element->getAttribute("extents");
    m_position << element->getAttribute("position");

    // Column widths and row heights; a negative size (extents smaller than
    // the caps) is kept at 0.
    const int32_t left = std::max<int32_t>(0, (rw - tile.x) / 2);
    // What the tile leaves of the region is shared by the two caps: a height of 48 with a tile of
    // 16 gives 16 for each.
    const int32_t top = std::max<int32_t>(0, (rh - tile.y) / 2);
    int32_t right = left;
    // With both a tile count and an extent given, the right cap takes the remainder: extent 100,
    // left cap 8 and 5 tiles of 16 leave 12.
    if (m_tiles.x != 0 && extents.x != 0.0f)
        right = std::max<int32_t>(0, static_cast<int32_t>(extents.x) - left - m_tiles.x * tile.x);
    int32_t bottom = top;
    if (m_tiles.y != 0 && extents.y != 0.0f)
        bottom = std::max<int32_t>(0, static_cast<int32_t>(extents.y) - top - m_tiles.y * tile.y);
    // Without a count, the tiles are fitted between the caps: extent 100 less two caps of 8 leaves
    // 84, so 5 tiles of 16. This needs the final cap widths and so comes after them.
    if (m_tiles.x == 0)
        m_tiles.x = fitTiles(extents.x - static_cast<float>(left + right), tile.x, "x");
    if (m_tiles.y == 0)
        m_tiles.y = fitTiles(extents.y - static_cast<float>(top + bottom), tile.y, "y");
    // A negative count from the element would shift the far caps backwards in draw, which
    // multiplies by it.
    m_tiles.x = std::max<int32_t>(0, m_tiles.x);
    m_tiles.y = std::max<int32_t>(0, m_tiles.y);

    const int32_t widths[3] = {left, tile.x, right};
    const int32_t heights[3] = {top, tile.y, bottom};
    int32_t x = rx;
    for (int column = 0; column < 3; ++column) {
        int32_t y = ry;
        for (int row = 0; row < 3; ++row) {
            // The index follows the order of ePart, row by row.
            m_parts[row * 3 + column]->setRect(region(x, y, widths[column], heights[row]));
            if (tile.y != rh)
                y += heights[row];
        }
        // A tile as wide as the region leaves no caps to step over, so all columns start at the
        // same x. A right cap made from the remainder then shows the beginning of the tile, like a
        // repeat that is cut off.
        if (tile.x != rw)
            x += widths[column];
    }
}

guiTiledImage::~guiTiledImage() = default;

void guiTiledImage::draw()
{
    float x = m_position.x + m_offset.x;
    float y = m_position.y + m_offset.y;
    // A frame placed relative to its parent gets no screen anchor here; its position and offset
    // already say where it goes.
    if (!getAnchorRelativeParent())
        applyScreenAnchor(&m_anchor, x, y);

    auto width = [this](ePart part) { return static_cast<float>(m_parts[part]->getDrawWidth()); };
    auto height = [this](ePart part) { return static_cast<float>(m_parts[part]->getDrawHeight()); };

    // Distance from the top row to the bottom row: a top cap of 8 and 3 side tiles of 16 give 56.
    const float m = height(TOP_LEFT) + static_cast<float>(m_tiles.y) * height(LEFT);
    m_parts[TOP_LEFT]->draw(x, y);
    m_parts[BOTTOM_LEFT]->draw(x, y + m);

    float c = x + width(TOP_LEFT);
    for (int32_t i = 0; i < m_tiles.x; ++i) {
        m_parts[TOP]->draw(c, y);
        m_parts[BOTTOM]->draw(c, y + m);
        c += width(TOP);
    }
    // After the loop c stands just past the last top tile, or right beside the left corner when
    // there are no tiles.
    m_parts[TOP_RIGHT]->draw(c, y);
    m_parts[BOTTOM_RIGHT]->draw(c, y + m);

    if (m_tiles.y > 0) {
        const float b = width(TOP_LEFT) + static_cast<float>(m_tiles.x) * width(TOP);
        float r = y + height(TOP_LEFT);
        for (int32_t i = 0; i < m_tiles.y; ++i) {
            m_parts[LEFT]->draw(x, r);
            m_parts[RIGHT]->draw(x + b, r);
            r += height(LEFT);
        }
    }

    for (int32_t j = 0; j < m_tiles.y; ++j)
        for (int32_t k = 0; k < m_tiles.x; ++k)
            m_parts[CENTER]->draw(x + width(TOP_LEFT) + static_cast<float>(k) * width(CENTER),
                                  y + height(TOP_LEFT) + static_cast<float>(j) * height(CENTER));
}

bool guiTiledImage::getAnchorRelativeParent()
{
    // The setter writes the flag to all nine parts, so the first one can answer for them.
    return m_parts[TOP_LEFT]->getAnchorRelativeParent();
}

void guiTiledImage::setAnchorRelativeParent(bool relative)
{
    for (auto& part : m_parts)
        part->setAnchorRelativeParent(relative);
}

void guiTiledImage::reloadTextures()
{
    m_parts[TOP_LEFT]->reloadTexture();
}
