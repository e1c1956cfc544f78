// Containers of the realtime client: the growable vector, the insertion-ordered
// hashtable and the typed dictionaries.

#include "Dictionary.h"
#include "DictionaryBase.h"
#include "Hashtable.h"
#include "JString.h"
#include "JVector.h"
#include "Object.h"
#include "ValueObject.h"

#include <gtest/gtest.h>

#include <string>

using namespace Relay::Common;

namespace {

// The characters are copied into the std::wstring within the same expression, so a temporary
// string from toString() still exists when they are read.
std::wstring printed(const ToString& value, bool withTypes = false)
{
    return value.toString(withTypes).chars();
}

} // namespace

TEST(RelayContainers, VectorGrowsByItsIncrement)
{
    JVector<int> numbers;
    EXPECT_EQ(numbers.getCapacity(), 40u);
    for (int i = 0; i < 40; ++i)
        numbers.addElement(i);
    EXPECT_EQ(numbers.getCapacity(), 40u);
    // The first 40 elements fit the default capacity; the 41st forces one growth step of 10, from
    // 40 to 50. addElement returns the new size, not the index.
    EXPECT_EQ(numbers.addElement(40), 41u);
    EXPECT_EQ(numbers.getCapacity(), 50u);

    // With an increment of 0, the second element no longer fits the capacity of 1, so the vector
    // has to grow even though its increment adds nothing.
    JVector<int> noIncrement(1, 0);
    noIncrement.addElement(1);
    noIncrement.addElement(2);
    EXPECT_EQ(noIncrement.getSize(), 2u);
}

TEST(RelayContainers, VectorRemovesCopiesAndFinds)
{
    JVector<JString> names;
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"})
        names.addElement(JString(name));
    names.removeElementAt(1);
    // Only three elements remain after the first removal, so index 7 is out of range; the call
    // must leave the vector unchanged.
    names.removeElementAt(7);
    EXPECT_EQ(printed(names), L"[\"a\", \"c\", \"d\"]");
    EXPECT_EQ(names.getIndexOf(JString(L"d")), 2);
    EXPECT_EQ(names.getIndexOf(JString(L"b")), -1);

    JVector<JString> copy(names);
    copy.removeElementAt(0);
    EXPECT_EQ(names.getSize(), 3u);
    // The target starts with room for two and one element of its own. Assignment must drop "old"
    // and make room for three, and clearing the target later must not touch the source.
    JVector<JString> assigned(2, 1);
    assigned.addElement(JString(L"old"));
    assigned = names;
    EXPECT_EQ(printed(assigned), printed(names));
    assigned.removeAllElements();
    EXPECT_EQ(assigned.getSize(), 0u);
    EXPECT_EQ(names.getSize(), 3u);

    JVector<unsigned char> bytes;
    // Bytes print as numbers rather than characters, so 255 appears as 255.
    bytes.addElement(255);
    bytes.addElement(7);
    EXPECT_EQ(printed(bytes), L"[255, 7]");
    JVector<Object*> pointers;
    // The vector holds only the address, so this object has to live until printing is done.
    // Printing follows each pointer and writes NULL for a null one.
    Object seven = Helpers::ValueToObject::get(7);
    pointers.addElement(&seven);
    pointers.addElement(nullptr);
    EXPECT_EQ(printed(pointers), L"[7, NULL]");
}

TEST(RelayContainers, PutKeepsOneEntryPerKeyInFirstPlace)
{
    Hashtable table;
    table.put(1, 10);
    table.put(2, 20);
    // Putting an existing key replaces the value, here even with another type, but keeps the
    // entry's position, so key 1 still prints before key 2.
    table.put(1, JString(L"again"));
    ASSERT_EQ(table.getSize(), 2u);
    EXPECT_EQ(printed(table), L"{1=\"again\", 2=20}");

    // A null value is stored, a null key is not.
    table.put(3, Object());
    table.put(Object(), 4);
    ASSERT_EQ(table.getSize(), 3u);
    // A stored null comes back as a pointer to a NIL object, while an absent key gives nullptr;
    // callers can tell the two apart.
    ASSERT_NE(table.getValue(3), nullptr);
    EXPECT_EQ(table.getValue(3)->getType(), TypeCode::NIL);
    EXPECT_TRUE(table.contains(3));
    EXPECT_FALSE(table.contains(4));
}

TEST(RelayContainers, KeysOfOtherTypesAreOtherKeys)
{
    Hashtable table;
    table.put(short(1), JString(L"short"));
    table.put(static_cast<unsigned char>(1), JString(L"byte"));
    // Keys match on type as well as number: short 1 and byte 1 are present, yet int 1 finds
    // nothing until its own entry is added.
    EXPECT_EQ(table.getValue(1), nullptr);
    table.put(1, JString(L"int"));
    EXPECT_EQ(table.getSize(), 3u);
    EXPECT_EQ(ValueObject<JString>(table.getValue(1)).getDataCopy(), JString(L"int"));
    EXPECT_EQ(ValueObject<JString>(table.getValue(static_cast<unsigned char>(1))).getDataCopy(), JString(L"byte"));
    table.put(JString(L"name"), 5);
    EXPECT_EQ(ValueObject<int>(table.getValue(JString(L"name"))).getDataCopy(), 5);
}

TEST(RelayContainers, TableEquality)
{
    Hashtable a;
    a.put(1, 10);
    a.put(2, JString(L"x"));
    Hashtable reordered;
    reordered.put(2, JString(L"x"));
    reordered.put(1, 10);
    EXPECT_EQ(a, reordered);
    Hashtable other(a);
    other.put(1, 11);
    EXPECT_NE(a, other);
    Hashtable bigger(a);
    bigger.put(3, 3);
    // Every entry of the smaller table is also in the bigger one, so comparing entries from one
    // side alone would miss the difference; both directions are checked.
    EXPECT_NE(a, bigger);
    EXPECT_NE(bigger, a);

    Hashtable withNull(a);
    withNull.put(9, Object());
    const Hashtable copy(withNull);
    // One null value is enough to make a table unequal to its own copy, so equality cannot confirm
    // that such a table was copied.
    EXPECT_NE(withNull, copy);
}

TEST(RelayContainers, MergeAndNestedTables)
{
    Hashtable inner;
    inner.put(0, JString(L"tower_added"));
    inner.put(1, 3);
    Hashtable outer;
    outer.put(245, inner);
    outer.put(254, 2);
    Hashtable extra;
    extra.put(254, 1);
    extra.put(7, true);
    // Key 254 exists in both tables, so its value changes from 2 to 1 in place, while the new key
    // 7 goes to the end.
    outer.merge(extra);
    EXPECT_EQ(printed(outer), L"{245={0=\"tower_added\", 1=3}, 254=1, 7=true}");
    EXPECT_EQ(printed(outer, true),
              L"{(int)245=(Hashtable){(int)0=(JString)\"tower_added\", (int)1=(int)3}, (int)254=(int)1, "
              L"(int)7=(bool)true}");
    // Merging a table into itself finds each key already present, so the size stays 3.
    outer.merge(outer);
    EXPECT_EQ(outer.getSize(), 3u);

    const JString names[] = {JString(L"a"), JString(L"b")};
    Hashtable arrays;
    arrays.put(static_cast<unsigned char>(1), names, 2);
    EXPECT_EQ(printed(arrays), L"{1=[\"a\", \"b\"]}");
}

TEST(RelayContainers, DictionaryTypes)
{
    Dictionary<unsigned char, Object> parameters;
    EXPECT_EQ(parameters.typeToString(), JString(L"(Dictionary<uchar, Object>)"));
    parameters.put(1, Helpers::ValueToObject::get(5));
    parameters.put(2, Helpers::ValueToObject::get(JString(L"room")));
    EXPECT_EQ(printed(parameters, true), L"{1=5, 2=\"room\"}");
    ASSERT_NE(parameters.getValue(1), nullptr);
    // The dictionary turns the literal 1 into its unsigned char key type. The underlying hashtable
    // sees an int key instead and finds nothing.
    EXPECT_EQ(parameters.getHashtable().getValue(1), nullptr);

    // A plain copy takes the shared types with it.
    DictionaryBase plain(parameters);
    EXPECT_EQ(plain.typeToString(), JString(L"(Dictionary<uchar, Object>)"));
    EXPECT_TRUE(plain.compare(parameters));

    // The arrays describe nesting from the outside in: byte keys to a dictionary, then int keys to
    // strings. The dimension of 1 on the second level adds the * to JString.
    const unsigned char keys[] = {TypeCode::BYTE, TypeCode::INTEGER};
    const unsigned char values[] = {TypeCode::DICTIONARY, TypeCode::STRING};
    const unsigned int dimensions[] = {0, 1};
    const DictionaryBase nested(keys, values, dimensions, 2);
    EXPECT_EQ(nested.typeToString(), JString(L"(Dictionary<uchar, Dictionary<int, JString*>>)"));
    DictionaryBase* copies = nested.copy(1);
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(copies[0].typeToString(), nested.typeToString());
    // The array returned by copy() belongs to the caller and is released through MemoryManagement.
    MemoryManagement::deallocateArray(copies);
    EXPECT_EQ(DictionaryBase().typeToString(), JString(L"(Dictionary<>)"));
}

TEST(RelayContainers, DictionaryPrintsItsEntriesWithoutPrefixes)
{
    Hashtable inner;
    inner.put(1, 2);
    Dictionary<unsigned char, Object> parameters;
    parameters.put(245, Helpers::ValueToObject::get(inner));
    // The dictionary leaves out prefixes for its own entries even when types are requested, but
    // the hashtable inside still prints them.
    EXPECT_EQ(printed(parameters, true), L"{245={(int)1=(int)2}}");
    const Object wrapped(&parameters, TypeCode::DICTIONARY, 0, true);
    // Wrapped in an Object, the same dictionary gains its type as a prefix, once, ahead of the
    // braces.
    EXPECT_EQ(printed(wrapped, true), L"(Dictionary<uchar, Object>){245={(int)1=(int)2}}");
    EXPECT_EQ(wrapped, Object(wrapped));
}
