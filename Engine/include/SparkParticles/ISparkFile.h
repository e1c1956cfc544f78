#pragma once
// A loaded effect library file: its emitter prototypes and shapes.

#include "SparkParticles/ISparkParticleEmitter.h"

#include <cstdint>

namespace SparkParticles {

// Several instances of one prototype drawn together (ISparkFile::RenderEmitters).
class ISparkEmitterList {
public:
    virtual int32_t GetNumEmitters() = 0;
    virtual ISparkParticleEmitter* GetEmitter(int32_t index) = 0;
    virtual ~ISparkEmitterList() = default;
};

class ISparkFile {
public:
    // Makes the textures of the shapes in use (every shape with library flag
    // 4) and decodes the mesh images. Throws SparkGraphics::CSparkGraphicsException.
    virtual void CreateTextures() = 0;
    virtual void DestroyTextures() = 0;
    // A new instance of the named prototype, owned by the caller; throws
    // CSparkException "Unable to find Spark emitter '%s'".
    virtual ISparkParticleEmitter* CreateEmitter(const char* name) = 0;
    virtual int32_t GetNumEmitters() = 0;
    // The first top-level prototype of exactly that name, or null.
    virtual ISparkParticleEmitterPrototype* FindEmitter(const char* name) = 0;
    // Null for an index out of range.
    virtual ISparkParticleEmitterPrototype* GetEmitter(int32_t index) = 0;
    virtual void InvalidateTextures() = 0;
    virtual int32_t RenderEmitters(ISparkEmitterList* list) = 0;
    virtual ~ISparkFile() = default;
    // Sums what the frame textures report; answers the shape count.
    virtual int32_t GetTexturesSize(int32_t* a, int32_t* b) = 0;
    virtual void SetUserData(intptr_t value) = 0;
    virtual intptr_t GetUserData() = 0;
};

} // namespace SparkParticles
