/*
 * Builds file bytes by hand and supplies in-memory substitutes for the device and atlas
 * interfaces, so that effect files can be loaded without real graphics. The device writes requests
 * into one log, and the textures and buffers it makes keep a reference to that log and count their
 * own deletion there. A device must therefore outlive whatever still holds its objects, such as a
 * library with a batch buffer. The atlas loader hands out one shared atlas and counts references
 * to it; a test fills the image table before the first load, because the atlas takes its copy
 * then.
 */
#pragma once
// Helpers of the effect-file tests: a little-endian byte builder, a caller's
// reader over a byte vector, a minimal device that counts what it made, an
// atlas loader with fixed frames and a TGA builder.

#include "external/Spark/Particles/CSparkMemoryReader.h"
#include "SparkParticles/SparkParticles.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sparktest {

// Each writer appends and returns the builder, so a chain of calls reads in file order. No padding
// is added: u8(1).u32(2) gives five bytes.
class ByteBuilder {
public:
    ByteBuilder& u8(uint8_t v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    // The low byte goes first, and the wider writers are built from this one, so the order holds
    // for them too: u32(0x28000) gives 00 80 02 00.
    ByteBuilder& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    ByteBuilder& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    ByteBuilder& i32(int32_t v) { return u32(uint32_t(v)); }
    ByteBuilder& f32(float v)
    {
        // The bit pattern is copied, not converted, so a reader gets exactly the same float back:
        // 1.0f becomes 00 00 80 3F.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    // The archive string: length byte (255: 16-bit length follows), characters.
    ByteBuilder& str(const std::string& s)
    {
        if (s.size() < 255) {
            u8(uint8_t(s.size()));
        } else {
            // A 300-character string starts FF 2C 01. Length 255 takes this route as well, because
            // the byte 255 is the marker. Lengths must stay below 65535: 0xFFFF in the 16-bit
            // field announces a 32-bit length, which is not written here.
            u8(255).u16(uint16_t(s.size()));
        }
        return bytes(s.data(), s.size());
    }
    ByteBuilder& bytes(const void* data, size_t n)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + n);
        return *this;
    }
    ByteBuilder& bytes(const std::vector<uint8_t>& v) { return bytes(v.data(), v.size()); }
    // A curve of constant value: one key, smooth off.
    ByteBuilder& curve(float value) { return u32(1).f32(0).f32(value).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0); }
    // Each curve takes 36 bytes: key count, time, value, five extra words and the smooth word.
    // Sixteen curves are 576 bytes.
    ByteBuilder& curves(int n, float value)
    {
        for (int i = 0; i < n; ++i)
            curve(value);
        return *this;
    }

    size_t size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& data() const { return m_bytes; }
    // The reference lets a caller patch bytes in place and is valid only as long as the builder.
    std::vector<uint8_t>& data() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// A caller's reader over bytes in memory.
using VectorReader = SparkParticles::CSparkMemoryReader;

// What the minimal device saw.
struct DeviceLog {
    int texturesMade = 0;
    int texturesDeleted = 0;
    int texturesRestored = 0;
    int buffersMade = 0;
    int buffersDeleted = 0;
    struct BufferRequest {
        uint32_t count, size, format;
    };
    std::vector<BufferRequest> bufferRequests;
    struct BitmapRequest {
        std::vector<uint8_t> data;  // pixels (format 0) or image bytes (format 1)
        int32_t width, height, format;
    };
    std::vector<BitmapRequest> bitmaps;
    std::vector<std::vector<uint8_t>> setData;  // bytes handed to vertex buffers
};

// The size is fixed at construction. The log is held by reference and written by the destructor,
// so it must still exist then.
class TinyTexture : public SparkParticles::SparkGraphics::ITexture {
public:
    TinyTexture(DeviceLog& log, int32_t w, int32_t h) : m_log(log), m_w(w), m_h(h) {}
    ~TinyTexture() override { ++m_log.texturesDeleted; }
    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override
    {
        ++m_log.texturesRestored;
        return 0;
    }
    void GetSize(int32_t* w, int32_t* h) override
    {
        *w = m_w;
        *h = m_h;
    }

private:
    DeviceLog& m_log;
    int32_t m_w, m_h;
};

// Plain memory backs the buffer. It is never resized, so the pointer from GetData stays valid
// until the buffer is deleted.
class TinyBuffer : public SparkParticles::SparkGraphics::IVertexBuffer2 {
public:
    TinyBuffer(DeviceLog& log, size_t bytes, int32_t setDataResult)
        : m_log(log), m_memory(bytes), m_setDataResult(setDataResult)
    {
    }
    ~TinyBuffer() override { ++m_log.buffersDeleted; }
    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override { return 0; }
    int32_t SetData(const void* source, uint32_t offset, uint32_t count, int32_t) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(source);
        // Logged ahead of the range test, so a write that does not fit is still visible to the
        // test although nothing is stored.
        m_log.setData.emplace_back(p, p + count);
        if (offset + count <= m_memory.size())
            std::memcpy(m_memory.data() + offset, source, count);
        // The preset result comes back whether or not the bytes were stored, so a failing buffer
        // still logs what it was given.
        return m_setDataResult;
    }
    void* GetData() override { return m_memory.data(); }

private:
    DeviceLog& m_log;
    std::vector<uint8_t> m_memory;
    int32_t m_setDataResult;
};

// Makes what it is asked for and records it; results can be set to fail.
class TinyDevice : public SparkParticles::SparkGraphics::IDevice {
public:
    DeviceLog log;
    // A negative code makes the matching Create call fail with a null object. Zero and positive
    // values count as success and come back as 0.
    int32_t bufferResult = 0;
    // Handed to a buffer when it is made; a later change affects only buffers made afterwards.
    int32_t setDataResult = 0;
    int32_t textureResult = 0;
    int32_t bitmapResult = 0;
    int32_t textureWidth = 8, textureHeight = 4;  // what GetSize reports

    int32_t SetRenderState(int32_t, int32_t) override { return 0; }
    int32_t SetBlendFunc(int32_t, int32_t) override { return 0; }
    int32_t CreateVertexBuffer2(SparkParticles::SparkGraphics::IVertexBuffer2** out, uint32_t count, uint32_t size,
                                uint32_t format, int32_t) override
    {
        // Recorded before the result is looked at, so a refused request is listed while
        // buffersMade stays as it was.
        log.bufferRequests.push_back({count, size, format});
        if (bufferResult < 0) {
            *out = nullptr;
            return bufferResult;
        }
        ++log.buffersMade;
        *out = new TinyBuffer(log, size_t(count) * size, setDataResult);
        return 0;
    }
    int32_t CreateIndexBuffer(SparkParticles::SparkGraphics::IIndexBuffer** out, int32_t, uint32_t) override
    {
        *out = nullptr;
        // Index buffers are always refused, whatever the result fields say.
        return -1;
    }
    int32_t CreateTexture(SparkParticles::SparkGraphics::ITexture** out, SparkParticles::SparkGraphics::CBitmap*,
                          int32_t) override
    {
        if (textureResult < 0) {
            *out = nullptr;
            return textureResult;
        }
        ++log.texturesMade;
        *out = new TinyTexture(log, textureWidth, textureHeight);
        return 0;
    }
    int32_t CreateBitmap(SparkParticles::SparkGraphics::CBitmap** out, void* pixels, int32_t width, int32_t height,
                         int32_t format) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(pixels);
        // For format 1 the width carries the byte count of an encoded image and the height is not
        // used. Otherwise a pixel takes four bytes, so 8 by 4 gives 128.
        const size_t n = format == 1 ? size_t(width) : size_t(width) * size_t(height) * 4;
        log.bitmaps.push_back({std::vector<uint8_t>(p, p + n), width, height, format});
        if (bitmapResult < 0) {
            *out = nullptr;
            return bitmapResult;
        }
        *out = new SparkParticles::SparkGraphics::CBitmap(pixels, width, height, format);
        return 0;
    }
    int32_t QueryState(const float*) override { return 0; }
    int32_t SetTexture(int32_t, SparkParticles::SparkGraphics::ITexture*) override { return 0; }
    int32_t RenderQuads2(SparkParticles::SparkGraphics::IVertexBuffer2*, uint32_t, uint32_t, int32_t) override
    {
        return 0;
    }
    int32_t IsAvailable() override { return 1; }
};

// An atlas with a few named images, and its loader that counts references.
class TinyAtlas : public SparkParticles::ISparkBitmapsFile {
public:
    struct Image {
        int32_t frames;
        int32_t width, height;  // pixels of every frame
    };
    // The counter belongs to the caller and is raised by the destructor, so it must outlive the
    // atlas.
    TinyAtlas(std::string name, std::map<std::string, Image> images, int& deleted)
        : m_name(std::move(name)), m_images(std::move(images)), m_deleted(deleted), m_texture(m_log, 1, 1)
    {
    }
    ~TinyAtlas() override { ++m_deleted; }
    const char* GetName() override { return m_name.c_str(); }
    int32_t GetNumFrames(const char* image) override
    {
        auto it = m_images.find(image);
        return it == m_images.end() ? 0 : it->second.frames;
    }
    SparkParticles::SparkGraphics::ITexture* GetFrame(const char* image, int32_t frame, int32_t* w, int32_t* h,
                                                      float* uA, float* vA, float* uB, float* vB) override
    {
        // An unknown name leaves the outputs untouched. Frames are quarter-width strips in the
        // upper half of one texture: frame 2 spans u 0.5 to 0.75 and v 0 to 0.5. The index is not
        // compared with the frame count.
        auto it = m_images.find(image);
        if (it == m_images.end())
            return nullptr;
        *w = it->second.width;
        *h = it->second.height;
        *uA = 0.25f * float(frame);
        *vA = 0.0f;
        *uB = 0.25f * float(frame + 1);
        *vB = 0.5f;
        return &m_texture;
    }
    SparkParticles::SparkGraphics::ITexture* texture() { return &m_texture; }
    DeviceLog& textureLog() { return m_log; }

private:
    std::string m_name;
    std::map<std::string, Image> m_images;
    int& m_deleted;
    // Must stay declared before m_texture: the texture takes a reference to it when built and
    // writes to it when destroyed, and members are destroyed in reverse order.
    DeviceLog m_log;
    TinyTexture m_texture;
};

class TinyAtlasLoader : public SparkParticles::ISparkBitmapsFileLoader {
public:
    std::map<std::string, TinyAtlas::Image> images;
    int loads = 0, releases = 0, deleted = 0;
    std::vector<std::string> requestedAtlases, requestedImages;

    SparkParticles::ISparkBitmapsFile* Load(const char* atlasName, const char* imageName) override
    {
        ++loads;
        requestedAtlases.push_back(atlasName);
        requestedImages.push_back(imageName);
        // While an atlas is held, a load under another name gets the same object, which keeps its
        // first name. The requested names are still recorded above.
        if (!m_atlas)
            m_atlas = std::make_unique<TinyAtlas>(atlasName, images, deleted);
        ++m_refs;
        return m_atlas.get();
    }
    void Release(SparkParticles::ISparkBitmapsFile* atlas) override
    {
        ++releases;
        // A pointer that is not the current atlas raises the release count but leaves the
        // references alone. After the last reference goes, the next Load builds a new atlas from
        // the current image table.
        if (atlas == m_atlas.get() && --m_refs == 0)
            m_atlas.reset();
    }
    TinyAtlas* atlas() { return m_atlas.get(); }

private:
    std::unique_ptr<TinyAtlas> m_atlas;
    int m_refs = 0;
};

// An uncompressed TGA of the given type, depth and descriptor; `pixels` are
// the bytes as they stand in the file.
inline std::vector<uint8_t> makeTga(uint8_t type, uint8_t depth, uint16_t width, uint16_t height,
                                    uint8_t descriptor, const std::vector<uint8_t>& pixels,
                                    const std::vector<uint8_t>& colourMap = {}, uint8_t mapEntryBits = 0,
                                    uint16_t mapLength = 0, const std::string& id = "")
{
    // The fixed header comes to 18 bytes; then follow the id, the colour map and the pixels. Sizes
    // are not compared with the data, so a test can declare dimensions that the pixels do not
    // fill. The id may have at most 255 characters, as its length is one byte.
    ByteBuilder b;
    // A nonzero mapLength sets the map flag even without map bytes, which allows a header that
    // promises a map the file does not contain.
    b.u8(uint8_t(id.size())).u8(colourMap.empty() && mapLength == 0 ? 0 : 1).u8(type);
    b.u16(0).u16(mapLength).u8(mapEntryBits);
    b.u16(0).u16(0).u16(width).u16(height).u8(depth).u8(descriptor);
    b.bytes(id.data(), id.size());
    b.bytes(colourMap);
    b.bytes(pixels);
    return b.data();
}

} // namespace sparktest
