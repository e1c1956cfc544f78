#pragma once
// The particle kit's entry point and top object.

#include "SparkParticles/ISparkBitmapsFile.h"
#include "SparkParticles/ISparkFile.h"
#include "SparkParticles/ISparkFileIO.h"
#include "SparkParticles/SparkGraphics.h"

#include <cstdint>

namespace SparkParticles {

// The kit version (1.1.15) a caller must pass to createParticleLibrary.
constexpr uint32_t SPARK_SDK_VERSION = 0x1010F;

// Library flags.
enum : uint32_t {
    SPARK_FLAG_DEVICE_DECODES_IMAGES = 1,  // images go to the device undecoded
    SPARK_FLAG_VERTEX_WITHOUT_W = 2,       // 24-byte vertices
    SPARK_FLAG_KEEP_ALL_SHAPES = 4,        // unused shapes keep their frames and get textures
};

class ISparkParticleLibrary {
public:
    // Runs Done.
    virtual ~ISparkParticleLibrary() = default;
    // Reads a file by path; the caller owns the result. Throws CSparkException.
    virtual ISparkFile* LoadSparkFile(const char* path) = 0;
    // Reads a file from the caller's reader; the caller owns the result.
    // Throws CSparkException.
    virtual ISparkFile* LoadSparkFile(ISparkFileIO* reader) = 0;
    // Takes the device and atlas loader and makes the batch buffer; throws
    // SparkGraphics::CSparkGraphicsException.
    virtual void Init(SparkGraphics::IDevice* device, ISparkBitmapsFileLoader* loader) = 0;
    virtual void Done() = 0;
    // Draws the pending batch.
    virtual int32_t Flush() = 0;
    virtual int32_t GetMaxParticles() = 0;
};

// A new library (owned by the caller); throws CSparkException when version
// is not SPARK_SDK_VERSION.
ISparkParticleLibrary* createParticleLibrary(uint32_t version, uint32_t flags);

} // namespace SparkParticles
