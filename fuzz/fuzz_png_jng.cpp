// Arbitrary PNG and JNG bytes through the libmng decoder (texture files of
// the packs and downloaded web images).

#include "resource/TextureImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The texture layer hands libmng PNG and JNG data only.
    const Engine::eImageKind kind = Engine::getImageKind(data, size);
    if (kind != Engine::IK_PNG && kind != Engine::IK_JNG)
        return 0;
    uint32_t width = 0, height = 0;
    bool alpha = false;
    std::vector<uint8_t> pixels;
    try {
        Engine::decodeMngImage(data, static_cast<uint32_t>(size), width, height, pixels, alpha, 1024);
    } catch (const char*) {
        return 0;
    }
    if (pixels.size() != size_t(width) * height * (alpha ? 4 : 3))
        __builtin_trap();
    return 0;
}
