#pragma once
// Typed reads of an Object: a ValueObject<T> holds a copy of an Object only when
// its type code and dimension count are those of T; otherwise it is null and
// reads the empty value of T.

#include "Hashtable.h"
#include "Helpers/ObjectTraits.h"
#include "JString.h"
#include "MemoryManagement.h"
#include "Object.h"

#include <type_traits>

namespace Relay {
namespace Common {

template <typename T>
class ValueObject : public Object {
    using Traits = Helpers::ObjectTraits<T>;

public:
    using Element = typename Traits::Element;

    ValueObject(const Object& other) { convert(&other, Traits::code, Traits::dimensions); }
    ValueObject(const Object* other) { convert(other, Traits::code, Traits::dimensions); }
    ValueObject(const ValueObject& other)
        : Object(other)
    {
    }
    // A scalar holding a copy of value.
    explicit ValueObject(const Element& value)
        : Object(&value, Traits::code, 0, true)
    {
        static_assert(Traits::dimensions == 0, "a scalar type");
    }
    // A one-dimensional array holding copies of count values.
    ValueObject(const Element* values, int count)
        : Object(values, Traits::code, 0, count, true)
    {
        static_assert(Traits::dimensions == 1, "a pointer type");
    }
    ~ValueObject() override = default;

    Object& operator=(const Object& other) override { return assign(other); }
    ValueObject& operator=(const ValueObject& other)
    {
        assign(other);
        return *this;
    }
    // Copies only an Object of T's type code.
    Object& assign(const Object& other) override
    {
        if (other.getType() == Traits::code)
            Object::assign(other);
        return *this;
    }

    // The value, or the empty value of T. For an array a new array from
    // allocateArray (the caller frees it with deallocateArray), or null.
    T getDataCopy() const
    {
        if constexpr (Traits::dimensions == 0) {
            if (matches())
                return *static_cast<const Element*>(getData());
            return Element();
        } else {
            if (!matches())
                return nullptr;
            const std::size_t count = static_cast<std::size_t>(getSizes()[0]);
            Element* copy = MemoryManagement::allocateArray<Element>(count);
            const Element* source = static_cast<const Element*>(getData());
            if (copy && source)
                for (std::size_t i = 0; i < count; ++i)
                    copy[i] = source[i];
            return copy;
        }
    }

    // The address of the held value (for an array: of its data pointer), or null.
    T* getDataAddress()
    {
        return matches() ? static_cast<T*>(Object::getDataAddress()) : nullptr;
    }
    const T* getDataAddress() const
    {
        return matches() ? static_cast<const T*>(Object::getDataAddress()) : nullptr;
    }

protected:
    void convert(const Object* other, unsigned char type, unsigned int dimensions)
    {
        if (other && other->getType() == type && other->getDimensions() == dimensions)
            Object::assign(*other);
        else
            Object::assign(Object());
    }

private:
    bool matches() const
    {
        return getType() == Traits::code && getDimensions() == Traits::dimensions
            && (Traits::dimensions == 0 || getSizes()[0] == 0 || getData());
    }
};

} // namespace Common
} // namespace Relay
