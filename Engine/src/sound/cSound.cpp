#include "sound/cSound.h"

#include "sound/cSoundManager.h"
#include "sound/cSoundResource.h"

#include <set>

namespace Engine {

namespace {

// Every sound alive, so that a resource going away can reach its sounds.
std::set<cSound*>& liveSounds()
{
    static std::set<cSound*> sounds;
    return sounds;
}

} // namespace

cSound::cSound(cSoundResource* resource, bool looped) : m_resource(resource), m_looped(looped)
{
    liveSounds().insert(this);
}

cSound::~cSound()
{
    if (cSoundManager::m_this)
        cSoundManager::m_this->stop(this);
    if (m_resource)
        m_resource->release();   // the resource manager deletes unused resources later
    liveSounds().erase(this);
}

bool cSound::play()
{
    return cSoundManager::m_this && cSoundManager::m_this->play(this);
}

bool cSound::isPlaying() const
{
    return cSoundManager::m_this && cSoundManager::m_this->isPlaying(this);
}

void cSound::forgetResource(cSoundResource* resource)
{
    for (cSound* sound : liveSounds()) {
        if (sound->m_resource != resource)
            continue;
        if (cSoundManager::m_this)
            cSoundManager::m_this->stop(sound);
        sound->m_resource = nullptr;
    }
}

} // namespace Engine
