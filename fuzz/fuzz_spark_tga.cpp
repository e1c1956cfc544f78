// Arbitrary bytes through the particle kit's TGA reader (images stored in
// effect files): sizes, colour maps and run lengths are checked against the
// data, and a decoded image is exactly width x height RGBA pixels.

#include "external/Spark/Particles/CBitmapIO.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace SparkParticles::CBitmapIO;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!LooksLikeTga(data, size))
        return 0;
    for (uint8_t alpha : {uint8_t(255), uint8_t(0)}) {
        uint32_t width = 7, height = 7;
        std::vector<uint8_t> pixels(3, 1);
        const bool ok = DecodeTga(data, size, alpha, width, height, pixels);
        if (ok ? (width == 0 || height == 0 || pixels.size() != size_t(width) * height * 4)
               : (width != 0 || height != 0 || !pixels.empty()))
            __builtin_trap();
    }
    // The kit's entry point over a memory file reaches the same decoder.
    CMemoryFile file(data, int32_t(size));
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    try {
        ReadImage(file, 255, width, height, pixels);
    } catch (...) {
    }
    if (pixels.size() != size_t(width) * height * 4)
        __builtin_trap();
    return 0;
}
