#pragma once
// The particle kit's drawing device on OpenGL ES 1.x. Every operation that
// touches GL first draws the sprite renderer's pending batch and changes GL
// state only through the renderer's cached setters, so sprites and particles
// keep their order.

#include "SparkParticles/SparkGraphics.h"

#include <cstdint>
#include <memory>
#include <vector>

// One GL texture name, deleted with the object.
class CTexture_OGL : public SparkParticles::SparkGraphics::ITexture {
public:
    explicit CTexture_OGL(uint32_t name) : m_name(name) {}
    ~CTexture_OGL() override;
    CTexture_OGL(const CTexture_OGL&) = delete;
    CTexture_OGL& operator=(const CTexture_OGL&) = delete;

    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override { return 0; }
    // Reports nothing: both outputs stay as they are.
    void GetSize(int32_t* width, int32_t* height) override;

    uint32_t getGLName() const { return m_name; }

private:
    uint32_t m_name = 0;
};

// Vertices in system memory: count x vertex size bytes, drawn from client memory.
class CVertexBuffer_OGL : public SparkParticles::SparkGraphics::IVertexBuffer2 {
public:
    CVertexBuffer_OGL(uint32_t vertexCount, uint32_t vertexSize, uint32_t format);
    ~CVertexBuffer_OGL() override = default;

    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override { return 0; }
    // Copies byteCount bytes to byteOffset; -1 (nothing copied) when the
    // range does not lie inside the buffer.
    int32_t SetData(const void* source, uint32_t byteOffset, uint32_t byteCount, int32_t discard) override;
    void* GetData() override { return m_memory.data(); }

    uint32_t getFormat() const { return m_format; }
    uint32_t getVertexSize() const { return m_vertexSize; }
    uint32_t getVertexCount() const { return m_vertexCount; }
    size_t getByteSize() const { return m_memory.size(); }

    // Bytes one vertex of that format needs (position, normal, colour,
    // texture coordinates).
    static uint32_t bytesForFormat(uint32_t format);

private:
    std::vector<uint8_t> m_memory;
    uint32_t m_vertexCount = 0;
    uint32_t m_vertexSize = 0;
    uint32_t m_format = 0;
};

// 16-bit indices in system memory.
class CIndexBuffer_OGL : public SparkParticles::SparkGraphics::IIndexBuffer {
public:
    explicit CIndexBuffer_OGL(uint32_t indexCount) : m_indices(indexCount, 0) {}
    ~CIndexBuffer_OGL() override = default;

    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override { return 0; }
    int32_t Lock() override { return 0; }
    int32_t Unlock() override { return 0; }
    void* GetData() override { return m_indices.data(); }

    uint32_t getIndexCount() const { return static_cast<uint32_t>(m_indices.size()); }

private:
    std::vector<uint16_t> m_indices;
};

class CGraphics_OGL : public SparkParticles::SparkGraphics::IDevice {
public:
    // Largest buffers the device makes (bytes of a vertex buffer, indices of
    // an index buffer) and the most quads 16-bit indices can address.
    static constexpr uint64_t kMaxVertexBytes = 64ull << 20;
    static constexpr uint32_t kMaxIndices = 1u << 24;
    static constexpr uint32_t kMaxQuads = 65536 / 4;

    CGraphics_OGL() = default;
    ~CGraphics_OGL() override = default;
    CGraphics_OGL(const CGraphics_OGL&) = delete;
    CGraphics_OGL& operator=(const CGraphics_OGL&) = delete;

    // State 0 only: blending on (value non-zero) or off.
    int32_t SetRenderState(int32_t state, int32_t value) override;
    // Both indices below 9 (the kit's blend factor table); other pairs are ignored.
    int32_t SetBlendFunc(int32_t source, int32_t destination) override;
    int32_t CreateVertexBuffer2(SparkParticles::SparkGraphics::IVertexBuffer2** out, uint32_t vertexCount,
                                uint32_t vertexSize, uint32_t format, int32_t reserved) override;
    int32_t CreateIndexBuffer(SparkParticles::SparkGraphics::IIndexBuffer** out, int32_t format,
                              uint32_t indexCount) override;
    // An RGBA texture from a format 0 bitmap (or from the encoded image of
    // a format 1 bitmap, decoded first); -1 (null) for a bitmap it cannot use.
    int32_t CreateTexture(SparkParticles::SparkGraphics::ITexture** out, SparkParticles::SparkGraphics::CBitmap* bitmap,
                          int32_t reserved) override;
    // A new record of the four values; the caller deletes it.
    int32_t CreateBitmap(SparkParticles::SparkGraphics::CBitmap** out, void* pixels, int32_t width, int32_t height,
                         int32_t format) override;
    int32_t QueryState(const float* matrix) override;
    // Stage 0 only. Null binds no texture and drops texture coordinates
    // from the following draws.
    int32_t SetTexture(int32_t stage, SparkParticles::SparkGraphics::ITexture* texture) override;
    // Draws quads [firstQuad, firstQuad + quadCount) with the shared quad
    // indices. Quads beyond the shared index buffer or the vertex buffer are
    // not drawn and make the answer -1.
    int32_t RenderQuads2(SparkParticles::SparkGraphics::IVertexBuffer2* buffer, uint32_t firstQuad,
                         uint32_t quadCount, int32_t reserved) override;
    int32_t IsAvailable() override { return 1; }

    // Makes the shared index buffer of quadCount quads (at most kMaxQuads):
    // quad i is 4i, 4i+2, 4i+3, 4i, 4i+1, 4i+2.
    void createQuadIndexBuffer(uint32_t quadCount);
    CIndexBuffer_OGL* getQuadIndexBuffer() const { return m_quadIndices.get(); }
    // True while no texture is set (before the first SetTexture as well).
    bool isTextureless() const { return m_noTexture; }

private:
    bool m_noTexture = true;
    std::unique_ptr<CIndexBuffer_OGL> m_quadIndices;
};
