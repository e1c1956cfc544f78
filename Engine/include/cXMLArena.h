#pragma once
// The memory of one XML document: nodes, their attribute and child tables
// and their texts come from blocks that are freed together with the
// document. Nothing is given back one piece at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace Engine {

class cXMLArena {
public:
    cXMLArena() = default;
    ~cXMLArena();
    cXMLArena(const cXMLArena&) = delete;
    cXMLArena& operator=(const cXMLArena&) = delete;

    // Memory for size bytes at the alignment (a power of two, at most that
    // of std::max_align_t); throws std::bad_alloc.
    void* allocate(size_t size, size_t alignment)
    {
        const size_t skip = (alignment - reinterpret_cast<uintptr_t>(m_pos)) & (alignment - 1);
        if (size <= static_cast<size_t>(m_end - m_pos) && skip <= static_cast<size_t>(m_end - m_pos) - size) {
            void* p = m_pos + skip;
            m_pos += skip + size;
            return p;
        }
        return allocateSlow(size);
    }

    // Bytes held in blocks.
    size_t capacity() const { return m_capacity; }

    struct sBlock;

private:
    static sBlock* newBlock(size_t size, bool pooled);
    void* allocateSlow(size_t size);

    char* m_pos = nullptr;
    char* m_end = nullptr;
    sBlock* m_blocks = nullptr;
    size_t m_nextBlock = 2048;
    size_t m_capacity = 0;
};

// A container allocator over a document's arena; without one (the default,
// and every copy a container makes of itself) it is the ordinary heap.
template <class T>
class cXMLAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::false_type;
    using propagate_on_container_swap = std::false_type;
    using is_always_equal = std::false_type;

    cXMLAllocator() noexcept = default;
    explicit cXMLAllocator(cXMLArena* arena) noexcept : m_arena(arena) {}
    template <class U>
    cXMLAllocator(const cXMLAllocator<U>& other) noexcept : m_arena(other.arena())
    {
    }

    T* allocate(size_t n)
    {
        if (!m_arena)
            return std::allocator<T>().allocate(n);
        if (n > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(m_arena->allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (!m_arena)
            std::allocator<T>().deallocate(p, n);
    }

    // A copy of a document's table belongs to whoever made it, not to the
    // document.
    cXMLAllocator select_on_container_copy_construction() const { return cXMLAllocator(); }

    cXMLArena* arena() const noexcept { return m_arena; }

private:
    cXMLArena* m_arena = nullptr;
};

template <class T, class U>
bool operator==(const cXMLAllocator<T>& a, const cXMLAllocator<U>& b) noexcept
{
    return a.arena() == b.arena();
}

template <class T, class U>
bool operator!=(const cXMLAllocator<T>& a, const cXMLAllocator<U>& b) noexcept
{
    return !(a == b);
}

} // namespace Engine
