/*
 * Stores, copies, compares, frees and prints values whose type is known only at run time. A type
 * code, a custom code and a list of sizes describe a value; recursive helpers walk its pointer
 * arrays down to the element arrays, where visitElementType turns the code into a C++ type or a
 * factory takes over for custom types. Simple numbers sit inside the Object, while other data is a
 * block it owns. set checks and fills an Object without freeing what it held, release frees, and
 * assign builds a full copy first and then swaps it in.
 */
#include "Object.h"

#include "CustomType.h"
#include "DictionaryBase.h"
#include "Hashtable.h"
#include "Helpers/TypeName.h"
#include "MemoryManagement.h"

#include <cstring>
#include <typeinfo>
#include <utility>

namespace Relay {
namespace Common {

// Constant initialisation makes every slot null before any start-up code runs, so an early lookup
// reads null and not garbage.
const CustomTypeFactory* customTypeFactories[CUSTOM_TYPE_COUNT] = {};

const wchar_t* TypeCode::name(unsigned char type)
{
    switch (type) {
    case NIL: return L"NULL";
    case BYTE: return L"uchar";
    case BOOLEAN: return L"bool";
    case SHORT: return L"short";
    case INTEGER: return L"int";
    case LONG: return L"longlong";
    case FLOAT: return L"float";
    case DOUBLE: return L"double";
    case STRING: return L"JString";
    case HASHTABLE: return L"Hashtable";
    case DICTIONARY: return L"Dictionary";
    case OBJECT: return L"Object";
    case CUSTOM: return L"CustomType";
    default: return L"unknown type";
    }
}

namespace {

template <typename T>
struct Tag {
    using Type = T;
};

// Calls visit(Tag<element type>) for the element types an Object can hold
// (custom values aside); false for any other code.
template <typename Visit>
bool visitElementType(unsigned char type, Visit&& visit)
{
    switch (type) {
    case TypeCode::BYTE: visit(Tag<unsigned char>()); return true;
    case TypeCode::BOOLEAN: visit(Tag<bool>()); return true;
    case TypeCode::SHORT: visit(Tag<short>()); return true;
    case TypeCode::INTEGER: visit(Tag<int>()); return true;
    case TypeCode::LONG: visit(Tag<long long>()); return true;
    case TypeCode::FLOAT: visit(Tag<float>()); return true;
    case TypeCode::DOUBLE: visit(Tag<double>()); return true;
    case TypeCode::STRING: visit(Tag<JString>()); return true;
    case TypeCode::HASHTABLE: visit(Tag<Hashtable>()); return true;
    case TypeCode::DICTIONARY: visit(Tag<DictionaryBase>()); return true;
    case TypeCode::OBJECT: visit(Tag<Object>()); return true;
    default: return false;
    }
}

bool isKnownType(unsigned char type)
{
    // The empty visitor only asks whether the switch has a case for the code. NIL has none, so it
    // counts as unknown here.
    return type == TypeCode::CUSTOM || visitElementType(type, [](auto) {});
}

// Number of bytes set copies into the union for a number held inline. The default of 8 serves LONG
// and DOUBLE; the caller has already ruled out types that are not numbers.
std::size_t inlineSize(unsigned char type)
{
    switch (type) {
    case TypeCode::BYTE:
    case TypeCode::BOOLEAN: return 1;
    case TypeCode::SHORT: return 2;
    case TypeCode::INTEGER:
    case TypeCode::FLOAT: return 4;
    default: return 8;
    }
}

// The shape of an array being copied, freed, compared or printed.
struct Shape {
    unsigned char type;
    unsigned char customType;
    unsigned int dimensions;
    // Borrowed, not owned: it points at the Object's sizes or at the caller's array, and must
    // outlive the Shape.
    const int* sizes;

    // Elements of the last level (1 for a scalar).
    std::size_t lastCount() const { return dimensions == 0 ? 1 : static_cast<std::size_t>(sizes[dimensions - 1]); }
    // With 3 dimensions, levels 0 and 1 hold pointers and level 2 holds elements. Adding to level,
    // rather than subtracting from dimensions, keeps the unsigned test right for a scalar, where
    // dimensions is 0.
    bool isPointerLevel(unsigned int level) const { return level + 1 < dimensions; }
};

void freeElements(const Shape& shape, void* data)
{
    if (!data)
        return;
    if (shape.type == TypeCode::CUSTOM) {
        if (const CustomTypeFactory* factory = customTypeFactory(shape.customType))
            factory->deallocateArray(data);
        return;
    }
    // The cast back to the real element type matters, because that type selects which
    // deallocateArray is instantiated.
    visitElementType(shape.type, [data](auto tag) {
        using T = typename decltype(tag)::Type;
        MemoryManagement::deallocateArray(static_cast<T*>(data));
    });
}

// Frees depth first: the arrays below a pointer array go before the array that holds their
// addresses.
void freeLevel(const Shape& shape, void* data, unsigned int level)
{
    if (!data)
        return;
    if (!shape.isPointerLevel(level)) {
        freeElements(shape, data);
        return;
    }
    void** entries = static_cast<void**>(data);
    // The length comes from the allocator and not from shape.sizes, so the array itself decides
    // how many entries are visited.
    const std::size_t count = MemoryManagement::getArrayCount(entries);
    for (std::size_t i = 0; i < count; ++i)
        freeLevel(shape, entries[i], level + 1);
    MemoryManagement::deallocateArray(entries);
}

// A new element array holding copies of count elements; ok turns false on failure.
void* copyElements(const Shape& shape, const void* source, std::size_t count, bool& ok)
{
    // An empty array is represented by a null pointer and is not a failure, so ok stays as it was.
    // A null source with a count above 0 is one.
    if (count == 0)
        return nullptr;
    if (!source) {
        ok = false;
        return nullptr;
    }
    if (shape.type == TypeCode::CUSTOM) {
        const CustomTypeFactory* factory = customTypeFactory(shape.customType);
        void* copies = factory ? factory->allocateArray(count) : nullptr;
        if (!copies) {
            ok = false;
            return nullptr;
        }
        const unsigned char* from = static_cast<const unsigned char*>(source);
        unsigned char* to = static_cast<unsigned char*>(copies);
        // The element size is known only to the factory, so the addresses are stepped in bytes:
        // element 2 of a 12-byte type starts at byte 24.
        for (std::size_t i = 0; i < count; ++i)
            factory->duplicate(from + i * factory->sizeOf(), to + i * factory->sizeOf());
        return copies;
    }
    void* result = nullptr;
    visitElementType(shape.type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        T* copies = MemoryManagement::allocateArray<T>(count);
        if (!copies)
            return;
        const T* from = static_cast<const T*>(source);
        // Class types are copied by their own assignment, which for an Object element means a
        // nested deep copy through assign. Plain numbers can be copied as bytes.
        if constexpr (std::is_class<T>::value) {
            for (std::size_t i = 0; i < count; ++i)
                copies[i] = from[i];
        } else {
            std::memcpy(static_cast<void*>(copies), from, count * sizeof(T));
        }
        result = copies;
    });
    if (!result)
        ok = false;
    return result;
}

// Copies one level and recurses for the levels below. The sizes {2, 3} give an array of 2
// pointers, each to its own array of 3 elements; all rows share the same length.
void* copyLevel(const Shape& shape, const void* source, unsigned int level, bool& ok)
{
    if (!shape.isPointerLevel(level))
        return copyElements(shape, source, shape.lastCount(), ok);
    const std::size_t count = static_cast<std::size_t>(shape.sizes[level]);
    if (count == 0)
        return nullptr;
    if (!source) {
        ok = false;
        return nullptr;
    }
    void** copies = MemoryManagement::allocateArray<void*>(count);
    if (!copies) {
        ok = false;
        return nullptr;
    }
    const void* const* from = static_cast<const void* const*>(source);
    // Stops at the first failure. The failed call returned null, so that entry holds nothing to
    // free.
    for (std::size_t i = 0; i < count && ok; ++i)
        copies[i] = copyLevel(shape, from[i], level + 1, ok);
    if (!ok) {
        // freeLevel visits all entries, including those the loop did not reach, so this relies on
        // allocateArray handing out null pointers.
        freeLevel(shape, copies, level);
        return nullptr;
    }
    return copies;
}

// Empty or missing arrays count as unequal, even to each other. Floating-point elements follow ==,
// so a NaN makes two arrays differ.
bool equalElements(const Shape& shape, const void* a, const void* b, std::size_t count)
{
    if (count == 0 || !a || !b)
        return false;
    if (shape.type == TypeCode::CUSTOM) {
        const CustomTypeFactory* factory = customTypeFactory(shape.customType);
        if (!factory)
            return false;
        for (std::size_t i = 0; i < count; ++i)
            if (!factory->compare(static_cast<const unsigned char*>(a) + i * factory->sizeOf(),
                                  static_cast<const unsigned char*>(b) + i * factory->sizeOf()))
                return false;
        return true;
    }
    bool equal = true;
    visitElementType(shape.type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        const T* left = static_cast<const T*>(a);
        const T* right = static_cast<const T*>(b);
        for (std::size_t i = 0; i < count && equal; ++i) {
            if constexpr (std::is_same<T, DictionaryBase>::value)
                equal = left[i].compare(right[i]);
            else
                equal = left[i] == right[i];
        }
    });
    return equal;
}

// Uses one shape for both sides, so the caller must have checked that type, dimensions and all
// sizes agree.
bool equalLevel(const Shape& shape, const void* a, const void* b, unsigned int level)
{
    if (!shape.isPointerLevel(level))
        return equalElements(shape, a, b, shape.lastCount());
    const std::size_t count = static_cast<std::size_t>(shape.sizes[level]);
    if (count == 0 || !a || !b)
        return false;
    const void* const* left = static_cast<const void* const*>(a);
    const void* const* right = static_cast<const void* const*>(b);
    for (std::size_t i = 0; i < count; ++i)
        if (!equalLevel(shape, left[i], right[i], level + 1))
            return false;
    return true;
}

void printElements(const Shape& shape, const void* data, std::size_t count, JString& out, bool withTypes)
{
    if (!data)
        return;
    if (shape.type == TypeCode::CUSTOM) {
        const CustomTypeFactory* factory = customTypeFactory(shape.customType);
        for (std::size_t i = 0; i < count && factory; ++i) {
            if (i)
                out += L", ";
            factory->toString(static_cast<const unsigned char*>(data) + i * factory->sizeOf(), out, withTypes);
        }
        return;
    }
    const bool known = visitElementType(shape.type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        const T* elements = static_cast<const T*>(data);
        for (std::size_t i = 0; i < count; ++i) {
            if (i)
                out += L", ";
            // Bytes and shorts are widened first, so a byte of 65 is appended as the unsigned int
            // 65 and not as a character type.
            if constexpr (std::is_same<T, unsigned char>::value)
                out += static_cast<unsigned int>(elements[i]);
            else if constexpr (std::is_same<T, short>::value)
                out += static_cast<int>(elements[i]);
            else if constexpr (std::is_arithmetic<T>::value)
                out += elements[i];
            else
                elements[i].toString(out, withTypes);
        }
    });
    if (!known)
        out += L"Error: unsupported type";
}

// Each level adds its own brackets: ints with sizes {2, 3} print as [[1, 2, 3], [4, 5, 6]]. Null
// data prints as [].
void printLevel(const Shape& shape, const void* data, unsigned int level, JString& out, bool withTypes)
{
    out += L"[";
    if (shape.isPointerLevel(level)) {
        const std::size_t count = static_cast<std::size_t>(shape.sizes[level]);
        const void* const* entries = static_cast<const void* const*>(data);
        for (std::size_t i = 0; i < count && entries; ++i) {
            if (i)
                out += L", ";
            printLevel(shape, entries[i], level + 1, out, withTypes);
        }
    } else {
        printElements(shape, data, shape.lastCount(), out, withTypes);
    }
    out += L"]";
}

JString parenthesised(const JString& name)
{
    return JString(L"(") + name + L")";
}

} // namespace

Object::Object()
    : mType(TypeCode::NIL)
    , mCustomType(0)
    , mDimensions(0)
    , mSize(0)
    , mSizes(nullptr)
{
    mData.p = nullptr;
}

Object::Object(const void* data, unsigned char type, unsigned char customType, bool copyData)
    : Object()
{
    // A scalar has 0 dimensions, but set refuses a null sizes pointer, so a size of 1 is passed
    // along.
    const int one = 1;
    set(data, type, customType, 0, &one, copyData);
}

Object::Object(const void* data, unsigned char type, unsigned char customType, int count, bool copyData)
    : Object()
{
    set(data, type, customType, 1, &count, copyData);
}

Object::Object(const unsigned char* data, int count, bool copyData)
    : Object()
{
    set(data, TypeCode::BYTE, 0, 1, &count, copyData);
}

Object::Object(const void* data, unsigned char type, unsigned char customType, unsigned int dimensions,
               const int* sizes, bool copyData)
    : Object()
{
    set(data, type, customType, dimensions, sizes, copyData);
}

Object::Object(const Object& other)
    : Base(other)
    , mType(TypeCode::NIL)
    , mCustomType(0)
    , mDimensions(0)
    , mSize(0)
    , mSizes(nullptr)
{
    // The members must form a valid null Object before assign runs, because assign swaps them into
    // a temporary whose destructor releases them.
    mData.p = nullptr;
    Object::assign(other);
}

Object::Object(Object&& other) noexcept
    : Base(other)
    , mType(other.mType)
    , mCustomType(other.mCustomType)
    , mDimensions(other.mDimensions)
    , mSize(other.mSize)
    , mSizes(other.mSizes)
    , mData(other.mData)
{
    // The data and sizes now belong to this Object; clearing the source keeps its destructor from
    // freeing them a second time.
    other.setNull();
}

Object::~Object()
{
    release();
}

Object& Object::operator=(const Object& other)
{
    return assign(other);
}

// Exchanges ownership without allocating. The Base part is left alone.
void Object::swapWith(Object& other) noexcept
{
    std::swap(mType, other.mType);
    std::swap(mCustomType, other.mCustomType);
    std::swap(mDimensions, other.mDimensions);
    std::swap(mSize, other.mSize);
    std::swap(mSizes, other.mSizes);
    std::swap(mData, other.mData);
}

Object& Object::assign(const Object& other)
{
    if (this == &other)
        return *this;
    // The other Object may live inside this one's data: copy before releasing.
    Object copy;
    // If the copy cannot be made, copy stays null and this Object becomes null too. The old value
    // is freed when copy goes out of scope, after the swap.
    copy.set(other.getData(), other.mType, other.mCustomType, other.mDimensions, other.getSizes(), true);
    swapWith(copy);
    return *this;
}

// Forgets the data without freeing it. Use release when the Object still owns something.
void Object::setNull()
{
    mType = TypeCode::NIL;
    mCustomType = 0;
    mDimensions = 0;
    mSize = 0;
    mSizes = nullptr;
    mData.p = nullptr;
}

bool Object::isInline() const
{
    return mDimensions == 0 && TypeCode::isNumber(mType);
}

// Overwrites the members without freeing earlier data, so call it on a null Object and use replace
// otherwise. The members are filled in only after all checks and copies succeed; on any early
// return the Object is null and, without copyData, the caller still owns data.
void Object::set(const void* data, unsigned char type, unsigned char customType, unsigned int dimensions,
                 const int* sizes, bool copyData)
{
    setNull();
    if (type == TypeCode::NIL || !sizes || dimensions > MAX_DIMENSIONS || !isKnownType(type))
        return;
    if (type == TypeCode::CUSTOM && !customTypeFactory(customType))
        return;
    for (unsigned int i = 0; i < (dimensions ? dimensions : 1); ++i)
        if (sizes[i] < 0)
            return;
    // Null data is accepted only for an array whose outermost size is 0.
    if (!data && (dimensions == 0 || sizes[0] != 0))
        return;

    int* ownSizes = nullptr;
    // Up to one dimension the single size fits in mSize, so only deeper arrays need a size array
    // of their own.
    if (dimensions >= 2) {
        ownSizes = MemoryManagement::allocateArray<int>(dimensions);
        if (!ownSizes)
            return;
        std::memcpy(ownSizes, sizes, dimensions * sizeof(int));
    }
    const Shape shape{type, customType, dimensions, ownSizes ? ownSizes : sizes};

    if (dimensions == 0 && TypeCode::isNumber(type)) {
        // Inline numbers are copied whatever copyData says, so for them the Object does not take
        // over the caller's pointer.
        std::memcpy(&mData, data, inlineSize(type));
    } else if (!copyData) {
        mData.p = const_cast<void*>(data);
    } else {
        bool ok = true;
        void* copy = copyLevel(shape, data, 0, ok);
        if (!ok) {
            // The size array is not yet stored in mSizes, so nothing else would free it.
            MemoryManagement::deallocateArray(ownSizes);
            return;
        }
        mData.p = copy;
    }
    mType = type;
    mCustomType = type == TypeCode::CUSTOM ? customType : 0;
    mDimensions = dimensions;
    // A scalar records 1 whatever size was passed, which lets operator== compare sizes without a
    // special case.
    mSize = dimensions == 0 ? 1 : sizes[0];
    mSizes = ownSizes;
}

void Object::replace(const void* data, unsigned char type, unsigned char customType, unsigned int dimensions,
                     const int* sizes, bool copyData)
{
    // The old value is freed before the new one is read, so data and sizes must not point into
    // this Object.
    release();
    set(data, type, customType, dimensions, sizes, copyData);
}

void Object::release()
{
    // Only scalar numbers are inline; an array of numbers is an owned block and is freed here.
    if (mType != TypeCode::NIL && !isInline()) {
        const Shape shape{mType, mCustomType, mDimensions, getSizes()};
        freeLevel(shape, mData.p, 0);
    }
    MemoryManagement::deallocateArray(mSizes);
    setNull();
}

// For an inline number this is an address inside the Object, so it is valid only while the Object
// lives and stays in place. Other scalars, such as a string, yield the block holding their single
// element.
const void* Object::getData() const
{
    if (mType == TypeCode::NIL)
        return nullptr;
    return isInline() ? static_cast<const void*>(&mData) : mData.p;
}

void* Object::getData()
{
    return const_cast<void*>(static_cast<const Object*>(this)->getData());
}

const void* Object::getDataAddress() const
{
    // Here the caller gets the address of a pointer variable, one level above what getData returns
    // for the same array.
    return mDimensions > 0 ? static_cast<const void*>(&mData.p) : getData();
}

void* Object::getDataAddress()
{
    return const_cast<void*>(static_cast<const Object*>(this)->getDataAddress());
}

bool Object::operator==(const Object& other) const
{
    const auto unusable = [](const Object& side) {
        return side.mType == TypeCode::NIL || (side.mDimensions > 0 && !side.mData.p);
    };
    if (unusable(*this) || unusable(other))
        return false;
    if (mType != other.mType || mDimensions != other.mDimensions || getCustomType() != other.getCustomType())
        return false;
    // All sizes are compared before any element is read, so equalLevel can walk both sides with
    // this Object's shape.
    for (unsigned int i = 0; i < (mDimensions ? mDimensions : 1); ++i)
        if (getSizes()[i] != other.getSizes()[i])
            return false;
    const Shape shape{mType, mCustomType, mDimensions, getSizes()};
    return equalLevel(shape, getData(), other.getData(), 0);
}

JString Object::typeText() const
{
    switch (mType) {
    case TypeCode::NIL:
        return JString(L"(NULL)");
    case TypeCode::STRING:
        return parenthesised(Helpers::typeName(typeid(JString)));
    case TypeCode::HASHTABLE:
        return parenthesised(Helpers::typeName(typeid(Hashtable)));
    case TypeCode::OBJECT:
        return parenthesised(Helpers::typeName(typeid(Object)));
    case TypeCode::DICTIONARY: {
        const void* first = getData();
        // The key and value types are known only to a dictionary itself, so this follows the first
        // entry of each pointer level to reach one: 3 dimensions take 2 steps. A null on the way
        // leads to the general name.
        for (unsigned int level = 0; first && level + 1 < mDimensions; ++level)
            first = *static_cast<const void* const*>(first);
        return first ? static_cast<const DictionaryBase*>(first)->typeToString() : JString(L"(Dictionary)");
    }
    case TypeCode::CUSTOM:
        if (const CustomTypeFactory* factory = customTypeFactory(mCustomType))
            return factory->typeToString();
        return JString(L"(CustomType)");
    default:
        return parenthesised(TypeCode::name(mType));
    }
}

// Appends to retStr and keeps what is there. With types an int of 5 gives (int)5, and a null
// Object gives (NULL)NULL.
JString& Object::toString(JString& retStr, bool withTypes) const
{
    if (withTypes)
        retStr += typeText();
    return printValue(retStr, withTypes);
}

JString& Object::printValue(JString& retStr, bool withTypes) const
{
    if (mType == TypeCode::NIL)
        return retStr += L"NULL";
    const Shape shape{mType, mCustomType, mDimensions, getSizes()};
    // A scalar prints as one element without brackets; arrays go through printLevel.
    if (mDimensions == 0)
        printElements(shape, getData(), 1, retStr, withTypes);
    else
        printLevel(shape, mData.p, 0, retStr, withTypes);
    return retStr;
}

} // namespace Common
} // namespace Relay
