#pragma once
// The audio output: one device with one context, making the sources, buffers
// and streams of the sound manager.

#include "iAudioBuffer.h"
#include "iAudioSource.h"
#include "iAudioStream.h"

#include <memory>

namespace Engine {

class iAudioDevice {
public:
    virtual ~iAudioDevice() = default;

    // Opens the output and makes its context current; false without one.
    virtual bool open() = 0;
    virtual void close() = 0;
    // A new source, or null when no more can be made.
    virtual std::unique_ptr<iAudioSource> createSource() = 0;
    virtual std::unique_ptr<iAudioBuffer> createBuffer() = 0;
    // Stops processing and leaves no context current (an interruption).
    virtual void suspend() = 0;
    // Makes the context current again and processing.
    virtual void resume() = 0;
    // A streaming voice for music, or null.
    virtual std::unique_ptr<iAudioStream> createStream() = 0;
};

} // namespace Engine
