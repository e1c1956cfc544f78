// Arbitrary bytes as a particle atlas file: the tables, size and pixels are
// read against the data, and a device that reads the whole bitmap it is
// handed makes the texture.

#include "external/Spark/Particles/CSparkMemoryReader.h"
#include "system/gfxparticle/SparkBitmapsFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sg = SparkParticles::SparkGraphics;

namespace {

using MemoryReader = SparkParticles::CSparkMemoryReader;

class Texture : public sg::ITexture {
public:
    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override { return 0; }
    void GetSize(int32_t*, int32_t*) override {}
};

// Touches every pixel byte of the bitmap, as glTexImage2D would.
class ReadingDevice : public sg::IDevice {
public:
    int32_t SetRenderState(int32_t, int32_t) override { return 0; }
    int32_t SetBlendFunc(int32_t, int32_t) override { return 0; }
    // Fails with a null result and a negative code, as do the index buffer and bitmap calls;
    // CreateTexture is the only one here that makes an object.
    int32_t CreateVertexBuffer2(sg::IVertexBuffer2** out, uint32_t, uint32_t, uint32_t, int32_t) override
    {
        *out = nullptr;
        return -1;
    }
    int32_t CreateIndexBuffer(sg::IIndexBuffer** out, int32_t, uint32_t) override
    {
        *out = nullptr;
        return -1;
    }
    int32_t CreateTexture(sg::ITexture** out, sg::CBitmap* bitmap, int32_t) override
    {
        // Format 0 is read below as four bytes per pixel, and both sides must be positive before
        // they are converted to size_t.
        if (!bitmap || bitmap->m_nFormat != 0 || bitmap->m_nWidth <= 0 || bitmap->m_nHeight <= 0)
            __builtin_trap();
        const auto* p = static_cast<const uint8_t*>(bitmap->m_pPixels);
        uint32_t sum = 0;
        // Each side is widened before multiplying, as 32768 x 32768 x 4 is 4294967296, one more
        // than 32 bits can hold.
        for (size_t i = 0, n = size_t(bitmap->m_nWidth) * size_t(bitmap->m_nHeight) * 4; i < n; ++i)
            sum += p[i];
        // Keeping the sum in a member gives the pixel reads a use; with an unused sum the compiler
        // could drop the loop. Wrapping does no harm, since the value itself is not checked.
        checksum += sum;
        *out = new Texture;
        return 0;
    }
    int32_t CreateBitmap(sg::CBitmap** out, void*, int32_t, int32_t, int32_t) override
    {
        *out = nullptr;
        return -1;
    }
    int32_t QueryState(const float*) override { return 0; }
    int32_t SetTexture(int32_t, sg::ITexture*) override { return 0; }
    int32_t RenderQuads2(sg::IVertexBuffer2*, uint32_t, uint32_t, int32_t) override { return 0; }
    int32_t IsAvailable() override { return 1; }
    uint32_t checksum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared before the atlas, which is given its address, so it is destroyed after it.
    ReadingDevice device;
    SparkBitmapsFile atlas("fuzz.atlas", &device);
    MemoryReader reader(data, size);
    // A refused file must leave nothing half built: no shapes, no frames and no texture.
    if (!atlas.read(reader)) {
        if (!atlas.getShapes().empty() || !atlas.getFrames().empty() || atlas.getTexture())
            __builtin_trap();
        return 0;
    }
    // Success promises a texture and sides from 1 to kMaxSide.
    if (!atlas.getTexture() || atlas.getWidth() == 0 || atlas.getHeight() == 0 ||
        atlas.getWidth() > SparkBitmapsFile::kMaxSide || atlas.getHeight() > SparkBitmapsFile::kMaxSide)
        __builtin_trap();
    const size_t frames = atlas.getFrames().size();
    // Each shape's frame range must end within the frame table. The sum is made in 64 bits because
    // in 32 bits a first frame of 0xFFFFFFFF with 2 frames would wrap to 1 and pass.
    for (const SparkBitmapsFile::Shape& shape : atlas.getShapes())
        if (uint64_t(shape.firstFrame) + shape.frameCount > frames)
            __builtin_trap();
    // Lookups with names the data may or may not hold, and frame indices around the counts.
    const char* names[] = {"", "a", "dot", "fire", "smoke"};
    for (const char* name : names) {
        const int32_t count = atlas.GetNumFrames(name);
        // With a count of 3, frames 0 and 2 must be found, and -1, 3 and the largest int must not.
        // For a name with no frames, count - 1 is -1 and every lookup must fail.
        for (int32_t f : {-1, 0, count - 1, count, 0x7FFFFFFF}) {
            int32_t w = 0, h = 0;
            float uA, vA, uB, vB;
            const bool found = atlas.GetFrame(name, f, &w, &h, &uA, &vA, &uB, &vB) != nullptr;
            if (found != (f >= 0 && f < count))
                __builtin_trap();
        }
    }
    return 0;
}
