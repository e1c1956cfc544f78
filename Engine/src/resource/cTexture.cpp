/*
 * Turns image bytes from a file or from memory into a GL texture through the graphics device, and
 * keeps the sizes and UV limits derived from the device's answer. Both ways of loading meet in
 * loadFromMemory, which deletes the old GL texture first, so m_glName is 0 after it fails. unload
 * gives up the GL texture, and reload fetches it from the file again if none is held.
 */
#include "cTexture.h"

#include "Platform.h"
#include "graphics/cGraphics.h"
#include "iFileManager.h"
#include "iResourceManager.h"

#include <GLES/gl.h>

#include <exception>
#include <memory>
#include <vector>

namespace Engine {

namespace {

// The file's bytes; false when it cannot be opened.
bool readWholeFile(const cString& name, std::vector<uint8_t>& bytes)
{
    iFileManager* files = iFileManager::m_this;
    if (!files || name.empty())
        return false;
    FilePtr file;
    // A failed open can arrive as a thrown C string, cString or standard exception; these become
    // false, so a texture's constructor logs a missing file instead of throwing.
    try {
        file.reset(files->open(name));
    } catch (const char*) {
        return false;
    } catch (const cString&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
    if (!file)
        return false;
    bytes.resize(file->getSize());
    // One read may return less than was asked for, so the loop goes on until the buffer is full or
    // a read gives nothing.
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t got = file->read(bytes.data() + done, bytes.size() - done);
        if (got == 0)
            break;
        done += got;
    }
    bytes.resize(done);   // a short read leaves a cut file, which the readers refuse
    file->close();
    return true;
}

} // namespace

cTexture::cTexture(const cString& name) : cResource(name)
{
    loadFromFile();
}

cTexture::cTexture(const cString& name, sNoLoad) : cResource(name) {}

cTexture::cTexture(const void* bytes, uint32_t size) : cResource(cString())
{
    loadFromMemory(bytes, size);
}

cTexture::~cTexture()
{
    deleteGLTexture(false);
}

void cTexture::clearSizes()
{
    m_uLimit = m_vLimit = 0;
    m_halfTexelU = m_halfTexelV = 0;
    m_textureWidth = m_textureHeight = 0;
    m_imageWidth = m_imageHeight = 0;
    m_memorySize = 0;
}

void cTexture::applyInfo(const sTexInfo& info)
{
    // A zero size would be a divisor below, so it counts as having no texture.
    if (info.textureWidth == 0 || info.textureHeight == 0) {
        clearSizes();
        return;
    }
    m_textureWidth = info.textureWidth;
    m_textureHeight = info.textureHeight;
    m_imageWidth = info.imageWidth;
    m_imageHeight = info.imageHeight;
    m_memorySize = info.bytes;
    // An image 100 wide in a texture 128 wide gives 0.78125 less 0.00001, which keeps the limit
    // just inside the image; half a texel is then 0.5 / 128 = 0.00390625.
    m_uLimit = static_cast<float>(m_imageWidth) / static_cast<float>(m_textureWidth) - 0.00001f;
    m_vLimit = static_cast<float>(m_imageHeight) / static_cast<float>(m_textureHeight) - 0.00001f;
    m_halfTexelU = 0.5f / static_cast<float>(m_textureWidth);
    m_halfTexelV = 0.5f / static_cast<float>(m_textureHeight);
}

void cTexture::deleteGLTexture(bool logIt)
{
    if (m_glName == 0)
        return;
    if (logIt)
        Platform::log("glDeleteTextures: %d", static_cast<int>(m_glName));
    const GLuint name = m_glName;
    glDeleteTextures(1, &name);
    // GL may hand a deleted name out again, so the graphics object must not go on taking it for
    // the bound texture.
    if (auto* graphics = dynamic_cast<cGraphics*>(iGraphics::m_this))
        graphics->forgetBoundTexture(m_glName);
    // Must run before m_memorySize is zeroed below: it gives back the byte count that applyInfo
    // stored.
    if (iGraphics::m_this)
        iGraphics::m_this->releaseTextureMemory(m_memorySize);
    m_glName = 0;
    m_memorySize = 0;
}

void cTexture::loadFromFile()
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(getName(), bytes)) {
        clearSizes();
        Platform::log("Texture '%s' not found", getName().c_str());
        return;
    }
    iGraphics* graphics = iGraphics::m_this;
    if (!graphics) {
        clearSizes();
        Platform::log("(EE) Texture '%s': no graphics device", getName().c_str());
        return;
    }
    // The growth of the device's total is this texture's cost: 262144 more bytes for 256x256 are
    // logged as 256kb and 4 bytes per pixel.
    const uint32_t before = graphics->getTextureMemory();
    if (!loadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())))
        return;
    const uint32_t used = graphics->getTextureMemory() - before;
    Platform::log("(II) Texture load %s [%dx%d]=%dkb (%dbppx)", getName().c_str(), static_cast<int>(m_textureWidth),
                  static_cast<int>(m_textureHeight), static_cast<int>(used >> 10),
                  static_cast<int>(used / m_textureWidth / m_textureHeight));
}

bool cTexture::loadFromMemory(const void* bytes, uint32_t size)
{
    deleteGLTexture(false);
    iGraphics* graphics = iGraphics::m_this;
    sTexInfo info;
    uint32_t name = 0;
    if (!graphics || !graphics->createTexture(bytes, size, name, 0, info) || name == 0) {
        clearSizes();
        return false;
    }
    m_glName = name;
    applyInfo(info);
    return true;
}

void cTexture::unload()
{
    // Only the GL name and the memory size are reset; the dimensions and UV limits keep their
    // values while the texture is unloaded.
    deleteGLTexture(true);
}

void cTexture::reload()
{
    // A texture made from memory has no file to come back from.
    if (m_glName == 0 && !getName().empty())
        loadFromFile();
}

void cTexture::registerWithResourceManager()
{
    iResourceManager* resources = iResourceManager::m_this;
    if (!resources)
        return;
    resources->registerCreator<iResourceManager::CK_TEXTURE>([](const cString& name) { return new cTexture(name); });
    iResourceManager::sAtlasFlag flag;
    flag.set = [](cTexture* texture) { texture->setAtlas(); };
    flag.get = [](const cTexture* texture) { return texture->isAtlas(); };
    resources->setAtlasFlag(std::move(flag));
}

} // namespace Engine
