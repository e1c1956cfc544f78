#pragma once
// The engine font (type 2), read from a "fnt" glyph file: character ranges
// and the glyph records, kept as they are in the file.

#include "cResource.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace Engine {

class cFont : public cResource {
public:
    // The 32-bit value at the start of a font file (the bytes "tnof").
    static constexpr uint32_t kSignature = 0x666F6E74u;

    struct RANGE {
        int first = 0;
        int last = 0;
        uint16_t third = 0;
    };
    // Five floats per glyph, in file order.
    struct COORD {
        float values[5] = {};
    };

    // Reads the file of that name at once. A file that is not a font, or
    // ends before its declared ranges and records, throws the text (cString)
    // "Specified resourse (" + name + ") is not font.".
    explicit cFont(const cString& name);
    // The same over bytes in memory.
    cFont(const cString& name, const uint8_t* data, size_t size);

    eResourceType getType() const override { return RT_FONT; }

    // Keyed by the last code of each range.
    const std::map<int, RANGE>& getRanges() const { return m_ranges; }
    const std::vector<COORD>& getCoords() const { return m_coords; }

    // Registers the font kind with the resource manager, when one exists.
    static void registerWithResourceManager();

private:
    void read(const uint8_t* data, size_t size);

    std::map<int, RANGE> m_ranges;
    std::vector<COORD> m_coords;
};

} // namespace Engine
