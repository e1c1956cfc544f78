#pragma once
// Process-wide state of the particle kit: the number of live libraries and
// the particle node pool (256-byte nodes, 64 per block), whose blocks are
// returned when the last library goes.

#include <cstdint>

namespace SparkParticles {

class CSparkCommon {
public:
    static constexpr uint32_t kParticleNodeSize = 256;
    static constexpr uint32_t kParticleBlockNodes = 64;

    // Both answer the new count. Removing the last library returns the
    // pool's blocks.
    static int32_t AddLibrary();
    static int32_t RemoveLibrary();
    static int32_t GetLibraryCount();

    // A node of kParticleNodeSize bytes from the pool (null only when no
    // block could be allocated), and its return.
    static void* CreateParticle();
    static void FreeParticle(void* node);
    // Blocks the pool holds (for tests).
    static uint32_t GetNumParticleBlocks();
};

} // namespace SparkParticles
