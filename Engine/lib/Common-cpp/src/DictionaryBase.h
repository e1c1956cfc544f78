#pragma once
// A Hashtable whose key and value types are declared, level by level.

#include "Base.h"
#include "Hashtable.h"

namespace Relay {
namespace Common {

class DictionaryBase : public Base {
public:
    // Key type, value type and value dimension count per level; level n + 1
    // exists exactly when level n's value type is 'D'.
    class TypeInfo : public Base {
    public:
        // Copies levels entries of each array.
        TypeInfo(const unsigned char* keyTypes, const unsigned char* valueTypes,
                 const unsigned int* valueDimensions, unsigned int levels);
        TypeInfo(const TypeInfo& other);
        TypeInfo& operator=(const TypeInfo&) = delete;
        ~TypeInfo() override;

        const unsigned char* getKeyTypes() const { return mKeyTypes; }
        const unsigned char* getValueTypes() const { return mValueTypes; }
        const unsigned int* getValueDimensions() const { return mValueDimensions; }
        unsigned int getLevels() const { return mLevels; }
        bool operator==(const TypeInfo& other) const;

        using ToString::toString;
        // "uchar, Object", nested levels in angle brackets, one "*" per value dimension.
        JString& toString(JString& retStr, bool withTypes = false) const override;

    private:
        unsigned char* mKeyTypes = nullptr;
        unsigned char* mValueTypes = nullptr;
        unsigned int* mValueDimensions = nullptr;
        unsigned int mLevels = 0;
    };

    DictionaryBase();
    // Declared types of levels levels (see TypeInfo).
    DictionaryBase(const unsigned char* keyTypes, const unsigned char* valueTypes,
                   const unsigned int* valueDimensions, unsigned int levels);
    DictionaryBase(const DictionaryBase& other);
    DictionaryBase& operator=(const DictionaryBase& other);
    ~DictionaryBase() override;

    // "(Dictionary<" + the type description + ">)".
    JString typeToString() const override;
    using ToString::toString;
    // The entries as a Hashtable prints them, without prefixes on keys and values.
    JString& toString(JString& retStr, bool withTypes = false) const override;

    // Per-level declared types; null (and 0 levels) when none are declared.
    virtual const unsigned char* getKeyTypes() const;
    virtual const unsigned char* getValueTypes() const;
    virtual const unsigned int* getValueDimensions() const;
    virtual unsigned int getLevels() const;
    // Copies the entries and the declared types of other.
    virtual void assign(const DictionaryBase& other);
    // Equality of the entries.
    virtual bool compare(const DictionaryBase& other) const;
    // A new array (allocateArray) of count dictionaries assigned from the array
    // that starts at this dictionary, which must hold at least count elements.
    virtual DictionaryBase* copy(short count) const;

    Hashtable& getHashtable() { return mHashtable; }
    const Hashtable& getHashtable() const { return mHashtable; }
    unsigned int getSize() const { return mHashtable.getSize(); }

protected:
    Hashtable mHashtable;

private:
    TypeInfo* mpTypeInfo = nullptr;
};

} // namespace Common
} // namespace Relay
