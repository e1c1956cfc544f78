#pragma once
// Writes Objects in the realtime protocol's binary form (big-endian, UTF-8 text).

#include "Base.h"
#include "Object.h"

#include <cstddef>

namespace Relay {
namespace Common {

class DictionaryBase;

namespace Helpers {

class SerializerImplementation : public Base {
public:
    // Deepest nesting of containers and array levels written (and read).
    static constexpr int MAX_DEPTH = 32;
    // Largest count or text length an int16 carries.
    static constexpr int MAX_COUNT = 32767;

    SerializerImplementation();
    SerializerImplementation(const SerializerImplementation&) = delete;
    SerializerImplementation& operator=(const SerializerImplementation&) = delete;
    ~SerializerImplementation() override;

    // Appends one value, typed when withType is set (nulls and arrays other than
    // one-dimensional byte arrays always carry their code). False, with nothing
    // appended, when the value cannot be written: an array without data, a
    // scalar Object value, a count or text length above MAX_COUNT, nesting above
    // MAX_DEPTH, a dictionary entry unlike its declared types, a shape that
    // would not read back.
    bool serialize(const Object& value, bool withType = true);
    // Appends count bytes of a native number, most significant first.
    bool writeBigEndian(const void* address, std::size_t count);

    const unsigned char* getData() const { return mBuffer; }
    int getSize() const { return static_cast<int>(mSize); }

    using ToString::toString;
    // The written bytes as a byte array.
    JString& toString(JString& retStr, bool withTypes = false) const override;

private:
    struct Shape;

    bool extendInternalBuffer(std::size_t needed);
    bool append(const void* bytes, std::size_t count);
    bool appendByte(unsigned char byte);
    bool appendCount(std::size_t count);
    template <typename T>
    bool appendNumber(T value);

    bool write(const Object& value, bool withType, int depth);
    bool writeElement(unsigned char type, const void* element, int depth);
    bool writeCustom(unsigned char customType, const void* value);
    bool writeArrayLevel(const Shape& shape, const void* data, unsigned int level, int depth);
    bool writeHeader(const DictionaryBase& dictionary);
    bool writeDictionaryBody(const DictionaryBase& dictionary, int depth);

    unsigned char* mBuffer = nullptr;
    std::size_t mCapacity = 0;
    std::size_t mSize = 0;
    // First pass of serialize: count the bytes only.
    bool mCounting = false;
    std::size_t mCounted = 0;
};

} // namespace Helpers
} // namespace Common
} // namespace Relay
