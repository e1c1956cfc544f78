#pragma once
// The drawing device the particle kit works through: textures, vertex and
// index buffers and bitmaps. Operations answer 0 (or more) on success and a
// negative code on failure unless stated otherwise.

#include <cstdint>

namespace SparkParticles {
namespace SparkGraphics {

// Vertex format flags of a vertex buffer.
enum : uint32_t {
    VERTEX_POSITION = 0x1,      // x, y, z
    VERTEX_POSITION_W = 0x4,    // x, y, z, w
    VERTEX_COLOR = 0x8,         // 4 unsigned bytes
    VERTEX_NORMAL = 0x10,       // 3 floats
    VERTEX_TEXCOORD = 0x10000,  // u, v
};

// Render states of SetRenderState.
enum : int32_t { RENDER_STATE_BLEND = 0 };

// Blend factors of SetBlendFunc.
enum : int32_t {
    BLEND_ZERO = 0,
    BLEND_ONE = 1,
    BLEND_DST_COLOR = 2,
    BLEND_ONE_MINUS_DST_COLOR = 3,
    BLEND_SRC_ALPHA = 4,
    BLEND_ONE_MINUS_SRC_ALPHA = 5,
    BLEND_DST_ALPHA = 6,
    BLEND_ONE_MINUS_DST_ALPHA = 7,
    BLEND_SRC_ALPHA_SATURATE = 8,
};

// Pixels handed to the device. The record owns nothing: whoever made the
// pixels keeps them alive while the bitmap is in use.
class CBitmap {
public:
    CBitmap() = default;
    CBitmap(void* pixels, int32_t width, int32_t height, int32_t format)
        : m_pPixels(pixels), m_nWidth(width), m_nHeight(height), m_nFormat(format) {}
    virtual ~CBitmap() = default;

    void* m_pPixels = nullptr;
    // Format 0: width x height RGBA pixels. Format 1: encoded image bytes,
    // m_nWidth being their count (the device decodes them).
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nFormat = 0;
};

// Every device object can be told that the device lost and regained its memory.
class IDeviceObject {
public:
    virtual int32_t OnDeviceLost() = 0;
    virtual int32_t OnDeviceRestored() = 0;
    virtual ~IDeviceObject() = default;
};

class ITexture : public IDeviceObject {
public:
    ~ITexture() override = default;
    // The texture's size; a device may leave both outputs unchanged.
    virtual void GetSize(int32_t* width, int32_t* height) = 0;
};

// The first vertex buffer form; the kit itself uses IVertexBuffer2.
class IVertexBuffer : public IDeviceObject {
public:
    ~IVertexBuffer() override = default;
};

class IVertexBuffer2 : public IDeviceObject {
public:
    // Copies byteCount bytes from source to byteOffset; discard non-zero
    // allows the device to drop the previous contents.
    virtual int32_t SetData(const void* source, uint32_t byteOffset, uint32_t byteCount, int32_t discard) = 0;
    ~IVertexBuffer2() override = default;
    virtual void* GetData() = 0;
};

class IIndexBuffer : public IDeviceObject {
public:
    virtual int32_t Lock() = 0;
    virtual int32_t Unlock() = 0;
    // 16-bit indices.
    virtual void* GetData() = 0;
    ~IIndexBuffer() override = default;
};

class IDevice {
public:
    // State RENDER_STATE_BLEND: blending on (value non-zero) or off.
    virtual int32_t SetRenderState(int32_t state, int32_t value) = 0;
    virtual int32_t SetBlendFunc(int32_t source, int32_t destination) = 0;
    // Not provided by every device.
    virtual int32_t CreateVertexBuffer(IVertexBuffer** out, uint32_t vertexCount, uint32_t format)
    {
        (void)vertexCount;
        (void)format;
        *out = nullptr;
        return -1;
    }
    virtual int32_t CreateVertexBuffer2(IVertexBuffer2** out, uint32_t vertexCount, uint32_t vertexSize,
                                        uint32_t format, int32_t reserved) = 0;
    virtual int32_t CreateIndexBuffer(IIndexBuffer** out, int32_t format, uint32_t indexCount) = 0;
    virtual int32_t CreateTexture(ITexture** out, CBitmap* bitmap, int32_t reserved) = 0;
    // A new bitmap record holding the four values (the caller deletes it).
    virtual int32_t CreateBitmap(CBitmap** out, void* pixels, int32_t width, int32_t height, int32_t format) = 0;
    // Takes a 3 x 4 matrix (three rows of four floats) for mesh drawing.
    virtual int32_t QueryState(const float* matrix) = 0;
    // Stage 0 only; null draws without a texture.
    virtual int32_t SetTexture(int32_t stage, ITexture* texture) = 0;
    // Not provided by every device.
    virtual int32_t RenderQuads(IVertexBuffer* buffer, uint32_t firstQuad, uint32_t quadCount)
    {
        (void)buffer;
        (void)firstQuad;
        (void)quadCount;
        return -1;
    }
    virtual int32_t RenderQuads2(IVertexBuffer2* buffer, uint32_t firstQuad, uint32_t quadCount,
                                 int32_t reserved) = 0;
    // Non-zero: colour words are packed red in the low byte.
    virtual int32_t IsAvailable() = 0;
    virtual ~IDevice() = default;
};

} // namespace SparkGraphics
} // namespace SparkParticles
