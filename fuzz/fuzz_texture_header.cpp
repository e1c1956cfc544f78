// Arbitrary bytes through the RAW and PVR texture readers (texture files of
// the writable folder's packs), the padding and the software PVRTC decoder.

#include "resource/TextureImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr uint32_t kMaxSide = 512;
    std::string error;
    Engine::sRawImage raw;
    if (Engine::readRawImage(data, size, kMaxSide, raw, error)) {
        // Touch the last pixel byte: it must lie inside the input.
        volatile uint8_t last = raw.pixels[size_t(raw.width) * raw.height * raw.bytesPerPixel - 1];
        (void)last;
    }
    Engine::sPvrImage pvr;
    (void)Engine::readPvrImage(data, size, kMaxSide, pvr, error);

    const Engine::eImageKind kind = Engine::getImageKind(data, size);
    if (kind != Engine::IK_RAW && kind != Engine::IK_PVR)
        return 0;
    Engine::sTextureImageOptions options;
    options.maxSide = kMaxSide;
    for (bool compressed : {false, true}) {
        options.compressedPvrtc = compressed;
        Engine::sTextureImage image;
        if (Engine::prepareTextureImage(data, size, options, image, error) && image.pixelBytes) {
            volatile uint8_t edge = image.pixels[image.pixelBytes - 1];
            (void)edge;
        }
    }
    return 0;
}
