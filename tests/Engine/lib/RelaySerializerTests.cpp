// The realtime wire format: golden byte vectors both ways, malformed input
// refused without reading past its end, and values the int16 counts cannot carry.

#include "Dictionary.h"
#include "Hashtable.h"
#include "Helpers/DeSerializerImplementation.h"
#include "Helpers/SerializerImplementation.h"
#include "JString.h"
#include "MemoryManagement.h"
#include "Object.h"
#include "ValueObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Relay::Common;
using Helpers::DeSerializerImplementation;
using Helpers::SerializerImplementation;
using Bytes = std::vector<unsigned char>;

namespace {

// The wire type follows from the C++ type of the argument, so the casts in the callers matter:
// scalar(1) is written with code 0x69 in four bytes, scalar(short(-2)) with 0x6B in two.
template <typename T>
Object scalar(T value)
{
    return Helpers::ValueToObject::get(value);
}

// A new writer per call makes the returned bytes those of this value alone. The check is an EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
Bytes written(const Object& value)
{
    SerializerImplementation writer;
    EXPECT_TRUE(writer.serialize(value));
    return Bytes(writer.getData(), writer.getData() + writer.getSize());
}

// Reads one value from an exactly sized heap copy, so any read past the end shows.
bool readOne(const Bytes& bytes, Object& value, std::size_t* used = nullptr)
{
    // Empty input still gets a one-byte block, but the reader is told a size of 0, so even one
    // byte taken from it counts as reading past the end.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size() ? bytes.size() : 1]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    DeSerializerImplementation reader(exact.get(), bytes.size());
    const bool ok = reader.readValue(value);
    // The position is reported after a refused read too; the tests of cut and malformed input
    // check that it never passes the length given.
    if (used)
        *used = reader.getPosition();
    return ok;
}

// The text carries the type in front, as in "(bool)true", so comparing two printed values compares
// their types along with their contents.
std::wstring printed(const Object& value)
{
    return value.toString(true).chars();
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One value and its exact encoding. make is a function rather than a stored Object, so each test
// builds the value afresh.
struct Golden {
    const char* name;
    std::function<Object()> make;
    Bytes bytes;
};

// Two tests share these vectors, which sets two rules for a new entry: reading the bytes and
// writing the result must give the same bytes again, and no shorter prefix may be a complete
// value. Forms that the reader accepts but the writer changes belong in
// ReadingNormalisesWhatItAccepts.
std::vector<Golden> goldenVectors()
{
    return {
        {"int 1", [] { return scalar(1); }, {0x69, 0, 0, 0, 1}},
        {"short -2", [] { return scalar(short(-2)); }, {0x6B, 0xFF, 0xFE}},
        {"true", [] { return scalar(true); }, {0x6F, 1}},
        {"null", [] { return Object(); }, {0x2A}},
        {"byte", [] { return scalar(static_cast<unsigned char>(0x9C)); }, {0x62, 0x9C}},
        {"long", [] { return scalar(0x0102030405060708LL); }, {0x6C, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"float", [] { return scalar(1.0f); }, {0x66, 0x3F, 0x80, 0, 0}},
        {"double", [] { return scalar(-2.0); }, {0x64, 0xC0, 0, 0, 0, 0, 0, 0, 0}},
        {"string", [] { return scalar(JString(L"abc")); }, {0x73, 0, 3, 'a', 'b', 'c'}},
        {"empty string", [] { return scalar(JString()); }, {0x73, 0, 0}},
        {"two-byte text", [] { return scalar(JString(L"\u00e9")); }, {0x73, 0, 2, 0xC3, 0xA9}},
        {"table", [] {
             // After 0x68 and the two-byte entry count 0, 1, key and value each bring their own
             // code: 0x69 with four bytes for the key 0, then 0x73, the length 0, 5 and the text.
             Hashtable table;
             table.put(0, JString(L"fight"));
             return scalar(table);
         }, {0x68, 0, 1, 0x69, 0, 0, 0, 0, 0x73, 0, 5, 'f', 'i', 'g', 'h', 't'}},
        {"byte array", [] {
             // Byte arrays have their own code, 0x78, and a four-byte length where the other
             // arrays have a two-byte count. That is why 40000 bytes can be written further down
             // while 32768 ints cannot.
             const unsigned char three[] = {7, 8, 9};
             return Object(three, 3);
         }, {0x78, 0, 0, 0, 3, 7, 8, 9}},
        {"int array", [] {
             // The element code 0x69 stands once, after the count, and the elements follow as bare
             // four-byte numbers.
             const int pair[] = {1, 2};
             return Object(pair, TypeCode::INTEGER, 0, 2, true);
         }, {0x79, 0, 2, 0x69, 0, 0, 0, 1, 0, 0, 0, 2}},
        {"2x2 short array", [] {
             // Here the argument 2 is the number of dimensions, and sizes gives the length of
             // each. On the wire the outer array names 0x79 once as its element type, so each row
             // starts at its count: 0, 2, 0x6B, then two shorts, with -1 as 0xFF, 0xFF.
             const short first[] = {1, 2};
             const short second[] = {3, -1};
             const void* rows[] = {first, second};
             const int sizes[] = {2, 2};
             return Object(rows, TypeCode::SHORT, 0, 2, sizes, true);
         }, {0x79, 0, 2, 0x79, 0, 2, 0x6B, 0, 1, 0, 2, 0, 2, 0x6B, 0, 3, 0xFF, 0xFF}},
        {"object array", [] {
             // Unlike a typed array, an object array has no element code after its count. Each
             // element carries its own, so an int and a null (0x2A) can stand side by side.
             const Object elements[] = {scalar(7), Object()};
             return Object(elements, TypeCode::OBJECT, 0, 2, true);
         }, {0x7A, 0, 2, 0x69, 0, 0, 0, 7, 0x2A}},
        {"string array", [] {
             const JString names[] = {JString(L"a"), JString(L"bc")};
             return Helpers::ValueToObject::get(names, 2);
         }, {0x79, 0, 2, 0x73, 0, 1, 'a', 0, 2, 'b', 'c'}},
        {"dictionary", [] {
             // The header gives the key type 0x62 and 0x00 for Object values. The key is therefore
             // written bare as 0x01, while the value, whose type the header leaves open, brings
             // its code 0x69.
             Dictionary<unsigned char, Object> parameters;
             parameters.put(1, scalar(5));
             return Object(&parameters, TypeCode::DICTIONARY, 0, true);
         }, {0x44, 0x62, 0x00, 0, 1, 0x01, 0x69, 0, 0, 0, 5}},
        {"nested dictionary", [] {
             // The type arrays have one entry per nesting level, outermost first. The outer header
             // spells out the whole chain, 0x44, 0x62, 0x44, 0x69, 0x73. After the count and the
             // key 9, the inner dictionary repeats its types 0x69, 0x73 without another 0x44, then
             // gives its own count, key and text.
             const unsigned char innerKeys[] = {TypeCode::INTEGER};
             const unsigned char innerValues[] = {TypeCode::STRING};
             const unsigned int innerDimensions[] = {0};
             DictionaryBase inner(innerKeys, innerValues, innerDimensions, 1);
             inner.getHashtable().put(3, JString(L"x"));
             const unsigned char keys[] = {TypeCode::BYTE, TypeCode::INTEGER};
             const unsigned char values[] = {TypeCode::DICTIONARY, TypeCode::STRING};
             const unsigned int dimensions[] = {0, 0};
             DictionaryBase outer(keys, values, dimensions, 2);
             outer.getHashtable().putObjects(scalar(static_cast<unsigned char>(9)),
                                             Object(&inner, TypeCode::DICTIONARY, 0, true));
             return Object(&outer, TypeCode::DICTIONARY, 0, true);
         }, {0x44, 0x62, 0x44, 0x69, 0x73, 0, 1, 9, 0x69, 0x73, 0, 1, 0, 0, 0, 3, 0, 1, 'x'}},
    };
}

} // namespace

TEST(RelaySerializer, GoldenVectorsBothWays)
{
    for (const Golden& golden : goldenVectors()) {
        SCOPED_TRACE(golden.name);
        const Object value = golden.make();
        // Makes sure that a factory yields a null value exactly where the vector is the null code,
        // before anything is compared.
        ASSERT_EQ(value.getType() == TypeCode::NIL, golden.bytes[0] == 0x2A);
        EXPECT_EQ(written(value), golden.bytes);
        Object read;
        std::size_t used = 0;
        ASSERT_TRUE(readOne(golden.bytes, read, &used));
        EXPECT_EQ(used, golden.bytes.size());
        EXPECT_EQ(printed(read), printed(value));
        // Writing the value that was read shows whether the reader kept what the writer needs,
        // such as element types and dimensions, beyond what the printed text reveals.
        EXPECT_EQ(written(read), golden.bytes);
    }
}

// Covers input that is accepted although its bytes may differ from what the writer would produce.
// A repeated key keeps the last value: two entries for the int 1, with bytes 4 and then 6, become
// one entry with 6. A null key drops its entry, but the value behind it is still consumed, or the
// next read would start in the wrong place.
TEST(RelaySerializer, ReadingNormalisesWhatItAccepts)
{
    struct Case {
        const char* name;
        Bytes input;
        std::wstring printed;
        Bytes rewritten;
    };
    const Case cases[] = {
        {"bool byte 05", {0x6F, 5}, L"(bool)true", {0x6F, 1}},
        {"repeated key", {0x68, 0, 2, 0x69, 0, 0, 0, 1, 0x62, 4, 0x69, 0, 0, 0, 1, 0x62, 6},
         L"(Hashtable){(int)1=(uchar)6}", {0x68, 0, 1, 0x69, 0, 0, 0, 1, 0x62, 6}},
        {"null key dropped", {0x68, 0, 1, 0x2A, 0x62, 4}, L"(Hashtable){}", {0x68, 0, 0}},
        {"empty object array", {0x7A, 0, 0}, L"(NULL)NULL", {0x2A}},
        {"empty typed array", {0x79, 0, 0, 0x69}, L"(int)[]", {0x79, 0, 0, 0x69}},
        {"byte array as typed array", {0x79, 0, 2, 0x62, 1, 2}, L"(uchar)[1, 2]", {0x78, 0, 0, 0, 2, 1, 2}},
        {"text ending in a lone F0", {0x73, 0, 2, 'a', 0xF0}, L"(JString)\"a\ufffd\"", {0x73, 0, 4, 'a', 0xEF, 0xBF, 0xBD}},
        {"object key 0 in a header", {0x44, 0x00, 0x00, 0, 1, 0x69, 0, 0, 0, 1, 0x2A},
         L"(Dictionary<Object, Object>){1=NULL}", {0x44, 0x00, 0x00, 0, 1, 0x69, 0, 0, 0, 1, 0x2A}},
        {"custom value without factory", {0x63, 5, 0, 2, 1, 2}, L"(NULL)NULL", {0x2A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object read;
        std::size_t used = 0;
        ASSERT_TRUE(readOne(c.input, read, &used));
        EXPECT_EQ(used, c.input.size());
        EXPECT_EQ(printed(read), c.printed);
        EXPECT_EQ(written(read), c.rewritten);
    }
    // A byte array comes back as element type BYTE with one dimension, the length being in the
    // sizes; it has no type of its own in memory.
    Object bytes;
    ASSERT_TRUE(readOne({0x78, 0, 0, 0, 3, 1, 2, 3}, bytes));
    EXPECT_EQ(bytes.getType(), TypeCode::BYTE);
    EXPECT_EQ(bytes.getDimensions(), 1u);
    EXPECT_EQ(bytes.getSizes()[0], 3);
}

TEST(RelaySerializer, EveryTruncationIsRefused)
{
    for (const Golden& golden : goldenVectors()) {
        SCOPED_TRACE(golden.name);
        // Runs from the empty input to one byte short. For "int 1", five bytes long, the lengths
        // are 0 to 4.
        for (std::size_t length = 0; length < golden.bytes.size(); ++length) {
            const Bytes cut(golden.bytes.begin(), golden.bytes.begin() + static_cast<long>(length));
            // Starting from an int makes a target that was reset to null by a refused read stand
            // out from one left alone.
            Object read = scalar(1);
            std::size_t used = 0;
            EXPECT_FALSE(readOne(cut, read, &used)) << length;
            EXPECT_EQ(read.getType(), TypeCode::INTEGER) << "a refused read leaves the target alone";
            EXPECT_LE(used, length);
        }
    }
}

namespace {

// The result is 3 * depth + 5 bytes long, 125 for a depth of 40, and is well formed at any depth,
// so a refusal can come from the depth alone.
Bytes nested(int depth)
{
    // depth object arrays, each holding the next, around an int.
    Bytes bytes;
    for (int i = 0; i < depth; ++i)
        bytes = bytes + Bytes{0x7A, 0, 1};
    return bytes + Bytes{0x69, 0, 0, 0, 1};
}

} // namespace

// Counts are signed, so 0xFF, 0xFF is -1. A count is also held against the bytes left: 0x7F, 0xFF
// announces 32767 longs where eight bytes follow. Sub-arrays must agree in length and element
// type, and an empty array of arrays is refused since no row follows to name the innermost type.
TEST(RelaySerializer, MalformedInputIsRefused)
{
    struct Case {
        const char* name;
        Bytes input;
    };
    const Case cases[] = {
        {"string count -1", {0x73, 0xFF, 0xFF}},
        {"table count -1", {0x68, 0xFF, 0xFF}},
        {"typed array count -1", {0x79, 0xFF, 0xFF, 0x69}},
        {"object array count -1", {0x7A, 0xFF, 0xFF}},
        {"dictionary count -1", {0x44, 0x62, 0x69, 0xFF, 0xFF}},
        {"byte array length 2^31 - 1", {0x78, 0x7F, 0xFF, 0xFF, 0xFF, 1, 2}},
        {"byte array length -1", {0x78, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"count larger than the bytes left", {0x79, 0x7F, 0xFF, 0x6C, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"table count larger than the bytes left", {0x68, 0x40, 0x00, 0x2A, 0x2A}},
        {"unknown code", {0x01}},
        {"wire-only code as a value", {0x68, 0, 1, 0x69, 0, 0, 0, 1, 0x05}},
        {"unknown code inside an object array", {0x7A, 0, 2, 0x69, 0, 0, 0, 1, 0x51, 0x2A}},
        {"unknown element type", {0x79, 0, 1, 0x51, 0}},
        {"object elements in a typed array", {0x79, 0, 1, 0x7A, 0x2A}},
        {"empty array of arrays", {0x79, 0, 0, 0x79}},
        {"uneven sub-arrays", {0x79, 0, 2, 0x79, 0, 2, 0x6B, 0, 1, 0, 2, 0, 1, 0x6B, 0, 3}},
        {"sub-arrays of other types", {0x79, 0, 2, 0x79, 0, 1, 0x6B, 0, 1, 0, 1, 0x62, 3}},
        {"unknown key type in a header", {0x44, 0x51, 0x69, 0, 0}},
        {"dimensions before object values", {0x44, 0x62, 0x79, 0x00, 0, 0}},
        {"dictionary header without end", {0x44, 0x62, 0x44, 0x62, 0x44}},
        {"40 levels deep", nested(40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object read;
        std::size_t used = 0;
        EXPECT_FALSE(readOne(c.input, read, &used));
        EXPECT_EQ(read.getType(), TypeCode::NIL);
        EXPECT_LE(used, c.input.size());
    }
    Object read;
    // Together with the case of 40 levels this places the depth limit somewhere from 30 up to 39,
    // without fixing the exact number.
    EXPECT_TRUE(readOne(nested(30), read));
}

// Failure sticks to the reader. After the unknown code 0x01 a complete int follows, yet it is
// refused: the length of an unknown value cannot be known, so neither can the start of the next
// one.
TEST(RelaySerializer, AFailedReaderRefusesWhatFollows)
{
    const Bytes bytes{0x01, 0x69, 0, 0, 0, 1};
    DeSerializerImplementation reader(bytes.data(), bytes.size());
    Object value;
    EXPECT_FALSE(reader.readValue(value));
    EXPECT_TRUE(reader.hasFailed());
    EXPECT_FALSE(reader.readValue(value));
    unsigned char byte = 0;
    EXPECT_FALSE(reader.readByte(byte));

    // The counterpart: successful reads follow one another through the same buffer, five bytes and
    // then two. Reading at the end fails and leaves the earlier false in the target.
    const Bytes two{0x69, 0, 0, 0, 1, 0x6F, 0};
    DeSerializerImplementation sequence(two.data(), two.size());
    Object first;
    Object second;
    EXPECT_TRUE(sequence.readValue(first));
    EXPECT_TRUE(sequence.readValue(second));
    EXPECT_EQ(sequence.getRemaining(), 0u);
    EXPECT_FALSE(sequence.readValue(second));
    EXPECT_EQ(printed(second), L"(bool)false");
}

// The largest two-byte count is 32767. For text it counts encoded bytes, not characters, so 16384
// characters of two bytes make 32768 and are refused. Other cases have no wire form, whatever
// their size.
TEST(RelaySerializer, ValuesTheCountsCannotCarryAreRefused)
{
    struct Case {
        const char* name;
        std::function<Object()> make;
        bool writable;
    };
    const Case cases[] = {
        {"text of 32767 bytes", [] { return scalar(JString(std::wstring(32767, L'a').c_str())); }, true},
        {"text of 32768 bytes", [] { return scalar(JString(std::wstring(32768, L'a').c_str())); }, false},
        {"text of 16384 two-byte characters", [] { return scalar(JString(std::wstring(16384, L'\u00e9').c_str())); }, false},
        {"object array of 32768", [] {
             std::vector<Object> values(32768);
             return Object(values.data(), TypeCode::OBJECT, 0, 32768, true);
         }, false},
        {"object array of 32767", [] {
             std::vector<Object> values(32767);
             return Object(values.data(), TypeCode::OBJECT, 0, 32767, true);
         }, true},
        {"int array of 32768", [] {
             std::vector<int> values(32768, 1);
             return Object(values.data(), TypeCode::INTEGER, 0, 32768, true);
         }, false},
        {"byte array of 40000", [] {
             std::vector<unsigned char> values(40000, 1);
             return Object(values.data(), 40000);
         }, true},
        {"object array of two levels", [] {
             Object row[1] = {scalar(1)};
             const void* rows[] = {row};
             const int sizes[] = {1, 1};
             return Object(rows, TypeCode::OBJECT, 0, 2, sizes, true);
         }, false},
        {"array of arrays with an empty first level", [] {
             // With a first level of 0 there is no row that could name the element type; the
             // reader refuses the matching bytes 0x79, 0, 0, 0x79 as well.
             const int sizes[] = {0, 3};
             return Object(nullptr, TypeCode::INTEGER, 0, 2, sizes, true);
         }, false},
        {"scalar object", [] {
             Object* inner = MemoryManagement::allocateArray<Object>(1);
             return Object(inner, TypeCode::OBJECT, 0, false);
         }, false},
        {"dictionary without declared types", [] {
             DictionaryBase untyped;
             return Object(&untyped, TypeCode::DICTIONARY, 0, true);
         }, false},
        {"dictionary entry unlike its types", [] {
             // The entry goes in through the underlying table, past the typed interface. Its key
             // is an int while the header would promise one-byte keys, so written bare it could
             // not be read back.
             Dictionary<unsigned char, Object> parameters;
             parameters.getHashtable().put(1, 2);
             return Object(&parameters, TypeCode::DICTIONARY, 0, true);
         }, false},
        {"40 levels deep", [] {
             // Each round wraps the value in a one-element object array, the shape that nested(40)
             // has on the reading side.
             Object value = scalar(1);
             for (int i = 0; i < 40; ++i)
                 value = Object(&value, TypeCode::OBJECT, 0, 1, true);
             return value;
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerializerImplementation writer;
        // A small value goes first so that a refusal has something to preserve: the writer must
        // fall back to these five bytes, not to an empty buffer.
        ASSERT_TRUE(writer.serialize(scalar(7)));
        EXPECT_EQ(writer.serialize(c.make()), c.writable);
        if (!c.writable) {
            // Nothing of the refused value stays behind the earlier one.
            EXPECT_EQ(Bytes(writer.getData(), writer.getData() + writer.getSize()), (Bytes{0x69, 0, 0, 0, 7}));
        }
    }
}

// writeBigEndian adds the bytes of a number without a type code, and the false passed to serialize
// leaves out the code 0x73 of the text. Six bytes of numbers are thus followed by the length 0, 1
// and 'a', which the printed list shows as the decimal 97.
TEST(RelaySerializer, WriterAppendsBigEndianNumbersAndPrintsItsBytes)
{
    SerializerImplementation writer;
    const short code = 0x0102;
    const int value = -2;
    ASSERT_TRUE(writer.writeBigEndian(&code, sizeof code));
    ASSERT_TRUE(writer.writeBigEndian(&value, sizeof value));
    ASSERT_TRUE(writer.serialize(scalar(JString(L"a")), false));
    EXPECT_EQ(Bytes(writer.getData(), writer.getData() + writer.getSize()),
              (Bytes{1, 2, 0xFF, 0xFF, 0xFF, 0xFE, 0, 1, 'a'}));
    EXPECT_EQ(writer.toString(), JString(L"[1, 2, 255, 255, 255, 254, 0, 1, 97]"));

    DeSerializerImplementation reader(writer.getData(), static_cast<std::size_t>(writer.getSize()));
    short readCode = 0;
    int readValue = 0;
    Object text;
    ASSERT_TRUE(reader.readShort(readCode));
    ASSERT_TRUE(reader.readInt(readValue));
    // The bytes hold no code for this text, so the caller has to name the type, and the reads must
    // follow the order of the writes.
    ASSERT_TRUE(reader.readUntypedValue(TypeCode::STRING, text));
    EXPECT_EQ(readCode, 0x0102);
    EXPECT_EQ(readValue, -2);
    EXPECT_EQ(printed(text), L"(JString)\"a\"");
}
