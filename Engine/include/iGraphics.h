#pragma once
// The graphics device over OpenGL ES 1.x: a virtual screen of fixed height
// fitted to the framebuffer, texture creation from image bytes, the texture
// memory count and a queued render path of textured quads and meshes.
// Reached through its singleton pointer; main thread only.

#include "cMatrix4.h"
#include "cPoint.h"
#include "cRect.h"
#include "cColor.h"
#include "cSingleton.h"
#include "cString.h"

#include <cstdint>

namespace Engine {

class cTexture;
class iMesh;

// What createTexture reports of the texture it made.
struct sTexInfo {
    uint32_t imageWidth = 0;     // the picture, from the texture's top-left corner
    uint32_t imageHeight = 0;
    uint32_t textureWidth = 0;   // the GL texture (powers of two for decoded images)
    uint32_t textureHeight = 0;
    uint32_t bytes = 0;          // memory of the GL texture
};

// One corner of a queued quad.
struct sQuadCorner {
    float x = 0;
    float y = 0;
    uint32_t color = 0xFFFFFFFF;   // 0xAARRGGBB
};

// The record handed to drawSprite.
struct sQuad {
    sQuadCorner corners[4];        // top-left, top-right, bottom-left, bottom-right
    cTexture* secondTexture = nullptr;
    float u1 = 0, v1 = 0;          // texture rectangle: first u, first v,
    float u2 = 1, v2 = 1;          // second u, second v
    uint32_t extra = 0;
};

// A transformed mesh handed to drawMesh.
struct sMeshInstance {
    iMesh* mesh = nullptr;
    cTexture* texture = nullptr;   // none draws untextured
    cMatrix4 transform;            // row vectors; translation in the fourth row
    uint32_t color = 0xFFFFFFFF;   // 0xAABBGGRR
};

// Flags of drawSprite and drawMesh.
enum eRenderFlags : uint32_t {
    RF_MULTIPLY = 0x1,        // multiplying blend (also 0x40)
    RF_OPAQUE = 0x2,          // blending and alpha test off
    RF_STENCIL_WRITE = 0x4,   // drawn into the stencil first, then normally
    RF_STENCIL_TEST = 0x8,    // drawn only where the stencil holds 1
    RF_LINEAR = 0x20,         // linear filtering (also 0x80); else nearest
    RF_MULTIPLY2 = 0x40,
    RF_LINEAR2 = 0x80,
};

class iGraphics : public cSingleton<iGraphics> {
public:
    ~iGraphics() override = default;

    // Queued path: quads and meshes gathered between beginScene and endScene.
    virtual void beginScene() = 0;
    virtual void endScene() = 0;
    // No effect; called after the game's own render callback.
    virtual void present() = 0;
    // Framebuffer pixels per virtual unit.
    virtual float getScale() const = 0;
    virtual bool isAvailable() const = 0;
    // Bytes of texture memory in use (saturating at the 32-bit limit).
    virtual uint32_t getTextureMemory() const = 0;
    // The virtual screen size.
    virtual int getHeight() const = 0;
    virtual int getWidth() const = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual bool isFullscreen() const = 0;
    virtual uint32_t getReserveSpriteCount() const = 0;
    // Reallocates the render buffers for that many sprites (contents dropped).
    virtual void setReserveSpriteCount(uint32_t count) = 0;
    // A quad with the texture of that name (empty: untextured).
    virtual void drawSprite(const sQuad& quad, const cString& textureName, uint32_t flags) = 0;
    virtual void drawSprite(const sQuad& quad, cTexture* texture, uint32_t flags) = 0;
    virtual void drawMesh(const sMeshInstance& instance, uint32_t flags) = 0;
    // Draws the text literally on the developer overlay at the top left.
    virtual void print(const cWString& text) = 0;
    // 0, 0, width, height.
    virtual void getViewport(cRect& rect) const = 0;
    virtual bool getStateFlag() const = 0;
    virtual const cMatrix4& getTransform() const = 0;
    virtual bool canToggleFullscreen() const = 0;
    // Both copy the point unchanged.
    virtual void screenToVirtual(const cPoint& in, cPoint& out) const = 0;
    virtual void virtualToScreen(const cPoint& in, cPoint& out) const = 0;
    virtual bool isRotated() const { return m_rotated; }
    virtual void setRotated(bool rotated) { m_rotated = rotated; }
    // True for RAW, PNG, JNG, JPEG and PVR data.
    virtual bool isImageData(const void* bytes, uint32_t size) const = 0;
    // Creates and binds a GL texture from image bytes, fills the info and
    // counts its memory. Throws "Unknown texture format." for data of no known
    // kind (and libmng's errors for broken PNG/JNG data). Data of a known kind
    // that cannot be made into a texture (sizes that do not fit the file, 0 or
    // above the context's maximum) are refused with an "(EE)" line: false,
    // glName 0 and an all-zero info. The hint is not used.
    virtual bool createTexture(const void* bytes, uint32_t size, uint32_t& glName, int hint, sTexInfo& info) = 0;
    // Subtracts from the texture memory count (never below 0).
    virtual void releaseTextureMemory(uint32_t bytes) = 0;
    // Switches the developer overlay to the other state.
    virtual void toggleDeveloperMode() = 0;
    // The colour the end of a scene clears the frame to (constants
    // "graphics"/"back_color" until a caller sets another).
    virtual void setBackColor(const cColor& color) = 0;

protected:
    bool m_rotated = false;
};

// The texture-creation side of the device, also reached through its own
// singleton pointer.
class iGraphResourceCreator : public cSingleton<iGraphResourceCreator> {
public:
    ~iGraphResourceCreator() override = default;

    virtual bool createTexture(const void* bytes, uint32_t size, uint32_t& glName, int hint, sTexInfo& info) = 0;
    // Shader objects: no effect on a GL ES 1.x device.
    virtual void createShader(const void* bytes, uint32_t size, uint32_t& handle) = 0;
    virtual void releaseShader(uint32_t handle) = 0;
};

} // namespace Engine
