/*
 * Allocates blocks with malloc, each with its link header in front of raw, uninitialised element
 * data, and frees whole chains.
 */
#include "external/Spark/Base/CBlockChain.h"

#include "EngineAssert.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace Engine {

CBlockChain* CBlockChain::Create(CBlockChain*& head, uint32_t nMax, uint32_t cbElement)
{
    ENGINE_SOFT_ASSERT(nMax > 0 && cbElement > 0, "nMax > 0 && cbElement > 0");
    if (nMax == 0 || cbElement == 0)
        return nullptr;
    // Two 32-bit counts cannot overflow a 64-bit product; the test below matters where size_t is
    // 32 bits wide.
    uint64_t bytes = uint64_t(nMax) * cbElement;
    if (bytes > std::numeric_limits<size_t>::max() - HeaderSize)
        return nullptr;
    void* memory = std::malloc(HeaderSize + size_t(bytes));
    if (!memory)
        return nullptr;
    CBlockChain* block = new (memory) CBlockChain{head};
    head = block;
    return block;
}

void CBlockChain::FreeDataChain()
{
    CBlockChain* block = this;
    while (block) {
        // Read before the free, because the link lies inside the block.
        CBlockChain* next = block->m_pNext;
        std::free(block);
        block = next;
    }
}

} // namespace Engine
