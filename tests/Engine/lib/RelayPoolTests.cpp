// The realtime client's pooled storage: size classes, growth, reuse, alignment
// and count-prefixed arrays, and its small runtime services.

#include "Dictionary.h"
#include "DictionaryBase.h"
#include "Hashtable.h"
#include "JString.h"
#include "Logger.h"
#include "MemoryManagement.h"
#include "Object.h"
#include "Runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <vector>

using namespace Relay::Common;
using MemoryManagement::Internal::MemoryPool;
using MemoryManagement::Internal::MemoryPoolManager;

namespace {

// Gives the pointer as an integer, because the alignment checks below need a remainder and the
// language has no % for pointers.
std::uintptr_t address(const void* pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

} // namespace

// The expected pool index is the exponent of the smallest power of two that is not below the
// request. So 3 and 4 bytes share pool 2 with its 4-byte blocks, 5 bytes moves on to pool 3 with
// 8, and 1025 bytes needs the 2048-byte blocks of pool 11.
TEST(RelayPool, RequestsGoToTheSmallestSizeClassThatHoldsThem)
{
    struct Case {
        std::size_t bytes;
        int pool;
    };
    const Case cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {16, 4}, {17, 5}, {1024, 10}, {1025, 11}};
    MemoryPoolManager& manager = MemoryPoolManager::get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(MemoryPoolManager::poolIndexFor(c.bytes), c.pool);
        void* block = manager.allocate(c.bytes);
        ASSERT_NE(block, nullptr);
        // The owner is found from the block's address alone. deallocate below is given no size
        // either, so the pointer has to be enough to lead a block back to its pool.
        EXPECT_EQ(MemoryPool::ownerOf(block), &manager.getPool(c.pool));
        EXPECT_EQ(manager.getPool(c.pool).getBlockSize(), std::size_t(1) << c.pool);
        manager.deallocate(block);
    }
}

TEST(RelayPool, RefusesEmptyAndOversizedRequests)
{
    MemoryPoolManager& manager = MemoryPoolManager::get();
    // Zero bytes gives null, not a block of the 1-byte class, so callers can't use an empty
    // request as a unique pointer.
    EXPECT_EQ(manager.allocate(0), nullptr);
    EXPECT_EQ(manager.allocate(MemoryPoolManager::MAX_BLOCK_SIZE + 1), nullptr);
    EXPECT_EQ(manager.allocate(std::size_t(1) << 40), nullptr);
    // An array whose byte size would pass 2^31 is refused before any multiplication wraps.
    EXPECT_EQ(MemoryManagement::allocateArray<double>(std::size_t(1) << 28), nullptr);
    // About half the range of size_t taken as an element count: with elements of more than two
    // bytes the product would wrap to a small number, so the count itself has to be refused.
    EXPECT_EQ(MemoryManagement::allocateArray<JString>(~std::size_t(0) / 2), nullptr);
    // Freeing null must do nothing; there is no result to compare, the test just has to get past
    // this call.
    manager.deallocate(nullptr);
}

TEST(RelayPool, PoolDoublesEachTimeItRunsDry)
{
    // A pool of its own, apart from the shared manager, so that blocks taken by other code can't
    // disturb the exact counts below.
    MemoryPool pool(1, 1024, 0);
    EXPECT_EQ(pool.getBlockCount(), 1024u);
    std::vector<void*> blocks;
    for (int i = 0; i < 1024; ++i)
        blocks.push_back(pool.pop());
    // Growth comes with the pop that takes the last free block, not with the one after it: 1024
    // pops out of 1024 blocks already leave the count at 2048. The next 1024 pops empty the pool
    // again and bring it to 4096.
    EXPECT_EQ(pool.getBlockCount(), 2048u);
    for (int i = 0; i < 1024; ++i)
        blocks.push_back(pool.pop());
    EXPECT_EQ(pool.getBlockCount(), 4096u);
    for (void* block : blocks) {
        ASSERT_NE(block, nullptr);
        pool.push(block);
    }
    // Returning the blocks doesn't shrink the pool; its count only reflects how far it has grown.
    EXPECT_EQ(pool.getBlockCount(), 4096u);
}

TEST(RelayPool, FreedBlockIsTheNextOneHandedOut)
{
    MemoryPool pool(32, 4, 0);
    void* a = pool.pop();
    void* b = pool.pop();
    // Free blocks come back last in, first out: a is pushed before b, so b is popped first and a
    // second.
    pool.push(a);
    pool.push(b);
    EXPECT_EQ(pool.pop(), b);
    EXPECT_EQ(pool.pop(), a);

    MemoryPoolManager& manager = MemoryPoolManager::get();
    // 24 and 20 bytes both round up to the 32-byte class, so the second request gets the block
    // just freed by the first. Another allocation of that class between the two would take the
    // block and break the comparison.
    void* first = manager.allocate(24);
    manager.deallocate(first);
    EXPECT_EQ(manager.allocate(20), first);
    manager.deallocate(first);
}

TEST(RelayPool, BlocksAreAlignedToTheirSizeUpToSixteen)
{
    MemoryPoolManager& manager = MemoryPoolManager::get();
    std::vector<void*> blocks;
    for (std::size_t bytes = 1; bytes <= 80; ++bytes) {
        // Blocks are kept until the end of the test. Freed at once, the same block would be handed
        // out again and a single address would be checked over and over.
        for (int repeat = 0; repeat < 3; ++repeat) {
            void* block = manager.allocate(bytes);
            ASSERT_NE(block, nullptr);
            const std::size_t size = manager.getPool(MemoryPoolManager::poolIndexFor(bytes)).getBlockSize();
            // A block is aligned to its own size, but to no more than 16. A request of 3 bytes
            // gets a 4-byte block at a multiple of 4, and one of 20 bytes gets a 32-byte block at
            // a multiple of 16.
            EXPECT_EQ(address(block) % (size < 16 ? size : 16), 0u) << bytes;
            blocks.push_back(block);
        }
    }
    for (void* block : blocks)
        manager.deallocate(block);
}

namespace {

// Checks one element type as arrays and as a single object. The element count is stored with the
// array, so the first element can't simply follow it at any offset: the space before the elements
// has to keep alignof(T). Each allocation is given back by its matching call, deallocateArray for
// arrays and deallocate for single objects.
template <typename T>
void expectArrayAligned(const char* name)
{
    SCOPED_TRACE(name);
    // Different counts lead to different total sizes, and so to different size classes, for the
    // same element type.
    for (std::size_t count : {1u, 2u, 3u, 7u}) {
        T* array = MemoryManagement::allocateArray<T>(count);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(address(array) % alignof(T), 0u);
        EXPECT_EQ(MemoryManagement::getArrayCount(array), count);
        MemoryManagement::deallocateArray(array);
    }
    T* single = MemoryManagement::allocate<T>();
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(address(single) % alignof(T), 0u);
    MemoryManagement::deallocate(single);
}

} // namespace

TEST(RelayPool, EveryElementTypeIsAligned)
{
    expectArrayAligned<char>("char");
    expectArrayAligned<wchar_t>("wchar_t");
    expectArrayAligned<void*>("void*");
    expectArrayAligned<unsigned char>("unsigned char");
    expectArrayAligned<short>("short");
    expectArrayAligned<int>("int");
    expectArrayAligned<unsigned int>("unsigned int");
    expectArrayAligned<long long>("long long");
    expectArrayAligned<float>("float");
    expectArrayAligned<double>("double");
    // Where alignof(long double) is 16, it equals the largest alignment the pool gives, so the
    // elements must start at a multiple of 16 bytes from the block's start.
    expectArrayAligned<long double>("long double");
    expectArrayAligned<bool>("bool");
    expectArrayAligned<JString>("JString");
    expectArrayAligned<Hashtable>("Hashtable");
    expectArrayAligned<Object>("Object");
    expectArrayAligned<Object*>("Object*");
    expectArrayAligned<DictionaryBase>("DictionaryBase");
    expectArrayAligned<Dictionary<unsigned char, Object>>("Dictionary");
}

TEST(RelayPool, ArraysStartZeroedAndReallocateKeepingTheirPrefix)
{
    int* values = MemoryManagement::allocateArray<int>(3);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(values[2], 0);
    values[0] = 7;
    values[1] = 8;
    values[2] = 9;

    // The result replaces the old pointer, since the array may move and the old address must not
    // be used afterwards.
    values = MemoryManagement::reallocateArray(values, 5);
    ASSERT_NE(values, nullptr);
    // The count is asserted before the elements are read, because the next line copies five ints
    // and would run past a shorter array.
    ASSERT_EQ(MemoryManagement::getArrayCount(values), 5u);
    EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{7, 8, 9, 0, 0}));

    // Shrinking drops the tail: {7, 8, 9, 0, 0} cut to two elements leaves {7, 8}.
    values = MemoryManagement::reallocateArray(values, 2);
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(MemoryManagement::getArrayCount(values), 2u);
    EXPECT_EQ(std::vector<int>(values, values + 2), (std::vector<int>{7, 8}));
    MemoryManagement::deallocateArray(values);

    // Reallocating null acts as a fresh, zeroed allocation. The element type is spelled out
    // because nullptr gives the template nothing to deduce it from.
    unsigned char* fresh = MemoryManagement::reallocateArray<unsigned char>(nullptr, 4);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(MemoryManagement::getArrayCount(fresh), 4u);
    EXPECT_EQ(fresh[3], 0);
    MemoryManagement::deallocateArray(fresh);
}

namespace {

// Records the id of each destroyed object in one list shared by all instances, which outlives them
// and can be read after the array is gone.
struct Tracked {
    static std::vector<int>& destroyed()
    {
        static std::vector<int> order;
        return order;
    }
    ~Tracked() { destroyed().push_back(id); }
    int id = 0;
};

} // namespace

TEST(RelayPool, ArrayElementsAreDestroyedFromTheLastToTheFirst)
{
    // The list is static and keeps entries from an earlier run in the same process, so it is
    // emptied first.
    Tracked::destroyed().clear();
    Tracked* array = MemoryManagement::allocateArray<Tracked>(4);
    ASSERT_NE(array, nullptr);
    for (int i = 0; i < 4; ++i)
        array[i].id = i + 1;
    MemoryManagement::deallocateArray(array);
    // Ids follow the index, 1 to 4, so 4, 3, 2, 1 means reverse order, as with delete[].
    EXPECT_EQ(Tracked::destroyed(), (std::vector<int>{4, 3, 2, 1}));
    MemoryManagement::deallocateArray<Tracked>(nullptr);
    // Still four entries: a null array destroys nothing.
    EXPECT_EQ(Tracked::destroyed().size(), 4u);
}

TEST(RelayPool, FloorLog2)
{
    // Zero has no logarithm and gives -1. The pairs sit on both sides of byte boundaries, where
    // the result must step by one: 255 gives 7 and 256 gives 8.
    const std::pair<std::uint32_t, int> cases[] = {{0, -1}, {1, 0}, {2, 1}, {3, 1}, {255, 7}, {256, 8},
                                                   {65535, 15}, {65536, 16}, {0x00FFFFFF, 23},
                                                   {0x01000000, 24}, {0x80000000u, 31}, {0xFFFFFFFFu, 31}};
    for (const auto& c : cases)
        EXPECT_EQ(floorLog2(c.first), c.second) << c.first;
}

TEST(RelayPool, MillisecondClockWrapsInThirtyTwoBits)
{
    // Seconds times 1000 plus microseconds divided by 1000: 1000 + 500 = 1500. The division
    // truncates, so 999 microseconds add nothing.
    EXPECT_EQ(Internal::millisFromTimeOfDay(1, 500000), 1500);
    EXPECT_EQ(Internal::millisFromTimeOfDay(0, 999), 0);
    // 4294968 s is 4294968000 ms, which wraps to 704.
    EXPECT_EQ(Internal::millisFromTimeOfDay(4294968, 0), 704);
    // Held in 64 bits so that a reading above 2^31 stays positive; just the unsigned 32-bit range
    // can be checked, as the current time is not fixed.
    const std::int64_t now = getTimeMillis();
    EXPECT_GE(now, 0);
    EXPECT_LE(now, std::int64_t(0xFFFFFFFF));
}

namespace {

struct ThreadResult {
    int value;
    std::promise<int> seen;
};

// Runs on the started thread. A promise can be set only once, so two threads sharing one argument
// would collide here and leave another promise unset.
void reportValue(void* argument)
{
    ThreadResult* result = static_cast<ThreadResult*>(argument);
    result->seen.set_value(result->value);
}

} // namespace

TEST(RelayPool, EachStartedThreadGetsItsOwnArgument)
{
    // A null function returns 0, the same value as a successful start.
    EXPECT_EQ(startThread(nullptr, nullptr), 0);
    // Sized once and never resized: the threads hold pointers to these elements.
    std::vector<ThreadResult> results(8);
    std::vector<std::future<int>> seen;
    for (int i = 0; i < 8; ++i) {
        results[i].value = i;
        seen.push_back(results[i].seen.get_future());
    }
    // Started back to back, before any of them had time to read its start.
    for (ThreadResult& result : results)
        ASSERT_EQ(startThread(reportValue, &result), 0);
    for (int i = 0; i < 8; ++i) {
        // The time limit turns a thread that never reports into a failed test instead of an
        // endless wait in get().
        ASSERT_EQ(seen[i].wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(seen[i].get(), i);
    }
}

TEST(RelayPool, LoggerKeepsItsLevel)
{
    Logger logger;
    EXPECT_EQ(logger.getDebugOutputLevel(), 2);
    // Level 5 is refused: the call returns false and the earlier level 2 stays. The constructor
    // takes 4.
    EXPECT_FALSE(logger.setDebugOutputLevel(5));
    EXPECT_EQ(logger.getDebugOutputLevel(), 2);
    EXPECT_EQ(Logger(4).getDebugOutputLevel(), 4);
    // Base keeps its level without an instance, and a refused 0 must leave that shared value as it
    // was.
    EXPECT_FALSE(Base::setDebugOutputLevel(0));
    EXPECT_EQ(Base::getDebugOutputLevel(), 2);
}
