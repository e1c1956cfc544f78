#pragma once
// The OpenAL output: the default device (or a loopback device rendered by
// the caller) with one context, no distance model.

#include "iAudioDevice.h"

#include <AL/alc.h>

namespace Engine {

class cAudioDeviceAL : public iAudioDevice {
public:
    enum eOutput {
        eDefaultDevice,   // the system's default output
        eLoopback,        // float stereo samples taken with renderSamples
    };

    explicit cAudioDeviceAL(eOutput output = eDefaultDevice, int loopbackFrequency = 44100);
    ~cAudioDeviceAL() override;
    cAudioDeviceAL(const cAudioDeviceAL&) = delete;
    cAudioDeviceAL& operator=(const cAudioDeviceAL&) = delete;

    bool open() override;
    void close() override;
    std::unique_ptr<iAudioSource> createSource() override;
    std::unique_ptr<iAudioBuffer> createBuffer() override;
    void suspend() override;
    void resume() override;
    std::unique_ptr<iAudioStream> createStream() override;

    bool isOpen() const { return m_context != nullptr; }
    // Loopback only: mixes the next frames into out (2 floats per frame).
    bool renderSamples(float* out, int frames);

private:
    eOutput m_output;
    int m_loopbackFrequency;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
};

} // namespace Engine
