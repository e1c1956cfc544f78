#pragma once
// The particle device on the headless GL frame of the sprite tests: quads
// of the kit's 28-byte vertices (x, y, z, w, colour, u, v) in a vertex
// buffer of the device, and the draw calls the renderer issues.

#include "src/system/SpriteFixture.h"

#include "system/gfxparticle/CGraphics_OGL.h"

#include <cstring>
#include <memory>
#include <vector>

namespace sg = SparkParticles::SparkGraphics;

namespace particletest {

struct sVertex {
    float x, y, z, w;
    uint32_t colour;  // red in the low byte
    float u, v;
};
static_assert(sizeof(sVertex) == 28, "the kit's particle vertex");

constexpr uint32_t kFormatWithW = sg::VERTEX_POSITION_W | sg::VERTEX_COLOR | sg::VERTEX_TEXCOORD;

inline uint32_t packed(sRGBA c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

struct sQuad {
    float left, top, right, bottom;
    sRGBA colour;
};

// Corners top-left, top-right, bottom-right, bottom-left with the texture's
// corners (0, 0), (1, 0), (1, 1), (0, 1).
inline std::vector<sVertex> vertices(const std::vector<sQuad>& quads)
{
    std::vector<sVertex> out;
    for (const sQuad& q : quads) {
        const uint32_t c = packed(q.colour);
        out.push_back({q.left, q.top, 0, 1, c, 0, 0});
        out.push_back({q.right, q.top, 0, 1, c, 1, 0});
        out.push_back({q.right, q.bottom, 0, 1, c, 1, 1});
        out.push_back({q.left, q.bottom, 0, 1, c, 0, 1});
    }
    return out;
}

} // namespace particletest

class ParticleDeviceFixture : public SpriteFixture {
protected:
    using sVertex = particletest::sVertex;
    CGraphics_OGL device;
    std::vector<gfxRenderer::sDrawCall> calls;

    void SetUp() override
    {
        SpriteFixture::SetUp();
        device.createQuadIndexBuffer(2048);
        gfxRenderer::getInstance()->setDrawListener(
            [this](const gfxRenderer::sDrawCall& call) { calls.push_back(call); });
    }

    void TearDown() override
    {
        m_buffers.clear();
        m_textures.clear();
        SpriteFixture::TearDown();
    }

    // A device vertex buffer holding the quads; kept until the test ends.
    sg::IVertexBuffer2* buffer(const std::vector<particletest::sQuad>& quads,
                               uint32_t format = particletest::kFormatWithW)
    {
        const std::vector<particletest::sVertex> v = particletest::vertices(quads);
        sg::IVertexBuffer2* made = nullptr;
        EXPECT_EQ(device.CreateVertexBuffer2(&made, uint32_t(v.size()), sizeof(particletest::sVertex), format, 0), 0);
        if (!made)
            return nullptr;
        m_buffers.emplace_back(made);
        EXPECT_EQ(made->SetData(v.data(), 0, uint32_t(v.size() * sizeof(particletest::sVertex)), 1), 0);
        return made;
    }

    // A device texture of RGBA pixels (format 0); kept until the test ends.
    sg::ITexture* texture(int width, int height, const std::vector<uint8_t>& rgba)
    {
        sg::CBitmap bitmap(const_cast<uint8_t*>(rgba.data()), width, height, 0);
        sg::ITexture* made = nullptr;
        EXPECT_EQ(device.CreateTexture(&made, &bitmap, 0), 0);
        if (made)
            m_textures.emplace_back(made);
        return made;
    }

    // A sprite quad left pending in the renderer's batch.
    void queueSprite(uint32_t texture, float left = 0, float top = 0, float right = 16, float bottom = 16)
    {
        gfxQuad q;
        const uint32_t white = 0xFFFFFFFFu;
        q.v[0] = {left, top, white, 0, 0};
        q.v[1] = {right, top, white, 1, 0};
        q.v[2] = {left, bottom, white, 0, 1};
        q.v[3] = {right, bottom, white, 1, 1};
        q.texture = texture;
        q.blendSrc = GL_SRC_ALPHA;
        q.blendDst = GL_ONE_MINUS_SRC_ALPHA;
        gfxRenderer::getInstance()->addQuad(q);
    }

    uint32_t spriteTexture(const char* name) { return resources->getTexture(name)->getGLName(); }

    std::vector<std::unique_ptr<sg::IVertexBuffer2>> m_buffers;
    std::vector<std::unique_ptr<sg::ITexture>> m_textures;
};
