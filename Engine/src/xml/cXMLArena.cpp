// The document arena: blocks that grow from 2 KB to 256 KB; a request larger
// than a quarter of the next block gets a block of its own, so the current
// one keeps its room. Blocks of the growing sizes go back to a small
// process-wide pool when their document goes, so loading one document after
// another reuses memory instead of asking the system for fresh pages.

#include "cXMLArena.h"

#include <algorithm>
#include <mutex>

namespace Engine {

struct cXMLArena::sBlock {
    sBlock* next;
    size_t size;  // bytes after the header
    bool pooled;
};

namespace {

constexpr size_t kHeader = (sizeof(cXMLArena::sBlock) + alignof(std::max_align_t) - 1) &
                           ~(alignof(std::max_align_t) - 1);
constexpr size_t kFirstBlock = size_t(2) << 10;
constexpr size_t kLargestBlock = size_t(256) << 10;
constexpr size_t kBlockSizes = 8;  // 2 KB, 4 KB, ... 256 KB
// Most bytes the pool keeps for later documents. Under AddressSanitizer
// nothing is kept, so that a heap block a node failed to give back shows as
// a leak instead of hiding behind a pointer left in a pooled block.
#if defined(__SANITIZE_ADDRESS__)
#define BRICKGUARD_XML_ARENA_NO_POOL 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRICKGUARD_XML_ARENA_NO_POOL 1
#endif
#endif
#ifdef BRICKGUARD_XML_ARENA_NO_POOL
constexpr size_t kPoolBytes = 0;
#else
constexpr size_t kPoolBytes = size_t(8) << 20;
#endif

static_assert(kFirstBlock << (kBlockSizes - 1) == kLargestBlock, "one pool list per block size");

size_t sizeIndex(size_t size)
{
    size_t index = 0;
    while ((kFirstBlock << index) < size)
        ++index;
    return index;
}

struct sPool {
    std::mutex mutex;
    cXMLArena::sBlock* free[kBlockSizes] = {};
    size_t bytes = 0;
};

sPool& pool()
{
    // Never destroyed: documents may be deleted during exit.
    static sPool* const instance = new sPool;
    return *instance;
}

} // namespace

cXMLArena::~cXMLArena()
{
    sPool& shared = pool();
    std::unique_lock<std::mutex> lock(shared.mutex, std::defer_lock);
    while (m_blocks) {
        sBlock* block = m_blocks;
        m_blocks = block->next;
        if (block->pooled) {
            if (!lock.owns_lock())
                lock.lock();
            if (shared.bytes + block->size <= kPoolBytes) {
                const size_t index = sizeIndex(block->size);
                block->next = shared.free[index];
                shared.free[index] = block;
                shared.bytes += block->size;
                continue;
            }
        }
        ::operator delete(block);
    }
}

cXMLArena::sBlock* cXMLArena::newBlock(size_t size, bool pooled)
{
    if (pooled) {
        sPool& shared = pool();
        const std::lock_guard<std::mutex> lock(shared.mutex);
        sBlock*& head = shared.free[sizeIndex(size)];
        if (head) {
            sBlock* block = head;
            head = block->next;
            shared.bytes -= block->size;
            return block;
        }
    }
    auto* block = static_cast<sBlock*>(::operator new(kHeader + size));
    block->size = size;
    block->pooled = pooled;
    return block;
}

void* cXMLArena::allocateSlow(size_t size)
{
    if (size > static_cast<size_t>(-1) - kHeader)
        throw std::bad_alloc();
    const bool own = size > m_nextBlock / 4;
    sBlock* block = newBlock(own ? size : m_nextBlock, !own);
    char* data = reinterpret_cast<char*>(block) + kHeader;
    m_capacity += block->size;
    if (own && m_blocks) {
        // Behind the current block, which stays current.
        block->next = m_blocks->next;
        m_blocks->next = block;
        return data;
    }
    block->next = m_blocks;
    m_blocks = block;
    if (own) {
        m_pos = m_end = data + size;
        return data;
    }
    m_pos = data + size;
    m_end = data + block->size;
    m_nextBlock = std::min(m_nextBlock * 2, kLargestBlock);
    return data;
}

} // namespace Engine
