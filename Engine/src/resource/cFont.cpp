/*
 * Loads a font from a file or from memory; both constructors end in one parser, which takes the
 * signature, the counted ranges and the counted glyph records in that order.
 */
#include "resource/cFont.h"

#include "iResourceManager.h"
#include "resource/cMeshReader.h"

namespace Engine {

namespace {

constexpr size_t kRangeSize = 6;
constexpr size_t kCoordSize = 20;

} // namespace

cFont::cFont(const cString& name) : cResource(name)
{
    const std::vector<uint8_t> bytes = cMeshReader::readFile(name);
    read(bytes.data(), bytes.size());
}

cFont::cFont(const cString& name, const uint8_t* data, size_t size) : cResource(name)
{
    read(data, size);
}

void cFont::read(const uint8_t* data, size_t size)
{
    const cString notFont = "Specified resourse (" + getName() + ") is not font.";
    cMeshReader reader(data, size);
    // A font that ends early is refused as a whole, before anything is kept.
    try {
        reader.need(4);
        // Thrown as a cString, so the handler below, which catches C strings, lets it pass
        // unchanged.
        if (reader.readU32() != kSignature)
            throw notFont;
        const uint32_t rangeCount = reader.readU32();
        reader.needBlocks(rangeCount, kRangeSize);
        for (uint32_t i = 0; i < rangeCount; ++i) {
            uint16_t record[3];
            reader.readBytes(record, sizeof record);
            RANGE range;
            range.first = record[0];
            range.last = record[1];
            range.third = record[2];
            // With the last code as key, lower_bound finds the candidate range: for ranges ending
            // at 126 and 255, code 65 leads to 126. A later range with the same last code replaces
            // the earlier one.
            m_ranges[range.last] = range;
        }
        const uint32_t coordCount = reader.readU32();
        reader.needBlocks(coordCount, kCoordSize);
        m_coords.resize(coordCount);
        for (COORD& coord : m_coords)
            reader.readBytes(coord.values, sizeof coord.values);
    } catch (const char*) {
        // Turns the reader's own messages into the one text that names the resource.
        throw notFont;
    }
}

void cFont::registerWithResourceManager()
{
    if (iResourceManager::m_this)
        iResourceManager::m_this->registerCreator<iResourceManager::CK_FONT>(
            [](const cString& name) { return new cFont(name); });
}

} // namespace Engine
