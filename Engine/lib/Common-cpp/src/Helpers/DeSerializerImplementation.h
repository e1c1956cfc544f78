#pragma once
// Reads Objects from the realtime protocol's binary form. Every count and length
// is checked against the bytes left; a malformed value fails the reader, which
// then refuses everything that follows.

#include "Base.h"
#include "Object.h"

#include <cstddef>

namespace Relay {
namespace Common {

class DictionaryBase;
class Hashtable;

namespace Helpers {

class DeSerializerImplementation : public Base {
public:
    // The bytes are not copied and must outlive the reader.
    DeSerializerImplementation(const unsigned char* data, std::size_t size);

    // A typed value. False (value null) for an unknown code, a negative count or
    // length, a value running past the end, nesting deeper than 32 levels,
    // sub-arrays of unlike shape, or after an earlier failure.
    bool readValue(Object& value);
    // An untyped value of a known type ('b', 'o', 'k', 'i', 'l', 'f', 'd', 's', 'h', 'D').
    bool readUntypedValue(unsigned char type, Object& value);
    bool readByte(unsigned char& value);
    bool readShort(short& value);
    bool readInt(int& value);

    std::size_t getPosition() const { return mPosition; }
    std::size_t getRemaining() const { return mSize - mPosition; }
    bool hasFailed() const { return mFailed; }

    using ToString::toString;
    // The input as a byte array.
    JString& toString(JString& retStr, bool withTypes = false) const override;

private:
    struct Header;

    bool fail();
    bool take(std::size_t count, const unsigned char*& bytes);
    template <typename T>
    bool readNumber(T& value);
    // A number of the type's size into value as an inline Object of that type.
    template <typename T>
    bool readScalar(unsigned char type, Object& value);
    bool readCount(std::size_t minimumBytesEach, int& count);
    bool readString(JString& value);
    bool readTyped(Object& value, int depth);
    bool readUntyped(unsigned char type, Object& value, int depth);
    bool readHashtableBody(Hashtable& table, int depth);
    bool readHeader(Header& header);
    bool readDictionaryBody(DictionaryBase& dictionary, int depth);
    bool readArray(Object& value, int depth);
    bool readObjectArray(Object& value, int depth);
    bool readCustom(Object& value);

    const unsigned char* mData;
    std::size_t mSize;
    std::size_t mPosition = 0;
    bool mFailed = false;
};

} // namespace Helpers
} // namespace Common
} // namespace Relay
