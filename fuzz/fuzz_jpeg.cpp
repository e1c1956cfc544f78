// Arbitrary bytes through the JPEG decoder (texture files of the packs and
// downloaded web images).

#include "resource/TextureImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    if (Engine::decodeJpegImage(data, static_cast<uint32_t>(size), width, height, pixels, 1024)) {
        if (pixels.size() != size_t(width) * height * 4)
            __builtin_trap();
        for (size_t i = 3; i < pixels.size(); i += 4)
            if (pixels[i] != 255)
                __builtin_trap();
    } else if (width != 0 || height != 0 || !pixels.empty()) {
        __builtin_trap();
    }
    return 0;
}
