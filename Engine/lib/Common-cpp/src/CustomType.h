#pragma once
// Registry of custom value types, by custom type code. Nothing registers one in
// this program, so custom values only pass through.

#include <cstddef>

namespace Relay {
namespace Common {

class JString;

class CustomTypeFactory {
public:
    virtual ~CustomTypeFactory() = default;
    // count values, as one block that deallocateArray takes back.
    virtual void* allocateArray(std::size_t count) const = 0;
    virtual void deallocateArray(void* values) const = 0;
    virtual std::size_t sizeOf() const = 0;
    virtual void duplicate(const void* from, void* to) const = 0;
    // false when the bytes do not make a value.
    virtual bool deserialize(void* to, const unsigned char* bytes, std::size_t size) const = 0;
    // Writes the value into buffer (when given) and answers its length.
    virtual std::size_t serialize(const void* value, unsigned char* buffer) const = 0;
    virtual bool compare(const void* a, const void* b) const = 0;
    virtual JString& toString(const void* value, JString& retStr, bool withTypes) const = 0;
    virtual JString typeToString() const = 0;
};

constexpr int CUSTOM_TYPE_COUNT = 255;

// One optional (not owned) factory per custom type code 0 to 254, all empty at start.
extern const CustomTypeFactory* customTypeFactories[CUSTOM_TYPE_COUNT];

inline const CustomTypeFactory* customTypeFactory(unsigned char code)
{
    return code < CUSTOM_TYPE_COUNT ? customTypeFactories[code] : nullptr;
}

} // namespace Common
} // namespace Relay
