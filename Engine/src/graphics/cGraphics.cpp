/*
 * Queues quads and meshes as flat triangles in shared vertex and index arrays, then draws them
 * with OpenGL ES 1.x when the scene ends. beginScene empties the queue, drawSprite and drawMesh
 * append geometry grouped into chunks of equal render state, and endScene sets up GL, draws the
 * chunks in queue order and adds the developer overlay. Sprite coordinates are in a virtual
 * screen, fitted at construction to the configured height and the framebuffer's proportions.
 * Texture uploads run apart from the queue but share its texture binding record and feed the
 * memory figure that the overlay prints.
 */
#include "graphics/cGraphics.h"

#include "GLTextureBinding.h"

#include "EngineLinux/cEngine.h"
#include "Platform.h"
#include "cTexture.h"
#include "helpers/cDeveloperMode.h"
#include "iConstants.h"
#include "iMesh.h"
#include "iResourceManager.h"
#include "resource/TextureImage.h"
#include "resource/cAnimation.h"
#include "resource/cFont.h"
#include "resource/cMesh.h"
#include "resource/cShader.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace Engine {

namespace {

// At most this many lights are read from the constants (GL ES 1.x has 8).
constexpr uint32_t kMaxLights = 8;
// Pending GL errors logged after an upload, at most.
constexpr int kMaxLoggedErrors = 16;

// Accepts whole names only. A plain substring search would also find a name that is merely the
// beginning of a longer one, so each hit must have the list start or a space before it and a space
// or the terminator after it; otherwise the search goes on behind the hit.
bool hasExtension(const char* name)
{
    // glGetString returns null when no context is current, which counts as "not supported".
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == ' ' || p[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

// 0xAARRGGBB to the bytes red, green, blue, alpha.
void storeColor(uint32_t argb, uint8_t (&out)[4])
{
    // Writing single bytes keeps the order independent of the CPU's endianness, as glColorPointer
    // reads four bytes per vertex in the order red, green, blue, alpha. 0x80FF4020 gives 255, 64,
    // 32, 128.
    out[0] = static_cast<uint8_t>(argb >> 16);
    out[1] = static_cast<uint8_t>(argb >> 8);
    out[2] = static_cast<uint8_t>(argb);
    out[3] = static_cast<uint8_t>(argb >> 24);
}

// 0xAABBGGRR to the bytes red, green, blue, alpha.
void storeABGR(uint32_t abgr, uint8_t (&out)[4])
{
    out[0] = static_cast<uint8_t>(abgr);
    out[1] = static_cast<uint8_t>(abgr >> 8);
    out[2] = static_cast<uint8_t>(abgr >> 16);
    out[3] = static_cast<uint8_t>(abgr >> 24);
}

// Byte offset of the texture coordinates in a mesh vertex; -1 without.
int texCoordOffset(uint32_t format)
{
    switch (format) {
    case MESH_FORMAT_PT: return 12;
    case MESH_FORMAT_PNT: return 24;
    case MESH_FORMAT_SKINNED: return 40;
    default: return -1;
    }
}

// Mesh vertices come as raw bytes with a stride chosen by the mesh, so the address may not be
// aligned for a float. memcpy reads it without breaking alignment or aliasing rules.
float readFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

// The framebuffer size the engine reports: {0, 0} without an engine or view.
void engineFramebuffer(int& width, int& height)
{
    int size[2] = {0, 0};
    if (auto* engine = dynamic_cast<cEngine*>(iEngine::m_this))
        engine->getFramebufferSize(size);
    // The engine's array holds the height first and the width second.
    height = size[0];
    width = size[1];
}

} // namespace

cGraphics::cGraphics(const sStartParams* startParams)
{
    if (startParams)
        m_startParams = *startParams;
    int width = 0, height = 0;
    engineFramebuffer(width, height);
    construct(width, height);
}

// Takes the framebuffer size from the caller instead of asking the engine; the rest of the set-up
// is the same.
cGraphics::cGraphics(const sStartParams* startParams, int framebufferWidth, int framebufferHeight)
{
    if (startParams)
        m_startParams = *startParams;
    construct(framebufferWidth, framebufferHeight);
}

void cGraphics::construct(int framebufferWidth, int framebufferHeight)
{
    // A device may come with a new context: GL's binding is not known.
    invalidateTexture2D();
    // The buffers first get the initial reserve count; they are allocated again below only if the
    // constants ask for another one.
    allocateBuffers(m_reserveSpriteCount);
    m_developerMode = std::make_unique<cDeveloperMode>(this);

    uint32_t reserve = 0;
    bool showFps = false;
    // Must come before fitVirtualScreen, which works from the configured width and height stored
    // here.
    readConstants(reserve, showFps);
    m_developerMode->setEnabled(showFps);
    fitVirtualScreen(framebufferWidth, framebufferHeight);
    // Without constants the count read is 0, and that is applied too: the buffers become empty and
    // nothing can be queued until setReserveSpriteCount is called with a larger count.
    if (reserve != m_reserveSpriteCount)
        setReserveSpriteCount(reserve);
    readLights();

    // The resource kinds drawn through the device.
    cTexture::registerWithResourceManager();
    cFont::registerWithResourceManager();
    cShader::registerWithResourceManager();
    cAnimation::registerWithResourceManager();
    registerMeshWithResourceManager();
}

cGraphics::~cGraphics()
{
    // The overlay deletes its font texture while the device still exists.
    m_developerMode.reset();
}

void cGraphics::readConstants(uint32_t& reserveSprites, bool& showFps)
{
    // Without a constants object the configured size becomes 0 x 0, which makes fitVirtualScreen
    // keep the initial virtual screen, and the back colour keeps its initial value.
    iConstants* constants = iConstants::m_this;
    int width = 0, height = 0;
    reserveSprites = 0;
    showFps = false;
    if (constants) {
        constants->getInt("graphics", "width", width, 0);
        constants->getInt("graphics", "height", height, 0);
        constants->getUInt("graphics", "reserve_sprite_count", reserveSprites, 0);
        constants->getBool("graphics", "show_fps", showFps, false);
        constants->getColor("graphics", "back_color", m_backColor);
    }
    // The configured size until it is fitted; without a usable height the
    // initial size stays (fitVirtualScreen logs it).
    m_configuredWidth = width;
    m_configuredHeight = height;
}

// Fits the configured height to the shorter framebuffer side and derives the width from the longer
// one, so portrait and landscape framebuffers give the same virtual screen. With a 640 x 1136
// framebuffer and a configured height of 320, the scale is 2 and the screen becomes 568 x 320.
void cGraphics::fitVirtualScreen(int framebufferWidth, int framebufferHeight)
{
    if (m_configuredHeight <= 0) {
        Platform::log("(WW) graphics: \"height\" constant missing or not positive (%d); the virtual screen stays %dx%d",
                      m_configuredHeight, m_width, m_height);
        return;
    }
    // Without a view the framebuffer is the configured size.
    if (framebufferWidth <= 0 || framebufferHeight <= 0) {
        framebufferWidth = m_configuredWidth;
        framebufferHeight = m_configuredHeight;
    }
    const int shorter = std::min(framebufferWidth, framebufferHeight);
    const int longer = std::max(framebufferWidth, framebufferHeight);
    // Reached when the framebuffer size was replaced by the configured one and the configured
    // width is not positive. Leaving here also keeps the divisions below away from zero.
    if (shorter <= 0) {
        Platform::log("(WW) graphics: framebuffer %dx%d unusable; the virtual screen stays %dx%d", framebufferWidth,
                      framebufferHeight, m_width, m_height);
        return;
    }
    // scale = S / height; the sides S / scale and L / scale are worked out
    // exactly (height and L x height / S, truncated) so that float rounding
    // never takes a pixel off the configured height or the width.
    m_scale = static_cast<float>(shorter) / static_cast<float>(m_configuredHeight);
    m_height = m_configuredHeight;
    // The product is formed in 64 bits because two large sides could overflow an int before the
    // division. A 1334 x 750 framebuffer with height 320 gives 426880 / 750, truncated to 569.
    m_width = static_cast<int>(int64_t(longer) * m_configuredHeight / shorter);
}

void cGraphics::readLights()
{
    iConstants* constants = iConstants::m_this;
    if (!constants)
        return;
    uint32_t count = 0;
    constants->getUInt("lights", "count", count, 0);
    if (count > kMaxLights) {
        Platform::log("(WW) graphics: %u lights configured, %u read", count, kMaxLights);
        count = kMaxLights;
    }
    // Replaces the lights read earlier with default ones, so a value left out of the constants
    // cannot carry over from a previous reading.
    m_lights.assign(count, cLight());
    for (uint32_t i = 0; i < count; ++i) {
        cLight& light = m_lights[i];
        // Light 0 is read from keys such as "light_0_type" and "light_0_diffuse", all in the
        // "lights" section.
        const cString prefix = "light_" + std::to_string(i) + "_";
        cVector3 position, direction;
        constants->getUInt("lights", prefix + "type", light.type, 0);
        constants->getColor("lights", prefix + "diffuse", light.diffuse);
        constants->getColor("lights", prefix + "specular", light.specular);
        constants->getColor("lights", prefix + "ambient", light.ambient);
        // The vector is copied only when the lookup succeeds; otherwise the position set by
        // cLight's constructor stays. The direction below is treated the same way.
        if (constants->getVector3("lights", prefix + "position", position)) {
            light.position[0] = position.x;
            light.position[1] = position.y;
            light.position[2] = position.z;
        }
        if (constants->getVector3("lights", prefix + "direction", direction)) {
            light.direction[0] = direction.x;
            light.direction[1] = direction.y;
            light.direction[2] = direction.z;
        }
        constants->getFloat("lights", prefix + "range", light.range, 0);
        constants->getFloat("lights", prefix + "falloff", light.falloff, 0);
        constants->getFloat("lights", prefix + "attenuation0", light.attenuation0, 0);
        constants->getFloat("lights", prefix + "attenuation1", light.attenuation1, 0);
        constants->getFloat("lights", prefix + "attenuation2", light.attenuation2, 0);
        constants->getFloat("lights", prefix + "theta", light.theta, 0);
        constants->getFloat("lights", prefix + "phi", light.phi, 0);
    }
}

// ---- render buffers ------------------------------------------------------------

void cGraphics::allocateBuffers(uint32_t sprites)
{
    // Each sprite takes 4 vertices and 6 indices, so a reserve of 100 gives 400 and 600 entries.
    // Whatever was queued is discarded, and the vertex storage may move, which makes pointers
    // given to GL earlier stale until setUpGLState runs again.
    m_vertices.assign(size_t(sprites) * 4, sRenderVertex{});
    m_indices.assign(size_t(sprites) * 6, 0);
    m_vertices.shrink_to_fit();
    m_indices.shrink_to_fit();
    m_vertexCount = 0;
    m_indexCount = 0;
    m_chunks.clear();
    m_chunk = sRenderChunk();
}

// The indices are 16 bits wide and can address 65536 vertices, or 16384 quads of 4, hence the cap.
// Calling this inside a scene discards the sprites and meshes queued so far, because the buffers
// are rebuilt.
void cGraphics::setReserveSpriteCount(uint32_t count)
{
    if (count > kMaxReserveSprites) {
        Platform::log("(WW) graphics: reserve sprite count %u capped to %u (16-bit indices)", count,
                      kMaxReserveSprites);
        count = kMaxReserveSprites;
    }
    m_reserveSpriteCount = count;
    allocateBuffers(count);
}

// ---- queued path ------------------------------------------------------------------

void cGraphics::beginScene()
{
    // The sprite and mesh counts are reset here and not in endScene, so they can still be read
    // after the scene has ended.
    m_spriteCount = 0;
    m_meshCount = 0;
    // A scene begun again without its end starts from empty buffers too, so
    // the chunks' vertex bases stay those of the buffers.
    m_vertexCount = 0;
    m_indexCount = 0;
    m_chunk = sRenderChunk();
    m_chunks.clear();
    m_inScene = true;
}

void cGraphics::appendChunk()
{
    // Closes the current chunk and opens an empty one right behind it. The counters must already
    // include the closed chunk's geometry: after three sprites the next chunk starts at vertex 12
    // and index 18.
    m_chunks.push_back(m_chunk);
    sRenderChunk next;
    next.vertexBase = m_chunk.vertexBase + m_chunk.vertices;
    next.firstIndex = m_indexCount;
    m_chunk = next;
}

void cGraphics::drawSprite(const sQuad& quad, const cString& textureName, uint32_t flags)
{
    // An empty name means an untextured quad. The cast on the null pointer selects the cTexture
    // overload rather than the one taking a name.
    if (textureName.empty()) {
        drawSprite(quad, static_cast<cTexture*>(nullptr), flags);
        return;
    }
    // When there is no resource manager or the lookup returns null, the quad is still queued, just
    // without a texture.
    iResourceManager* resources = iResourceManager::m_this;
    cTexture* texture = resources ? resources->getTexture(textureName) : nullptr;
    drawSprite(quad, texture, flags);
    if (texture)
        texture->release();   // the texture stays registered
}

// Quads are dropped silently outside a scene, when the buffers have no room left, or when they lie
// off the virtual screen. The buffers do not grow during a scene.
void cGraphics::drawSprite(const sQuad& quad, cTexture* texture, uint32_t flags)
{
    if (!m_inScene)
        return;
    if (m_vertexCount + 4 >= m_vertices.size() || m_indexCount + 6 >= m_indices.size())
        return;
    // The test uses the box around the four corners, so a rotated quad can be queued although only
    // its box touches the screen. A box starting exactly at the width or height is dropped, while
    // one ending exactly at 0 is kept.
    float minX = quad.corners[0].x, maxX = minX, minY = quad.corners[0].y, maxY = minY;
    for (const sQuadCorner& c : quad.corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    if (minX >= static_cast<float>(m_width) || maxX < 0 || minY >= static_cast<float>(m_height) || maxY < 0)
        return;

    const uint32_t name = texture ? texture->getGLName() : 0;
    const uint32_t second = quad.secondTexture ? quad.secondTexture->getGLName() : 0;
    // One draw call can carry only one state, so any difference closes the chunk. An empty chunk
    // simply takes over the new state. A sprite whose state equals that of the mesh chunk before
    // it joins that chunk, which works because their index ranges are contiguous.
    if ((m_chunk.vertices > 0 || m_chunk.mesh) &&
        (m_chunk.texture != name || m_chunk.flags != flags || m_chunk.secondTexture != second ||
         m_chunk.extra != quad.extra))
        appendChunk();
    m_chunk.texture = name;
    m_chunk.flags = flags;
    m_chunk.secondTexture = second;
    m_chunk.extra = quad.extra;

    // Texture coordinates address the image inside the padded texture. A
    // side of one texel has nothing to scale.
    float su = 1, sv = 1;
    // An image 100 texels wide in a texture of 128 gives 99 / 127, about 0.78, so u = 1 lands near
    // the image's last column instead of in the padding.
    if (texture && texture->getTextureWidth() > 1 && texture->getImageWidth() > 0)
        su = static_cast<float>(texture->getImageWidth() - 1) / static_cast<float>(texture->getTextureWidth() - 1);
    if (texture && texture->getTextureHeight() > 1 && texture->getImageHeight() > 0)
        sv = static_cast<float>(texture->getImageHeight() - 1) / static_cast<float>(texture->getTextureHeight() - 1);
    // Fixes the corner order callers must keep: (u1, v1), (u2, v1), (u1, v2), (u2, v2). That is
    // row by row, not around the outline.
    const float us[4] = {quad.u1, quad.u2, quad.u1, quad.u2};
    const float vs[4] = {quad.v1, quad.v1, quad.v2, quad.v2};
    const uint32_t n = m_vertexCount;
    for (int i = 0; i < 4; ++i) {
        sRenderVertex& v = m_vertices[n + i];
        v.x = quad.corners[i].x;
        v.y = quad.corners[i].y;
        v.z = 0;
        storeColor(quad.corners[i].color, v.color);
        v.u = us[i] * su + 0.0001f;
        v.v = vs[i] * sv + 0.0001f;
    }
    const uint16_t base = static_cast<uint16_t>(n);
    // Two triangles share the edge between corners 1 and 2 and have the same winding. For a quad
    // starting at vertex 8 the indices are 8, 9, 10 and 9, 11, 10.
    const uint16_t indices[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                 static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 3),
                                 static_cast<uint16_t>(base + 2)};
    std::copy(indices, indices + 6, m_indices.begin() + m_indexCount);
    m_vertexCount += 4;
    m_indexCount += 6;
    m_chunk.triangles += 2;
    m_chunk.vertices += 4;
    ++m_spriteCount;
}

// Queues a whole mesh or nothing: every check comes before the chunk and the counters are touched,
// so a rejected mesh leaves the queue as it was. The vertices are transformed here on the CPU and
// copied.
void cGraphics::drawMesh(const sMeshInstance& instance, uint32_t flags)
{
    if (!m_inScene || !instance.mesh)
        return;
    const iMesh& mesh = *instance.mesh;
    const uint8_t* vertices = mesh.getVertices();
    const uint16_t* indices = mesh.getIndices();
    const uint32_t vertexCount = mesh.getVertexCount();
    const uint32_t triangles = mesh.getTriangleCount();
    const uint32_t stride = mesh.getVertexStride();
    // A vertex must hold at least the three position floats, 12 bytes, which are read for every
    // format.
    if (!vertices || !indices || vertexCount == 0 || stride < 12)
        return;
    // Computed in 64 bits, since three times a large triangle count could wrap in 32 bits and slip
    // past the room check.
    const uint64_t indexCount = uint64_t(triangles) * 3;
    if (m_vertexCount + uint64_t(vertexCount) > m_vertices.size() || m_indexCount + indexCount > m_indices.size())
        return;
    // An index beyond the mesh's own vertices would, once the base is added, point into other
    // geometry or past the array that GL reads.
    for (uint64_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
            return;

    // A mesh does not join an earlier chunk, even one with the same state. The fresh chunk's
    // vertexBase equals m_vertexCount, which the index offset below relies on.
    if (m_chunk.vertices > 0 || m_chunk.mesh)
        appendChunk();
    m_chunk.texture = instance.texture ? instance.texture->getGLName() : 0;
    m_chunk.flags = flags;
    // Within this code the pointer is only tested for null. It marks the chunk as occupied, so
    // even a mesh without triangles is closed off as a chunk of its own.
    m_chunk.mesh = &instance;
    m_chunk.firstIndex = m_indexCount;

    const float* m = instance.transform.m;
    const int uvOffset = texCoordOffset(mesh.getVertexFormat());
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const uint8_t* source = vertices + size_t(i) * stride;
        const float x = readFloat(source), y = readFloat(source + 4), z = readFloat(source + 8);
        sRenderVertex& v = m_vertices[m_vertexCount + i];
        // The matrix is stored by columns, with the translation in elements 12 and 13. The source
        // z still affects x and y through elements 8 and 9, but the result is flattened to z = 0
        // and no perspective division takes place.
        v.x = x * m[0] + y * m[4] + z * m[8] + m[12];
        v.y = x * m[1] + y * m[5] + z * m[9] + m[13];
        v.z = 0;
        // A mesh colour has red in its lowest byte, whereas a sprite corner's colour has blue
        // there, hence the different helper.
        storeABGR(instance.color, v.color);
        // The sign must be tested before the cast: -1 would become 4294967295, and adding 8 would
        // wrap to 7 and pass the stride check. Without coordinates, u and v are just the small
        // offset.
        const bool hasUv = uvOffset >= 0 && static_cast<uint32_t>(uvOffset) + 8 <= stride;
        v.u = (hasUv ? readFloat(source + uvOffset) : 0) + 0.0001f;
        v.v = (hasUv ? readFloat(source + uvOffset + 4) : 0) + 0.0001f;
    }
    const uint32_t base = m_chunk.vertexBase;
    for (uint64_t i = 0; i < indexCount; ++i)
        m_indices[m_indexCount + i] = static_cast<uint16_t>(base + indices[i]);
    m_vertexCount += vertexCount;
    m_indexCount += static_cast<uint32_t>(indexCount);
    // Assigned rather than added, because the chunk was empty when this mesh took it.
    m_chunk.triangles = triangles;
    m_chunk.vertices = vertexCount;
    ++m_meshCount;
}

// ---- GL state caches -------------------------------------------------------------------

void cGraphics::setTexturing(bool on)
{
    // This setter and the three like it call GL only when the value changes. The remembered flags
    // are right only while nobody else switches these states, which is why setUpGLState writes
    // them afresh.
    if (m_texturing == on)
        return;
    m_texturing = on;
    on ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
}

void cGraphics::setBlending(bool on)
{
    if (m_blending == on)
        return;
    m_blending = on;
    on ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
}

void cGraphics::setAlphaTest(bool on)
{
    if (m_alphaTest == on)
        return;
    m_alphaTest = on;
    on ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
}

void cGraphics::setStencilTest(bool on)
{
    if (m_stencilTest == on)
        return;
    m_stencilTest = on;
    on ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
}

void cGraphics::bindTexture(uint32_t glName) { bindTexture2D(glName); }

uint32_t cGraphics::getBoundTexture() const { return getBoundTexture2D(); }

void cGraphics::forgetBoundTexture(uint32_t glName)
{
    // GL unbinds a deleted texture; its name may come back for a new one.
    forgetTexture2D(glName);
}

void cGraphics::setUpGLState()
{
    // Sets flags and GL states directly instead of through the cached setters, which would skip a
    // call whenever the flag matched, even if other code had changed GL meanwhile.
    glClearColor(m_backColor.red, m_backColor.green, m_backColor.blue, m_backColor.alpha);
    glClearDepthf(0);
    glClearStencil(0);
    glStencilMask(0xFFFFFFFFu);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // GL keeps these addresses and reads the vertices at each draw call, so m_vertices must not be
    // reallocated between this point and the last glDrawElements.
    const sRenderVertex* v = m_vertices.data();
    // Only x and y are passed on; the stride steps over the other members of the vertex.
    glVertexPointer(2, GL_FLOAT, sizeof(sRenderVertex), v ? &v->x : nullptr);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(sRenderVertex), v ? v->color : nullptr);
    glTexCoordPointer(2, GL_FLOAT, sizeof(sRenderVertex), v ? &v->u : nullptr);
    m_blending = true;
    glEnable(GL_BLEND);
    m_alphaTest = true;
    glEnable(GL_ALPHA_TEST);
    m_stencilTest = false;
    glDisable(GL_STENCIL_TEST);
    m_texturing = false;
    glDisable(GL_TEXTURE_2D);
    // The record is dropped first so that the bind to 0 cannot be judged redundant from an
    // outdated entry.
    invalidateTexture2D();
    bindTexture2D(0);
}

void cGraphics::drawChunk(const sRenderChunk& chunk)
{
    if (chunk.texture) {
        // Must be worked out before the next two calls, since they update both the binding record
        // and the texturing flag that it compares.
        const bool changed = getBoundTexture2D() != chunk.texture || !m_texturing;
        setTexturing(true);
        bindTexture(chunk.texture);
        if (changed) {
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
    } else {
        setTexturing(false);
    }
    const GLvoid* indices = m_indices.data() + chunk.firstIndex;
    const GLsizei count = static_cast<GLsizei>(chunk.triangles * 3);

    // The chunk is drawn twice. This first pass puts 1 into the stencil for fragments that are
    // drawn, with the alpha limit raised to 0.53, and the blend factors zero and one leave the
    // colours unchanged. The second pass at the end of the method draws the visible image. When
    // both stencil flags are set, writing wins.
    if (chunk.flags & RF_STENCIL_WRITE) {
        setStencilTest(true);
        glStencilFunc(GL_ALWAYS, 1, 0xFFFFFFFFu);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glAlphaFunc(GL_GREATER, 0.53f);
        setBlending(true);
        glBlendFunc(GL_ZERO, GL_ONE);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices);
        // The limit goes back to 0 here because the ordinary drawing below does not set the alpha
        // function itself.
        glAlphaFunc(GL_GREATER, 0);
        setStencilTest(false);
        setBlending(false);
        // Makes the next endScene clear the stencil buffer.
        m_stencilWritten = true;
    } else if (chunk.flags & RF_STENCIL_TEST) {
        // Draws only where an earlier chunk left a 1, and keeps the mask for later chunks. The
        // writing chunk therefore has to be queued first.
        setStencilTest(true);
        glStencilFunc(GL_EQUAL, 1, 0xFFFFFFFFu);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    } else {
        setStencilTest(false);
    }

    // Multiplying gives source x destination + destination x source alpha: a source of 0.5 with
    // alpha 0.25 over 0.8 gives 0.4 + 0.2 = 0.6.
    if (chunk.flags & (RF_MULTIPLY | RF_MULTIPLY2))
        glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // For opaque chunks both blending and the alpha test are off, so the blend function chosen
    // above has no effect on them.
    const bool opaque = (chunk.flags & RF_OPAQUE) != 0;
    setBlending(!opaque);
    setAlphaTest(!opaque);
    if (chunk.texture) {
        // Filters belong to the texture object, and the same texture may be drawn with other
        // flags, so they are set for each chunk. Neither filter uses mipmaps: createTexture
        // uploads level 0 only, and GL's default minification filter would treat such a texture as
        // incomplete.
        const GLfloat filter = (chunk.flags & (RF_LINEAR | RF_LINEAR2)) ? GL_LINEAR : GL_NEAREST;
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    }
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices);
}

void cGraphics::setBackColor(const cColor& color)
{
    // The colour is stored as well as sent to GL, because setUpGLState sets the clear colour from
    // this member again for each scene.
    m_backColor = color;
    glClearColor(color.red, color.green, color.blue, color.alpha);
}

void cGraphics::endScene()
{
    if (!m_inScene)
        return;
    // The last chunk is still open and not in the list yet; without this its geometry would never
    // be drawn.
    if (m_chunk.triangles > 0 || m_chunk.mesh)
        appendChunk();
    // Other GL users (the sprite renderer, the particle device) share the
    // context: the queued drawing sets its whole state every frame.
    setUpGLState();

    // The mask limits both the clear and the later stencil writes to bit 0, the only bit the
    // chunks use. It has to follow setUpGLState, which opens all bits.
    glStencilMask(1);
    // The stencil is cleared only if an earlier scene wrote to it. The flag is reset before the
    // chunks are drawn, so that this scene's writes are remembered for the next one.
    glClear(GL_COLOR_BUFFER_BIT | (m_stencilWritten ? GL_STENCIL_BUFFER_BIT : 0));
    m_stencilWritten = false;

    for (const sRenderChunk& chunk : m_chunks)
        drawChunk(chunk);
    // Otherwise a last chunk with the stencil test would mask the overlay too.
    setStencilTest(false);

    // m_inScene is still true here, which tells the overlay that the GL state is already set up.
    drawDeveloperOverlay();

    glFlush();
    m_inScene = false;
    m_vertexCount = 0;
    m_indexCount = 0;
}

void cGraphics::drawDeveloperOverlay()
{
    if (m_developerMode->isEnabled()) {
        // Drawn outside the device's scene, other GL users may have left their
        // state; the lines are opaque, as in the device's own scene.
        if (!m_inScene) {
            setUpGLState();
            glBlendFunc(GL_ONE, GL_ZERO);
        }
        ++m_framesSinceFps;
        const uint32_t now = Platform::getClockMilliseconds();
        // Unsigned subtraction stays right when the clock wraps: from 4294967280 to 100 it gives
        // 116.
        const uint32_t elapsed = now - m_lastFpsTime;
        if (elapsed > 200) {
            // An average over more than 200 ms: 15 calls in 250 ms show 60.0. Calls are counted
            // only while the overlay is enabled, so the first figure after switching it on also
            // spans the time it was off.
            m_fps = static_cast<float>(m_framesSinceFps) * 1000.0f / static_cast<float>(elapsed);
            m_framesSinceFps = 0;
            m_lastFpsTime = now;
        }
        m_developerMode->print(0, 0, "f:%.1f,p:%d,m:%dkb", static_cast<double>(m_fps), static_cast<int>(m_spriteCount),
                               static_cast<int>(getTextureMemory() >> 10));
        m_developerMode->print(0, 16, "chunks:%d", static_cast<int>(m_chunks.size()));
    }
}

void cGraphics::print(const cWString& text)
{
    const cString narrow(text);
    // The text goes in as an argument, not as the format, so percent signs in it are printed as
    // they are. It appears where the overlay prints its first line.
    m_developerMode->print(0, 0, "%s", narrow.c_str());
}

void cGraphics::getViewport(cRect& rect) const
{
    // The size is in virtual screen units, the same as sprite coordinates, not in framebuffer
    // pixels.
    rect.left = 0;
    rect.top = 0;
    rect.right = static_cast<float>(m_width);
    rect.bottom = static_cast<float>(m_height);
    rect.empty = false;
}

void cGraphics::toggleDeveloperMode()
{
    m_developerMode->setEnabled(!m_developerMode->isEnabled());
}

// ---- textures -----------------------------------------------------------------------

uint32_t cGraphics::getTextureMemory() const
{
    // The running total can exceed 32 bits; it is then reported as the largest value instead of
    // wrapping to a small one.
    return m_textureMemory > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(m_textureMemory);
}

void cGraphics::releaseTextureMemory(uint32_t bytes)
{
    // Releasing more than is counted stops at 0: 300 bytes off a total of 100 leave 0, not a huge
    // wrapped number.
    m_textureMemory = bytes > m_textureMemory ? 0 : m_textureMemory - bytes;
}

bool cGraphics::isImageData(const void* bytes, uint32_t size) const
{
    return getImageKind(bytes, size) != IK_UNKNOWN;
}

// Has three outcomes: data of an unknown kind throw a string literal, to be caught as const char*;
// a missing context or a failed preparation logs and returns false with glName 0; success returns
// true and leaves the new texture bound. isImageData makes the same check as the throw, so callers
// can ask first.
bool cGraphics::createTexture(const void* bytes, uint32_t size, uint32_t& glName, int hint, sTexInfo& info)
{
    (void)hint;
    glName = 0;
    info = sTexInfo();

    if (getImageKind(bytes, size) == IK_UNKNOWN)
        throw "Unknown texture format.";
    GLint maxSide = 0;
    // Without a current context the query leaves maxSide at 0, so it serves as the context check
    // as well.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (maxSide <= 0) {
        Platform::log("(EE) Create texture: no GL context");
        return false;
    }
    sTextureImageOptions options;
    options.maxSide = static_cast<uint32_t>(maxSide);
    options.allowNonPowerOfTwo = m_allowNonPowerOfTwo;
    options.compressedPvrtc = hasExtension("GL_IMG_texture_compression_pvrtc");

    sTextureImage image;
    std::string error;
    if (!prepareTextureImage(bytes, size, options, image, error)) {
        Platform::log("(EE) Create texture: %s", error.c_str());
        return false;
    }

    GLuint name = 0;
    // The name is generated only after the image has been prepared, so the failures above have no
    // GL object to delete.
    glGenTextures(1, &name);
    // Going through bindTexture keeps the binding record in step with GL; a direct glBindTexture
    // would make later binds skip or misjudge a change.
    bindTexture(name);
    // Rows are read without padding. With GL's default alignment of 4, a 5-pixel row of 3-byte
    // pixels would be taken as 16 bytes instead of 15, skewing the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLsizei width = static_cast<GLsizei>(image.textureWidth);
    const GLsizei height = static_cast<GLsizei>(image.textureHeight);
    if (image.compressed) {
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, image.format, width, height, 0,
                               static_cast<GLsizei>(image.pixelBytes), image.pixels);
    } else {
        if (m_allowNonPowerOfTwo) {
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(image.format), width, height, 0, image.format, image.type,
                     image.pixels);
    }
    // GL has copied the pixels by now, so the buffer can go at once. clear alone would keep its
    // capacity.
    image.owned.clear();
    image.owned.shrink_to_fit();
    // glGetError hands out one pending error per call, hence the loop, and the limit ends it
    // should the errors never run out. They are only logged, may stem from earlier GL calls, and
    // do not make the upload fail.
    for (int i = 0; i < kMaxLoggedErrors; ++i) {
        const GLenum code = glGetError();
        if (code == GL_NO_ERROR)
            break;
        Platform::log("(EE) Create texture: 0x%x", static_cast<unsigned>(code));
    }

    // The same amount goes out in info.bytes, so that releaseTextureMemory can later be given
    // exactly what was added here.
    m_textureMemory += image.memory;
    glName = name;
    info.imageWidth = image.imageWidth;
    info.imageHeight = image.imageHeight;
    info.textureWidth = image.textureWidth;
    info.textureHeight = image.textureHeight;
    info.bytes = image.memory;
    return true;
}

void cGraphics::createShader(const void* bytes, uint32_t size, uint32_t& handle)
{
    (void)bytes;
    (void)size;
    (void)handle;
}

void cGraphics::releaseShader(uint32_t handle)
{
    (void)handle;
}

} // namespace Engine
