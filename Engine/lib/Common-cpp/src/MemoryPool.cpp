/*
 * Hands out fixed-size memory blocks cut from larger chunks and picks a block size for each
 * request. A header in front of every block holds its free-list link and its owning pool, so a
 * bare address is enough to give the block back. allocate chooses one of the power-of-two pools
 * and pops its free list; deallocate finds the pool through the header and pushes the block there.
 * Chunks are chained through their first bytes and are freed only when their pool is destroyed.
 */
#include "MemoryManagement.h"

#include "Runtime.h"

#include <cstdint>
#include <limits>

#if defined(__SANITIZE_ADDRESS__)
#define RELAY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RELAY_ASAN 1
#endif
#endif

#ifdef RELAY_ASAN
#include <sanitizer/asan_interface.h>
#define RELAY_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define RELAY_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define RELAY_POISON(address, size) ((void)(address), (void)(size))
#define RELAY_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace Relay {
namespace Common {
namespace MemoryManagement {
namespace Internal {

namespace {

// step must not be 0. With value 17 and step 16 the result is (17 + 15) / 16 * 16 = 32; a multiple
// of step stays as it is.
constexpr std::size_t roundUp(std::size_t value, std::size_t step)
{
    return (value + step - 1) / step * step;
}

} // namespace

MemoryPool::MemoryPool(std::size_t blockSize, std::size_t initialBlocks, std::size_t growthStep)
    : mBlockSize(blockSize)
    , mStride(HEADER_SIZE + roundUp(blockSize ? blockSize : 1, HEADER_SIZE))
    , mBlockCount(initialBlocks ? initialBlocks : 1)
    , mGrowthStep(growthStep)
{
}

MemoryPool::~MemoryPool()
{
    while (mChunks) {
        void* previous;
        // The link has to be read before the chunk that holds it is freed.
        std::memcpy(&previous, mChunks, sizeof previous);
        ::operator delete(mChunks, std::align_val_t(HEADER_SIZE));
        mChunks = previous;
    }
}

bool MemoryPool::addChunk(std::size_t blocks)
{
    // Rejects a count for which blocks * mStride + HEADER_SIZE would overflow std::size_t.
    if (blocks == 0 || blocks > (std::numeric_limits<std::size_t>::max() - HEADER_SIZE) / mStride)
        return false;
    unsigned char* chunk = static_cast<unsigned char*>(
        ::operator new(blocks * mStride + HEADER_SIZE, std::align_val_t(HEADER_SIZE), std::nothrow));
    if (!chunk)
        return false;
    std::memcpy(chunk, &mChunks, sizeof mChunks);
    mChunks = chunk;
    // Blocks go on the free list in address order, the first block first.
    Header* following = mFreeList;
    // Counting down means the following header already exists when a block links to it; the last
    // block links to the old list.
    for (std::size_t i = blocks; i-- > 0;) {
        unsigned char* at = chunk + HEADER_SIZE + i * mStride;
        Header* header = new (at) Header{following, this};
        RELAY_POISON(at + HEADER_SIZE, mStride - HEADER_SIZE);
        following = header;
    }
    mFreeList = following;
    return true;
}

void* MemoryPool::pop()
{
    if (!mFreeList) {
        // First use sets up the initial blocks; a later empty list means an
        // earlier growth found no memory, so try again.
        if (!mChunks) {
            if (!addChunk(mBlockCount))
                return nullptr;
        } else {
            const std::size_t step = mGrowthStep ? mGrowthStep : mBlockCount;
            if (!addChunk(step))
                return nullptr;
            mBlockCount += step;
        }
    }
    Header* block = mFreeList;
    mFreeList = block->next;
    block->next = nullptr;
    if (!mFreeList) {
        // Refills as soon as the last block is taken. With a growth step of 0 the pool doubles, so
        // 4 blocks become 8. A failure is ignored here because this call already has its block.
        const std::size_t step = mGrowthStep ? mGrowthStep : mBlockCount;
        if (addChunk(step))
            mBlockCount += step;
    }
    unsigned char* address = reinterpret_cast<unsigned char*>(block) + HEADER_SIZE;
    RELAY_UNPOISON(address, mBlockSize);
    ++mBlocksInUse;
    return address;
}

void MemoryPool::push(void* address)
{
    unsigned char* at = static_cast<unsigned char*>(address) - HEADER_SIZE;
    Header* header = reinterpret_cast<Header*>(at);
    // The header stays readable, since it holds the link and the pool that ownerOf needs.
    RELAY_POISON(address, mStride - HEADER_SIZE);
    header->next = mFreeList;
    mFreeList = header;
    --mBlocksInUse;
}

MemoryPool* MemoryPool::ownerOf(void* address)
{
    return reinterpret_cast<Header*>(static_cast<unsigned char*>(address) - HEADER_SIZE)->pool;
}

MemoryPoolManager::MemoryPoolManager()
{
    for (int i = 0; i < POOL_COUNT; ++i) {
        // Pools 0 to 9 start with 1024 bytes' worth of blocks: 1024 of 1 byte, 256 of 4, 2 of 512.
        // The memory itself is taken on the first pop.
        const std::size_t initial = i < 10 ? (std::size_t(1024) >> i) : 1;
        mPools[i] = std::make_unique<MemoryPool>(std::size_t(1) << i, initial, 0);
    }
}

MemoryPoolManager& MemoryPoolManager::get()
{
    // Deliberately never destroyed (see the header).
    static MemoryPoolManager* const manager = new MemoryPoolManager;
    return *manager;
}

int MemoryPoolManager::poolIndexFor(std::size_t bytes)
{
    if (bytes == 0 || bytes > MAX_BLOCK_SIZE)
        return -1;
    // Subtracting 1 keeps exact powers of two in their own pool: 8 gives floorLog2(7) + 1 = 3, 9
    // gives 4, and 1 gives -1 + 1 = 0.
    return floorLog2(static_cast<std::uint32_t>(bytes - 1)) + 1;
}

void* MemoryPoolManager::allocate(std::size_t bytes)
{
    const int index = poolIndexFor(bytes);
    if (index < 0)
        return nullptr;
    void* block = mPools[index]->pop();
    if (block && bytes < mPools[index]->getBlockSize()) {
        // Only the requested bytes are usable under the address sanitizer.
        RELAY_POISON(block, mPools[index]->getBlockSize());
        RELAY_UNPOISON(block, bytes);
    }
    return block;
}

void MemoryPoolManager::deallocate(void* address)
{
    if (!address)
        return;
    MemoryPool::ownerOf(address)->push(address);
}

} // namespace Internal
} // namespace MemoryManagement
} // namespace Common
} // namespace Relay
