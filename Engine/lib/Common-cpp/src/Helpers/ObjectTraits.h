#pragma once
// Type code and dimension count of the value types an Object can hold.

#include "TypeCode.h"

namespace Relay {
namespace Common {

class JString;
class Hashtable;
class Object;

namespace Helpers {

template <typename T>
struct ObjectTraits;

template <unsigned char Code, typename T>
struct ScalarTraits {
    using Element = T;
    static constexpr unsigned char code = Code;
    static constexpr unsigned int dimensions = 0;
};

template <> struct ObjectTraits<unsigned char> : ScalarTraits<TypeCode::BYTE, unsigned char> {};
template <> struct ObjectTraits<bool> : ScalarTraits<TypeCode::BOOLEAN, bool> {};
template <> struct ObjectTraits<short> : ScalarTraits<TypeCode::SHORT, short> {};
template <> struct ObjectTraits<int> : ScalarTraits<TypeCode::INTEGER, int> {};
template <> struct ObjectTraits<long long> : ScalarTraits<TypeCode::LONG, long long> {};
template <> struct ObjectTraits<float> : ScalarTraits<TypeCode::FLOAT, float> {};
template <> struct ObjectTraits<double> : ScalarTraits<TypeCode::DOUBLE, double> {};
template <> struct ObjectTraits<JString> : ScalarTraits<TypeCode::STRING, JString> {};
template <> struct ObjectTraits<Hashtable> : ScalarTraits<TypeCode::HASHTABLE, Hashtable> {};

// A pointer stands for a one-dimensional array of its element type.
template <typename T>
struct ObjectTraits<T*> {
    using Element = T;
    static constexpr unsigned char code = ObjectTraits<T>::code;
    static constexpr unsigned int dimensions = 1;
};

template <typename T>
struct ObjectTraits<const T*> : ObjectTraits<T*> {};

} // namespace Helpers
} // namespace Common
} // namespace Relay
