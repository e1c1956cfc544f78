/*
 * Stores copies of elements in pool memory, constructing and destroying them by hand. Slots below
 * mSize hold live objects and those from mSize to mCapacity are raw bytes. addElement grows
 * through ensureCapacity, which copies the elements to new slots, so references to elements and
 * pointers from getCArray do not survive growth. A failed allocation at construction leaves an
 * empty vector of capacity 0, which tries again at the next add.
 */
#pragma once
// Growable array of the realtime client, storage from the pool manager.

#include "Base.h"
#include "Helpers/ToStringConverters.h"
#include "JString.h"
#include "MemoryManagement.h"

#include <new>

namespace Relay {
namespace Common {

// T must be copy constructible; getIndexOf and contains also need ==, and toString a converter for
// T.
template <typename T>
class JVector : public Base {
public:
    static constexpr unsigned int DEFAULT_CAPACITY = 40;
    static constexpr unsigned int DEFAULT_INCREMENT = 10;

    explicit JVector(unsigned int capacity = DEFAULT_CAPACITY, unsigned int increment = DEFAULT_INCREMENT)
        : mIncrement(increment)
    {
        mElements = allocateSlots(capacity);
        mCapacity = mElements ? capacity : 0;
    }

    JVector(const JVector& other)
        : Base(other)
        , mIncrement(other.mIncrement)
    {
        mElements = allocateSlots(other.mCapacity);
        if (!mElements)
            return;
        mCapacity = other.mCapacity;
        // mSize rises only after an element is built, so it counts live objects throughout.
        for (; mSize < other.mSize; ++mSize)
            new (mElements + mSize) T(other.mElements[mSize]);
    }

    JVector& operator=(const JVector& other)
    {
        if (this == &other)
            return *this;
        // An empty vector with enough capacity reuses its slots; otherwise new ones of the other's
        // capacity are requested.
        if (mSize > 0 || mCapacity < other.mCapacity) {
            T* fresh = allocateSlots(other.mCapacity);
            if (!fresh)
                return *this;
            // destroyAll also sets mSize to 0, where the copy loop below must start.
            destroyAll();
            freeSlots(mElements);
            mElements = fresh;
            mCapacity = other.mCapacity;
        }
        mIncrement = other.mIncrement;
        for (; mSize < other.mSize; ++mSize)
            new (mElements + mSize) T(other.mElements[mSize]);
        return *this;
    }

    ~JVector() override
    {
        destroyAll();
        freeSlots(mElements);
    }

    unsigned int getSize() const { return mSize; }
    unsigned int getCapacity() const { return mCapacity; }
    bool isEmpty() const { return mSize == 0; }

    // Answers the new size (unchanged when no memory was left).
    unsigned int addElement(const T& element)
    {
        // An increment of 0 counts as 1, so the request is always for more than the present
        // capacity. With the defaults, the 41st element raises the capacity from 40 to 50.
        if (mSize == mCapacity && !ensureCapacity(mSize + (mIncrement ? mIncrement : 1)))
            return mSize;
        new (mElements + mSize) T(element);
        return ++mSize;
    }

    bool ensureCapacity(unsigned int capacity)
    {
        if (mCapacity >= capacity)
            return true;
        T* fresh = allocateSlots(capacity);
        if (!fresh)
            return false;
        // Each element is copied before its original is destroyed; raw slots past mSize are not
        // touched.
        for (unsigned int i = 0; i < mSize; ++i) {
            new (fresh + i) T(mElements[i]);
            mElements[i].~T();
        }
        freeSlots(mElements);
        mElements = fresh;
        mCapacity = capacity;
        return true;
    }

    // An index at or past the size is ignored.
    void removeElementAt(unsigned int index)
    {
        if (index >= mSize)
            return;
        // Removing index 1 of a, b, c, d rebuilds slot 1 as c and slot 2 as d, then destroys the
        // spare d in slot 3. Order is kept and T needs no assignment operator.
        for (unsigned int i = index; i + 1 < mSize; ++i) {
            mElements[i].~T();
            new (mElements + i) T(mElements[i + 1]);
        }
        mElements[--mSize].~T();
    }

    // The slots stay allocated, so the capacity is unchanged.
    void removeAllElements() { destroyAll(); }

    int getIndexOf(const T& element) const
    {
        for (unsigned int i = 0; i < mSize; ++i)
            if (mElements[i] == element)
                return static_cast<int>(i);
        return -1;
    }

    bool contains(const T& element) const { return getIndexOf(element) >= 0; }

    // The index must be below the size.
    const T& operator[](unsigned int index) const { return mElements[index]; }
    T& operator[](unsigned int index) { return mElements[index]; }
    const T& getElementAt(unsigned int index) const { return mElements[index]; }
    const T* getCArray() const { return mElements; }

    using ToString::toString;
    // "[" + the elements without type prefixes + "]".
    JString& toString(JString& retStr, bool = false) const override
    {
        retStr += L"[";
        for (unsigned int i = 0; i < mSize; ++i) {
            if (i)
                retStr += L", ";
            Helpers::ElementToStringConverter<T>::toString(mElements[i], retStr, false);
        }
        return retStr += L"]";
    }

private:
    static T* allocateSlots(unsigned int count)
    {
        // Testing count by division avoids an overflowing product; for 4-byte elements the limit
        // is 536870912.
        if (count == 0 || count > MemoryManagement::Internal::MemoryPoolManager::MAX_BLOCK_SIZE / sizeof(T))
            return nullptr;
        return static_cast<T*>(MemoryManagement::Internal::MemoryPoolManager::get().allocate(count * sizeof(T)));
    }

    static void freeSlots(T* slots) { MemoryManagement::Internal::MemoryPoolManager::get().deallocate(slots); }

    void destroyAll()
    {
        while (mSize > 0)
            mElements[--mSize].~T();
    }

    T* mElements = nullptr;
    unsigned int mSize = 0;
    unsigned int mCapacity = 0;
    unsigned int mIncrement;
};

} // namespace Common
} // namespace Relay
