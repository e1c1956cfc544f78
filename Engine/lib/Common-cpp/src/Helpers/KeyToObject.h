/*
 * Wraps a key as an Object according to its static type; a key that already is an Object is copied
 * through.
 */
#pragma once

#include "Helpers/ObjectConversion.h"
#include "KeyObject.h"

#include <type_traits>

namespace Relay {
namespace Common {
namespace Helpers {

template <typename T>
Object KeyToObject::get(const T& key)
{
    // L"ab" deduces T as an array type, so it becomes a JString key.
    if constexpr (std::is_base_of<Object, T>::value)
        return Object(key);
    else if constexpr (std::is_array<T>::value)
        return KeyObject<JString>(JString(key));
    else
        return KeyObject<T>(key);
}

inline Object KeyToObject::get(const Object& key)
{
    return key;
}

} // namespace Helpers
} // namespace Common
} // namespace Relay
