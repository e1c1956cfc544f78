/*
 * Downloads an image by its address and makes a texture of the bytes once they arrive. The
 * constructor hands the loader a static callback with the raw texture pointer as its user word,
 * and onDownloaded turns that pointer back into the texture. The same pair of callback and pointer
 * identifies the request when it is cancelled, which the destructor must do so that no answer
 * reaches a destroyed texture.
 */
#include "cWebTexture.h"

#include "Platform.h"
#include "cImageLoader.h"
#include "iGraphics.h"
#include "iResourceManager.h"

namespace Engine {

namespace {

cString lowered(const cString& text)
{
    cString out(text);
    out.toLower();
    return out;
}

} // namespace

// The base class gets the address in lower case as its name, while m_url keeps the original
// letters for the download, since the path of a web address can be case-sensitive.
cWebTexture::cWebTexture(const cString& url) : cTexture(lowered(url), sNoLoad{}), m_url(url)
{
    requestDownload();
}

cWebTexture::~cWebTexture()
{
    if (cImageLoader::m_this)
        cImageLoader::m_this->cancel(&cWebTexture::onDownloaded, this);
}

void cWebTexture::requestDownload()
{
    if (cImageLoader::m_this)
        cImageLoader::m_this->request(m_url, &cWebTexture::onDownloaded, this, true);
}

void cWebTexture::unload()
{
    m_loaded = false;
    cTexture::unload();
}

void cWebTexture::reload()
{
    if (!cImageLoader::m_this)
        return;
    // One download at a time: an earlier one still under way is dropped.
    cImageLoader::m_this->cancel(&cWebTexture::onDownloaded, this);
    requestDownload();
}

void cWebTexture::onDownloaded(const std::vector<uint8_t>& bytes, void* user)
{
    auto* texture = static_cast<cWebTexture*>(user);
    const auto size = static_cast<uint32_t>(bytes.size());
    bool made = false;
    if (!bytes.empty() && iGraphics::m_this && iGraphics::m_this->isImageData(bytes.data(), size)) {
        // Downloaded data: a broken image must not escape as an exception.
        try {
            made = texture->loadFromMemory(bytes.data(), size);
        } catch (...) {
            made = false;
        }
    }
    // Set after a failure too, so m_loaded means that the download has ended; only the signal
    // tells that an image was made.
    texture->m_loaded = true;
    if (!made) {
        Platform::log("can't load %s", texture->m_url.c_str());
        return;
    }
    texture->m_loadedSignal.raise(texture);
}

void cWebTexture::registerWithResourceManager()
{
    if (iResourceManager::m_this)
        iResourceManager::m_this->registerCreator<iResourceManager::CK_WEB_TEXTURE>(
            [](const cString& name) { return new cWebTexture(name); });
}

} // namespace Engine
