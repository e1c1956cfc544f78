#pragma once
// A fixed-size array of kit objects: made once with its final count,
// emptied by Clear.

#include "EngineAssert.h"

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace SparkParticles {

template <class T>
class CSparkObjectArray {
public:
    CSparkObjectArray() = default;
    ~CSparkObjectArray() { Clear(); }
    CSparkObjectArray(const CSparkObjectArray&) = delete;
    CSparkObjectArray& operator=(const CSparkObjectArray&) = delete;

    // count objects, each constructed from args. Only on an empty array;
    // a non-empty one is cleared first.
    template <class... Args>
    void Create(int32_t count, Args&&... args)
    {
        Prepare(count);
        if (count <= 0)
            return;
        m_pObjects = static_cast<T*>(::operator new(sizeof(T) * static_cast<size_t>(count)));
        try {
            for (; m_nObjects < count; ++m_nObjects)
                new (m_pObjects + m_nObjects) T(args...);
        } catch (...) {
            Clear();
            throw;
        }
    }

    // count zero-filled objects of a trivial type.
    void CreateNoConstruct(int32_t count)
    {
        static_assert(std::is_trivially_default_constructible<T>::value && std::is_trivially_destructible<T>::value,
                      "CreateNoConstruct is for plain records");
        Prepare(count);
        if (count <= 0)
            return;
        m_pObjects = static_cast<T*>(::operator new(sizeof(T) * static_cast<size_t>(count)));
        for (int32_t i = 0; i < count; ++i)
            new (m_pObjects + i) T();
        m_nObjects = count;
    }

    // Destroys every object, last first, and empties the array.
    void Clear()
    {
        while (m_nObjects > 0)
            m_pObjects[--m_nObjects].~T();
        ::operator delete(m_pObjects);
        m_pObjects = nullptr;
    }

    int32_t GetNumObjects() const { return m_nObjects; }
    bool IsValidIndex(int32_t i) const { return i >= 0 && i < m_nObjects; }

    // Null for an index out of range.
    T* GetObject(int32_t i)
    {
        ENGINE_SOFT_ASSERT(IsValidIndex(i), "nObject >= 0 && nObject < m_nObjects");
        return IsValidIndex(i) ? m_pObjects + i : nullptr;
    }
    const T* GetObject(int32_t i) const
    {
        ENGINE_SOFT_ASSERT(IsValidIndex(i), "nObject >= 0 && nObject < m_nObjects");
        return IsValidIndex(i) ? m_pObjects + i : nullptr;
    }

    T* begin() { return m_pObjects; }
    T* end() { return m_pObjects + m_nObjects; }
    const T* begin() const { return m_pObjects; }
    const T* end() const { return m_pObjects + m_nObjects; }

private:
    void Prepare(int32_t count)
    {
        (void)count;
        ENGINE_SOFT_ASSERT(m_pObjects == nullptr, "m_pObjects == NULL");
        ENGINE_SOFT_ASSERT(m_nObjects == 0, "m_nObjects == 0");
        Clear();
    }

    T* m_pObjects = nullptr;
    int32_t m_nObjects = 0;
};

} // namespace SparkParticles
