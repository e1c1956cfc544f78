/*
 * Turns Objects into tagged big-endian bytes in a growing buffer that the instance owns. serialize
 * walks a value twice through write: the first pass only adds up sizes in append, the second
 * stores the bytes, so both must take the same path. write hands single values to writeElement or
 * writeCustom and typed arrays to writeArrayLevel, while containers call back into write for their
 * entries. The depth passed along bounds that recursion. A false result ends the whole walk at
 * once, and serialize then puts the old size back.
 */
#include "Helpers/SerializerImplementation.h"

#include "CustomType.h"
#include "DictionaryBase.h"
#include "Hashtable.h"
#include "Helpers/Utf8.h"
#include "MemoryManagement.h"
#include "Runtime.h"

#include <climits>
#include <cstring>

namespace Relay {
namespace Common {
namespace Helpers {

// What stays the same on every level of one array while writeArrayLevel recurses. sizes is
// borrowed from the Object being written and holds one entry per dimension, so all sub-arrays of a
// level have equal length.
struct SerializerImplementation::Shape {
    unsigned char type;
    unsigned char customType;
    unsigned int dimensions;
    const int* sizes;
};

namespace {

// Types that can stand untyped (as array elements or declared dictionary types).
bool isUntypedType(unsigned char type)
{
    return TypeCode::isNumber(type) || type == TypeCode::STRING || type == TypeCode::HASHTABLE
        || type == TypeCode::DICTIONARY;
}

// The stride of one element in an element array.
std::size_t elementSize(unsigned char type)
{
    switch (type) {
    case TypeCode::BYTE: return sizeof(unsigned char);
    case TypeCode::BOOLEAN: return sizeof(bool);
    case TypeCode::SHORT: return sizeof(short);
    case TypeCode::INTEGER: return sizeof(int);
    case TypeCode::LONG: return sizeof(long long);
    case TypeCode::FLOAT: return sizeof(float);
    case TypeCode::DOUBLE: return sizeof(double);
    case TypeCode::STRING: return sizeof(JString);
    case TypeCode::HASHTABLE: return sizeof(Hashtable);
    // Elements are stepped over by the size of the base class, so a concrete dictionary type kept
    // in an array must not be larger than DictionaryBase.
    case TypeCode::DICTIONARY: return sizeof(DictionaryBase);
    default: return 0;
    }
}

// Compares all levels, because dictionaries in an array share one header and their untyped entries
// can be understood only through it.
bool sameTypes(const DictionaryBase& a, const DictionaryBase& b)
{
    const unsigned int levels = a.getLevels();
    if (levels != b.getLevels())
        return false;
    for (unsigned int i = 0; i < levels; ++i)
        if (a.getKeyTypes()[i] != b.getKeyTypes()[i] || a.getValueTypes()[i] != b.getValueTypes()[i]
            || a.getValueDimensions()[i] != b.getValueDimensions()[i])
            return false;
    return true;
}

} // namespace

SerializerImplementation::SerializerImplementation() = default;

SerializerImplementation::~SerializerImplementation()
{
    MemoryManagement::deallocateArray(mBuffer);
}

bool SerializerImplementation::extendInternalBuffer(std::size_t needed)
{
    // The subtraction cannot wrap, as mSize never exceeds mCapacity. A need of zero ends here, so
    // floorLog2 below gets at least 1.
    if (mCapacity - mSize >= needed)
        return true;
    if (needed > MemoryManagement::Internal::MemoryPoolManager::MAX_BLOCK_SIZE / 2)
        return false;
    // Grows by the smallest power of two above the need.
    const std::size_t step = std::size_t(2) << floorLog2(static_cast<std::uint32_t>(needed));
    // A need of 5 gives a step of 8, a need of 8 gives 16. The members change only after success.
    // Growing may move the bytes, so a pointer from getData holds only until the next write.
    unsigned char* grown = MemoryManagement::reallocateArray(mBuffer, mCapacity + step);
    if (!grown)
        return false;
    mBuffer = grown;
    mCapacity += step;
    return true;
}

bool SerializerImplementation::append(const void* bytes, std::size_t count)
{
    // The counting pass never looks at bytes, which is why callers may hand in null with a size.
    if (mCounting) {
        mCounted += count;
        return true;
    }
    if (!extendInternalBuffer(count))
        return false;
    // With a count of zero the source may be null, which memcpy does not allow.
    if (count)
        std::memcpy(mBuffer + mSize, bytes, count);
    mSize += count;
    return true;
}

bool SerializerImplementation::appendByte(unsigned char byte)
{
    return append(&byte, 1);
}

// Counts travel as a signed 16-bit number, so 300 goes out as 01 2C. The limit is checked before
// the cast, which would otherwise turn 32768 negative.
bool SerializerImplementation::appendCount(std::size_t count)
{
    if (count > static_cast<std::size_t>(MAX_COUNT))
        return false;
    return appendNumber(static_cast<short>(count));
}

template <typename T>
bool SerializerImplementation::appendNumber(T value)
{
    return writeBigEndian(&value, sizeof value);
}

// Reverses the bytes of a little-endian host: the int 258 lies in memory as 02 01 00 00 and goes
// out as 00 00 01 02. Numbers wider than 16 bytes are refused.
bool SerializerImplementation::writeBigEndian(const void* address, std::size_t count)
{
    unsigned char reversed[16];
    if (count > sizeof reversed)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(address);
    for (std::size_t i = 0; i < count; ++i)
        reversed[i] = bytes[count - 1 - i];
    return append(reversed, count);
}

bool SerializerImplementation::serialize(const Object& value, bool withType)
{
    // Count first, so that the buffer grows once and a value that cannot be
    // written leaves nothing behind.
    mCounting = true;
    mCounted = 0;
    const bool writable = write(value, withType, 0);
    mCounting = false;
    // Reserving the full total here means the appends of the second pass find their room already
    // there.
    if (!writable || !extendInternalBuffer(mCounted))
        return false;
    const std::size_t before = mSize;
    // The second pass can still fail, for example when a temporary text buffer cannot be
    // allocated. Resetting the size drops the partial bytes; the grown capacity is kept.
    if (!write(value, withType, 0)) {
        mSize = before;
        return false;
    }
    return true;
}

bool SerializerImplementation::write(const Object& value, bool withType, int depth)
{
    if (depth > MAX_DEPTH)
        return false;
    const unsigned char type = value.getType();
    // Comes before the look at dimensions and data, so a null is one code byte whatever withType
    // says.
    if (type == TypeCode::NIL)
        return appendByte(TypeCode::NIL);
    const unsigned int dimensions = value.getDimensions();
    const int* sizes = value.getSizes();
    if (dimensions == 0) {
        // A custom value keeps both its code and its custom type byte even when withType is off.
        if (type == TypeCode::CUSTOM) {
            if (!appendByte(TypeCode::CUSTOM) || !appendByte(value.getCustomType()))
                return false;
            return writeCustom(value.getCustomType(), value.getData());
        }
        if (!isUntypedType(type) || !value.getData())
            return false;
        if (withType && !appendByte(type))
            return false;
        return writeElement(type, value.getData(), depth);
    }
    if (sizes[0] > 0 && !value.getData())
        return false;
    // Byte arrays get a 32-bit length and one block copy, so MAX_COUNT does not limit them. Three
    // bytes take 1 + 4 + 3 = 8 bytes. With withType off they use the general array form below: 1 +
    // 2 + 1 + 3 = 7.
    if (dimensions == 1 && type == TypeCode::BYTE && withType) {
        if (!appendByte(TypeCode::BYTE_ARRAY) || !appendNumber(static_cast<int>(sizes[0])))
            return false;
        return append(value.getData(), static_cast<std::size_t>(sizes[0]));
    }
    if (type == TypeCode::OBJECT) {
        // Object arrays of more levels would not read back.
        if (dimensions != 1 || !appendByte(TypeCode::OBJECT) || !appendCount(static_cast<std::size_t>(sizes[0])))
            return false;
        const Object* elements = static_cast<const Object*>(value.getData());
        // The elements may differ in type, so each one carries its own code.
        for (int i = 0; i < sizes[0]; ++i)
            if (!write(elements[i], true, depth + 1))
                return false;
        return true;
    }
    if (!appendByte(TypeCode::ARRAY))
        return false;
    const Shape shape{type, value.getCustomType(), dimensions, sizes};
    return writeArrayLevel(shape, value.getData(), 0, depth + 1);
}

// Writes the count of this level, then the code of what it holds, then the contents. An int array
// of 2 by 3 becomes the ARRAY code from write, count 2 and another ARRAY code, then twice a count
// of 3, the INTEGER code and 12 bytes: 1 + 3 + 2 * 15 = 34 bytes.
bool SerializerImplementation::writeArrayLevel(const Shape& shape, const void* data, unsigned int level, int depth)
{
    if (depth > MAX_DEPTH)
        return false;
    const std::size_t count = static_cast<std::size_t>(shape.sizes[level]);
    if (!appendCount(count))
        return false;
    if (level + 1 < shape.dimensions) {
        // An empty level could not carry the sizes below it.
        if (count == 0 || !data || !appendByte(TypeCode::ARRAY))
            return false;
        // Above the last level the data is a table of pointers to sub-arrays; only the last level
        // holds the elements themselves.
        const void* const* entries = static_cast<const void* const*>(data);
        for (std::size_t i = 0; i < count; ++i)
            if (!writeArrayLevel(shape, entries[i], level + 1, depth + 1))
                return false;
        return true;
    }
    if (count > 0 && !data)
        return false;
    if (shape.type == TypeCode::CUSTOM) {
        if (!appendByte(TypeCode::CUSTOM))
            return false;
        // An empty custom array ends after the CUSTOM code, without a type byte and without
        // needing a factory.
        if (count == 0)
            return true;
        const CustomTypeFactory* factory = customTypeFactory(shape.customType);
        if (!factory || !appendByte(shape.customType))
            return false;
        // The custom type is written once for all elements, while each element has its own length.
        // Only the factory knows how far apart the elements lie in memory.
        for (std::size_t i = 0; i < count; ++i)
            if (!writeCustom(shape.customType, static_cast<const unsigned char*>(data) + i * factory->sizeOf()))
                return false;
        return true;
    }
    if (!isUntypedType(shape.type) || !appendByte(shape.type))
        return false;
    if (shape.type == TypeCode::DICTIONARY) {
        // One header, with the first element; every element must share it.
        const DictionaryBase* dictionaries = static_cast<const DictionaryBase*>(data);
        if (count > 0 && !writeHeader(dictionaries[0]))
            return false;
        for (std::size_t i = 0; i < count; ++i)
            if (!sameTypes(dictionaries[0], dictionaries[i]) || !writeDictionaryBody(dictionaries[i], depth))
                return false;
        return true;
    }
    const std::size_t stride = elementSize(shape.type);
    for (std::size_t i = 0; i < count; ++i)
        if (!writeElement(shape.type, static_cast<const unsigned char*>(data) + i * stride, depth))
            return false;
    return true;
}

// Writes the bare contents without a type code, which the caller has written or left out. element
// must not be null.
bool SerializerImplementation::writeElement(unsigned char type, const void* element, int depth)
{
    switch (type) {
    case TypeCode::BYTE:
        return appendByte(*static_cast<const unsigned char*>(element));
    case TypeCode::BOOLEAN:
        return appendByte(*static_cast<const bool*>(element) ? 1 : 0);
    case TypeCode::SHORT:
        return appendNumber(*static_cast<const short*>(element));
    case TypeCode::INTEGER:
        return appendNumber(*static_cast<const int*>(element));
    case TypeCode::LONG:
        return appendNumber(*static_cast<const long long*>(element));
    case TypeCode::FLOAT:
        return appendNumber(*static_cast<const float*>(element));
    case TypeCode::DOUBLE:
        return appendNumber(*static_cast<const double*>(element));
    case TypeCode::STRING: {
        const JString& text = *static_cast<const JString*>(element);
        // The count is in UTF-8 bytes, not characters, so a short text with many non-ASCII
        // characters can still exceed MAX_COUNT.
        const std::size_t size = utf8Size(text.chars(), text.length());
        if (!appendCount(size))
            return false;
        // The size is all the first pass needs, so nothing is allocated or encoded.
        if (mCounting)
            return append(nullptr, size);
        char* bytes = MemoryManagement::allocateArray<char>(size);
        if (!bytes)
            return false;
        encodeUtf8(text.chars(), text.length(), bytes);
        const bool written = append(bytes, size);
        MemoryManagement::deallocateArray(bytes);
        return written;
    }
    case TypeCode::HASHTABLE: {
        const Hashtable& table = *static_cast<const Hashtable*>(element);
        // Entries sit one level deeper, and that level is checked even for an empty table. Tables
        // nested in tables can thus start at depths 0 to 31, 32 in all.
        if (depth + 1 > MAX_DEPTH || !appendCount(table.getSize()))
            return false;
        for (unsigned int i = 0; i < table.getSize(); ++i)
            if (!write(table.getKeys()[i], true, depth + 1) || !write(table[i], true, depth + 1))
                return false;
        return true;
    }
    case TypeCode::DICTIONARY: {
        const DictionaryBase& dictionary = *static_cast<const DictionaryBase*>(element);
        // A dictionary takes two levels, one for its body and one for its entries. Nested directly
        // in each other they start at depths 0, 2 and so on up to 30, so 16 fit.
        return depth + 1 <= MAX_DEPTH && writeHeader(dictionary) && writeDictionaryBody(dictionary, depth + 1);
    }
    default:
        return false;
    }
}

// Asks the factory twice: with a null target for the size, then with a buffer for the bytes. A
// null value or an unknown custom type has size 0 and is written as a zero length alone.
bool SerializerImplementation::writeCustom(unsigned char customType, const void* value)
{
    const CustomTypeFactory* factory = customTypeFactory(customType);
    const std::size_t size = factory && value ? factory->serialize(value, nullptr) : 0;
    if (!appendCount(size))
        return false;
    if (size == 0 || mCounting)
        return append(nullptr, size);
    unsigned char* bytes = MemoryManagement::allocateArray<unsigned char>(size);
    if (!bytes)
        return false;
    // The length is already in the stream, so a factory that now reports another size fails the
    // write. The temporary buffer is released on either outcome.
    const bool written = factory->serialize(value, bytes) == size && append(bytes, size);
    MemoryManagement::deallocateArray(bytes);
    return written;
}

// Writes the declared types from the outermost level inwards. Int keys to dictionaries of string
// keys to Object values give INTEGER, DICTIONARY, STRING, 0. Zero stands for Object, whose entries
// name their own types.
bool SerializerImplementation::writeHeader(const DictionaryBase& dictionary)
{
    const unsigned int levels = dictionary.getLevels();
    if (levels == 0 || levels > static_cast<unsigned int>(MAX_DEPTH))
        return false;
    const unsigned char* keys = dictionary.getKeyTypes();
    const unsigned char* values = dictionary.getValueTypes();
    const unsigned int* dimensions = dictionary.getValueDimensions();
    for (unsigned int level = 0; level < levels; ++level) {
        // Level n + 1 exists exactly when level n holds dictionaries.
        if ((values[level] == TypeCode::DICTIONARY) != (level + 1 < levels))
            return false;
        if (keys[level] != TypeCode::OBJECT && !isUntypedType(keys[level]))
            return false;
        if (values[level] != TypeCode::OBJECT && !isUntypedType(values[level]))
            return false;
        if (dimensions[level] > Object::MAX_DIMENSIONS)
            return false;
        if (!appendByte(keys[level] == TypeCode::OBJECT ? 0 : keys[level]))
            return false;
        if (values[level] == TypeCode::OBJECT) {
            // Object values carry their own types; no dimensions are written.
            if (dimensions[level] != 0 || !appendByte(0))
                return false;
            continue;
        }
        // One ARRAY code per dimension precedes the element type, so a one-dimensional string
        // array is ARRAY, STRING.
        for (unsigned int i = 0; i < dimensions[level]; ++i)
            if (!appendByte(TypeCode::ARRAY))
                return false;
        if (!appendByte(values[level]))
            return false;
    }
    return true;
}

// Writes the entry count and the pairs, checked against the outermost declared types only. A
// dictionary held as a value passes through write and writeElement and so brings its own header
// and body.
bool SerializerImplementation::writeDictionaryBody(const DictionaryBase& dictionary, int depth)
{
    if (depth > MAX_DEPTH || dictionary.getLevels() == 0)
        return false;
    const unsigned char keyType = dictionary.getKeyTypes()[0];
    const unsigned char valueType = dictionary.getValueTypes()[0];
    const unsigned int valueDimensions = dictionary.getValueDimensions()[0];
    const Hashtable& table = dictionary.getHashtable();
    if (!appendCount(table.getSize()))
        return false;
    for (unsigned int i = 0; i < table.getSize(); ++i) {
        const Object& key = table.getKeys()[i];
        const Object& value = table[i];
        // Object keys are written with their code. Keys of a declared type go without it, so one
        // of another type would be misread and fails the write instead.
        if (keyType == TypeCode::OBJECT) {
            if (!write(key, true, depth + 1))
                return false;
        } else if (key.getType() != keyType || key.getDimensions() != 0 || !write(key, false, depth + 1)) {
            return false;
        }
        // Array values go out in their typed form, even though the header already names their
        // element type.
        if (valueType == TypeCode::OBJECT || valueDimensions > 0 || value.getType() == TypeCode::NIL) {
            if (!write(value, true, depth + 1))
                return false;
        } else if (value.getType() != valueType || value.getDimensions() != 0 || !write(value, false, depth + 1)) {
            return false;
        }
    }
    return true;
}

JString& SerializerImplementation::toString(JString& retStr, bool withTypes) const
{
    // A temporary Object over the written bytes does the printing, so the result has the form of
    // any other byte array Object.
    return Object(mBuffer, static_cast<int>(mSize), true).toString(retStr, withTypes);
}

} // namespace Helpers
} // namespace Common
} // namespace Relay
