#pragma once
// A sound of the packs (WAV or Ogg Vorbis) decoded once into one audio
// buffer. Without the audio device, or when the file does not decode, the
// resource exists without a buffer and no sound is made from it.

#include "cResource.h"
#include "iAudioBuffer.h"

#include <memory>

namespace Engine {

class iResourceManager;

class cSoundResource : public cResource {
public:
    explicit cSoundResource(const cString& name);
    // Stops the sounds playing it, then deletes the buffer.
    ~cSoundResource() override;

    eResourceType getType() const override { return RT_SOUND; }
    // Drops the buffer (the sounds playing it are stopped first).
    void unload() override;
    // Decodes the file again when there is a device and no buffer.
    void reload() override;

    iAudioBuffer* getBuffer() const { return m_buffer.get(); }

    // Makes the resource manager build sound resources (getSound).
    static void registerKind(iResourceManager& manager);
    // Every sound resource drops its buffer (before the device closes).
    static void unloadAll();

private:
    void load();

    std::unique_ptr<iAudioBuffer> m_buffer;
};

} // namespace Engine
