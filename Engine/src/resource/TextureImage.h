#pragma once
// Turning image bytes into the pixels of a GL texture, without touching GL:
// the kind of the data, the RAW and PVR headers, the JPEG and PNG/JNG
// decoders and the power-of-two padding. The graphics device uploads the
// result; the fuzz targets drive the same code without a context.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

enum eImageKind { IK_UNKNOWN, IK_RAW, IK_PNG, IK_JNG, IK_JPEG, IK_PVR };

// The kind by signature: "RAW", the JNG or PNG signature, 0xFF 0xD8, or
// (over 48 bytes) "PVR!" at offset 44. The first four need 4 bytes.
eImageKind getImageKind(const void* bytes, size_t size);

// ---- RAW -------------------------------------------------------------------

constexpr size_t kRawHeaderSize = 8;

struct sRawImage {
    uint32_t pixelFormat = 0;     // 1 = 5-6-5, 2 = 4-4-4-4, 3 = 5-5-5-1, else 8-8-8-8
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerPixel = 0;
    const uint8_t* pixels = nullptr;   // inside the file's bytes
};

// Reads the header and checks it against the file: width and height from
// 1 to maxSide and 8 + width x height x bytes per pixel at most the size.
// false with the reason otherwise.
bool readRawImage(const uint8_t* bytes, size_t size, uint32_t maxSide, sRawImage& out, std::string& error);

// ---- PVR -------------------------------------------------------------------

constexpr size_t kPvrHeaderSize = 52;
constexpr uint32_t kPvrTypePvrtc2 = 24;
constexpr uint32_t kPvrTypePvrtc4 = 25;

struct sPvrImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelType = 0;       // 24 or 25
    uint32_t dataSize = 0;        // from the header
    uint32_t levelSize = 0;       // bytes of the first level (what is uploaded or decoded)
    const uint8_t* data = nullptr;
    bool twoBitsPerPixel() const { return pixelType == kPvrTypePvrtc2; }
};

// Reads the legacy 52-byte header and checks it against the file: pixel type
// 24 or 25; width and height powers of two from 1 to maxSide; 52 + data size
// at most the size, and the data size at least the first level's.
bool readPvrImage(const uint8_t* bytes, size_t size, uint32_t maxSide, sPvrImage& out, std::string& error);

// ---- decoded images ---------------------------------------------------------

// The largest side the decoders accept when the caller names none.
constexpr uint32_t kDefaultMaxImageSide = 16384;

// PNG or JNG through libmng: 8-bit RGB (3 bytes per pixel) when the image's
// alpha depth is below 2 bits, else RGBA. Throws libmng's C strings on
// failure ("Error mng_read." also for sides of 0 or above maxSide).
void decodeMngImage(const void* bytes, uint32_t size, uint32_t& width, uint32_t& height,
                    std::vector<uint8_t>& pixels, bool& hasAlpha, uint32_t maxSide = kDefaultMaxImageSide);

// JPEG through libjpeg into 4 bytes per pixel (alpha 255). On any failure,
// including a truncated file and sides of 0 or above maxSide, width and height
// are 0, no pixels are returned and the answer is false.
bool decodeJpegImage(const void* bytes, uint32_t size, uint32_t& width, uint32_t& height,
                     std::vector<uint8_t>& pixels, uint32_t maxSide = kDefaultMaxImageSide);

// ---- the texture's pixels -----------------------------------------------------

struct sTextureImageOptions {
    uint32_t maxSide = kDefaultMaxImageSide;   // the context's maximum texture size
    bool allowNonPowerOfTwo = false;
    bool compressedPvrtc = false;              // the context takes PVRTC data as they are
};

// What to upload.
struct sTextureImage {
    eImageKind kind = IK_UNKNOWN;
    uint32_t imageWidth = 0, imageHeight = 0;
    uint32_t textureWidth = 0, textureHeight = 0;
    uint32_t format = 0;          // GL format (and internal format)
    uint32_t type = 0;            // GL pixel type
    uint32_t bytesPerPixel = 0;   // 0 for compressed data
    bool compressed = false;      // PVRTC uploaded compressed, format = the GL compressed format
    const uint8_t* pixels = nullptr;   // into the input or into owned
    size_t pixelBytes = 0;
    uint32_t memory = 0;          // bytes the GL texture takes
    std::vector<uint8_t> owned;   // decoded or padded pixels
};

// Smallest power of two (from 1) not below v; 0 above 2^31.
uint32_t nextPowerOfTwo(uint32_t v);

// Makes the texture's pixels from image bytes. Throws "Unknown texture
// format." for data of no known kind and libmng's C strings for broken
// PNG/JNG data; answers false with the reason for data of a known kind that
// cannot be a texture (checked sizes, failed JPEG decode).
bool prepareTextureImage(const void* bytes, size_t size, const sTextureImageOptions& options,
                         sTextureImage& out, std::string& error);

} // namespace Engine
