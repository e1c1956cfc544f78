#pragma once
// The engine's graphics device over OpenGL ES 1.x (see iGraphics.h).

#include "cColor.h"
#include "iGraphics.h"
#include "sStartParams.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

class cDeveloperMode;

// One entry of the light table; read from the constants, drawn with by nothing.
struct cLight {
    uint32_t type = 0;
    cColor diffuse;
    cColor specular;
    cColor ambient;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    float range = 0;
    float falloff = 0;
    float attenuation0 = 0;
    float attenuation1 = 0;
    float attenuation2 = 0;
    float theta = 0;
    float phi = 0;
};

class cGraphics : public iGraphics, public iGraphResourceCreator {
public:
    // The initial virtual size, before it is fitted.
    static constexpr int kInitialWidth = 480;
    static constexpr int kInitialHeight = 320;
    static constexpr uint32_t kDefaultReserveSprites = 1024;
    // 4 vertices per sprite, addressed by 16-bit indices.
    static constexpr uint32_t kMaxReserveSprites = 65536 / 4;

    // Render vertex: 24 bytes, drawn with 2-component positions.
    struct sRenderVertex {
        float x, y, z;
        uint8_t color[4];   // red first
        float u, v;
    };
    static_assert(sizeof(sRenderVertex) == 24, "render vertex layout");

    struct sRenderChunk {
        uint32_t texture = 0;       // GL name, 0 = untextured
        uint32_t firstIndex = 0;
        uint32_t triangles = 0;
        uint32_t vertices = 0;
        uint32_t flags = 0;
        uint32_t vertexBase = 0;    // vertices queued before this chunk
        uint32_t secondTexture = 0;
        uint32_t extra = 0;
        const sMeshInstance* mesh = nullptr;
    };

    // Built by the engine at first start with the start record. The virtual
    // screen is fitted to the framebuffer size the engine reports (the
    // configured size when there is no view yet).
    explicit cGraphics(const sStartParams* startParams);
    // The same over a framebuffer of that size in pixels; 0 x 0 stands for
    // "no view" (the configured size).
    cGraphics(const sStartParams* startParams, int framebufferWidth, int framebufferHeight);
    ~cGraphics() override;

    // ---- iGraphics ------------------------------------------------------------
    void beginScene() override;
    void endScene() override;
    void present() override {}
    float getScale() const override { return m_scale; }
    bool isAvailable() const override { return true; }
    uint32_t getTextureMemory() const override;
    int getHeight() const override { return m_height; }
    int getWidth() const override { return m_width; }
    void setFullscreen(bool fullscreen) override { m_fullscreen = fullscreen; }
    bool isFullscreen() const override { return m_fullscreen; }
    uint32_t getReserveSpriteCount() const override { return m_reserveSpriteCount; }
    void setReserveSpriteCount(uint32_t count) override;
    void drawSprite(const sQuad& quad, const cString& textureName, uint32_t flags) override;
    void drawSprite(const sQuad& quad, cTexture* texture, uint32_t flags) override;
    void drawMesh(const sMeshInstance& instance, uint32_t flags) override;
    void print(const cWString& text) override;
    // The overlay's lines (frame rate, sprites, texture memory) when it is
    // on; endScene draws them, and so does a caller that draws its frame
    // without the device's scene.
    void drawDeveloperOverlay();
    void getViewport(cRect& rect) const override;
    bool getStateFlag() const override { return m_stateFlag; }
    const cMatrix4& getTransform() const override { return m_transform; }
    bool canToggleFullscreen() const override { return false; }
    void screenToVirtual(const cPoint& in, cPoint& out) const override { out = in; }
    void virtualToScreen(const cPoint& in, cPoint& out) const override { out = in; }
    bool isImageData(const void* bytes, uint32_t size) const override;
    bool createTexture(const void* bytes, uint32_t size, uint32_t& glName, int hint, sTexInfo& info) override;
    void releaseTextureMemory(uint32_t bytes) override;
    void toggleDeveloperMode() override;

    // ---- iGraphResourceCreator -------------------------------------------------
    void createShader(const void* bytes, uint32_t size, uint32_t& handle) override;
    void releaseShader(uint32_t handle) override;

    // ---- GL state caches (shared with the developer overlay) --------------------
    void setTexturing(bool on);
    void setBlending(bool on);
    void setAlphaTest(bool on);
    void setStencilTest(bool on);
    // Binds unless the name is already bound.
    void bindTexture(uint32_t glName);
    uint32_t getBoundTexture() const;
    // Forgets the bound name (after a texture was deleted behind the cache).
    void forgetBoundTexture(uint32_t glName);

    bool allowsNonPowerOfTwo() const { return m_allowNonPowerOfTwo; }
    cDeveloperMode* getDeveloperMode() const { return m_developerMode.get(); }
    const cColor& getBackColor() const { return m_backColor; }
    void setBackColor(const cColor& color) override;
    const std::vector<cLight>& getLights() const { return m_lights; }
    const std::vector<sRenderChunk>& getChunks() const { return m_chunks; }
    const sRenderChunk& getCurrentChunk() const { return m_chunk; }
    uint32_t getQueuedSprites() const { return m_spriteCount; }
    uint32_t getFPS() const { return static_cast<uint32_t>(m_fps); }

private:
    void construct(int framebufferWidth, int framebufferHeight);
    void readConstants(uint32_t& reserveSprites, bool& showFps);
    void readLights();
    void fitVirtualScreen(int framebufferWidth, int framebufferHeight);
    void allocateBuffers(uint32_t sprites);
    void appendChunk();
    void setUpGLState();
    void drawChunk(const sRenderChunk& chunk);

    std::unique_ptr<cDeveloperMode> m_developerMode;
    sStartParams m_startParams;   // kept, not read
    bool m_fullscreen = false;
    bool m_inScene = false;
    cColor m_backColor{0, 0, 0, 1};
    uint32_t m_reserveSpriteCount = kDefaultReserveSprites;
    std::vector<sRenderVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    std::vector<sRenderChunk> m_chunks;
    sRenderChunk m_chunk;
    uint32_t m_vertexCount = 0;
    uint32_t m_indexCount = 0;
    bool m_stateFlag = false;
    int m_width = kInitialWidth;
    int m_height = kInitialHeight;
    float m_fps = 0;
    uint32_t m_lastFpsTime = 0;
    uint32_t m_framesSinceFps = 0;
    cMatrix4 m_transform;
    cMatrix4 m_secondTransform;
    std::vector<cLight> m_lights;
    bool m_stencilTest = true;
    bool m_alphaTest = true;
    bool m_blending = true;
    bool m_texturing = true;
    bool m_stencilWritten = true;
    uint64_t m_textureMemory = 0;
    uint32_t m_spriteCount = 0;
    uint32_t m_meshCount = 0;
    bool m_allowNonPowerOfTwo = false;
    float m_scale = 1.0f;
    // The constants' "width" and "height" (0 when missing).
    int m_configuredWidth = 0;
    int m_configuredHeight = 0;
};

} // namespace Engine
