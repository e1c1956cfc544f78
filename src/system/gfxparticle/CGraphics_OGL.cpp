/*
 * Implements the particle kit's graphics device on top of gfxRenderer and OpenGL ES. Vertex and
 * index buffers are plain memory, handed to the renderer at draw time. State changes flush the
 * renderer first, so that geometry it has batched is drawn under the old state. RenderQuads2 needs
 * the shared index buffer, so createQuadIndexBuffer must run before it. Methods with a result
 * return 0 when done or ignored and -1 when refused.
 */
#include "CGraphics_OGL.h"

#include "system/drawing/gfxRenderer.h"

#include "external/Spark/Particles/CBitmapIO.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstring>

using namespace SparkParticles::SparkGraphics;

namespace {

gfxRenderer* renderer()
{
    return gfxRenderer::getInstance();
}

// The kit's blend factor indices in order.
const GLenum kBlendFactors[] = {
    GL_ZERO,
    GL_ONE,
    GL_DST_COLOR,
    GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA,
    GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
    GL_SRC_ALPHA_SATURATE,
};
constexpr int32_t kBlendFactorCount = static_cast<int32_t>(sizeof(kBlendFactors) / sizeof(kBlendFactors[0]));

} // namespace

// ---- texture -------------------------------------------------------------------

CTexture_OGL::~CTexture_OGL()
{
    if (!m_name)
        return;
    // A later texture may get the same name: the bind cache must not think it bound.
    if (gfxRenderer::hasInstance())
        gfxRenderer::getInstance()->forgetTexture(m_name);
    glDeleteTextures(1, &m_name);
}

void CTexture_OGL::GetSize(int32_t*, int32_t*) {}

// ---- vertex buffer ---------------------------------------------------------------

CVertexBuffer_OGL::CVertexBuffer_OGL(uint32_t vertexCount, uint32_t vertexSize, uint32_t format)
    : m_memory(static_cast<size_t>(vertexCount) * vertexSize, 0)
    , m_vertexCount(vertexCount)
    , m_vertexSize(vertexSize)
    , m_format(format)
{
}

// Smallest stride that holds the format's parts. Position, colour and texture coordinates need 12
// + 4 + 8 = 24 bytes. If both position bits are set, the four-component one wins and the other
// adds nothing, as in RenderQuads2.
uint32_t CVertexBuffer_OGL::bytesForFormat(uint32_t format)
{
    uint32_t bytes = 0;
    if (format & VERTEX_POSITION_W)
        bytes += 16;
    else if (format & VERTEX_POSITION)
        bytes += 12;
    if (format & VERTEX_NORMAL)
        bytes += 12;
    if (format & VERTEX_COLOR)
        bytes += 4;
    if (format & VERTEX_TEXCOORD)
        bytes += 8;
    return bytes;
}

int32_t CVertexBuffer_OGL::SetData(const void* source, uint32_t byteOffset, uint32_t byteCount, int32_t)
{
    if (byteCount == 0)
        return 0;
    // The sum is taken in 64 bits because it could wrap in 32: offset 0xFFFFFFF0 plus 32 bytes
    // would become 16 and pass the check.
    if (!source || static_cast<uint64_t>(byteOffset) + byteCount > m_memory.size())
        return -1;
    std::memcpy(m_memory.data() + byteOffset, source, byteCount);
    return 0;
}

// ---- device ---------------------------------------------------------------------

int32_t CGraphics_OGL::SetRenderState(int32_t state, int32_t value)
{
    // Other states are accepted and ignored, so the kit sees no error for them.
    if (state != RENDER_STATE_BLEND)
        return 0;
    gfxRenderer* r = renderer();
    r->flush();
    r->setBlendEnabled(value != 0);
    return 0;
}

int32_t CGraphics_OGL::SetBlendFunc(int32_t source, int32_t destination)
{
    // An index outside the table leaves the current factors in place and still reports 0. The pair
    // 4 and 5 selects GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
    if (source < 0 || destination < 0 || source >= kBlendFactorCount || destination >= kBlendFactorCount)
        return 0;
    gfxRenderer* r = renderer();
    r->flush();
    r->setBlendFunc(static_cast<int>(kBlendFactors[source]), static_cast<int>(kBlendFactors[destination]));
    return 0;
}

// The output is set to null before the checks, so a refused request leaves no stale pointer. A
// stride larger than the format needs is allowed.
int32_t CGraphics_OGL::CreateVertexBuffer2(IVertexBuffer2** out, uint32_t vertexCount, uint32_t vertexSize,
                                           uint32_t format, int32_t)
{
    if (!out)
        return -1;
    *out = nullptr;
    // A stride below the format's parts would let GL read past the memory.
    if (vertexSize < CVertexBuffer_OGL::bytesForFormat(format) ||
        static_cast<uint64_t>(vertexCount) * vertexSize > kMaxVertexBytes)
        return -1;
    *out = new CVertexBuffer_OGL(vertexCount, vertexSize, format);
    return 0;
}

int32_t CGraphics_OGL::CreateIndexBuffer(IIndexBuffer** out, int32_t, uint32_t indexCount)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (indexCount > kMaxIndices)
        return -1;
    *out = new CIndexBuffer_OGL(indexCount);
    return 0;
}

// Format 0 is raw pixels, uploaded as they are, so they must hold width * height * 4 bytes of
// RGBA. Format 1 is an encoded image that is decoded first. Any other format is refused.
int32_t CGraphics_OGL::CreateTexture(ITexture** out, CBitmap* bitmap, int32_t)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (!bitmap || !bitmap->m_pPixels)
        return -1;

    const void* pixels = bitmap->m_pPixels;
    int32_t width = bitmap->m_nWidth;
    int32_t height = bitmap->m_nHeight;
    // Declared outside the branch because pixels points into it until glTexImage2D has copied the
    // data.
    std::vector<uint8_t> decoded;
    if (bitmap->m_nFormat == 1) {
        // Encoded image bytes, their count in the width.
        SparkParticles::CBitmapIO::CMemoryFile file(bitmap->m_pPixels, bitmap->m_nWidth);
        uint32_t w = 0, h = 0;
        // A decoder exception becomes -1 here, so callers need only check the result.
        try {
            if (!SparkParticles::CBitmapIO::ReadImage(file, 255, w, h, decoded))
                return -1;
        } catch (...) {
            return -1;
        }
        pixels = decoded.data();
        width = static_cast<int32_t>(w);
        height = static_cast<int32_t>(h);
    } else if (bitmap->m_nFormat != 0) {
        return -1;
    }

    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // If the query leaves maxSide at 0, only the lower bound is checked. The test runs before a GL
    // name is generated, so a refusal leaves nothing to delete.
    if (width <= 0 || height <= 0 || (maxSide > 0 && (width > maxSide || height > maxSide)))
        return -1;

    gfxRenderer* r = renderer();
    r->flush();
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name)
        return -1;
    // Bound through the renderer, not with glBindTexture, so that its record of the bound texture
    // stays right.
    r->bindTexture(name, 0);
    // RGBA rows are a multiple of 4 bytes long, so this alignment adds no padding between rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Only level 0 is uploaded. GL's default minifying filter expects mipmaps and would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    *out = new CTexture_OGL(name);
    return 0;
}

int32_t CGraphics_OGL::CreateBitmap(CBitmap** out, void* pixels, int32_t width, int32_t height, int32_t format)
{
    if (!out)
        return -1;
    *out = new CBitmap(pixels, width, height, format);
    return 0;
}

int32_t CGraphics_OGL::QueryState(const float*)
{
    return 0;
}

int32_t CGraphics_OGL::SetTexture(int32_t stage, ITexture* texture)
{
    if (stage != 0)
        return -1;
    // The cast tells a null texture, which is allowed and unbinds, from one of another class,
    // which is refused before any state changes.
    auto* ogl = dynamic_cast<CTexture_OGL*>(texture);
    if (texture && !ogl)
        return -1;
    gfxRenderer* r = renderer();
    r->flush();
    r->bindTexture(ogl ? ogl->getGLName() : 0, 0);
    // RenderQuads2 reads this flag and leaves out the texture coordinates while no texture is set.
    m_noTexture = ogl == nullptr;
    return 0;
}

// Draws the part of the range that fits and returns -1 if some was cut off. With room for 100
// quads, a request for 20 from quad 90 draws 10 quads, or 60 indices, and returns -1.
int32_t CGraphics_OGL::RenderQuads2(IVertexBuffer2* buffer, uint32_t firstQuad, uint32_t quadCount, int32_t)
{
    if (quadCount == 0)
        return 0;
    auto* vertices = dynamic_cast<CVertexBuffer_OGL*>(buffer);
    if (!vertices || !m_quadIndices)
        return -1;

    // Only quads that both the shared indices and the vertices hold.
    const uint64_t indexQuads = m_quadIndices->getIndexCount() / 6u;
    const uint64_t vertexQuads = vertices->getVertexCount() / 4u;
    const uint64_t limit = std::min(indexQuads, vertexQuads);
    // Widened to 64 bits so that first + quadCount cannot wrap past the limit.
    const uint64_t first = firstQuad;
    const uint64_t end = std::min<uint64_t>(first + quadCount, limit);
    const int32_t result = first + quadCount > limit ? -1 : 0;
    if (first >= end)
        return result;

    gfxRenderer* r = renderer();
    r->flush();
    const uint32_t format = vertices->getFormat();
    uint32_t mask = 0;
    if (format & VERTEX_POSITION_W)
        mask |= gfxRenderer::VF_XYZW;
    else if (format & VERTEX_POSITION)
        mask |= gfxRenderer::VF_XYZ;
    if (format & VERTEX_NORMAL)
        mask |= gfxRenderer::VF_NORMAL;
    if (format & VERTEX_COLOR)
        mask |= gfxRenderer::VF_COLOR;
    if ((format & VERTEX_TEXCOORD) && !m_noTexture)
        mask |= gfxRenderer::VF_TEX;
    r->setVertexFormat(mask);
    // Only the index pointer moves; the vertex pointer stays at the buffer's start because the
    // indices are absolute. Quad 90 starts at index 540, whose value is 360.
    const auto* indices = static_cast<const uint16_t*>(m_quadIndices->GetData()) + first * 6;
    // The stride is the buffer's full vertex size, so parts left out of the mask are stepped over.
    r->drawPrimitives(GL_TRIANGLES, static_cast<int>((end - first) * 6), static_cast<int>(vertices->getVertexSize()),
                      vertices->GetData(), indices);
    return result;
}

// Builds the index list that all quad draws share, replacing an earlier one. Each quad becomes two
// triangles along the diagonal from corner 0 to corner 2: quad 1 gives 4, 6, 7 and 4, 5, 6.
void CGraphics_OGL::createQuadIndexBuffer(uint32_t quadCount)
{
    // The indices are 16 bits wide, so kMaxQuads must not exceed 16384: the last corner of that
    // many quads is 65535.
    quadCount = std::min(quadCount, kMaxQuads);
    m_quadIndices = std::make_unique<CIndexBuffer_OGL>(quadCount * 6);
    auto* q = static_cast<uint16_t*>(m_quadIndices->GetData());
    for (uint32_t i = 0; i < quadCount; ++i, q += 6) {
        const uint16_t base = static_cast<uint16_t>(4 * i);
        q[0] = base;
        q[1] = static_cast<uint16_t>(base + 2);
        q[2] = static_cast<uint16_t>(base + 3);
        q[3] = base;
        q[4] = static_cast<uint16_t>(base + 1);
        q[5] = static_cast<uint16_t>(base + 2);
    }
}
