#pragma once
// Insertion-ordered map from Object to Object; lookup is linear, a key occurs
// once and no key is null.

#include "Base.h"
#include "Helpers/ObjectConversion.h"
#include "JVector.h"
#include "Object.h"

namespace Relay {
namespace Common {

class Hashtable : public Base {
public:
    Hashtable();
    Hashtable(const Hashtable& other);
    Hashtable& operator=(const Hashtable& other);
    ~Hashtable() override;

    template <typename K, typename V>
    void put(const K& key, const V& value)
    {
        putObjects(Helpers::KeyToObject::get(key), Helpers::ValueToObject::get(value));
    }
    // A one-dimensional array of count values.
    template <typename K, typename V>
    void put(const K& key, const V* values, short count)
    {
        putObjects(Helpers::KeyToObject::get(key), Helpers::ValueToObject::get(values, count));
    }
    // A null key is ignored; an equal key keeps its place and takes the new key and value.
    void putObjects(const Object& key, const Object& value);

    // The stored value (valid until the table changes), or null when absent.
    template <typename K>
    const Object* getValue(const K& key) const
    {
        return lookup(Helpers::KeyToObject::get(key));
    }
    template <typename K>
    bool contains(const K& key) const
    {
        return getValue(key) != nullptr;
    }
    const Object* lookup(const Object& key) const;

    unsigned int getSize() const { return mKeys.getSize(); }
    const JVector<Object>& getKeys() const { return mKeys; }
    const JVector<Object>& getValues() const { return mValues; }
    // The value of entry index (below the size).
    const Object& operator[](unsigned int index) const { return mValues[index]; }

    // put of every entry of other, in its order.
    void merge(const Hashtable& other);

    bool operator==(const Hashtable& other) const;
    bool operator!=(const Hashtable& other) const { return !(*this == other); }

    using ToString::toString;
    // "{key=value, ...}"; with withTypes every key and value has its prefix.
    JString& toString(JString& retStr, bool withTypes = false) const override;
    // The same without prefixes on the keys and values themselves.
    JString& printEntries(JString& retStr, bool withTypes, bool prefixEntries) const;

private:
    JVector<Object> mKeys;
    JVector<Object> mValues;
};

} // namespace Common
} // namespace Relay

#include "Helpers/KeyToObject.h"
#include "Helpers/ValueToObject.h"
