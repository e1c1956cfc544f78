/*
 * Shares a small pool of device sources among the short sounds and steers the one music track, the
 * volumes and the audio session. Playing a sound links it to a free source; the per-frame update
 * carries gain and pitch over to the source and breaks the link once the source has ended. A link
 * holds a plain pointer to its sound, so a sound must leave the pool before it is deleted. Pause,
 * interruption and music switch are separate flags: requests made during an interruption are
 * stored and applied when it ends.
 */
#include "sound/cSoundManager.h"

#include "AudioSystem/OpenAL/cAudioDeviceAL.h"
#include "EngineAssert.h"
#include "Platform.h"
#include "iResourceManager.h"
#include "iSettings.h"
#include "sound/cMusicPlayer.h"

#include <utility>

namespace Engine {

// getSound reports a failure by throwing a string; it is caught here, so callers need only test
// for null.
cSoundResource* requestSound(const cString& name)
{
    iResourceManager* resources = iResourceManager::m_this;
    if (!resources)
        return nullptr;
    try {
        return resources->getSound(name);
    } catch (const char* error) {
        Platform::log("(WW) SOUND: '%s': %s", name.c_str(), error);
        return nullptr;
    }
}

namespace {

// A music name stays inside the bundle folder.
bool isSafeMusicName(const cString& name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != cString::npos)
        return false;
    std::vector<cString> parts;
    name.split('/', parts);
    // Only a whole part equal to two dots is refused: "a/../b" fails, while "a..b" passes.
    for (const cString& part : parts)
        if (part == "..")
            return false;
    return true;
}

} // namespace

cSoundManager::cSoundManager() : cSoundManager(std::make_unique<cAudioDeviceAL>(), nullptr) {}

cSoundManager::cSoundManager(std::unique_ptr<iAudioDevice> device, std::unique_ptr<cAudioSession> session)
    : m_device(std::move(device)),
      m_session(session ? std::move(session) : std::make_unique<cAudioSession>()),
      m_music(std::make_unique<cMusicPlayer>())
{
    // This does not depend on the outcome of initialize: with sound off, resources can still be
    // created, but they find no device and stay without a buffer.
    if (iResourceManager::m_this)
        cSoundResource::registerKind(*iResourceManager::m_this);
    initialize();
}

cSoundManager::~cSoundManager()
{
    // Deleting these sounds calls back into stop, which walks m_links, so they go while the pool
    // still exists.
    m_fireAndForget.clear();
    // After a failed set-up the volumes were not read from the settings, so they are not written
    // back either.
    if (m_initialized) {
        if (iSettings* settings = iSettings::m_this) {
            settings->setFloat("Sound", "Music", m_music->getVolume());
            settings->setFloat("Sound", "Sound", m_soundVolume);
        }
        m_music->stop();
        // The order matters from here: sources let go of their buffers, then the buffers are
        // deleted, then the sources, and the device closes last.
        for (SourceLink& link : m_links)
            if (link.sound)
                freeLink(link);
        cSoundResource::unloadAll();
        m_links.clear();
        m_device->close();
        m_initialized = false;
    }
}

// ---- set-up -------------------------------------------------------------------------

bool cSoundManager::setUpSession()
{
    if (!m_session->initialize([this](bool begins) { onInterruption(begins); }))
        return false;
    const bool otherAudio = m_session->isOtherAudioPlaying();
    m_session->setCategory(otherAudio ? cAudioSession::eAmbientSound : cAudioSession::eSoloAmbientSound);
    if (!m_session->setActive(true))
        return false;
    // The manager is not initialised yet, so this only sets the flag; no track is started or
    // stopped.
    setMusicEnabled(!otherAudio);
    return true;
}

bool cSoundManager::initialize()
{
    if (m_initialized)
        return true;
    if (!setUpSession()) {
        Platform::log("(WW) SOUND: no audio session, sound is off");
        return false;
    }
    if (!m_device || !m_device->open()) {
        Platform::log("(WW) SOUND: no audio device, sound is off");
        return false;
    }
    m_music->reset();
    m_links.clear();
    // A device may offer fewer sources than the limit; the pool is then simply smaller.
    while (m_links.size() < kMaxSources) {
        std::unique_ptr<iAudioSource> source = m_device->createSource();
        if (!source)
            break;
        m_links.push_back(SourceLink {std::move(source), nullptr});
    }
    m_initialized = true;

    float soundVolume = 1.0f;
    float musicVolume = 1.0f;
    if (iSettings* settings = iSettings::m_this) {
        settings->getFloat("Sound", "Sound", soundVolume);
        settings->getFloat("Sound", "Music", musicVolume);
    }
    // Limiting the stored value here bypasses the assertion of setSoundVolume: a setting of 1.5
    // quietly becomes 1.
    m_soundVolume = clampVolume(soundVolume);
    setMusicVolume(clampVolume(musicVolume));
    return true;
}

void cSoundManager::onInterruption(bool begins)
{
    if (!m_initialized)
        return;
    if (begins) {
        if (m_interrupted)
            return;
        m_interrupted = true;
        // The music stops before its context goes away.
        m_music->setPaused(true);
        m_device->suspend();
        m_session->setActive(false);
        return;
    }
    if (!m_interrupted)
        return;
    // Other audio may have started or ended meanwhile, so the category is chosen anew before the
    // session is activated and the device resumed.
    const bool otherAudio = m_session->isOtherAudioPlaying();
    m_session->setCategory(otherAudio ? cAudioSession::eAmbientSound : cAudioSession::eSoloAmbientSound);
    m_session->setActive(true);
    m_device->resume();
    m_interrupted = false;
    // A pause asked for during the interruption holds now.
    for (SourceLink& link : m_links) {
        if (!link.sound)
            continue;
        if (m_paused)
            link.source->pause();
        else if (link.source->isPaused())
            link.source->play();
    }
    // Equal values mean that the music switch no longer fits: with other audio playing and music
    // enabled it goes off, with neither it goes on.
    if (otherAudio == m_musicEnabled)
        setMusicEnabled(!otherAudio);
    else if (m_musicEnabled && !m_music->isOpen() && !m_musicName.empty())
        startMusic();   // asked for during the interruption
    // This comes last so that a track opened just above also gets the right pause state.
    m_music->setPaused(m_paused);
}

// ---- sounds -------------------------------------------------------------------------

std::unique_ptr<cSound> cSoundManager::makeSound(cSoundResource* resource, bool looped, bool takeUse)
{
    // With takeUse the caller hands over a use it already holds, so a refusal must release it.
    // Without it the caller keeps its own use and the sound gets a new one; either way the sound's
    // destructor gives back exactly one.
    if (!m_initialized || !resource || !resource->getBuffer()) {
        if (takeUse && resource)
            resource->release();
        return nullptr;
    }
    if (!takeUse)
        resource->addRef();
    // The constructor is the manager's alone.
    return std::unique_ptr<cSound>(new cSound(resource, looped));
}

std::unique_ptr<cSound> cSoundManager::createSound(cSoundResource* resource, bool looped)
{
    return makeSound(resource, looped, false);
}

std::unique_ptr<cSound> cSoundManager::createSound(cSoundResource* resource, bool looped, bool playNow)
{
    std::unique_ptr<cSound> sound = createSound(resource, looped);
    // The result is not checked: with every source busy the caller still gets the sound and can
    // play it later.
    if (sound && playNow)
        play(sound.get());
    return sound;
}

std::unique_ptr<cSound> cSoundManager::createSound(const cString& name, bool looped)
{
    if (!m_initialized)
        return nullptr;
    return makeSound(requestSound(name), looped, true);
}

bool cSoundManager::play(cSound* sound)
{
    if (!m_initialized || !sound)
        return false;
    // A sound already linked keeps its source, so it does not take a second one. Its loop flag is
    // not applied again here; a change waits until the sound is next given a source.
    for (SourceLink& link : m_links) {
        if (link.sound == sound) {
            link.source->play();
            return true;
        }
    }
    const cSoundResource* resource = sound->getResource();
    if (!resource || !resource->getBuffer())
        return false;
    for (SourceLink& link : m_links) {
        if (link.sound)
            continue;
        link.sound = sound;
        link.source->attach(resource->getBuffer());
        link.source->setLooped(sound->isLooped());
        // The two volumes multiply: a sound volume of 0.5 and a gain of 0.8 give 0.4.
        link.source->setGain(m_soundVolume * sound->getGain());
        link.source->setPitch(sound->getPitch());
        link.source->play();
        return true;
    }
    return false;   // every source is busy: the sound does not play
}

void cSoundManager::freeLink(SourceLink& link)
{
    // OpenAL does not let a playing source change its buffer, hence the stop before the detach.
    // The sound itself is not deleted.
    link.source->stop();
    link.source->detach();
    link.sound = nullptr;
}

// The sound's destructor relies on this to leave no dangling pointer in the pool. One link at most
// can match, as play does not link a sound twice.
void cSoundManager::stop(cSound* sound)
{
    if (!sound)
        return;
    for (SourceLink& link : m_links) {
        if (link.sound == sound) {
            freeLink(link);
            return;
        }
    }
}

void cSoundManager::stopSoundsOf(const cSoundResource* resource)
{
    for (SourceLink& link : m_links)
        if (link.sound && link.sound->getResource() == resource)
            freeLink(link);
}

// The link decides, not the state of the source: a paused sound counts as playing, and so does a
// finished one until the next update.
bool cSoundManager::isPlaying(const cSound* sound) const
{
    if (!sound)
        return false;
    for (const SourceLink& link : m_links)
        if (link.sound == sound)
            return true;
    return false;
}

void cSoundManager::playOnce(cSoundResource* resource)
{
    if (!m_initialized || !resource || !resource->getBuffer())
        return;
    std::unique_ptr<cSound> sound = makeSound(resource, false, false);
    // Moving the owner does not move the sound, so the pointer in the link stays valid. If no
    // source was free, the sound is deleted on return.
    if (play(sound.get()))
        m_fireAndForget.push_back(std::move(sound));
}

void cSoundManager::playOnce(const cString& name)
{
    if (!m_initialized)
        return;
    std::unique_ptr<cSound> sound = makeSound(requestSound(name), false, true);
    if (sound && play(sound.get()))
        m_fireAndForget.push_back(std::move(sound));
}

void cSoundManager::setPaused(bool paused)
{
    // During an interruption only the flag is stored; the end of the interruption applies it to
    // the sources.
    if (m_initialized && paused != m_paused && !m_interrupted) {
        for (SourceLink& link : m_links) {
            if (!link.sound)
                continue;
            if (paused)
                link.source->pause();
            else if (link.source->isPaused())
                link.source->play();   // a sound that ended meanwhile is not started again
        }
        m_music->setPaused(paused);
    }
    m_paused = paused;
}

void cSoundManager::update(float dt)
{
    (void)dt;
    if (!m_initialized || m_paused || m_interrupted)
        return;
    for (SourceLink& link : m_links) {
        if (!link.sound)
            continue;
        // Volume, gain and pitch changes reach a sounding source here, one frame late at most.
        if (link.source->isPlaying() || link.source->isPaused()) {
            link.source->setGain(link.sound->getGain() * m_soundVolume);
            link.source->setPitch(link.sound->getPitch());
        } else {
            freeLink(link);
        }
    }
    // The links were freed above, so a sound that just ended is deleted in the same call. The last
    // entry fills the gap and the index stays: when A of A, B, C has ended, C moves to 0 and is
    // tested next.
    for (size_t i = 0; i < m_fireAndForget.size();) {
        if (isPlaying(m_fireAndForget[i].get())) {
            ++i;
            continue;
        }
        std::swap(m_fireAndForget[i], m_fireAndForget.back());
        m_fireAndForget.pop_back();
    }
}

void cSoundManager::setSoundVolume(float volume)
{
    ENGINE_SOFT_ASSERT((0.0f <= volume) && (volume <= 1.0f), "(0.0f<=volume) && (volume<=1.0f)");
    m_soundVolume = clampVolume(volume);
}

// ---- music --------------------------------------------------------------------------

void cSoundManager::startMusic()
{
    if (!m_initialized || m_musicName.empty())
        return;
    // A refused name also stops the track that was playing.
    if (!isSafeMusicName(m_musicName)) {
        Platform::log("(WW) SOUND: music name '%s' refused", m_musicName.c_str());
        m_music->stop();
        return;
    }
    m_music->start(*m_device, Platform::getResourcePath() + "/" + m_musicName);
}

void cSoundManager::playMusic(const cString& name)
{
    if (!m_initialized)
        return;
    // The name is kept even when nothing may start now, so that enabling music or the end of an
    // interruption can start it.
    m_musicName = name;
    if (m_musicEnabled && !m_interrupted)
        startMusic();
    if (m_paused)
        setMusicPaused(true);
}

void cSoundManager::stopMusic()
{
    if (!m_initialized)
        return;
    // The name stays, so switching music off and on again starts the same track from its
    // beginning.
    m_music->stop();
}

void cSoundManager::setMusicEnabled(bool enabled)
{
    // Without this test, enabling music twice would restart the running track.
    if (enabled == m_musicEnabled)
        return;
    m_musicEnabled = enabled;
    if (enabled)
        startMusic();
    else
        stopMusic();
}

void cSoundManager::setMusicVolume(float volume)
{
    m_music->setVolume(volume);
}

float cSoundManager::getMusicVolume() const
{
    return m_music->getVolume();
}

void cSoundManager::setMusicPaused(bool paused)
{
    // During an interruption the music stays paused; its end restores it.
    if (!m_initialized || m_interrupted)
        return;
    m_music->setPaused(paused);
}

bool cSoundManager::isMusicPaused() const
{
    // This is the player's own state, so it is true during an interruption even if the game is not
    // paused.
    return m_music->isPaused();
}

} // namespace Engine
