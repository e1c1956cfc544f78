/*
 * Stores entries in two parallel vectors, where a key and its value share one index. putObjects is
 * the way in for single puts and for merge, and it keeps keys unique and both vectors equally
 * long, which lookup, comparison and printing rely on.
 */
#include "Hashtable.h"

namespace Relay {
namespace Common {

Hashtable::Hashtable() = default;
Hashtable::Hashtable(const Hashtable& other) = default;
Hashtable::~Hashtable() = default;

Hashtable& Hashtable::operator=(const Hashtable& other)
{
    if (this != &other) {
        mKeys = other.mKeys;
        mValues = other.mValues;
    }
    return *this;
}

void Hashtable::putObjects(const Object& key, const Object& value)
{
    if (key.getType() == TypeCode::NIL)
        return;
    for (unsigned int i = 0; i < mKeys.getSize(); ++i) {
        if (mKeys[i] == key) {
            // Copies first: key or value may live in this table.
            const Object newKey(key);
            const Object newValue(value);
            mKeys[i] = newKey;
            mValues[i] = newValue;
            return;
        }
    }
    const unsigned int before = mKeys.getSize();
    // A returned size equal to the old one means that nothing was added.
    if (mKeys.addElement(key) == before)
        return;
    // Without its value the new key must go again, or getSize would count an entry with no value
    // behind it.
    if (mValues.addElement(value) == before)
        mKeys.removeElementAt(before);
}

const Object* Hashtable::lookup(const Object& key) const
{
    for (unsigned int i = 0; i < mKeys.getSize(); ++i)
        if (mKeys[i] == key)
            return &mValues[i];
    return nullptr;
}

// An equal key takes the value from other, so {a=1, b=2} merged with {b=3, c=4} gives {a=1, b=3,
// c=4}.
void Hashtable::merge(const Hashtable& other)
{
    if (&other == this)
        return;
    for (unsigned int i = 0; i < other.getSize(); ++i)
        putObjects(other.mKeys[i], other.mValues[i]);
}

bool Hashtable::operator==(const Hashtable& other) const
{
    if (getSize() != other.getSize())
        return false;
    // Equal sizes and unique keys make one direction enough. Order does not matter: {a=1, b=2}
    // equals {b=2, a=1}.
    for (unsigned int i = 0; i < getSize(); ++i) {
        const Object* theirs = other.lookup(mKeys[i]);
        if (!theirs || !(mValues[i] == *theirs))
            return false;
    }
    return true;
}

JString& Hashtable::toString(JString& retStr, bool withTypes) const
{
    return printEntries(retStr, withTypes, withTypes);
}

JString& Hashtable::printEntries(JString& retStr, bool withTypes, bool prefixEntries) const
{
    retStr += L"{";
    for (unsigned int i = 0; i < getSize(); ++i) {
        if (i)
            retStr += L", ";
        if (prefixEntries)
            retStr += mKeys[i].typeText();
        mKeys[i].printValue(retStr, withTypes);
        retStr += L"=";
        if (prefixEntries)
            retStr += mValues[i].typeText();
        mValues[i].printValue(retStr, withTypes);
    }
    return retStr += L"}";
}

} // namespace Common
} // namespace Relay
