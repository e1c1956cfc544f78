#pragma once
// Bitmap atlases that shapes may take their frames from, and their loader.

#include "SparkParticles/SparkGraphics.h"

#include <cstdint>

namespace SparkParticles {

class ISparkBitmapsFile {
public:
    virtual const char* GetName() = 0;
    // Frames of the named image; 0 when the atlas has none of that name.
    virtual int32_t GetNumFrames(const char* imageName) = 0;
    // The atlas texture and the frame's size in pixels and rectangle; null
    // (outputs untouched) when the atlas has no image of that name.
    virtual SparkGraphics::ITexture* GetFrame(const char* imageName, int32_t frame, int32_t* width, int32_t* height,
                                              float* uA, float* vA, float* uB, float* vB) = 0;
    virtual ~ISparkBitmapsFile() = default;
};

class ISparkBitmapsFileLoader {
public:
    // A counted reference to the atlas of that file name (null when it cannot
    // be had); imageName names the shape that asks.
    virtual ISparkBitmapsFile* Load(const char* atlasName, const char* imageName) = 0;
    // Gives back one reference.
    virtual void Release(ISparkBitmapsFile* atlas) = 0;
    virtual ~ISparkBitmapsFileLoader() = default;
};

} // namespace SparkParticles
