#pragma once
// The texture resource (type 0): a GL texture made from an image file of the
// packs (RAW, PVR, JPEG, PNG or JNG) or from image bytes in memory, with the
// sizes and texture-coordinate limits that drawing code needs.

#include "cResource.h"
#include "iGraphics.h"

#include <cstdint>

namespace Engine {

class cTexture : public cResource {
public:
    // Loads the file of that name at once. A file that cannot be opened logs
    // "Texture '<name>' not found" and leaves a texture without GL texture,
    // all sizes 0. Data of no known kind throw "Unknown texture format.".
    explicit cTexture(const cString& name);
    // A texture without name made from image bytes.
    cTexture(const void* bytes, uint32_t size);
    // Deletes the GL texture and returns its memory to the device.
    ~cTexture() override;

    eResourceType getType() const override { return RT_TEXTURE; }
    // Deletes the GL texture (logged), returning its memory; the sizes stay.
    void unload() override;
    // Loads again from the file of its name when no GL texture exists.
    void reload() override;

    // Replaces the GL texture by one made from image bytes; sizes, limits and
    // half texels follow the new image. false when the device refused the
    // data (the texture is then without GL texture, all sizes 0).
    bool loadFromMemory(const void* bytes, uint32_t size);

    uint32_t getGLName() const { return m_glName; }
    // image size / texture size - 0.00001 (1.0 before any image).
    float getULimit() const { return m_uLimit; }
    float getVLimit() const { return m_vLimit; }
    // 0.5 / texture size.
    float getHalfTexelU() const { return m_halfTexelU; }
    float getHalfTexelV() const { return m_halfTexelV; }
    uint32_t getTextureWidth() const { return m_textureWidth; }
    uint32_t getTextureHeight() const { return m_textureHeight; }
    uint32_t getImageWidth() const { return m_imageWidth; }
    uint32_t getImageHeight() const { return m_imageHeight; }
    uint32_t getMemorySize() const { return m_memorySize; }

    // Set by the resource manager for a texture that is an atlas of sub-textures.
    bool isAtlas() const { return m_atlas; }
    void setAtlas() { m_atlas = true; }

    // Registers the texture kind (and the atlas flag access) with the
    // resource manager, when one exists. The graphics device calls it.
    static void registerWithResourceManager();

protected:
    // A texture of that name that loads nothing yet (derived kinds fill it later).
    struct sNoLoad {};
    cTexture(const cString& name, sNoLoad);

    // Loads the file of the texture's name (the name constructor's work).
    void loadFromFile();

private:
    // Sizes, limits and half texels from a created texture's info.
    void applyInfo(const sTexInfo& info);
    // All sizes, limits and half texels 0 (a missing or refused image).
    void clearSizes();
    // Deletes the GL texture and returns its memory; logs when asked.
    void deleteGLTexture(bool logIt);

    uint32_t m_glName = 0;
    float m_uLimit = 1.0f;
    float m_vLimit = 1.0f;
    float m_halfTexelU = 0;
    float m_halfTexelV = 0;
    uint32_t m_textureWidth = 0;
    uint32_t m_textureHeight = 0;
    uint32_t m_imageWidth = 0;
    uint32_t m_imageHeight = 0;
    uint32_t m_memorySize = 0;
    bool m_atlas = false;
};

} // namespace Engine
