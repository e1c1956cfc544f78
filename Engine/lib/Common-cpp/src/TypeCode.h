#pragma once
// Type codes of the realtime client's values, as on the wire.

namespace Relay {
namespace Common {
namespace TypeCode {

constexpr unsigned char NIL = '*';
constexpr unsigned char BYTE = 'b';
constexpr unsigned char BOOLEAN = 'o';
constexpr unsigned char SHORT = 'k';
constexpr unsigned char INTEGER = 'i';
constexpr unsigned char LONG = 'l';
constexpr unsigned char FLOAT = 'f';
constexpr unsigned char DOUBLE = 'd';
constexpr unsigned char STRING = 's';
constexpr unsigned char HASHTABLE = 'h';
constexpr unsigned char DICTIONARY = 'D';
constexpr unsigned char OBJECT = 'z';
constexpr unsigned char CUSTOM = 'c';
// Wire only: never held by an Object.
constexpr unsigned char BYTE_ARRAY = 'x';
constexpr unsigned char ARRAY = 'y';

// The seven number kinds (byte, bool, short, int, long, float, double): held
// inline by an Object and written without a length.
constexpr bool isNumber(unsigned char type)
{
    return type == BYTE || type == BOOLEAN || type == SHORT || type == INTEGER || type == LONG || type == FLOAT
        || type == DOUBLE;
}

// The name printed for a code ("unknown type" for any other).
const wchar_t* name(unsigned char type);

} // namespace TypeCode
} // namespace Common
} // namespace Relay
