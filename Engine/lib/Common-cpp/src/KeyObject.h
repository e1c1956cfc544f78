/*
 * Guards an Object with a fixed element type T. Construction from an Object goes through convert,
 * which stores a default Object on a mismatch, while later assignment of another type is ignored
 * and the old value stays. Readers check type and dimensions again, answering T() or null when the
 * content does not fit.
 */
#pragma once
// Typed reads of an Object used as a key: a KeyObject<T> holds a copy of an
// Object only when its type code is that of T.

#include "Hashtable.h"
#include "Helpers/ObjectTraits.h"
#include "JString.h"
#include "Object.h"

namespace Relay {
namespace Common {

template <typename T>
class KeyObject : public Object {
    using Traits = Helpers::ObjectTraits<T>;
    static_assert(Traits::dimensions == 0, "keys are scalars");

public:
    KeyObject(const Object& other) { convert(&other, Traits::code); }
    KeyObject(const Object* other) { convert(other, Traits::code); }
    KeyObject(const KeyObject& other)
        : Object(other)
    {
    }
    explicit KeyObject(const T& value)
        : Object(&value, Traits::code, 0, true)
    {
    }
    ~KeyObject() override = default;

    // Overridden so that assigning through an Object reference also meets the type test.
    Object& operator=(const Object& other) override { return assign(other); }
    KeyObject& operator=(const KeyObject& other)
    {
        assign(other);
        return *this;
    }
    Object& assign(const Object& other) override
    {
        if (other.getType() == Traits::code)
            Object::assign(other);
        return *this;
    }

    T getDataCopy() const
    {
        // Dimensions are tested too, because assign compares type codes alone.
        if (getType() == Traits::code && getDimensions() == 0 && getData())
            return *static_cast<const T*>(getData());
        return T();
    }
    T* getDataAddress() { return getType() == Traits::code && getDimensions() == 0 ? static_cast<T*>(getData()) : nullptr; }
    const T* getDataAddress() const
    {
        return getType() == Traits::code && getDimensions() == 0 ? static_cast<const T*>(getData()) : nullptr;
    }

protected:
    void convert(const Object* other, unsigned char type)
    {
        // A null pointer or an array counts as a mismatch.
        if (other && other->getType() == type && other->getDimensions() == 0)
            Object::assign(*other);
        else
            Object::assign(Object());
    }
};

} // namespace Common
} // namespace Relay
