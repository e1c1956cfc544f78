#pragma once
// Block allocator: blocks of nMax elements chained through a link in front
// of their data. Create puts a new block at the head of a chain; FreeDataChain
// frees every block of the chain it is called on.

#include <cstddef>
#include <cstdint>

namespace Engine {

struct CBlockChain {
    CBlockChain* m_pNext;

    // Element data of the block (aligned for any type).
    void* data() { return reinterpret_cast<unsigned char*>(this) + HeaderSize; }

    // A block of nMax x cbElement bytes linked in front of head. Both counts
    // must be above 0; null (and a soft assert) otherwise or when the size
    // overflows or cannot be allocated.
    static CBlockChain* Create(CBlockChain*& head, uint32_t nMax, uint32_t cbElement);
    // Frees this block and every block after it.
    void FreeDataChain();

    static constexpr size_t HeaderSize = alignof(std::max_align_t) > sizeof(void*)
        ? alignof(std::max_align_t) : sizeof(void*);
};

} // namespace Engine
