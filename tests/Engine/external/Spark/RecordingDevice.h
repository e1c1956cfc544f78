/*
 * Lets tests check drawing without a graphics card, by logging calls and reading vertex memory
 * back as quads. The state setters both append to the call log and update the current texture,
 * blend factors and blend switch. A draw reads the buffer's bytes as they stand at that moment and
 * stamps each quad with that state, so texture, blending and vertex data have to be set before the
 * draw. Buffers log their writes through the device that made them and must not be written to
 * after it is gone.
 */
#pragma once
// A particle device for tests: records every call, keeps the vertex buffers
// it hands out in memory and, at every draw, decodes the quads it was given
// (positions, colour words, uvs) together with the texture and blend state
// in force.

#include "SparkParticles/SparkGraphics.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace sparktest {

namespace sg = SparkParticles::SparkGraphics;

// The id is a label by which a test can tell textures apart. GetSize leaves both outputs
// untouched, so callers must not count on a size.
class RecordingTexture : public sg::ITexture {
public:
    explicit RecordingTexture(int32_t id) : m_id(id) {}
    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override { return 0; }
    void GetSize(int32_t*, int32_t*) override {}
    int32_t id() const { return m_id; }

private:
    int32_t m_id;
};

struct RecordedVertex {
    float x, y, z, w;
    uint32_t colour;
    float u, v;
};

struct RecordedQuad {
    std::array<RecordedVertex, 4> corners;
    // A borrowed pointer, good for comparing; the quad does not keep the texture alive.
    sg::ITexture* texture;
    int32_t blendSource, blendDestination;
    bool blending;
};

// One device call, in call order.
struct RecordedCall {
    enum Kind {
        SetRenderState,
        SetBlendFunc,
        SetTexture,
        SetData,
        RenderQuads2,
        QueryState,
        CreateVertexBuffer2,
        CreateTexture,
        CreateBitmap,
    };
    Kind kind;
    int32_t a = 0, b = 0;      // states, factors, offset / byte count, first quad / quad count
    int32_t flag = 0;          // SetData's discard flag
    sg::ITexture* texture = nullptr;
    // Filled for QueryState and left at zero for the other kinds.
    std::array<float, 12> matrix{};
};

class RecordingDevice;

class RecordingVertexBuffer : public sg::IVertexBuffer2 {
public:
    RecordingVertexBuffer(RecordingDevice& device, uint32_t vertices, uint32_t vertexSize, uint32_t format)
        : m_device(device), m_memory(size_t(vertices) * vertexSize), m_vertexSize(vertexSize), m_format(format)
    {
    }
    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override { return 0; }
    int32_t SetData(const void* source, uint32_t offset, uint32_t count, int32_t discard) override;
    void* GetData() override { return m_memory.data(); }

    uint32_t vertexSize() const { return m_vertexSize; }
    uint32_t format() const { return m_format; }
    const std::vector<uint8_t>& memory() const { return m_memory; }

private:
    RecordingDevice& m_device;
    std::vector<uint8_t> m_memory;
    uint32_t m_vertexSize;
    uint32_t m_format;
};

class RecordingDevice : public sg::IDevice {
public:
    // Answers of the device, settable by a test.
    int32_t isAvailable = 1;
    // A negative value makes SetData log the call, leave the memory alone and return this value;
    // zero or above lets the write go ahead.
    int32_t setDataResult = 0;

    std::vector<RecordedCall> calls;
    std::vector<RecordedQuad> quads;               // every quad drawn, in draw order
    std::vector<std::vector<RecordedQuad>> draws;  // the quads of each RenderQuads2

    // Textures made by CreateTexture or by a test (owned here).
    RecordingTexture* makeTexture()
    {
        // The size is read before the push, so the first texture gets id 1 and the second id 2.
        // The returned pointer stays valid when the vector grows, because each texture has its own
        // allocation.
        m_textures.push_back(std::make_unique<RecordingTexture>(int32_t(m_textures.size()) + 1));
        return m_textures.back().get();
    }

    int32_t SetRenderState(int32_t state, int32_t value) override
    {
        record(RecordedCall::SetRenderState, state, value);
        // Other render states are logged but do not affect the decoded quads.
        if (state == sg::RENDER_STATE_BLEND)
            m_blending = value != 0;
        return 0;
    }
    int32_t SetBlendFunc(int32_t source, int32_t destination) override
    {
        record(RecordedCall::SetBlendFunc, source, destination);
        m_source = source;
        m_destination = destination;
        return 0;
    }
    int32_t CreateVertexBuffer2(sg::IVertexBuffer2** out, uint32_t count, uint32_t size, uint32_t format,
                                int32_t) override
    {
        record(RecordedCall::CreateVertexBuffer2, int32_t(count), int32_t(size));
        *out = new RecordingVertexBuffer(*this, count, size, format);
        return 0;
    }
    int32_t CreateIndexBuffer(sg::IIndexBuffer** out, int32_t, uint32_t) override
    {
        *out = nullptr;
        // Index buffers are refused with a null result, and the attempt is not logged.
        return -1;
    }
    int32_t CreateTexture(sg::ITexture** out, sg::CBitmap*, int32_t) override
    {
        // Ids count up from 1000 to stay apart from makeTexture's, which start at 1. The device
        // keeps no pointer to this texture, so it belongs to the receiver.
        record(RecordedCall::CreateTexture);
        *out = new RecordingTexture(1000 + m_madeTextures++);
        return 0;
    }
    int32_t CreateBitmap(sg::CBitmap** out, void* pixels, int32_t width, int32_t height, int32_t format) override
    {
        record(RecordedCall::CreateBitmap, width, height);
        *out = new sg::CBitmap(pixels, width, height, format);
        return 0;
    }
    int32_t QueryState(const float* matrix) override
    {
        RecordedCall call{RecordedCall::QueryState};
        std::memcpy(call.matrix.data(), matrix, sizeof(float) * 12);
        calls.push_back(call);
        return 0;
    }
    int32_t SetTexture(int32_t stage, sg::ITexture* texture) override
    {
        RecordedCall call{RecordedCall::SetTexture, stage};
        call.texture = texture;
        calls.push_back(call);
        m_texture = texture;
        return 0;
    }
    int32_t RenderQuads2(sg::IVertexBuffer2* buffer, uint32_t first, uint32_t count, int32_t) override
    {
        record(RecordedCall::RenderQuads2, int32_t(first), int32_t(count));
        // The cast is unchecked: the buffer must be a RecordingVertexBuffer.
        auto* recording = static_cast<RecordingVertexBuffer*>(buffer);
        std::vector<RecordedQuad> drawn;
        // The range is in quads, not vertices: first 2 and count 3 decode quads 2, 3 and 4.
        for (uint32_t q = first; q < first + count; ++q)
            drawn.push_back(decode(*recording, q));
        quads.insert(quads.end(), drawn.begin(), drawn.end());
        draws.push_back(std::move(drawn));
        return 0;
    }
    int32_t IsAvailable() override { return isAvailable; }

    int count(RecordedCall::Kind kind) const
    {
        int n = 0;
        for (const RecordedCall& c : calls)
            n += c.kind == kind;
        return n;
    }
    std::vector<RecordedCall> callsOf(RecordedCall::Kind kind) const
    {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : calls)
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }
    // Empties the logs only. The current texture and blend state stay in force, as on a real
    // device, and still mark later quads.
    void clear()
    {
        calls.clear();
        quads.clear();
        draws.clear();
    }

    void record(RecordedCall::Kind kind, int32_t a = 0, int32_t b = 0, int32_t flag = 0)
    {
        RecordedCall call{kind, a, b, flag};
        calls.push_back(call);
    }

private:
    RecordedQuad decode(const RecordingVertexBuffer& buffer, uint32_t quad) const
    {
        RecordedQuad out{};
        out.texture = m_texture;
        out.blendSource = m_source;
        out.blendDestination = m_destination;
        out.blending = m_blending;
        const uint32_t size = buffer.vertexSize();
        // 28 bytes are four position floats, a colour and two uv floats; other sizes are read as
        // the 24-byte layout without w.
        const bool withW = size == 28;
        for (uint32_t v = 0; v < 4; ++v) {
            // With 24-byte vertices, corner 2 of quad 1 starts at (4 + 2) x 24 = 144.
            const size_t at = (size_t(quad) * 4 + v) * size;
            // Corners that would lie past the end of the buffer keep their zeros.
            if (at + size > buffer.memory().size())
                break;
            const uint8_t* p = buffer.memory().data() + at;
            RecordedVertex& r = out.corners[v];
            std::memcpy(&r.x, p, 4);
            std::memcpy(&r.y, p + 4, 4);
            std::memcpy(&r.z, p + 8, 4);
            p += 12;
            r.w = 0.0f;
            if (withW) {
                std::memcpy(&r.w, p, 4);
                p += 4;
            }
            std::memcpy(&r.colour, p, 4);
            std::memcpy(&r.u, p + 4, 4);
            std::memcpy(&r.v, p + 8, 4);
        }
        return out;
    }

    std::vector<std::unique_ptr<RecordingTexture>> m_textures;
    int32_t m_madeTextures = 0;
    sg::ITexture* m_texture = nullptr;
    // -1 shows that no SetBlendFunc has come yet.
    int32_t m_source = -1, m_destination = -1;
    bool m_blending = false;
};

// Defined down here because it needs the complete RecordingDevice.
inline int32_t RecordingVertexBuffer::SetData(const void* source, uint32_t offset, uint32_t count, int32_t discard)
{
    m_device.record(RecordedCall::SetData, int32_t(offset), int32_t(count), discard);
    if (m_device.setDataResult < 0)
        return m_device.setDataResult;
    // A write that does not fit is left out whole and still returns 0, so it shows up only in the
    // log and the unchanged memory.
    if (size_t(offset) + count <= m_memory.size())
        std::memcpy(m_memory.data() + offset, source, count);
    return 0;
}

} // namespace sparktest
