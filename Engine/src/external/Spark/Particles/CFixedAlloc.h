#pragma once
// Fixed-size node pool: nodes come from a free list that grows one block at a
// time through the block allocator; freed nodes go back to the front of the
// list. Blocks are returned only by FreeAll. Nodes start on 64-byte
// boundaries.

#include "external/Spark/Base/CBlockChain.h"

#include <cstdint>

namespace Engine {

// Lock policy of a pool used from one thread only.
struct CFixedAllocNoMutex {
    void Lock() {}
    void Unlock() {}
};

template <class TLock = CFixedAllocNoMutex>
class CFixedAlloc {
public:
    CFixedAlloc(uint32_t nodeSize, uint32_t blockNodes)
        : m_nNodeSize(nodeSize < sizeof(CNode) ? uint32_t(sizeof(CNode)) : nodeSize)
        , m_nBlockNodes(blockNodes)
    {
    }
    ~CFixedAlloc() { FreeAll(); }

    CFixedAlloc(const CFixedAlloc&) = delete;
    CFixedAlloc& operator=(const CFixedAlloc&) = delete;

    // A node of the pool's size, or null when no block could be allocated.
    void* Alloc()
    {
        m_Lock.Lock();
        if (m_pNodeFree == nullptr)
            Grow();
        CNode* node = m_pNodeFree;
        if (node != nullptr) {
            m_pNodeFree = node->m_pNext;
            ++m_nInUse;
        }
        m_Lock.Unlock();
        return node;
    }

    void Free(void* p)
    {
        if (p == nullptr)
            return;
        m_Lock.Lock();
        CNode* node = static_cast<CNode*>(p);
        node->m_pNext = m_pNodeFree;
        m_pNodeFree = node;
        --m_nInUse;
        m_Lock.Unlock();
    }

    // Returns every block; nodes still handed out become invalid.
    void FreeAll()
    {
        m_Lock.Lock();
        if (m_pBlocks != nullptr)
            m_pBlocks->FreeDataChain();
        m_pBlocks = nullptr;
        m_pNodeFree = nullptr;
        m_nBlocks = 0;
        m_nInUse = 0;
        m_Lock.Unlock();
    }

    uint32_t GetNodeSize() const { return m_nNodeSize; }
    uint32_t GetNumBlocks() const { return m_nBlocks; }
    uint32_t GetNumInUse() const { return m_nInUse; }

private:
    struct CNode {
        CNode* m_pNext;
    };

    void Grow()
    {
        // Room for the nodes and for moving the first one to a cache-line
        // boundary, so that a node's fields share as few lines as they can.
        const uint64_t bytes = uint64_t(m_nBlockNodes) * m_nNodeSize + (kNodeAlignment - 1);
        if (bytes > UINT32_MAX)
            return;
        // A pool of empty blocks gets the allocator's refusal.
        CBlockChain* block = CBlockChain::Create(m_pBlocks, m_nBlockNodes == 0 ? 0u : 1u, uint32_t(bytes));
        if (block == nullptr)
            return;
        ++m_nBlocks;
        // Thread the block's nodes onto the free list, first node at the front.
        const uintptr_t start = reinterpret_cast<uintptr_t>(block->data());
        unsigned char* data =
            static_cast<unsigned char*>(block->data()) + ((kNodeAlignment - start % kNodeAlignment) % kNodeAlignment);
        for (uint32_t i = m_nBlockNodes; i-- > 0;) {
            CNode* node = reinterpret_cast<CNode*>(data + size_t(i) * m_nNodeSize);
            node->m_pNext = m_pNodeFree;
            m_pNodeFree = node;
        }
    }

    static constexpr uintptr_t kNodeAlignment = 64;

    uint32_t m_nNodeSize;
    uint32_t m_nBlockNodes;
    CBlockChain* m_pBlocks = nullptr;
    CNode* m_pNodeFree = nullptr;
    uint32_t m_nBlocks = 0;
    uint32_t m_nInUse = 0;
    TLock m_Lock;
};

} // namespace Engine
