/*
 * Batches textured quads in a CPU vertex array and draws each run sharing texture, blend factors
 * and filter with one indexed GL ES call. addQuad fills the array, and flush empties it when the
 * key changes, space runs low, the projection changes or the scene ends. Cached copies of GL state
 * let repeated settings be skipped, so they must be invalidated once other code has touched GL.
 * init has to run with a current GL context before quads can be stored.
 */
#include "gfxRenderer.h"

#include "GLTextureBinding.h"

#include "Platform.h"
#include "iGraphics.h"
#include "iTime.h"

#include <GLES/gl.h>

#include <algorithm>
#include <memory>

// The size is in virtual units, before the device scale that setScissor applies. screenChanged is
// raised in beginScene and lowered at the end of endScene, so it is seen for one scene.
int screenWidth = 0;
int screenHeight = 0;
bool screenChanged = false;

namespace {
std::unique_ptr<gfxRenderer> g_renderer;
}

// Created on first use, also after destroyInstance; a fresh instance has no vertex storage until
// init is called.
gfxRenderer* gfxRenderer::getInstance()
{
    if (!g_renderer)
        g_renderer.reset(new gfxRenderer());
    return g_renderer.get();
}

void gfxRenderer::destroyInstance()
{
    g_renderer.reset();
}

bool gfxRenderer::hasInstance()
{
    return g_renderer != nullptr;
}

gfxDeveloperMode* gfxRenderer::getDeveloperMode()
{
    return &getInstance()->m_developerMode;
}

gfxRenderer::gfxRenderer() = default;

// Deletes a GL buffer, so the context must still be current when the instance is destroyed.
gfxRenderer::~gfxRenderer()
{
    if (m_indexBuffer) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &m_indexBuffer);
        m_indexBuffer = 0;
    }
}

bool gfxRenderer::init(int maxQuads, int width, int height)
{
    // At most 16384 quads: the last one starts at vertex 65532 and ends at 65535, the largest
    // 16-bit index.
    maxQuads = std::max(0, std::min(maxQuads, 65536 / 4));  // 16-bit indices
    m_vertices.assign(static_cast<size_t>(maxQuads) * 4, gfxVertex{0, 0, 0, 0, 0});
    m_pendingVertices = 0;
    m_pendingIndices = 0;

    if (m_indexBuffer) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &m_indexBuffer);
        m_indexBuffer = 0;
    }
    std::vector<uint16_t> indices(static_cast<size_t>(maxQuads) * 6);
    for (int i = 0; i < maxQuads; ++i) {
        const uint16_t base = static_cast<uint16_t>(4 * i);
        uint16_t* q = &indices[static_cast<size_t>(i) * 6];
        // Quad 1 has base 4 and gives triangles 4,5,6 and 5,6,7. The two wind in opposite
        // directions, so face culling has to stay off.
        q[0] = base; q[1] = base + 1; q[2] = base + 2;
        q[3] = base + 1; q[4] = base + 2; q[5] = base + 3;
    }
    glGenBuffers(1, &m_indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                 indices.data(), GL_STATIC_DRAW);

    // -1 keeps the current value of that dimension.
    if (width != -1)
        screenWidth = width;
    if (height != -1)
        screenHeight = height;

    // Must follow the assign above: the vertex storage may have moved, and the invalidation makes
    // the next draw set its array pointers again.
    applyBaseState();

    clear(0, 0, 0, 1);
    m_developerMode.setEnabled(false);
    return true;
}

void gfxRenderer::applyBaseState()
{
    // Comes first so that the two blend setters below really reach GL instead of being skipped as
    // already set.
    invalidateStateCache();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    setBlendEnabled(true);
    setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void gfxRenderer::invalidateStateCache()
{
    Engine::invalidateTexture2D();
    m_boundTexture1 = 0;
    // -1 is no GL blend factor, so the next setBlendFunc is issued whatever it asks for.
    m_blendSrc = m_blendDst = -1;
    m_blendKnown = false;
    m_appliedMask = 0xFFFFFFFFu;
    m_appliedPointer = nullptr;
    m_cameraApplied = false;
}

// Quads still pending from before this call are dropped, not drawn. Without a graphics device the
// screen size stays as it is.
bool gfxRenderer::beginScene()
{
    m_pendingVertices = 0;
    m_pendingIndices = 0;
    // Other GL users (the device's own drawing, glow, masks) may have changed
    // the state since the last scene.
    applyBaseState();
    if (Engine::iGraphics* graphics = Engine::iGraphics::m_this) {
        if (graphics->getWidth() != screenWidth || graphics->getHeight() != screenHeight) {
            screenWidth = graphics->getWidth();
            screenHeight = graphics->getHeight();
            screenChanged = true;
        }
    }
    clear(0, 0, 0, 0);
    return true;
}

void gfxRenderer::endScene()
{
    // Particles still batched at the end of the frame belong to this frame.
    if (m_particleBatch)
        m_particleBatch->flush();
    flush();

    // The rate is refreshed only once the clock has advanced by at least 1.0: 90 frames over 1.5
    // give 60. The first scene merely starts the measurement.
    ++m_frames;
    if (Engine::iTime* time = Engine::iTime::m_this) {
        const float now = time->getTime();
        if (!m_measureStarted) {
            m_measureStarted = true;
            m_lastMeasure = now;
        } else if (now - m_lastMeasure >= 1.0f) {
            m_fps = static_cast<float>(m_frames) / (now - m_lastMeasure);
            m_lastMeasure = now;
            m_frames = 0;
        }
    }

    Engine::bindTexture2D(0);
    // GL can hold several error flags and each call returns and clears one, hence the loop.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        Platform::log("(EE) end scene error: 0x%x", static_cast<unsigned>(error));
    screenChanged = false;
}

void gfxRenderer::clear(float red, float green, float blue, float alpha)
{
    glClearColor(red, green, blue, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
}

void gfxRenderer::addQuad(const gfxQuad& quad)
{
    // Particles batched earlier are issued before this quad is stored, which keeps them beneath
    // it.
    if (m_particleBatch)
        m_particleBatch->flush();
    const int capacity = static_cast<int>(m_vertices.size());
    // Capacity counts vertices, four per quad. With room for 40, the flush comes when 32 are
    // pending, so a batch holds at most eight quads.
    if (quad.texture != m_keyTexture || quad.blendSrc != m_keySrc || quad.blendDst != m_keyDst ||
        quad.filter != m_keyFilter || m_pendingVertices + 8 >= capacity) {
        // Has to precede the key assignments, because flush draws the pending quads with the key
        // still held in the members.
        flush();
        m_keyTexture = quad.texture;
        m_keySrc = quad.blendSrc;
        m_keyDst = quad.blendDst;
        m_keyFilter = quad.filter;
    }
    // An array too small for even one quad (init not run) drops it.
    if (m_pendingVertices + 4 > capacity)
        return;
    std::copy(quad.v, quad.v + 4, m_vertices.begin() + m_pendingVertices);
    m_pendingVertices += 4;
    m_pendingIndices += 6;
}

void gfxRenderer::flush()
{
    if (m_pendingIndices < 1)
        return;
    // The texture is bound before the filter is set, since glTexParameteri acts on whatever
    // texture is bound.
    bindTexture(m_keyTexture, 0);
    setBlendEnabled(true);
    setBlendFunc(m_keySrc, m_keyDst);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    setVertexFormat(VF_XY | VF_COLOR | VF_TEX);
    // Null indices select the shared index buffer built in init, whose pattern fits four vertices
    // per quad.
    drawPrimitives(GL_TRIANGLES, m_pendingIndices, sizeof(gfxVertex), m_vertices.data(), nullptr);
    m_pendingVertices = 0;
    m_pendingIndices = 0;
}

void gfxRenderer::bindTexture(uint32_t name, int unit)
{
    // Unit 0 shares the process-wide cache with the graphics device, which
    // binds when it creates textures.
    if ((unit & 1) == 0) {
        Engine::bindTexture2D(name);
        return;
    }
    if (m_boundTexture1 == name)
        return;
    glBindTexture(GL_TEXTURE_2D, name);
    m_boundTexture1 = name;
}

uint32_t gfxRenderer::getBoundTexture(int unit) const
{
    return (unit & 1) == 0 ? Engine::getBoundTexture2D() : m_boundTexture1;
}

// GL may hand out a deleted name again; a cache still holding it would then skip the bind that the
// new texture needs.
void gfxRenderer::forgetTexture(uint32_t name)
{
    Engine::forgetTexture2D(name);
    if (m_boundTexture1 == name)
        m_boundTexture1 = 0xFFFFFFFFu;  // matches no name: the next bind is issued
}

void gfxRenderer::setBlendEnabled(bool enabled)
{
    // A bool has no spare value for "unknown", so m_blendKnown records whether m_blendEnabled can
    // be relied on.
    if (m_blendKnown && m_blendEnabled == enabled)
        return;
    if (enabled)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    m_blendEnabled = enabled;
    m_blendKnown = true;
}

void gfxRenderer::setBlendFunc(int source, int destination)
{
    if (source == m_blendSrc && destination == m_blendDst)
        return;
    glBlendFunc(static_cast<GLenum>(source), static_cast<GLenum>(destination));
    m_blendSrc = source;
    m_blendDst = destination;
}

// For a triangle fan, count is the number of vertices and indices are ignored; for other modes it
// is the number of indices.
void gfxRenderer::drawPrimitives(uint32_t mode, int count, int stride, const void* vertices, const void* indices)
{
    if (count == 0)
        return;
    // Contents are not compared: GL reads client arrays at draw time, so refilling the same memory
    // needs no new setup. The pointers count as addresses only while no GL_ARRAY_BUFFER is bound.
    if (m_requestedMask != m_appliedMask || vertices != m_appliedPointer || stride != m_appliedStride) {
        const uint32_t mask = m_requestedMask;
        const char* base = static_cast<const char*>(vertices);
        // Attributes are packed in a fixed order: position, normal, colour, texture coordinates.
        // For VF_XY, VF_COLOR and VF_TEX the offsets are 0, 8 and 12, matching the 20-byte
        // gfxVertex.
        size_t offset = 0;
        int positionSize = 0;
        if (mask & VF_XY) positionSize = 2;
        else if (mask & VF_XYZ) positionSize = 3;
        else if (mask & VF_XYZW) positionSize = 4;
        if (positionSize) {
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(positionSize, GL_FLOAT, stride, base + offset);
            offset += sizeof(float) * static_cast<size_t>(positionSize);
        } else {
            glDisableClientState(GL_VERTEX_ARRAY);
        }
        if (mask & VF_NORMAL) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, stride, base + offset);
            offset += sizeof(float) * 3;
        } else {
            glDisableClientState(GL_NORMAL_ARRAY);
        }
        if (mask & VF_COLOR) {
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + offset);
            offset += 4;
        } else {
            glDisableClientState(GL_COLOR_ARRAY);
        }
        if (mask & VF_TEX) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, stride, base + offset);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        m_appliedMask = mask;
        m_appliedPointer = vertices;
        m_appliedStride = stride;
    }
    // The listener runs just before the GL call, for fans too, and its filter value is that of the
    // current quad key.
    if (m_drawListener) {
        sDrawCall call;
        call.mode = mode;
        call.count = count;
        call.texture = Engine::getBoundTexture2D();
        call.blendSrc = m_blendSrc;
        call.blendDst = m_blendDst;
        call.filter = m_keyFilter;
        m_drawListener(call);
    }
    if (mode == GL_TRIANGLE_FAN) {
        glDrawArrays(mode, 0, count);
        return;
    }
    // With a buffer bound, GL takes the last argument as an offset into it, so buffer 0 is needed
    // for indices in client memory.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices ? 0 : m_indexBuffer);
    glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

// Takes virtual coordinates; null turns clipping off. Nothing is flushed here, so pending quads
// are drawn under the new scissor unless the caller flushes first.
void gfxRenderer::setScissor(const Engine::cRect* rect)
{
    if (!rect) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    Engine::iGraphics* graphics = Engine::iGraphics::m_this;
    const float s = graphics ? graphics->getScale() : 1.0f;
    const bool rotated = graphics && graphics->isRotated();
    const float left = rect->left * s, top = rect->top * s, right = rect->right * s, bottom = rect->bottom * s;
    const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
    glEnable(GL_SCISSOR_TEST);
    // GL counts scissor y from the bottom. At scale 2 and height 320, a rect from (10, 20) to
    // (110, 70) gives origin (20, 500) and size 200 by 100. The rotated case swaps the axes.
    if (!rotated)
        glScissor(static_cast<GLint>(left), static_cast<GLint>(s * h - bottom), static_cast<GLsizei>(right - left),
                  static_cast<GLsizei>(bottom - top));
    else
        glScissor(static_cast<GLint>(s * h - bottom), static_cast<GLint>(s * w - right),
                  static_cast<GLsizei>(bottom - top), static_cast<GLsizei>(right - left));
}

// Only stores the position: the anchor helpers see it at once, the projection not until
// applyCamera.
void gfxRenderer::setCameraPosition(float x, float y)
{
    m_cameraX = x;
    m_cameraY = y;
}

void gfxRenderer::getCameraPosition(float& x, float& y) const
{
    x = m_cameraX;
    y = m_cameraY;
}

// The camera is the top-left corner of the view, and zoom divides the visible span: width 480 at
// zoom 2 shows 240 units. Zoom must not be zero.
void gfxRenderer::applyCamera()
{
    if (m_cameraApplied && m_appliedX == m_cameraX && m_appliedY == m_cameraY && m_appliedZoom == m_cameraZoom)
        return;
    m_cameraApplied = true;
    m_appliedX = m_cameraX;
    m_appliedY = m_cameraY;
    m_appliedZoom = m_cameraZoom;
    const float z = m_cameraZoom;
    const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
    const bool rotated = Engine::iGraphics::m_this && Engine::iGraphics::m_this->isRotated();
    if (!rotated)
        setProjection({m_cameraX, m_cameraY}, {m_cameraX + w / z, m_cameraY + h / z});
    else
        setProjection({m_cameraY, m_cameraX}, {m_cameraY + h / z, m_cameraX + w / z});
}

void gfxRenderer::setProjection(const Engine::cVector2& p0, const Engine::cVector2& p1)
{
    // Pending quads and particles belong to the old projection, so they are drawn before the
    // matrix changes.
    flush();
    if (m_particleBatch)
        m_particleBatch->flush();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Passing p1.y as bottom and p0.y as top makes y grow downwards.
    glOrthof(p0.x, p1.x, p1.y, p0.y, -16000.0f, 16000.0f);
    // The translation acts on a vertex first, then the rotation, so (x, y) becomes (p0.x + p1.x -
    // y, x). With p0.x = 0 and p1.x = 320, (100, 50) lands on (270, 100).
    if (Engine::iGraphics::m_this && Engine::iGraphics::m_this->isRotated()) {
        glRotatef(90.0f, 0, 0, 1.0f);
        glTranslatef(0, -(p0.x + p1.x), 0);
    }
}
