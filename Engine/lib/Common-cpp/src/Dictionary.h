/*
 * Gives the untyped entry table of its base a typed front: a byte key is wrapped into an Object
 * and then stored or looked up there. Each constructor makes sure the static type arrays are
 * filled, and the accessors hand out those arrays, so code working through the base class sees one
 * level of BYTE to OBJECT.
 */
#pragma once
// A dictionary with byte keys and Object values; its types are shared by all
// instances and its own TypeInfo stays empty.

#include "DictionaryBase.h"
#include "Helpers/KeyToObject.h"
#include "KeyObject.h"

namespace Relay {
namespace Common {

template <typename K, typename V>
class Dictionary;

template <>
class Dictionary<unsigned char, Object> : public DictionaryBase {
public:
    Dictionary() { initStaticMembers(); }
    // Copying through the base copy constructor would allocate a TypeInfo, since other reports one
    // level; here just the entries are taken over.
    Dictionary(const Dictionary& other)
        : DictionaryBase()
    {
        initStaticMembers();
        mHashtable = other.getHashtable();
    }
    Dictionary& operator=(const Dictionary& other)
    {
        assign(other);
        return *this;
    }
    ~Dictionary() override = default;

    const unsigned char* getKeyTypes() const override { return mpKeyTypes; }
    const unsigned char* getValueTypes() const override { return mpValueTypes; }
    const unsigned int* getValueDimensions() const override { return mpValueDimensions; }
    unsigned int getLevels() const override { return 1; }
    // Declared types of other are ignored: entries with other key types are taken as they are, but
    // this dictionary still reports BYTE and OBJECT.
    void assign(const DictionaryBase& other) override
    {
        if (&other != this)
            mHashtable = other.getHashtable();
    }

    void put(unsigned char key, const Object& value)
    {
        mHashtable.putObjects(Helpers::KeyToObject::get(key), value);
    }
    const Object* getValue(unsigned char key) const { return mHashtable.getValue(key); }
    bool contains(unsigned char key) const { return mHashtable.contains(key); }

private:
    static void initStaticMembers()
    {
        if (mStaticMembersHaveBeenInitialized)
            return;
        mpKeyTypes[0] = TypeCode::BYTE;
        mpValueTypes[0] = TypeCode::OBJECT;
        mpValueDimensions[0] = 0;
        mStaticMembersHaveBeenInitialized = true;
    }

    static inline unsigned char mpKeyTypes[1] = {0};
    static inline unsigned char mpValueTypes[1] = {0};
    static inline unsigned int mpValueDimensions[1] = {0};
    static inline bool mStaticMembersHaveBeenInitialized = false;
};

} // namespace Common
} // namespace Relay
