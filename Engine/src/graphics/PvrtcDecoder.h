#pragma once
// Software decoding of PVRTC (version 1) compressed images, 2 and 4 bits per
// pixel, for GL contexts without the PVRTC formats.
//
// The data are 64-bit blocks in twiddled (Morton) order: a 32-bit word of
// modulation bits, then a 32-bit word holding the two endpoint colours and
// the modulation mode. A block covers 4 x 4 pixels (4 bpp) or 8 x 4 pixels
// (2 bpp); the endpoint colours are interpolated bilinearly between block
// centres, wrapping around the image.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

// Bytes of PVRTC data for an image of that size: the block grid covers at
// least 2 x 2 blocks. 0 when a size is 0, not a power of two, or above 2^16.
size_t pvrtcDataSize(uint32_t width, uint32_t height, bool twoBitsPerPixel);

// Decodes the image into width x height RGBA8 pixels, rows top first.
// false (and no pixels) when the sizes are unusable or the data are shorter
// than pvrtcDataSize; bytes past that size are not read.
bool decodePvrtc(const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                 bool twoBitsPerPixel, std::vector<uint8_t>& rgba);

} // namespace Engine
