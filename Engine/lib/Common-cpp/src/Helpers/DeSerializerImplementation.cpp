/*
 * Turns a byte sequence into Object values by recursive descent. take is the single place that
 * advances the position and checks it against the input size; the number, string and count readers
 * build on it, and the container readers on those. A type byte picks the reader in readTyped,
 * while readUntyped starts from a type that is already known. A failure sets a flag that makes
 * later reads fail too, and containers under construction are freed on the way out. A depth value
 * passed down limits the recursion.
 */
#include "Helpers/DeSerializerImplementation.h"

#include "CustomType.h"
#include "DictionaryBase.h"
#include "Hashtable.h"
#include "Helpers/SerializerImplementation.h"
#include "Helpers/Utf8.h"
#include "MemoryManagement.h"

#include <cstring>
#include <type_traits>

namespace Relay {
namespace Common {
namespace Helpers {

namespace {

constexpr int MAX_DEPTH = SerializerImplementation::MAX_DEPTH;
// Sizes the fixed arrays in Header, so readHeader must stop before storing a level beyond it.
constexpr unsigned int MAX_LEVELS = 32;

bool isDeclarableKey(unsigned char type)
{
    return TypeCode::isNumber(type) || type == TypeCode::STRING || type == TypeCode::HASHTABLE
        || type == TypeCode::OBJECT;
}

bool isDeclarableValue(unsigned char type)
{
    return isDeclarableKey(type) || type == TypeCode::DICTIONARY;
}

} // namespace

// Type description of a dictionary, outermost level first. Entries at index levels and above are
// uninitialised and must not be read.
struct DeSerializerImplementation::Header {
    unsigned char keys[MAX_LEVELS];
    unsigned char values[MAX_LEVELS];
    unsigned int dimensions[MAX_LEVELS];
    unsigned int levels = 0;
};

// The bytes are not copied and must outlive this object. Null data counts as zero bytes, whatever
// size is given.
DeSerializerImplementation::DeSerializerImplementation(const unsigned char* data, std::size_t size)
    : mData(data)
    , mSize(data ? size : 0)
{
}

// The result is false in every case, so a reader can end with "condition || fail()" and record the
// error at once.
bool DeSerializerImplementation::fail()
{
    mFailed = true;
    return false;
}

bool DeSerializerImplementation::take(std::size_t count, const unsigned char*& bytes)
{
    // The position does not exceed the size, so the subtraction cannot wrap, whereas position plus
    // count could. With 10 bytes and position 8, a count of 3 fails as 3 > 2 and the position
    // stays at 8.
    if (mFailed || count > mSize - mPosition)
        return fail();
    bytes = mData + mPosition;
    mPosition += count;
    return true;
}

template <typename T>
bool DeSerializerImplementation::readNumber(T& value)
{
    const unsigned char* bytes;
    if (!take(sizeof(T), bytes))
        return false;
    unsigned char native[sizeof(T)];
    // Numbers arrive with the highest byte first and are reversed for a little-endian host: the
    // short 01 02 becomes 02 01 in memory, which is 258. Copying through a byte array avoids an
    // unaligned read.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        native[i] = bytes[sizeof(T) - 1 - i];
    std::memcpy(&value, native, sizeof(T));
    return true;
}

template <typename T>
bool DeSerializerImplementation::readScalar(unsigned char type, Object& value)
{
    T number;
    if (!readNumber(number))
        return false;
    value = Object(&number, type, 0, true);
    return true;
}

bool DeSerializerImplementation::readByte(unsigned char& value)
{
    return readNumber(value);
}

bool DeSerializerImplementation::readShort(short& value)
{
    return readNumber(value);
}

bool DeSerializerImplementation::readInt(int& value)
{
    return readNumber(value);
}

bool DeSerializerImplementation::readCount(std::size_t minimumBytesEach, int& count)
{
    short value;
    if (!readShort(value))
        return false;
    // A count is refused when the rest of the input cannot hold that many elements, before a
    // caller allocates for them. With 2 bytes each, 1000 elements need 2000 bytes, so 1999
    // remaining fails.
    if (value < 0 || static_cast<std::size_t>(value) * minimumBytesEach > getRemaining())
        return fail();
    count = value;
    return true;
}

bool DeSerializerImplementation::readString(JString& value)
{
    int size;
    const unsigned char* bytes;
    if (!readCount(1, size) || !take(static_cast<std::size_t>(size), bytes))
        return false;
    const char* text = reinterpret_cast<const char*>(bytes);
    // The prefix counts bytes, the buffer characters: 61 C3 A9 are 3 bytes but 2 characters.
    const std::size_t count = utf8Count(text, static_cast<std::size_t>(size));
    wchar_t* wide = MemoryManagement::allocateArray<wchar_t>(count + 1);
    if (!wide)
        return fail();
    decodeUtf8(text, static_cast<std::size_t>(size), wide);
    value = JString(wide, count);
    MemoryManagement::deallocateArray(wide);
    return true;
}

bool DeSerializerImplementation::readValue(Object& value)
{
    // Reading into a local keeps the caller's value unchanged on failure; the position is not
    // restored.
    Object read;
    if (!readTyped(read, 0))
        return false;
    value = read;
    return true;
}

bool DeSerializerImplementation::readUntypedValue(unsigned char type, Object& value)
{
    Object read;
    if (!readUntyped(type, read, 0))
        return false;
    value = read;
    return true;
}

bool DeSerializerImplementation::readTyped(Object& value, int depth)
{
    if (depth > MAX_DEPTH)
        return fail();
    unsigned char type;
    if (!readByte(type))
        return false;
    switch (type) {
    case TypeCode::NIL:
        value = Object();
        return true;
    case TypeCode::BYTE_ARRAY: {
        int size;
        const unsigned char* bytes;
        if (!readInt(size) || size < 0 || !take(static_cast<std::size_t>(size), bytes))
            return fail();
        value = Object(bytes, size, true);
        // A type other than BYTE here is treated as a failed build of the Object.
        return value.getType() == TypeCode::BYTE || fail();
    }
    case TypeCode::ARRAY:
        return readArray(value, depth + 1);
    case TypeCode::OBJECT:
        return readObjectArray(value, depth + 1);
    case TypeCode::CUSTOM:
        return readCustom(value);
    default:
        return readUntyped(type, value, depth);
    }
}

bool DeSerializerImplementation::readUntyped(unsigned char type, Object& value, int depth)
{
    const int one = 1;
    switch (type) {
    case TypeCode::BYTE:
        return readScalar<unsigned char>(type, value);
    case TypeCode::BOOLEAN: {
        unsigned char byte;
        if (!readNumber(byte))
            return false;
        // Any nonzero byte is true. Copying the raw byte into a bool would be undefined for values
        // other than 0 and 1.
        const bool flag = byte != 0;
        value = Object(&flag, type, 0, true);
        return true;
    }
    case TypeCode::SHORT:
        return readScalar<short>(type, value);
    case TypeCode::INTEGER:
        return readScalar<int>(type, value);
    case TypeCode::LONG:
        return readScalar<long long>(type, value);
    case TypeCode::FLOAT:
        return readScalar<float>(type, value);
    case TypeCode::DOUBLE:
        return readScalar<double>(type, value);
    case TypeCode::STRING: {
        JString* text = MemoryManagement::allocateArray<JString>(1);
        if (!text)
            return fail();
        // Until replace receives it, the string belongs to this method, so a failed read has to
        // free it; the table and dictionary cases below do the same.
        if (!readString(*text)) {
            MemoryManagement::deallocateArray(text);
            return false;
        }
        value.replace(text, type, 0, 0, &one, false);
        return true;
    }
    case TypeCode::HASHTABLE: {
        // A table costs two levels: its body runs one deeper than the table and its entries one
        // deeper still. A table at depth 0 reads entries at depth 2.
        if (depth + 1 > MAX_DEPTH)
            return fail();
        Hashtable* table = MemoryManagement::allocateArray<Hashtable>(1);
        if (!table)
            return fail();
        if (!readHashtableBody(*table, depth + 1)) {
            MemoryManagement::deallocateArray(table);
            return false;
        }
        value.replace(table, type, 0, 0, &one, false);
        return true;
    }
    case TypeCode::DICTIONARY: {
        if (depth + 1 > MAX_DEPTH)
            return fail();
        Header header;
        if (!readHeader(header))
            return false;
        DictionaryBase* dictionary = MemoryManagement::allocateArray<DictionaryBase>(1);
        if (!dictionary)
            return fail();
        dictionary->assign(DictionaryBase(header.keys, header.values, header.dimensions, header.levels));
        // A level count that differs means the types could not be stored. No failure is recorded
        // for that yet, which is why this branch calls fail() itself.
        if (dictionary->getLevels() != header.levels || !readDictionaryBody(*dictionary, depth + 1)) {
            MemoryManagement::deallocateArray(dictionary);
            return fail();
        }
        value.replace(dictionary, type, 0, 0, &one, false);
        return true;
    }
    default:
        return fail();
    }
}

bool DeSerializerImplementation::readHashtableBody(Hashtable& table, int depth)
{
    int count;
    // An entry takes at least two bytes, one type byte each for key and value.
    if (!readCount(2, count))
        return false;
    for (int i = 0; i < count; ++i) {
        Object key;
        Object value;
        if (!readTyped(key, depth + 1) || !readTyped(value, depth + 1))
            return false;
        // The table can end up smaller than count: a null key is dropped, and a repeated key keeps
        // the last value.
        table.putObjects(key, value);
    }
    return true;
}

// Reads one key and value type per level and goes on while the value is itself a dictionary; a
// zero byte means OBJECT. INTEGER, DICTIONARY, STRING, ARRAY, SHORT gives two levels: INTEGER to
// DICTIONARY with no dimensions, then STRING to SHORT with one.
bool DeSerializerImplementation::readHeader(Header& header)
{
    header.levels = 0;
    for (;;) {
        if (header.levels == MAX_LEVELS)
            return fail();
        unsigned char key;
        if (!readByte(key))
            return false;
        if (key == 0)
            key = TypeCode::OBJECT;
        unsigned int dimensions = 0;
        unsigned char value;
        if (!readByte(value))
            return false;
        while (value == TypeCode::ARRAY) {
            if (++dimensions > Object::MAX_DIMENSIONS || !readByte(value))
                return fail();
        }
        if (value == 0)
            value = TypeCode::OBJECT;
        // Object values carry their own shape; dimensions before them are not written.
        if (!isDeclarableKey(key) || !isDeclarableValue(value) || (value == TypeCode::OBJECT && dimensions))
            return fail();
        header.keys[header.levels] = key;
        header.values[header.levels] = value;
        header.dimensions[header.levels] = dimensions;
        ++header.levels;
        if (value != TypeCode::DICTIONARY)
            return true;
    }
}

bool DeSerializerImplementation::readDictionaryBody(DictionaryBase& dictionary, int depth)
{
    if (depth > MAX_DEPTH || dictionary.getLevels() == 0)
        return fail();
    const unsigned char keyType = dictionary.getKeyTypes()[0];
    const unsigned char valueType = dictionary.getValueTypes()[0];
    // Values declared as OBJECT or with dimensions carry their own type byte; others start right
    // with their data. A nested dictionary value brings a header of its own, read in readUntyped,
    // so just level 0 is needed here.
    const bool typedValues = valueType == TypeCode::OBJECT || dictionary.getValueDimensions()[0] > 0;
    int count;
    if (!readCount(2, count))
        return false;
    for (int i = 0; i < count; ++i) {
        Object key;
        Object value;
        if (!(keyType == TypeCode::OBJECT ? readTyped(key, depth + 1) : readUntyped(keyType, key, depth + 1)))
            return false;
        if (!(typedValues ? readTyped(value, depth + 1) : readUntyped(valueType, value, depth + 1)))
            return false;
        dictionary.getHashtable().putObjects(key, value);
    }
    return true;
}

namespace {

// Reads count elements of a plain number type into a new element array.
template <typename T, typename ReadOne>
T* readElements(int count, ReadOne&& readOne)
{
    T* elements = MemoryManagement::allocateArray<T>(static_cast<std::size_t>(count));
    if (!elements)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        // Null covers both a failed allocation and a failed element; the elements read so far are
        // freed with the array.
        if (!readOne(elements[i])) {
            MemoryManagement::deallocateArray(elements);
            return nullptr;
        }
    }
    return elements;
}

} // namespace

// Reads a 16-bit count, one element type for the whole array, then the elements without type
// bytes.
bool DeSerializerImplementation::readArray(Object& value, int depth)
{
    if (depth > MAX_DEPTH)
        return fail();
    short signedCount;
    unsigned char type;
    if (!readShort(signedCount) || !readByte(type))
        return false;
    if (signedCount < 0)
        return fail();
    const int count = signedCount;
    // Evaluated before the elements are allocated: 1000 LONG values need 8000 bytes to be left.
    // The count has 16 bits, so the product cannot overflow.
    const auto minimumBytes = [&](std::size_t each) {
        return static_cast<std::size_t>(count) * each <= getRemaining() || fail();
    };
    const auto adopt = [&](void* elements, unsigned char elementType) {
        if (!elements)
            return fail();
        value.replace(elements, elementType, 0, 1, &count, false);
        return true;
    };

    // An empty array ends after its type byte, so no dictionary header or custom code is read. It
    // keeps its element type with one dimension of size 0, but CUSTOM becomes null, and ARRAY or
    // OBJECT fails.
    if (count == 0) {
        if (TypeCode::isNumber(type) || type == TypeCode::STRING || type == TypeCode::HASHTABLE
            || type == TypeCode::DICTIONARY) {
            value.replace(nullptr, type, 0, 1, &count, false);
            return true;
        }
        if (type == TypeCode::CUSTOM) {
            value = Object();
            return true;
        }
        return fail();
    }

    switch (type) {
    case TypeCode::BYTE:
        return minimumBytes(1) && adopt(readElements<unsigned char>(count, [&](unsigned char& v) { return readNumber(v); }), type);
    case TypeCode::BOOLEAN:
        return minimumBytes(1) && adopt(readElements<bool>(count, [&](bool& v) {
            unsigned char byte;
            if (!readNumber(byte))
                return false;
            v = byte != 0;
            return true;
        }), type);
    case TypeCode::SHORT:
        return minimumBytes(2) && adopt(readElements<short>(count, [&](short& v) { return readNumber(v); }), type);
    case TypeCode::INTEGER:
        return minimumBytes(4) && adopt(readElements<int>(count, [&](int& v) { return readNumber(v); }), type);
    case TypeCode::LONG:
        return minimumBytes(8) && adopt(readElements<long long>(count, [&](long long& v) { return readNumber(v); }), type);
    case TypeCode::FLOAT:
        return minimumBytes(4) && adopt(readElements<float>(count, [&](float& v) { return readNumber(v); }), type);
    case TypeCode::DOUBLE:
        return minimumBytes(8) && adopt(readElements<double>(count, [&](double& v) { return readNumber(v); }), type);
    case TypeCode::STRING:
        return minimumBytes(2) && adopt(readElements<JString>(count, [&](JString& v) { return readString(v); }), type);
    case TypeCode::HASHTABLE:
        return minimumBytes(2)
            && adopt(readElements<Hashtable>(count, [&](Hashtable& v) { return readHashtableBody(v, depth); }), type);
    case TypeCode::DICTIONARY: {
        // One header for all elements.
        Header header;
        if (!readHeader(header) || !minimumBytes(2))
            return false;
        const DictionaryBase declared(header.keys, header.values, header.dimensions, header.levels);
        if (declared.getLevels() != header.levels)
            return fail();
        return adopt(readElements<DictionaryBase>(count, [&](DictionaryBase& v) {
            // If the types cannot be stored here, v has zero levels and readDictionaryBody fails
            // on that.
            v.assign(declared);
            return readDictionaryBody(v, depth);
        }), type);
    }
    case TypeCode::CUSTOM: {
        unsigned char customType;
        if (!readByte(customType) || !minimumBytes(2))
            return false;
        const CustomTypeFactory* factory = customTypeFactory(customType);
        unsigned char* values = factory ? static_cast<unsigned char*>(factory->allocateArray(count)) : nullptr;
        // Runs without a factory too, since the bytes must be consumed for the values that follow
        // to be read from the right place.
        for (int i = 0; i < count; ++i) {
            int size;
            const unsigned char* bytes;
            if (!readCount(1, size) || !take(static_cast<std::size_t>(size), bytes)
                || (values && !factory->deserialize(values + i * factory->sizeOf(), bytes, size))) {
                if (values)
                    factory->deallocateArray(values);
                return fail();
            }
        }
        if (!values) {
            // Unknown custom type: the bytes are skipped and the value is null.
            value = Object();
            return true;
        }
        value.replace(values, type, customType, 1, &count, false);
        return true;
    }
    case TypeCode::ARRAY: {
        // count sub-arrays, each its own count, element type and elements; all
        // must be alike in type and sizes.
        if (!minimumBytes(3))
            return false;
        Object* subArrays = MemoryManagement::allocateArray<Object>(static_cast<std::size_t>(count));
        void** entries = MemoryManagement::allocateArray<void*>(static_cast<std::size_t>(count));
        bool ok = subArrays && entries;
        for (int i = 0; ok && i < count; ++i) {
            ok = readArray(subArrays[i], depth + 1);
            const Object& first = subArrays[0];
            const Object& sub = subArrays[i];
            // Sub-arrays must match the first, so jagged input such as sizes 3 and 2 fails.
            // Staying below MAX_DIMENSIONS leaves room in sizes for the outer count.
            ok = ok && sub.getType() != TypeCode::NIL && sub.getType() == first.getType()
                && sub.getCustomType() == first.getCustomType() && sub.getDimensions() == first.getDimensions()
                && std::memcmp(sub.getSizes(), first.getSizes(), sub.getDimensions() * sizeof(int)) == 0
                && sub.getDimensions() < Object::MAX_DIMENSIONS;
            // Pointers only; the data still belongs to subArrays, which must live until result has
            // been built.
            if (ok)
                entries[i] = const_cast<void*>(sub.getData());
        }
        if (ok) {
            const Object& first = subArrays[0];
            int sizes[Object::MAX_DIMENSIONS];
            // The outer count goes in front: 2 sub-arrays of 3 integers give sizes {2, 3} and 2
            // dimensions.
            sizes[0] = count;
            std::memcpy(sizes + 1, first.getSizes(), first.getDimensions() * sizeof(int));
            Object result(entries, first.getType(), first.getCustomType(), first.getDimensions() + 1, sizes, true);
            ok = result.getType() != TypeCode::NIL;
            if (ok)
                value = result;
        }
        MemoryManagement::deallocateArray(entries);
        MemoryManagement::deallocateArray(subArrays);
        return ok || fail();
    }
    default:
        return fail();
    }
}

bool DeSerializerImplementation::readObjectArray(Object& value, int depth)
{
    int count;
    if (!readCount(1, count))
        return false;
    // An empty object array becomes a null value, not an array of size 0.
    if (count == 0) {
        value = Object();
        return true;
    }
    // Elements carry their own type bytes, so they may differ in type; depth was already raised by
    // readTyped.
    Object* elements = readElements<Object>(count, [&](Object& element) { return readTyped(element, depth); });
    if (!elements)
        return fail();
    value.replace(elements, TypeCode::OBJECT, 0, 1, &count, false);
    return true;
}

bool DeSerializerImplementation::readCustom(Object& value)
{
    unsigned char customType;
    int size;
    const unsigned char* bytes;
    if (!readByte(customType) || !readCount(1, size) || !take(static_cast<std::size_t>(size), bytes))
        return false;
    const CustomTypeFactory* factory = customTypeFactory(customType);
    // The bytes have been taken by now, so an unknown type yields null and the values after it can
    // still be read.
    if (!factory) {
        value = Object();
        return true;
    }
    void* values = factory->allocateArray(1);
    if (!values || !factory->deserialize(values, bytes, static_cast<std::size_t>(size))) {
        if (values)
            factory->deallocateArray(values);
        return fail();
    }
    const int one = 1;
    value.replace(values, TypeCode::CUSTOM, customType, 1, &one, false);
    return true;
}

JString& DeSerializerImplementation::toString(JString& retStr, bool withTypes) const
{
    // Prints the whole input as a byte array, whatever has been read already.
    return Object(mData, static_cast<int>(mSize), true).toString(retStr, withTypes);
}

} // namespace Helpers
} // namespace Common
} // namespace Relay
