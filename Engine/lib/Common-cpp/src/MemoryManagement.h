#pragma once
// Pooled storage of the realtime client: 32 power-of-two size classes kept on
// free lists, and typed helpers for single objects and count-prefixed arrays.

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Relay {
namespace Common {
namespace MemoryManagement {
namespace Internal {

// One size class: blocks of a fixed size taken from chunks that are never
// returned to the system.
class MemoryPool {
public:
    // Bytes in front of every block (free-list link and owning pool), also the
    // alignment every block gets.
    static constexpr std::size_t HEADER_SIZE = 16;

    // growthStep 0: grow by as many blocks as the pool already counts.
    MemoryPool(std::size_t blockSize, std::size_t initialBlocks, std::size_t growthStep);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A free block (the one returned last first), or null when the system has no memory.
    void* pop();
    // Hands a block of this pool back.
    void push(void* address);

    std::size_t getBlockSize() const { return mBlockSize; }
    // Blocks set up so far, or to be set up at first use.
    std::size_t getBlockCount() const { return mBlockCount; }
    // Blocks handed out and not yet returned.
    std::size_t getBlocksInUse() const { return mBlocksInUse; }
    // The pool that handed out a block.
    static MemoryPool* ownerOf(void* address);

private:
    struct Header {
        Header* next;
        MemoryPool* pool;
    };
    static_assert(sizeof(Header) <= HEADER_SIZE, "block header");

    bool addChunk(std::size_t blocks);

    Header* mFreeList = nullptr;
    void* mChunks = nullptr;
    std::size_t mBlockSize;
    std::size_t mStride;
    std::size_t mBlockCount;
    std::size_t mGrowthStep;
    std::size_t mBlocksInUse = 0;
};

class MemoryPoolManager {
public:
    static constexpr int POOL_COUNT = 32;
    // The largest request a pool serves.
    static constexpr std::size_t MAX_BLOCK_SIZE = std::size_t(1) << 31;

    // The process-wide manager; made at first use and kept to the very end of the
    // program, so that statics released late still find it.
    static MemoryPoolManager& get();

    // Null for 0 bytes, above MAX_BLOCK_SIZE, or when the system has no memory.
    void* allocate(std::size_t bytes);
    // Null is ignored.
    void deallocate(void* address);

    // The pool of the smallest block size not below the request (-1 for 0 bytes
    // or an oversized request).
    static int poolIndexFor(std::size_t bytes);
    const MemoryPool& getPool(int index) const { return *mPools[index]; }

private:
    MemoryPoolManager();
    ~MemoryPoolManager() = delete;

    std::unique_ptr<MemoryPool> mPools[POOL_COUNT];
};

} // namespace Internal

// Bytes in front of an array's first element, holding its element count.
constexpr std::size_t ARRAY_PREFIX_SIZE = 16;

namespace Internal {
template <typename T>
void* blockOf(T* pointer)
{
    if constexpr (std::is_polymorphic<T>::value)
        return dynamic_cast<void*>(const_cast<std::remove_cv_t<T>*>(pointer));
    else
        return const_cast<void*>(static_cast<const void*>(pointer));
}
} // namespace Internal

template <typename T, typename... Args>
T* allocate(Args&&... args)
{
    void* block = Internal::MemoryPoolManager::get().allocate(sizeof(T));
    if (!block)
        return nullptr;
    return new (block) T(std::forward<Args>(args)...);
}

template <typename T>
void deallocate(T* pointer)
{
    if (!pointer)
        return;
    void* block = Internal::blockOf(pointer);
    pointer->~T();
    Internal::MemoryPoolManager::get().deallocate(block);
}

// Element count stored in front of an array from allocateArray (0 for null).
template <typename T>
std::size_t getArrayCount(const T* array)
{
    if (!array)
        return 0;
    std::size_t count;
    std::memcpy(&count, reinterpret_cast<const unsigned char*>(array) - ARRAY_PREFIX_SIZE, sizeof count);
    return count;
}

// count elements, default-constructed for class types and zero-filled otherwise.
template <typename T>
T* allocateArray(std::size_t count)
{
    if (count > (Internal::MemoryPoolManager::MAX_BLOCK_SIZE - ARRAY_PREFIX_SIZE) / sizeof(T))
        return nullptr;
    unsigned char* block =
        static_cast<unsigned char*>(Internal::MemoryPoolManager::get().allocate(count * sizeof(T) + ARRAY_PREFIX_SIZE));
    if (!block)
        return nullptr;
    std::memcpy(block, &count, sizeof count);
    T* first = reinterpret_cast<T*>(block + ARRAY_PREFIX_SIZE);
    if constexpr (std::is_class<T>::value) {
        for (std::size_t i = 0; i < count; ++i)
            new (first + i) T();
    } else if (count) {
        std::memset(static_cast<void*>(first), 0, count * sizeof(T));
    }
    return first;
}

// Destroys the elements from the last to the first and frees the block.
template <typename T>
void deallocateArray(T* array)
{
    if (!array)
        return;
    const std::size_t count = getArrayCount(array);
    if constexpr (!std::is_trivially_destructible<T>::value) {
        for (std::size_t i = count; i-- > 0;)
            array[i].~T();
    }
    Internal::MemoryPoolManager::get().deallocate(reinterpret_cast<unsigned char*>(
        const_cast<std::remove_cv_t<T>*>(array)) - ARRAY_PREFIX_SIZE);
}

// A new array of count elements starting with the old ones, the rest zero; the
// old array is freed. Null (and the old array kept) when no memory is left.
template <typename T>
T* reallocateArray(T* array, std::size_t count)
{
    static_assert(std::is_trivially_copyable<T>::value, "plain elements only");
    T* fresh = allocateArray<T>(count);
    if (!fresh)
        return nullptr;
    const std::size_t old = getArrayCount(array);
    const std::size_t kept = old < count ? old : count;
    if (kept)
        std::memcpy(static_cast<void*>(fresh), array, kept * sizeof(T));
    deallocateArray(array);
    return fresh;
}

} // namespace MemoryManagement
} // namespace Common
} // namespace Relay
