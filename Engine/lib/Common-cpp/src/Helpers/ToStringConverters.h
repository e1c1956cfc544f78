/*
 * Chooses at compile time how one element is printed into a string. ElementToStringConverter is
 * the way in, and the converters share one toString signature, so a caller needs no branch on the
 * element type.
 */
#pragma once
// Printing of vector elements: class values and element pointers through their
// own toString, numbers as decimals.

#include "JString.h"

#include <type_traits>

namespace Relay {
namespace Common {
namespace Helpers {

template <typename T>
struct ObjectToStringConverter {
    static JString& toString(const T& element, JString& retStr, bool withTypes)
    {
        return element.toString(retStr, withTypes);
    }
};

// Chosen over the general template for pointers, so a null element prints NULL instead of being
// dereferenced.
template <typename T>
struct ObjectToStringConverter<T*> {
    static JString& toString(const T* element, JString& retStr, bool withTypes)
    {
        return element ? element->toString(retStr, withTypes) : retStr += L"NULL";
    }
};

template <typename T>
struct PrimitiveToStringConverter {
    static JString& toString(const T& element, JString& retStr, bool)
    {
        // Character types go through unsigned char first, so they print as numbers from 0 to 255:
        // a signed char of -1 gives 255.
        if constexpr (std::is_same<T, bool>::value)
            return retStr += element;
        else if constexpr (std::is_same<T, unsigned char>::value || std::is_same<T, char>::value
                           || std::is_same<T, signed char>::value)
            return retStr += static_cast<unsigned int>(static_cast<unsigned char>(element));
        else if constexpr (std::is_floating_point<T>::value)
            return retStr += static_cast<double>(element);
        else if constexpr (std::is_signed<T>::value)
            return retStr += static_cast<long long>(element);
        else
            return retStr += static_cast<long long>(element);
    }
};

// Pointers are not arithmetic, so they reach the pointer form of ObjectToStringConverter.
template <typename T>
using ElementToStringConverter =
    std::conditional_t<std::is_arithmetic<T>::value, PrimitiveToStringConverter<T>, ObjectToStringConverter<T>>;

} // namespace Helpers
} // namespace Common
} // namespace Relay
