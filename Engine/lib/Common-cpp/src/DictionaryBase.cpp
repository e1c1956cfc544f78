/*
 * Adds declared key and value types to a Hashtable and carries them along when dictionaries are
 * copied. The types live in an optional heap-allocated TypeInfo owned by the dictionary; without
 * one the accessors answer null and zero levels. Copying and typeToString go through the virtual
 * accessors, so a derived class may supply its types from elsewhere. Comparison looks at the
 * entries alone.
 */
#include "DictionaryBase.h"

#include "MemoryManagement.h"

#include <cstring>

namespace Relay {
namespace Common {

DictionaryBase::TypeInfo::TypeInfo(const unsigned char* keyTypes, const unsigned char* valueTypes,
                                   const unsigned int* valueDimensions, unsigned int levels)
{
    if (levels == 0 || !keyTypes || !valueTypes || !valueDimensions)
        return;
    mKeyTypes = MemoryManagement::allocateArray<unsigned char>(levels);
    mValueTypes = MemoryManagement::allocateArray<unsigned char>(levels);
    mValueDimensions = MemoryManagement::allocateArray<unsigned int>(levels);
    // mLevels is still zero here, so after a failed allocation the object counts as having no
    // levels; the destructor frees the arrays that were obtained.
    if (!mKeyTypes || !mValueTypes || !mValueDimensions)
        return;
    std::memcpy(mKeyTypes, keyTypes, levels);
    std::memcpy(mValueTypes, valueTypes, levels);
    std::memcpy(mValueDimensions, valueDimensions, levels * sizeof(unsigned int));
    mLevels = levels;
}

DictionaryBase::TypeInfo::TypeInfo(const TypeInfo& other)
    : TypeInfo(other.mKeyTypes, other.mValueTypes, other.mValueDimensions, other.mLevels)
{
}

DictionaryBase::TypeInfo::~TypeInfo()
{
    MemoryManagement::deallocateArray(mKeyTypes);
    MemoryManagement::deallocateArray(mValueTypes);
    MemoryManagement::deallocateArray(mValueDimensions);
}

bool DictionaryBase::TypeInfo::operator==(const TypeInfo& other) const
{
    // With zero levels the arrays may be null, so memcmp is not reached then.
    return mLevels == other.mLevels && (mLevels == 0
        || (std::memcmp(mKeyTypes, other.mKeyTypes, mLevels) == 0
            && std::memcmp(mValueTypes, other.mValueTypes, mLevels) == 0
            && std::memcmp(mValueDimensions, other.mValueDimensions, mLevels * sizeof(unsigned int)) == 0));
}

namespace {

// Writes one level and recurses into the next inside angle brackets when the value is a
// dictionary. For two levels with one dimension on the first, the text is "K0, V0*<K1, V1>", where
// K and V stand for the type names. The level check ends the recursion and makes zero levels print
// nothing, so that null arrays are not read.
void describe(JString& text, const unsigned char* keys, const unsigned char* values, const unsigned int* dimensions,
              unsigned int levels, unsigned int level)
{
    if (level >= levels)
        return;
    text += TypeCode::name(keys[level]);
    text += L", ";
    text += TypeCode::name(values[level]);
    for (unsigned int i = 0; i < dimensions[level]; ++i)
        text += L"*";
    if (values[level] == TypeCode::DICTIONARY) {
        text += L"<";
        describe(text, keys, values, dimensions, levels, level + 1);
        text += L">";
    }
}

} // namespace

JString& DictionaryBase::TypeInfo::toString(JString& retStr, bool) const
{
    describe(retStr, mKeyTypes, mValueTypes, mValueDimensions, mLevels, 0);
    return retStr;
}

DictionaryBase::DictionaryBase() = default;

DictionaryBase::DictionaryBase(const unsigned char* keyTypes, const unsigned char* valueTypes,
                               const unsigned int* valueDimensions, unsigned int levels)
    : mpTypeInfo(levels ? MemoryManagement::allocate<TypeInfo>(keyTypes, valueTypes, valueDimensions, levels)
                        : nullptr)
{
}

DictionaryBase::DictionaryBase(const DictionaryBase& other)
    : Base(other)
{
    DictionaryBase::assign(other);
}

DictionaryBase& DictionaryBase::operator=(const DictionaryBase& other)
{
    assign(other);
    return *this;
}

DictionaryBase::~DictionaryBase()
{
    MemoryManagement::deallocate(mpTypeInfo);
}

const unsigned char* DictionaryBase::getKeyTypes() const
{
    return mpTypeInfo ? mpTypeInfo->getKeyTypes() : nullptr;
}

const unsigned char* DictionaryBase::getValueTypes() const
{
    return mpTypeInfo ? mpTypeInfo->getValueTypes() : nullptr;
}

const unsigned int* DictionaryBase::getValueDimensions() const
{
    return mpTypeInfo ? mpTypeInfo->getValueDimensions() : nullptr;
}

unsigned int DictionaryBase::getLevels() const
{
    return mpTypeInfo ? mpTypeInfo->getLevels() : 0;
}

void DictionaryBase::assign(const DictionaryBase& other)
{
    if (&other == this)
        return;
    mHashtable = other.getHashtable();
    // The old types are dropped even if the new allocation fails; the dictionary then holds the
    // entries but reports zero levels, which callers can test for.
    MemoryManagement::deallocate(mpTypeInfo);
    mpTypeInfo = nullptr;
    // Through the virtual accessors, so a dictionary whose types are shared
    // statics hands them on as well.
    if (other.getLevels())
        mpTypeInfo = MemoryManagement::allocate<TypeInfo>(other.getKeyTypes(), other.getValueTypes(),
                                                          other.getValueDimensions(), other.getLevels());
}

bool DictionaryBase::compare(const DictionaryBase& other) const
{
    return mHashtable == other.getHashtable();
}

DictionaryBase* DictionaryBase::copy(short count) const
{
    if (count < 0)
        return nullptr;
    DictionaryBase* copies = MemoryManagement::allocateArray<DictionaryBase>(static_cast<std::size_t>(count));
    if (!copies)
        return nullptr;
    // this[i] steps by the size of DictionaryBase, so the elements must be of exactly that size.
    // The results are plain DictionaryBase objects even when the source is a derived class, with
    // its types fetched through the accessors.
    for (short i = 0; i < count; ++i)
        copies[i].assign(this[i]);
    return copies;
}

JString DictionaryBase::typeToString() const
{
    JString text(L"(Dictionary<");
    describe(text, getKeyTypes(), getValueTypes(), getValueDimensions(), getLevels(), 0);
    text += L">)";
    return text;
}

JString& DictionaryBase::toString(JString& retStr, bool withTypes) const
{
    return mHashtable.printEntries(retStr, withTypes, false);
}

} // namespace Common
} // namespace Relay
