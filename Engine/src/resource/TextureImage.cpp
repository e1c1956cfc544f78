/*
 * Turns the bytes of an image file into pixels, with the sizes and GL constants needed to upload
 * them as a texture. prepareTextureImage picks the kind by signature and has the matching header
 * reader or decoder deliver the pixels. PVR data returns early, as its sides are already powers of
 * two; the other kinds share a final part that pads the sides where needed and counts the bytes.
 * The result's pixel pointer leads either into the caller's bytes or into the result's own buffer,
 * so input that was neither decoded nor padded has to outlive it.
 */
#include "resource/TextureImage.h"

#include "graphics/PvrtcDecoder.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstring>

#ifndef GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG
#define GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG 0x8C02
#endif
#ifndef GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG
#define GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG 0x8C03
#endif

namespace Engine {

namespace {

uint32_t readLE16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }

uint32_t readLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Clearing the lowest set bit leaves zero if it was the sole one: 8 & 7 is 0, while 12 & 11 is 8.
// Zero would pass that test, so it is excluded first.
bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

std::string sizeText(uint32_t width, uint32_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Sides from 1 to maxSide; false with the reason otherwise.
bool checkSides(const char* what, uint32_t width, uint32_t height, uint32_t maxSide, std::string& error)
{
    if (width == 0 || height == 0 || width > maxSide || height > maxSide) {
        error = std::string(what) + " size " + sizeText(width, height) + " outside 1.." + std::to_string(maxSide);
        return false;
    }
    return true;
}

// Copies each image row to the start of its texture row; the texels right of
// and below the image repeat its last column and row, so filtering at the
// image's edge stays within its colours.
void padImage(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bpp,
              uint32_t textureWidth, uint32_t textureHeight, std::vector<uint8_t>& out)
{
    // Needs an image of at least 1x1 that is no larger than the texture. For 3x2 pixels of 3 bytes
    // in a 4x4 texture, rows are 9 and 12 bytes, column 3 repeats bytes 6 to 8, and rows 2 and 3
    // repeat row 1.
    std::vector<uint8_t> padded(size_t(textureWidth) * textureHeight * bpp);
    const size_t rowBytes = size_t(width) * bpp;
    const size_t textureRowBytes = size_t(textureWidth) * bpp;
    for (uint32_t y = 0; y < textureHeight; ++y) {
        uint8_t* row = padded.data() + y * textureRowBytes;
        const uint32_t source = y < height ? y : height - 1;
        std::memcpy(row, pixels + source * rowBytes, rowBytes);
        const uint8_t* last = row + rowBytes - bpp;
        for (uint32_t x = width; x < textureWidth; ++x)
            std::memcpy(row + size_t(x) * bpp, last, bpp);
    }
    out.swap(padded);
}

} // namespace

eImageKind getImageKind(const void* bytes, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    if (!p)
        return IK_UNKNOWN;
    if (size >= 4) {
        // The fourth byte of RAW data is its pixel format, so just three letters are compared.
        if (std::memcmp(p, "RAW", 3) == 0)
            return IK_RAW;
        if (p[0] == 0x8B && std::memcmp(p + 1, "JNG", 3) == 0)
            return IK_JNG;
        if (p[0] == 0x89 && std::memcmp(p + 1, "PNG", 3) == 0)
            return IK_PNG;
        if (p[0] == 0xFF && p[1] == 0xD8)
            return IK_JPEG;
    }
    // Tested last, so data that also opens with one of the signatures above counts as that kind.
    if (size > 48 && std::memcmp(p + 44, "PVR!", 4) == 0)
        return IK_PVR;
    return IK_UNKNOWN;
}

bool readRawImage(const uint8_t* bytes, size_t size, uint32_t maxSide, sRawImage& out, std::string& error)
{
    // Reset first and filled only at the end, so a refused file leaves no partial header behind.
    out = sRawImage();
    if (!bytes || size < kRawHeaderSize || std::memcmp(bytes, "RAW", 3) != 0) {
        error = "RAW header cut short";
        return false;
    }
    sRawImage image;
    image.pixelFormat = bytes[3];
    image.bytesPerPixel = (image.pixelFormat >= 1 && image.pixelFormat <= 3) ? 2 : 4;
    image.width = readLE16(bytes + 4);
    image.height = readLE16(bytes + 6);
    if (!checkSides("RAW", image.width, image.height, maxSide, error))
        return false;
    // The size check above keeps size - kRawHeaderSize from wrapping below zero. A 64x32 image in
    // format 1 takes 4096 bytes, so the file must have at least 4104.
    const uint64_t pixelBytes = uint64_t(image.width) * image.height * image.bytesPerPixel;
    if (pixelBytes > size - kRawHeaderSize) {
        error = "RAW " + sizeText(image.width, image.height) + " needs " + std::to_string(kRawHeaderSize + pixelBytes) +
                " bytes, the file has " + std::to_string(size);
        return false;
    }
    image.pixels = bytes + kRawHeaderSize;
    out = image;
    return true;
}

bool readPvrImage(const uint8_t* bytes, size_t size, uint32_t maxSide, sPvrImage& out, std::string& error)
{
    out = sPvrImage();
    if (!bytes || size < kPvrHeaderSize || std::memcmp(bytes + 44, "PVR!", 4) != 0) {
        error = "PVR header cut short";
        return false;
    }
    sPvrImage image;
    // Height comes before width in this header, and only the low byte of the field at 16 gives the
    // pixel type.
    image.height = readLE32(bytes + 4);
    image.width = readLE32(bytes + 8);
    image.pixelType = readLE32(bytes + 16) & 0xFF;
    image.dataSize = readLE32(bytes + 20);
    if (image.pixelType != kPvrTypePvrtc2 && image.pixelType != kPvrTypePvrtc4) {
        error = "PVR pixel type " + std::to_string(image.pixelType) + " is not PVRTC";
        return false;
    }
    if (!checkSides("PVR", image.width, image.height, maxSide, error))
        return false;
    if (!isPowerOfTwo(image.width) || !isPowerOfTwo(image.height)) {
        error = "PVR size " + sizeText(image.width, image.height) + " is not a power of two";
        return false;
    }
    if (uint64_t(image.dataSize) > size - kPvrHeaderSize) {
        error = "PVR data of " + std::to_string(image.dataSize) + " bytes past the end of a file of " +
                std::to_string(size);
        return false;
    }
    // The header's data size may exceed the first level but not fall short of it. As the level
    // then fits within a 32-bit data size, the cast below loses nothing.
    const size_t level = pvrtcDataSize(image.width, image.height, image.twoBitsPerPixel());
    if (level == 0 || image.dataSize < level) {
        error = "PVR data of " + std::to_string(image.dataSize) + " bytes, " + sizeText(image.width, image.height) +
                " needs " + std::to_string(level);
        return false;
    }
    image.levelSize = static_cast<uint32_t>(level);
    image.data = bytes + kPvrHeaderSize;
    out = image;
    return true;
}

uint32_t nextPowerOfTwo(uint32_t v)
{
    // Beyond this the shift would push the single set bit out, p would become 0 and the loop would
    // never end. Otherwise 100 gives 128, 128 stays, and 0 gives 1.
    if (v > (1u << 31))
        return 0;
    uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

bool prepareTextureImage(const void* bytes, size_t size, const sTextureImageOptions& options,
                         sTextureImage& out, std::string& error)
{
    out = sTextureImage();
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    const eImageKind kind = getImageKind(bytes, size);
    out.kind = kind;
    // The JPEG and PNG/JNG decoders take 32-bit sizes, so the casts below rely on this check.
    // Unknown data skips it to reach the throw in the switch.
    if (kind != IK_UNKNOWN && size > UINT32_MAX) {
        error = "image of " + std::to_string(size) + " bytes is too large";
        return false;
    }

    switch (kind) {
    case IK_UNKNOWN:
        throw "Unknown texture format.";

    case IK_PVR: {
        sPvrImage pvr;
        if (!readPvrImage(data, size, options.maxSide, pvr, error))
            return false;
        out.imageWidth = out.textureWidth = pvr.width;
        out.imageHeight = out.textureHeight = pvr.height;
        // Here pixels points into the caller's bytes and covers just the first level, while memory
        // counts the header's whole data size.
        if (options.compressedPvrtc) {
            out.compressed = true;
            out.format = pvr.twoBitsPerPixel() ? GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG
                                               : GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG;
            out.pixels = pvr.data;
            out.pixelBytes = pvr.levelSize;
            out.memory = pvr.dataSize;
            return true;
        }
        if (!decodePvrtc(pvr.data, pvr.dataSize, pvr.width, pvr.height, pvr.twoBitsPerPixel(), out.owned)) {
            error = "PVRTC data could not be decoded";
            return false;
        }
        out.format = GL_RGBA;
        out.type = GL_UNSIGNED_BYTE;
        out.bytesPerPixel = 4;
        out.pixels = out.owned.data();
        out.pixelBytes = out.owned.size();
        out.memory = static_cast<uint32_t>(out.pixelBytes);
        return true;
    }

    case IK_RAW: {
        sRawImage raw;
        if (!readRawImage(data, size, options.maxSide, raw, error))
            return false;
        out.imageWidth = raw.width;
        out.imageHeight = raw.height;
        out.bytesPerPixel = raw.bytesPerPixel;
        // Values 1 to 3 are the packed 16-bit layouts; the default must stay at 4 bytes to match
        // the bytesPerPixel readRawImage chose.
        switch (raw.pixelFormat) {
        case 1: out.format = GL_RGB; out.type = GL_UNSIGNED_SHORT_5_6_5; break;
        case 2: out.format = GL_RGBA; out.type = GL_UNSIGNED_SHORT_4_4_4_4; break;
        case 3: out.format = GL_RGBA; out.type = GL_UNSIGNED_SHORT_5_5_5_1; break;
        default: out.format = GL_RGBA; out.type = GL_UNSIGNED_BYTE; break;
        }
        out.pixels = raw.pixels;
        break;
    }

    case IK_JPEG: {
        uint32_t width = 0, height = 0;
        if (!decodeJpegImage(bytes, static_cast<uint32_t>(size), width, height, out.owned, options.maxSide)) {
            error = "JPEG image could not be decoded";
            return false;
        }
        out.imageWidth = width;
        out.imageHeight = height;
        out.format = GL_RGBA;
        out.type = GL_UNSIGNED_BYTE;
        out.bytesPerPixel = 4;
        out.pixels = out.owned.data();
        break;
    }

    case IK_PNG:
    case IK_JNG: {
        uint32_t width = 0, height = 0;
        bool alpha = false;
        // Broken data makes this throw rather than return, so error stays untouched and the caller
        // has to catch C strings as well as test the answer.
        decodeMngImage(bytes, static_cast<uint32_t>(size), width, height, out.owned, alpha, options.maxSide);
        out.imageWidth = width;
        out.imageHeight = height;
        out.format = alpha ? GL_RGBA : GL_RGB;
        out.type = GL_UNSIGNED_BYTE;
        out.bytesPerPixel = alpha ? 4 : 3;
        out.pixels = out.owned.data();
        break;
    }
    }

    // Decoders and the RAW reader have checked the sides against maxSide.
    if (options.allowNonPowerOfTwo) {
        out.textureWidth = out.imageWidth;
        out.textureHeight = out.imageHeight;
    } else {
        out.textureWidth = nextPowerOfTwo(out.imageWidth);
        out.textureHeight = nextPowerOfTwo(out.imageHeight);
        // Rounding up can pass the limit though the image did not: with maxSide 1000, a side of
        // 600 becomes 1024 and is refused.
        if (!checkSides("Padded texture", out.textureWidth, out.textureHeight, options.maxSide, error))
            return false;
        if (out.textureWidth != out.imageWidth || out.textureHeight != out.imageHeight) {
            // The copy needs a buffer of its own, as out.pixels may point into out.owned. After
            // the swap the old pixels die with padded, so the pointer must be set again.
            std::vector<uint8_t> padded;
            padImage(out.pixels, out.imageWidth, out.imageHeight, out.bytesPerPixel, out.textureWidth,
                     out.textureHeight, padded);
            out.owned.swap(padded);
            out.pixels = out.owned.data();
        }
    }
    // Counted in 64 bits because a large maxSide lets the product pass 32: 65536 x 65536 x 4 is
    // 2^34. A 100x60 RGB image padded to 128x64 gives 24576.
    const uint64_t memory = uint64_t(out.textureWidth) * out.textureHeight * out.bytesPerPixel;
    if (memory > UINT32_MAX) {
        error = "texture of " + sizeText(out.textureWidth, out.textureHeight) + " is too large";
        return false;
    }
    // Rows follow each other without gaps, so an RGB row of width 5 takes 15 bytes, and uploading
    // it needs a GL_UNPACK_ALIGNMENT of 1.
    out.pixelBytes = static_cast<size_t>(memory);
    out.memory = static_cast<uint32_t>(memory);
    return true;
}

} // namespace Engine
