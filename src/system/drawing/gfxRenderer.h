#pragma once
// The sprite batch renderer: consecutive quads with equal texture, blend pair
// and filter flag are drawn with one indexed call; it owns the cached GL
// state, the camera projection and the virtual screen size.

#include "gfxObject.h"

#include "cRect.h"

#include <cstdint>
#include <functional>
#include <vector>

// The virtual screen size (units) and the flag set for the frame in which it changed.
extern int screenWidth;
extern int screenHeight;
extern bool screenChanged;

// A second batch sharing the GL state (the particles): drawn before any
// sprite quad is queued, before the projection changes and at the end of
// the frame. The particle manager registers itself while it exists.
class iParticleBatch {
public:
    virtual ~iParticleBatch() = default;
    virtual void flush() = 0;
};

// Developer overlay: only an enabled flag and a text hook without effect.
class gfxDeveloperMode {
public:
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void text(int kind, const Engine::cPoint& point, const Engine::cPoint& size)
    {
        (void)kind; (void)point; (void)size;
    }

private:
    bool m_enabled = false;
};

class gfxRenderer {
public:
    // Client-array mask bits of setVertexFormat/drawPrimitives.
    enum : uint32_t {
        VF_XY = 0x01, VF_XYZ = 0x02, VF_XYZW = 0x04, VF_NORMAL = 0x08, VF_COLOR = 0x10, VF_TEX = 0x20,
    };

    // What the draw seam issues, for observers (tests, tools).
    struct sDrawCall {
        uint32_t mode = 0;
        int count = 0;
        uint32_t texture = 0;  // bound on unit 0 (cached)
        int blendSrc = -1;
        int blendDst = -1;
        bool filter = false;   // the batch key's filter flag
    };
    using DrawListener = std::function<void(const sDrawCall&)>;

    static gfxRenderer* getInstance();
    static void destroyInstance();
    static bool hasInstance();
    static gfxDeveloperMode* getDeveloperMode();

    virtual ~gfxRenderer();

    bool init(int maxQuads, int width, int height);
    bool beginScene();
    void endScene();
    void clear(float red, float green, float blue, float alpha);
    void addQuad(const gfxQuad& quad);
    void flush();

    void bindTexture(uint32_t name, int unit = 0);
    uint32_t getBoundTexture(int unit = 0) const;
    void setBlendEnabled(bool enabled);
    void setBlendFunc(int source, int destination);
    void setVertexFormat(uint32_t mask) { m_requestedMask = mask; }
    void drawPrimitives(uint32_t mode, int count, int stride, const void* vertices, const void* indices);
    // Drops a deleted texture name from the bind cache.
    void forgetTexture(uint32_t name);
    // Forgets every cached GL state so the next setters issue their calls.
    void invalidateStateCache();
    // The state every scene starts from (texturing on, no alpha, depth or
    // cull test, normal blending), with the caches forgotten.
    void applyBaseState();

    void setScissor(const Engine::cRect* rect);
    void setCameraPosition(float x, float y);
    void getCameraPosition(float& x, float& y) const;
    void setCameraZoom(float zoom) { m_cameraZoom = zoom; }
    float getCameraZoom() const { return m_cameraZoom; }
    void applyCamera();
    void setProjection(const Engine::cVector2& topLeft, const Engine::cVector2& bottomRight);

    float getFPS() const { return m_fps; }

    // The pending particle batch (null: none registered).
    void setParticleBatch(iParticleBatch* batch) { m_particleBatch = batch; }
    iParticleBatch* getParticleBatch() const { return m_particleBatch; }
    void setDrawListener(DrawListener listener) { m_drawListener = std::move(listener); }

    int getPendingQuads() const { return m_pendingVertices / 4; }
    int getVertexCapacity() const { return static_cast<int>(m_vertices.size()); }

private:
    gfxRenderer();
    gfxRenderer(const gfxRenderer&) = delete;
    gfxRenderer& operator=(const gfxRenderer&) = delete;

    std::vector<gfxVertex> m_vertices;
    int m_pendingVertices = 0;
    int m_pendingIndices = 0;
    uint32_t m_indexBuffer = 0;

    uint32_t m_keyTexture = 0;
    int m_keySrc = -1;
    int m_keyDst = -1;
    bool m_keyFilter = false;

    uint32_t m_boundTexture1 = 0;  // unit 1 (unit 0 is shared with the device)
    int m_blendSrc = -1;
    int m_blendDst = -1;
    bool m_blendEnabled = false;
    bool m_blendKnown = false;
    uint32_t m_requestedMask = 0;
    uint32_t m_appliedMask = 0xFFFFFFFFu;
    const void* m_appliedPointer = nullptr;
    int m_appliedStride = 0;

    float m_cameraX = 0, m_cameraY = 0, m_cameraZoom = 1.0f;
    bool m_cameraApplied = false;
    float m_appliedX = 0, m_appliedY = 0, m_appliedZoom = 1.0f;

    int m_frames = 0;
    float m_lastMeasure = 0;
    bool m_measureStarted = false;
    float m_fps = 21.0f;

    gfxDeveloperMode m_developerMode;
    iParticleBatch* m_particleBatch = nullptr;
    DrawListener m_drawListener;
};
