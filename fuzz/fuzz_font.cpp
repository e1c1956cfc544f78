// Engine fonts ("fnt" glyph files) come from packs, the writable folder's
// among them: the reader either refuses the file with its one message or
// keeps exactly the ranges and glyph records the file declares.

#include "resource/cFont.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<Engine::cFont> font;
    try {
        font = std::make_unique<Engine::cFont>("fuzz.fnt", data, size);
    } catch (const Engine::cString& error) {
        if (error != "Specified resourse (fuzz.fnt) is not font.")
            std::abort();
        return 0;
    }
    // 12 header bytes, 6 per range and 20 per glyph.
    const uint64_t bytes = 12 + 6 * static_cast<uint64_t>(font->getRanges().size()) +
                           20 * static_cast<uint64_t>(font->getCoords().size());
    if (bytes > size)
        std::abort();
    for (const auto& entry : font->getRanges())
        if (entry.first != entry.second.last)
            std::abort();
    return 0;
}
