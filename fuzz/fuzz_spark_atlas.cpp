// Arbitrary bytes as a particle atlas file: the tables, size and pixels are
// read against the data, and a device that reads the whole bitmap it is
// handed makes the texture.

#include "system/gfxparticle/SparkBitmapsFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sg = SparkParticles::SparkGraphics;

namespace {

class MemoryReader : public SparkParticles::ISparkFileIO {
public:
    MemoryReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    int32_t Read(void* buffer, int32_t n) override
    {
        if (n <= 0 || m_position >= m_size)
            return 0;
        const size_t count = std::min(size_t(n), m_size - m_position);
        std::memcpy(buffer, m_data + m_position, count);
        m_position += count;
        return int32_t(count);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int32_t Seek(int32_t offset, int32_t origin) override
    {
        const int64_t base = origin == 1 ? int64_t(m_position) : origin == 2 ? int64_t(m_size) : 0;
        const int64_t target = base + offset;
        if (target < 0 || target > int64_t(m_size))
            return -1;
        m_position = size_t(target);
        return 0;
    }
    int32_t Tell() override { return int32_t(m_position); }
    bool Open(const char*) override { return true; }
    bool IsOpen() override { return true; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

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
        if (!bitmap || bitmap->m_nFormat != 0 || bitmap->m_nWidth <= 0 || bitmap->m_nHeight <= 0)
            __builtin_trap();
        const auto* p = static_cast<const uint8_t*>(bitmap->m_pPixels);
        uint32_t sum = 0;
        for (size_t i = 0, n = size_t(bitmap->m_nWidth) * size_t(bitmap->m_nHeight) * 4; i < n; ++i)
            sum += p[i];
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
    ReadingDevice device;
    SparkBitmapsFile atlas("fuzz.atlas", &device);
    MemoryReader reader(data, size);
    if (!atlas.read(reader)) {
        if (!atlas.getShapes().empty() || !atlas.getFrames().empty() || atlas.getTexture())
            __builtin_trap();
        return 0;
    }
    if (!atlas.getTexture() || atlas.getWidth() == 0 || atlas.getHeight() == 0 ||
        atlas.getWidth() > SparkBitmapsFile::kMaxSide || atlas.getHeight() > SparkBitmapsFile::kMaxSide)
        __builtin_trap();
    const size_t frames = atlas.getFrames().size();
    for (const SparkBitmapsFile::Shape& shape : atlas.getShapes())
        if (uint64_t(shape.firstFrame) + shape.frameCount > frames)
            __builtin_trap();
    // Lookups with names the data may or may not hold, and frame indices around the counts.
    const char* names[] = {"", "a", "dot", "fire", "smoke"};
    for (const char* name : names) {
        const int32_t count = atlas.GetNumFrames(name);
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
