/*
 * Wraps plain C++ values as Objects, choosing the ValueObject type from the static type at compile
 * time.
 */
#pragma once

#include "Helpers/ObjectConversion.h"
#include "ValueObject.h"

#include <type_traits>

namespace Relay {
namespace Common {
namespace Helpers {

template <typename T>
Object ValueToObject::get(const T& value)
{
    // Only the chosen branch is instantiated, so ValueObject<T> is not formed for an array type
    // such as char[6], which becomes a JString.
    if constexpr (std::is_base_of<Object, T>::value)
        return Object(value);
    else if constexpr (std::is_array<T>::value)
        return ValueObject<JString>(JString(value));
    else
        return ValueObject<T>(value);
}

template <typename T>
Object ValueToObject::get(const T* values, short count)
{
    return ValueObject<T*>(values, count);
}

inline Object ValueToObject::get(const Object& value)
{
    return value;
}

} // namespace Helpers
} // namespace Common
} // namespace Relay
