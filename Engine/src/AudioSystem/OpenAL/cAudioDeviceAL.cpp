#include "AudioSystem/OpenAL/cAudioDeviceAL.h"

#include "AudioSystem/OpenAL/cAudioBufferAL.h"
#include "AudioSystem/OpenAL/cAudioSourceAL.h"
#include "AudioSystem/OpenAL/cAudioStreamAL.h"
#include "Platform.h"

#ifndef AL_ALEXT_PROTOTYPES
#define AL_ALEXT_PROTOTYPES
#endif
#include <AL/al.h>
#include <AL/alext.h>

#include <cstdlib>

#include <dlfcn.h>

namespace {

// ALSA's error handler type, declared here so that the headers of ALSA are
// not needed: (file, line, function, error, format, ...).
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);

extern "C" void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card ALSA and OpenAL Soft write their own lines about it
// before the one warning the sound manager logs. Unless the user asked
// OpenAL Soft for its log (ALSOFT_LOGLEVEL), both are kept quiet: OpenAL's
// level is set before its first call, and ALSA (loaded here as OpenAL would
// load it, and kept loaded) gets an error handler that drops the text.
void quietAudioLibraries()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const char* level = std::getenv("ALSOFT_LOGLEVEL");
    if (level && *level)
        return;
    setenv("ALSOFT_LOGLEVEL", "0", 1);
    if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
        using SetHandler = int (*)(AlsaErrorHandler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(ignoreAlsaError);
    }
}

} // namespace

namespace Engine {

namespace {

// A new source name, or 0.
ALuint generateSource()
{
    alGetError();
    ALuint name = 0;
    alGenSources(1, &name);
    return alGetError() == AL_NO_ERROR ? name : 0;
}

} // namespace

cAudioDeviceAL::cAudioDeviceAL(eOutput output, int loopbackFrequency)
    : m_output(output), m_loopbackFrequency(loopbackFrequency)
{
}

cAudioDeviceAL::~cAudioDeviceAL()
{
    close();
}

bool cAudioDeviceAL::open()
{
    if (m_context)
        return true;
    quietAudioLibraries();
    if (m_output == eLoopback) {
        m_device = alcLoopbackOpenDeviceSOFT(nullptr);
        if (m_device && !alcIsRenderFormatSupportedSOFT(m_device, m_loopbackFrequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            alcCloseDevice(m_device);
            m_device = nullptr;
        }
    } else {
        m_device = alcOpenDevice(nullptr);
    }
    if (!m_device)
        return false;   // the sound manager says so
    const ALCint loopbackAttributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                         ALC_FLOAT_SOFT,          ALC_FREQUENCY,   m_loopbackFrequency,
                                         0};
    m_context = alcCreateContext(m_device, m_output == eLoopback ? loopbackAttributes : nullptr);
    if (!m_context || !alcMakeContextCurrent(m_context)) {
        Platform::log("(WW) SOUND: can't create an audio context");
        if (m_context)
            alcDestroyContext(m_context);
        m_context = nullptr;
        alcCloseDevice(m_device);
        m_device = nullptr;
        return false;
    }
    alDistanceModel(AL_NONE);
    alcProcessContext(m_context);
    return true;
}

void cAudioDeviceAL::close()
{
    if (m_context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        m_context = nullptr;
    }
    if (m_device) {
        alcCloseDevice(m_device);
        m_device = nullptr;
    }
}

std::unique_ptr<iAudioSource> cAudioDeviceAL::createSource()
{
    if (!m_context)
        return nullptr;
    const ALuint name = generateSource();
    if (name == 0)
        return nullptr;
    return std::make_unique<cAudioSourceAL>(name);
}

std::unique_ptr<iAudioBuffer> cAudioDeviceAL::createBuffer()
{
    if (!m_context)
        return nullptr;
    auto buffer = std::make_unique<cAudioBufferAL>();
    if (!buffer->isValid())
        return nullptr;
    return buffer;
}

std::unique_ptr<iAudioStream> cAudioDeviceAL::createStream()
{
    if (!m_context)
        return nullptr;
    const ALuint name = generateSource();
    if (name == 0)
        return nullptr;
    return std::make_unique<cAudioStreamAL>(name);
}

void cAudioDeviceAL::suspend()
{
    if (!m_context)
        return;
    alcSuspendContext(m_context);
    alcMakeContextCurrent(nullptr);
    // The output itself stops too, as it does on the phone.
    if (alcIsExtensionPresent(m_device, "ALC_SOFT_pause_device"))
        alcDevicePauseSOFT(m_device);
}

void cAudioDeviceAL::resume()
{
    if (!m_context)
        return;
    if (alcIsExtensionPresent(m_device, "ALC_SOFT_pause_device"))
        alcDeviceResumeSOFT(m_device);
    alcMakeContextCurrent(m_context);
    alcProcessContext(m_context);
}

bool cAudioDeviceAL::renderSamples(float* out, int frames)
{
    if (m_output != eLoopback || !m_context || frames < 0)
        return false;
    alcRenderSamplesSOFT(m_device, out, frames);
    return true;
}

} // namespace Engine
