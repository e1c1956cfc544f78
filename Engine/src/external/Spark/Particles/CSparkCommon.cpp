/*
 * Counts live libraries and hands out particle nodes from one shared pool, which is emptied when
 * the count falls to zero.
 */
#include "CSparkCommon.h"

#include "CFixedAlloc.h"

namespace SparkParticles {

namespace {

int32_t g_libraryCount = 0;

Engine::CFixedAlloc<Engine::CFixedAllocNoMutex>& particlePool()
{
    static Engine::CFixedAlloc<Engine::CFixedAllocNoMutex> pool(CSparkCommon::kParticleNodeSize,
                                                               CSparkCommon::kParticleBlockNodes);
    return pool;
}

} // namespace

int32_t CSparkCommon::AddLibrary()
{
    return ++g_libraryCount;
}

int32_t CSparkCommon::RemoveLibrary()
{
    // The first test keeps an unmatched call from taking the count below zero. FreeAll runs only
    // on the step from 1 to 0, so nodes handed out earlier must not be used after it.
    if (g_libraryCount > 0 && --g_libraryCount == 0)
        particlePool().FreeAll();
    return g_libraryCount;
}

int32_t CSparkCommon::GetLibraryCount()
{
    return g_libraryCount;
}

void* CSparkCommon::CreateParticle()
{
    return particlePool().Alloc();
}

void CSparkCommon::FreeParticle(void* node)
{
    particlePool().Free(node);
}

uint32_t CSparkCommon::GetNumParticleBlocks()
{
    return particlePool().GetNumBlocks();
}

} // namespace SparkParticles
