#pragma once
// Turning plain values into Objects (definitions in KeyToObject.h and ValueToObject.h).

namespace Relay {
namespace Common {

class Object;
template <typename T>
class KeyObject;
template <typename T>
class ValueObject;

namespace Helpers {

struct KeyToObject {
    template <typename T>
    static Object get(const T& key);
    static Object get(const Object& key);
};

struct ValueToObject {
    template <typename T>
    static Object get(const T& value);
    // A one-dimensional array of count elements.
    template <typename T>
    static Object get(const T* values, short count);
    static Object get(const Object& value);
};

} // namespace Helpers
} // namespace Common
} // namespace Relay
