// Typed values of the realtime client: construction rules, deep copies,
// equality, printing and the typed reads the co-op commands rely on.

#include "Hashtable.h"
#include "Helpers/TypeName.h"
#include "JString.h"
#include "KeyObject.h"
#include "MemoryManagement.h"
#include "Object.h"
#include "ValueObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace Relay::Common;

namespace {

// The JString returned by toString is a temporary that lives until the end of this expression, so
// its characters are copied into the wstring before they go away. Returning the raw pointer
// instead would leave it dangling.
std::wstring printed(const ToString& value, bool withTypes)
{
    return value.toString(withTypes).chars();
}

// The C++ type of the argument selects the type code of the Object. That is why the tests cast so
// carefully: scalar(5) is an int, scalar(short(5)) a short, and a static_cast to unsigned char
// makes a byte.
template <typename T>
Object scalar(T value)
{
    return Helpers::ValueToObject::get(value);
}

// A rows x columns int array whose element (r, c) is r * 10 + c.
Object intGrid(int rows, int columns)
{
    // A two-dimensional value is a table of row pointers, not one flat block: the outer array
    // holds void* entries and each row is allocated on its own. The deep copy test walks this
    // layout by hand.
    void** entries = MemoryManagement::allocateArray<void*>(rows);
    for (int r = 0; r < rows; ++r) {
        int* row = MemoryManagement::allocateArray<int>(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = r * 10 + c;
        entries[r] = row;
    }
    const int sizes[] = {rows, columns};
    // The last argument is false for these freshly allocated blocks and true wherever a test
    // passes arrays from its own stack. This function keeps no pointer and frees nothing
    // afterwards, so the blocks stay with the Object.
    return Object(entries, TypeCode::INTEGER, 0, 2, sizes, false);
}

} // namespace

TEST(RelayObject, PrintsWithAndWithoutTypePrefixes)
{
    Hashtable command;
    command.put(0, JString(L"tower_added"));
    const int pair[] = {1, 2};
    Object objects[2] = {scalar(7), Object()};
    struct Case {
        const char* name;
        Object value;
        const wchar_t* plain;
        const wchar_t* typed;
    };
    // Each row gives a value with its text without and with types. Floating values carry six
    // decimals, so 1.5f becomes 1.500000. An int array names its element type once, in front,
    // while an Object array and a table name the type of each entry, because those can differ from
    // one entry to the next. In the grid, element (1, 0) is 1 * 10 + 0 and prints as 10.
    const Case cases[] = {
        {"null", Object(), L"NULL", L"(NULL)NULL"},
        {"int", scalar(7), L"7", L"(int)7"},
        {"short", scalar(short(-2)), L"-2", L"(short)-2"},
        {"byte", scalar(static_cast<unsigned char>(200)), L"200", L"(uchar)200"},
        {"bool", scalar(true), L"true", L"(bool)true"},
        {"long", scalar(-5000000000LL), L"-5000000000", L"(longlong)-5000000000"},
        {"float", scalar(1.5f), L"1.500000", L"(float)1.500000"},
        {"double", scalar(-0.25), L"-0.250000", L"(double)-0.250000"},
        {"string", scalar(JString(L"abc")), L"\"abc\"", L"(JString)\"abc\""},
        {"int array", Object(pair, TypeCode::INTEGER, 0, 2, true), L"[1, 2]", L"(int)[1, 2]"},
        {"grid", intGrid(2, 2), L"[[0, 1], [10, 11]]", L"(int)[[0, 1], [10, 11]]"},
        {"objects", Object(objects, TypeCode::OBJECT, 0, 2, true), L"[7, NULL]", L"(Object)[(int)7, (NULL)NULL]"},
        {"table", scalar(command), L"{0=\"tower_added\"}", L"(Hashtable){(int)0=(JString)\"tower_added\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printed(c.value, false), c.plain);
        EXPECT_EQ(printed(c.value, true), c.typed);
    }
}

// The number of digits grows with the magnitude, so the text has no short fixed length: 3e38 needs
// 39 digits, a point and six decimals. A buffer sized for everyday numbers would cut the text or
// be overrun.
TEST(RelayObject, FloatPrintsInFullWhateverItsSize)
{
    // "%f" of 3e38 has 46 characters.
    const std::wstring text = printed(scalar(3e38f), false);
    EXPECT_EQ(text.size(), 46u);
    // A float holds 3e38 only approximately and the later digits show it, so just the leading
    // digits, the decimals and the length are compared.
    EXPECT_EQ(text.substr(0, 4), L"3000");
    EXPECT_EQ(text.substr(text.size() - 7), L".000000");
    // As a double, 1e300 has 301 digits before the point, followed by the point and six zeros.
    EXPECT_EQ(printed(scalar(1e300), false).size(), 301u + 7u);
}

// A request that cannot be met does not throw; it gives the same state as a default Object: type
// NIL, no dimensions, size 0 and no data. Callers can therefore detect a refused construction by
// its type alone.
TEST(RelayObject, ConstructionRequests)
{
    const int three[] = {1, 2, 3};
    // The multi-dimensional constructor takes a pointer to its sizes, so even a single length
    // needs a variable with an address.
    const int sizeThree = 3;
    const int sizeZero = 0;
    const int negative = -1;
    struct Case {
        const char* name;
        Object value;
        unsigned char type;
        unsigned int dimensions;
        int size;
        bool hasData;
    };
    // Missing data is judged together with the size: a null pointer with length 0 is a valid empty
    // int array and keeps its type and its one dimension, while the same pointer with length 3 is
    // refused. A scalar has 0 dimensions but reports size 1, which sets it apart from both the
    // null value and an array of one element.
    const Case cases[] = {
        {"null", Object(), TypeCode::NIL, 0, 0, false},
        {"empty array", Object(nullptr, TypeCode::INTEGER, 0, 1, &sizeZero, true), TypeCode::INTEGER, 1, 0, false},
        {"array without data", Object(nullptr, TypeCode::INTEGER, 0, 1, &sizeThree, true), TypeCode::NIL, 0, 0, false},
        {"scalar without data", Object(nullptr, TypeCode::INTEGER, 0, true), TypeCode::NIL, 0, 0, false},
        {"negative size", Object(three, TypeCode::INTEGER, 0, 1, &negative, true), TypeCode::NIL, 0, 0, false},
        {"unknown type", Object(three, 'q', 0, true), TypeCode::NIL, 0, 0, false},
        {"wire-only type", Object(three, TypeCode::BYTE_ARRAY, 0, 1, &sizeThree, true), TypeCode::NIL, 0, 0, false},
        {"custom type without factory", Object(three, TypeCode::CUSTOM, 9, true), TypeCode::NIL, 0, 0, false},
        {"no sizes", Object(three, TypeCode::INTEGER, 0, 1, nullptr, true), TypeCode::NIL, 0, 0, false},
        {"int array", Object(three, TypeCode::INTEGER, 0, 3, true), TypeCode::INTEGER, 1, 3, true},
        {"scalar", scalar(4), TypeCode::INTEGER, 0, 1, true},
        {"byte array", Object(reinterpret_cast<const unsigned char*>("abcd"), 4), TypeCode::BYTE, 1, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getType(), c.type);
        EXPECT_EQ(c.value.getDimensions(), c.dimensions);
        // The first size is read for every row, also for values with no dimensions, so getSizes
        // must point at a readable entry even for a null Object.
        EXPECT_EQ(c.value.getSizes()[0], c.size);
        EXPECT_EQ(c.value.getData() != nullptr, c.hasData);
        // This also covers the row that asked for custom type 9: once refused, the value must not
        // keep the number it was given.
        EXPECT_EQ(c.value.getCustomType(), 0);
    }
}

// Two values are equal when type, dimensions, sizes and contents all agree; no numeric conversion
// takes place. Null is equal to nothing, not even to another null.
TEST(RelayObject, Equality)
{
    const int pair[] = {1, 2};
    const int other[] = {1, 3};
    const short shortPair[] = {1, 2};
    // The rule for null carries over to containers: a table holding a null differs from another
    // copy of itself, because its entries are compared as Objects.
    Hashtable withNull;
    withNull.put(1, Object());
    struct Case {
        const char* name;
        Object a;
        Object b;
        bool equal;
    };
    // The grids of 2 x 3 and 3 x 2 both hold six ints, so an element count alone could not tell
    // them apart. The not-a-number row shows that scalars are compared by value: both sides have
    // the same bytes and still differ.
    const Case cases[] = {
        {"two nulls", Object(), Object(), false},
        {"int 5 and int 5", scalar(5), scalar(5), true},
        {"int 5 and short 5", scalar(5), scalar(short(5)), false},
        {"int 1 and byte 1", scalar(1), scalar(static_cast<unsigned char>(1)), false},
        {"int 5 and int 6", scalar(5), scalar(6), false},
        {"scalar and one-element array", scalar(1), Object(pair, TypeCode::INTEGER, 0, 1, true), false},
        {"equal arrays", Object(pair, TypeCode::INTEGER, 0, 2, true), Object(pair, TypeCode::INTEGER, 0, 2, true), true},
        {"arrays of other values", Object(pair, TypeCode::INTEGER, 0, 2, true), Object(other, TypeCode::INTEGER, 0, 2, true), false},
        {"arrays of other types", Object(pair, TypeCode::INTEGER, 0, 2, true), Object(shortPair, TypeCode::SHORT, 0, 2, true), false},
        {"arrays of other lengths", Object(pair, TypeCode::INTEGER, 0, 2, true), Object(pair, TypeCode::INTEGER, 0, 1, true), false},
        {"equal grids", intGrid(2, 3), intGrid(2, 3), true},
        {"grids of other shapes", intGrid(2, 3), intGrid(3, 2), false},
        {"strings", scalar(JString(L"ab")), scalar(JString(L"ab")), true},
        {"strings of other lengths", scalar(JString(L"ab")), scalar(JString(L"abc")), false},
        {"not a number", scalar(std::nan("")), scalar(std::nan("")), false},
        {"tables holding a null", scalar(withNull), scalar(withNull), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Equality is checked in both directions because the operands may differ in type or
        // length, and a comparison led by the left side alone could then give another answer when
        // they are swapped.
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(RelayObject, CopiesAreDeepAndIndependent)
{
    const Object source = intGrid(2, 3);
    {
        // The copy lives in its own scope, so it is changed and destroyed before source is
        // printed. Had it shared rows with source, the print below would show 99 or read freed
        // memory.
        Object copy(source);
        EXPECT_EQ(copy, source);
        EXPECT_EQ(copy.getSizes()[0], 2);
        EXPECT_EQ(copy.getSizes()[1], 3);
        void* const* sourceRows = static_cast<void* const*>(source.getData());
        void** copyRows = static_cast<void**>(copy.getData());
        EXPECT_NE(copyRows, sourceRows);
        // Different outer tables are not enough: a copy of just the pointer table would pass the
        // check above and still share every row.
        EXPECT_NE(copyRows[1], sourceRows[1]);
        // Element (1, 2) was 12. Changing it in the copy must make the two unequal and leave the
        // 12 in source.
        static_cast<int*>(copyRows[1])[2] = 99;
        EXPECT_NE(copy, source);
    }
    EXPECT_EQ(printed(source, false), L"[[0, 1, 2], [10, 11, 12]]");

    Object assigned;
    assigned = source;
    EXPECT_EQ(assigned, source);
    // Self-assignment goes through a reference. An assignment that released its old data before
    // copying would destroy its own source here.
    Object& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned, source);

    // An element of an Object array assigned its own container's value.
    Object inner[1] = {scalar(JString(L"x"))};
    Object outer(inner, TypeCode::OBJECT, 0, 1, true);
    // The target of the assignment lies inside the data of its source. The value of outer has to
    // be copied in full before the old content of element is released; the result is the former
    // one-element array nested in itself, hence two pairs of brackets.
    Object& element = static_cast<Object*>(outer.getData())[0];
    element = outer;
    EXPECT_EQ(printed(outer, false), L"[[\"x\"]]");
}

// A typed read takes the Object's value only when its type and its dimensions match T exactly.
// Otherwise the ValueObject is null and getDataCopy returns the default of T: 0, false, an empty
// string or table, or a null pointer. A reader that must tell a real 0 from a mismatch has to look
// at getType.
TEST(RelayObject, TypedReads)
{
    Hashtable table;
    table.put(0, JString(L"cmd"));
    const int ints[] = {4, 5};
    const Object intArray(ints, TypeCode::INTEGER, 0, 2, true);

    EXPECT_EQ(ValueObject<int>(scalar(5)).getDataCopy(), 5);
    EXPECT_EQ(ValueObject<int>(scalar(short(5))).getDataCopy(), 0);
    EXPECT_EQ(ValueObject<int>(scalar(short(5))).getType(), TypeCode::NIL);
    EXPECT_EQ(ValueObject<int>(intArray).getDataCopy(), 0);
    // The cast makes the argument a pointer to Object, so the overload taking a pointer is chosen.
    // A null pointer reads like a value of the wrong type, which lets a lookup result be passed on
    // without a test.
    EXPECT_EQ(ValueObject<int>(static_cast<const Object*>(nullptr)).getDataCopy(), 0);
    EXPECT_EQ(ValueObject<short>(scalar(short(-3))).getDataCopy(), -3);
    EXPECT_EQ(ValueObject<float>(scalar(2.5f)).getDataCopy(), 2.5f);
    EXPECT_EQ(ValueObject<float>(scalar(2.5)).getDataCopy(), 0.0f);
    EXPECT_TRUE(ValueObject<bool>(scalar(true)).getDataCopy());
    EXPECT_FALSE(ValueObject<bool>(scalar(1)).getDataCopy());
    EXPECT_EQ(ValueObject<unsigned char>(scalar(static_cast<unsigned char>(9))).getDataCopy(), 9);
    EXPECT_EQ(ValueObject<JString>(scalar(JString(L"go"))).getDataCopy(), JString(L"go"));
    EXPECT_EQ(ValueObject<JString>(scalar(3)).getDataCopy().length(), 0u);
    // After a mismatch the copy is an empty string but the address is null, so code using
    // getDataAddress has to test it before following it.
    EXPECT_EQ(ValueObject<JString>(scalar(3)).getDataAddress(), nullptr);
    EXPECT_EQ(ValueObject<Hashtable>(scalar(table)).getDataCopy(), table);
    EXPECT_EQ(ValueObject<Hashtable>(scalar(1)).getDataCopy().getSize(), 0u);
    ASSERT_NE(ValueObject<Hashtable>(scalar(table)).getDataAddress(), nullptr);
    EXPECT_EQ(KeyObject<int>(scalar(12)).getDataCopy(), 12);
    EXPECT_EQ(KeyObject<JString>(scalar(12)).getDataCopy().length(), 0u);

    // Reading an array type gives the caller a new array from MemoryManagement with its element
    // count recorded. The caller owns it and releases it with deallocateArray; after a mismatch
    // the pointer is null and there is nothing to release.
    int* copy = ValueObject<int*>(intArray).getDataCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(MemoryManagement::getArrayCount(copy), 2u);
    EXPECT_EQ(copy[0], 4);
    EXPECT_EQ(copy[1], 5);
    MemoryManagement::deallocateArray(copy);
    EXPECT_EQ(ValueObject<int*>(scalar(4)).getDataCopy(), nullptr);
    ValueObject<JString*> strings(scalar(4));
    EXPECT_EQ(strings.getDataAddress(), nullptr);
}

// Assignment treats a mismatch differently from construction: the typed object keeps its old value
// instead of becoming null. Thus 5 survives a short 9 and gives way to an int 8.
TEST(RelayObject, TypedAssignmentIgnoresOtherTypes)
{
    ValueObject<int> value(5);
    value = scalar(short(9));
    EXPECT_EQ(value.getDataCopy(), 5);
    value = scalar(8);
    EXPECT_EQ(value.getDataCopy(), 8);
    // Through the base reference the compiler sees an assignment between plain Objects. The type
    // rule has to hold on this path too, or getDataCopy would read a string's storage as an int.
    Object& asObject = value;
    asObject = scalar(JString(L"no"));
    EXPECT_EQ(value.getDataCopy(), 8);
    KeyObject<JString> key(JString(L"k"));
    key = scalar(1);
    EXPECT_EQ(key.getDataCopy(), JString(L"k"));
}

TEST(RelayObject, TypeNamesDropQualifiersAndClassKeys)
{
    // Namespaces, a leading class or struct and all spaces are removed, and a star becomes a pair
    // of brackets. In the fifth row C::D const* first loses C:: and then its space, giving
    // Dconst[]; the word const is kept, merely joined to the name.
    const std::pair<const char*, const char*> cases[] = {
        {"Relay::Common::Hashtable", "Hashtable"},
        {"class Relay::Common::Hashtable", "Hashtable"},
        {"Relay::Common::ValueObject<Relay::Common::JString>", "ValueObject<JString>"},
        {"Relay::Common::ValueObject<Relay::Common::JString*>", "ValueObject<JString[]>"},
        {"struct A::B<int, C::D const*>", "B<int,Dconst[]>"},
        {"std::map<int, Relay::Common::Object>", "map<int,Object>"},
        {"int", "int"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Helpers::reduceTypeName(c.first), c.second) << c.first;
    EXPECT_EQ(Hashtable().typeToString(), JString(L"(Hashtable)"));
    // The name comes from the C++ class, not from the value held: this object is null after the
    // mismatch and still reports ValueObject<JString>.
    EXPECT_EQ(ValueObject<JString>(scalar(1)).typeToString(), JString(L"(ValueObject<JString>)"));
    EXPECT_EQ(Object().typeToString(), JString(L"(Object)"));
}
