/*
 * Plays named sounds under a cooldown and an instance limit. The manager's constructor turns each
 * listed element into a cGameSound holding its variant resources; play() looks the name up and
 * lets that sound pick a variant and check its limits. Sounds with a limit keep a shared pointer
 * to each instance and hand out a weak one, while those without are started and not tracked.
 * update() has to run regularly, since it ends cooldowns and frees the places of finished
 * instances.
 */
#include "cGameSoundManager.h"

#include "Conversions.h"
#include "Platform.h"
#include "Random.h"
#include "iResource.h"
#include "iResourceManager.h"
#include "iXML.h"
#include "sound/cSoundManager.h"
#include "sound/cSoundResource.h"

#include <algorithm>

using Engine::cSound;
using Engine::cSoundManager;
using Engine::cSoundResource;
using Engine::cString;
using Engine::iResourceManager;

const char* const cGameSoundManager::kFileName = "game/soundmanager.xml";

namespace {

// The resource is still registered (it was not deleted behind our back).
bool isRegistered(const cSoundResource* resource)
{
    iResourceManager* resources = iResourceManager::m_this;
    if (!resources || !resource)
        return false;
    // getName() throws a string for a resource it does not know, so the exception is the negative
    // answer here.
    try {
        resources->getName(resource);
        return true;
    } catch (const char*) {
        return false;
    }
}

} // namespace

// ---- cGameSound -----------------------------------------------------------------------

cGameSound::cGameSound(const Engine::iXML& element)
{
    int random = 0;
    random << element.getAttribute("random");
    m_random = random != 0;
    m_timeout << element.getAttribute("timeout");
    m_maxCount << element.getAttribute("max_count");

    // The element's own file comes first and is added unconditionally, so there is at least one
    // variant; play() relies on that for its modulo and for count - 1.
    m_variants.push_back(Engine::requestSound(cString(element.getAttribute("filename"))));
    for (auto it = element.childrenBegin(); it != element.childrenEnd(); ++it)
        m_variants.push_back(Engine::requestSound(cString(it->second->getAttribute("filename"))));
}

cGameSound::~cGameSound()
{
    // Instances go before the resources they were created from.
    m_instances.clear();
    for (cSoundResource* variant : m_variants)
        if (isRegistered(variant))
            variant->release();
}

std::weak_ptr<cSound> cGameSound::play(bool looped)
{
    const size_t count = m_variants.size();
    size_t index = 0;
    if (m_random) {
        index = static_cast<size_t>(Engine::randomInt(0, static_cast<int>(count)));
    } else {
        index = m_nextVariant;
        // Three variants play as 0, 1, 2, 0. The turn moves on even if the cooldown or the limit
        // then refuses the call.
        m_nextVariant = (m_nextVariant + 1) % count;
    }
    if (m_cooldown > 0.0f)
        return {};
    // Keeps the index in range if the random pick equals count: with 3 variants, 3 becomes 2.
    index = std::min(index, count - 1);
    if (m_maxCount != 0 && m_instances.size() >= m_maxCount)
        return {};
    // Set after the limit check, so a call refused for too many instances does not start a new
    // cooldown.
    m_cooldown = m_timeout;

    cSoundManager* sounds = cSoundManager::m_this;
    cSoundResource* variant = m_variants[index];
    // A max_count of 0 means no limit. The sound is not stored, so kill() cannot find it and the
    // caller gets an empty reference.
    if (m_maxCount == 0) {
        if (sounds)
            sounds->playOnce(variant);
        return {};
    }
    std::shared_ptr<cSound> instance;
    if (sounds)
        instance = sounds->createSound(variant, looped, true);
    // An instance the manager could not make still counts until the next update.
    m_instances.push_back(instance);
    return instance;
}

void cGameSound::update(float dt)
{
    if (m_cooldown > 0.0f)
        m_cooldown -= dt;
    const cSoundManager* sounds = cSoundManager::m_this;
    // Dropping the shared pointer lets the caller's weak reference expire. Without a sound manager
    // every instance is dropped.
    m_instances.erase(std::remove_if(m_instances.begin(), m_instances.end(),
                                     [sounds](const std::shared_ptr<cSound>& instance) {
                                         return !sounds || !sounds->isPlaying(instance.get());
                                     }),
                      m_instances.end());
}

bool cGameSound::kill(const std::shared_ptr<cSound>& instance)
{
    const auto found = std::find(m_instances.begin(), m_instances.end(), instance);
    if (found == m_instances.end())
        return false;
    if (cSoundManager::m_this)
        cSoundManager::m_this->stop(found->get());   // also when the caller still holds it
    m_instances.erase(found);
    return true;
}

// ---- cGameSoundManager ----------------------------------------------------------------

cGameSoundManager::cGameSoundManager()
{
    iResourceManager* resources = iResourceManager::m_this;
    Engine::iXML* document = resources ? resources->getXML(kFileName) : nullptr;
    if (!document)
        return;
    Engine::iXML* list = nullptr;
    if (document->getChild("sounds", list) && list) {
        for (auto it = list->childrenBegin(); it != list->childrenEnd(); ++it) {
            const cString name(it->second->getAttribute("name"));
            // The first element of a name wins; testing before construction avoids requesting
            // sound files for a duplicate.
            if (m_sounds.count(name) != 0) {
                Platform::log("(WW) Sound name '%s' already loaded.", name.c_str());
                continue;
            }
            m_sounds.emplace(name, std::make_unique<cGameSound>(*it->second));
        }
    }
    // Each cGameSound has read its attributes by now, so the document can be given back.
    if (auto* resource = dynamic_cast<Engine::iResource*>(document))
        resource->release();
}

cGameSoundManager::~cGameSoundManager() = default;

cGameSoundManager::Instance cGameSoundManager::play(const cString& name, bool looped)
{
    const auto found = m_sounds.find(name);
    if (found == m_sounds.end()) {
        Platform::log("(WW) Sound name '%s' not found.", name.c_str());
        return {};
    }
    return found->second->play(looped);
}

void cGameSoundManager::kill(const Instance& instance)
{
    // The lock keeps the instance alive during the search. An expired or empty reference goes
    // straight to the log message.
    const std::shared_ptr<cSound> target = instance.lock();
    if (target) {
        for (auto& entry : m_sounds)
            if (entry.second->kill(target))
                return;
    }
    Platform::log("(WW) Kill sound failed: sound not found.");
}

bool cGameSoundManager::hasSound(const cString& name) const
{
    return m_sounds.count(name) != 0;
}

void cGameSoundManager::update(float dt)
{
    for (auto& entry : m_sounds)
        entry.second->update(dt);
}

const cGameSound* cGameSoundManager::find(const cString& name) const
{
    const auto found = m_sounds.find(name);
    return found == m_sounds.end() ? nullptr : found->second.get();
}
