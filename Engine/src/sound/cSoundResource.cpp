/*
 * Loads a named sound file, decodes it as WAV or else as Ogg Vorbis, and keeps the samples in a
 * device buffer. A set of all live resources lets the manager drop every buffer before its device
 * closes.
 */
#include "sound/cSoundResource.h"

#include "Platform.h"
#include "iResourceManager.h"
#include "sound/PcmWave.h"
#include "sound/cMemoryFile.h"
#include "sound/cSound.h"
#include "sound/cSoundManager.h"

#include <set>

namespace Engine {

namespace {

std::set<cSoundResource*>& liveResources()
{
    static std::set<cSoundResource*> resources;
    return resources;
}

} // namespace

cSoundResource::cSoundResource(const cString& name) : cResource(name)
{
    liveResources().insert(this);
    load();
}

cSoundResource::~cSoundResource()
{
    // Sounds can outlive their resource, so they are stopped and cleared before the buffer goes.
    cSound::forgetResource(this);
    m_buffer.reset();
    liveResources().erase(this);
}

void cSoundResource::load()
{
    iAudioDevice* device = cSoundManager::m_this ? cSoundManager::m_this->getDevice() : nullptr;
    if (!device)
        return;
    std::unique_ptr<iAudioBuffer> buffer = device->createBuffer();
    if (!buffer)
        return;
    cMemoryFile file(getName());
    if (file.getSize() == 0)
        return;
    PcmWave wave;
    bool decoded = constructFromWav(file, wave);
    if (!decoded) {
        // The WAV attempt has moved the read position, so the Ogg attempt starts again from the
        // beginning.
        file.seek(0, 0);
        decoded = constructFromOgg(file, wave);
    }
    if (!decoded) {
        Platform::log("(WW) SOUND: '%s' is neither a PCM WAV nor an Ogg Vorbis sound", getName().c_str());
        return;
    }
    if (!buffer->create(wave.sampleRate, wave.bits, wave.channels) || !buffer->fill(wave.data.data(), wave.size())) {
        Platform::log("(WW) SOUND: '%s' could not be uploaded", getName().c_str());
        return;
    }
    // The buffer is kept only once it is filled; after a failure m_buffer stays null and reload
    // tries again.
    m_buffer = std::move(buffer);
}

void cSoundResource::unload()
{
    if (cSoundManager::m_this)
        cSoundManager::m_this->stopSoundsOf(this);
    m_buffer.reset();
}

void cSoundResource::reload()
{
    if (!m_buffer)
        load();
}

void cSoundResource::registerKind(iResourceManager& manager)
{
    manager.registerCreator<iResourceManager::CK_SOUND>([](const cString& name) { return new cSoundResource(name); });
}

void cSoundResource::unloadAll()
{
    // Unloading does not remove a resource from the set, so the loop stays valid.
    for (cSoundResource* resource : liveResources())
        resource->unload();
}

} // namespace Engine
