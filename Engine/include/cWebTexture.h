#pragma once
// A texture named by an "http://" or "https://" URL. It is untextured (all
// sizes 0) until the image loader has downloaded its bytes; then it becomes
// drawable and raises its loaded signal once.

#include "cMultiListenerSignal.h"
#include "cTexture.h"

#include <cstdint>
#include <vector>

namespace Engine {

class cWebTexture : public cTexture {
public:
    // The registry name is the URL lower-cased; the URL is downloaded exactly
    // as given. Asks the image loader for it when one exists.
    explicit cWebTexture(const cString& url);
    // Cancels its downloads.
    ~cWebTexture() override;

    // Clears the loaded flag, then unloads as a texture.
    void unload() override;
    // Downloads the URL again (when the image loader exists).
    void reload() override;

    const cString& getURL() const { return m_url; }
    // A download has finished, successfully or not.
    bool isLoaded() const { return m_loaded; }

    // Raised with the texture when its image has arrived.
    cMultiListenerSignal1<cWebTexture*> m_loadedSignal;

    // Makes the resource manager (when one exists) create web textures for
    // web names.
    static void registerWithResourceManager();

private:
    static void onDownloaded(const std::vector<uint8_t>& bytes, void* texture);
    void requestDownload();

    cString m_url;
    bool m_loaded = false;
};

} // namespace Engine
