#pragma once
// UTF-8 and UTF-32 conversions bounded by their lengths. Invalid input becomes
// U+FFFD; every step advances.

#include <cstddef>

namespace Relay {
namespace Common {
namespace Helpers {

constexpr wchar_t REPLACEMENT_CHARACTER = 0xFFFD;

// Bytes of the UTF-8 form of length characters.
std::size_t utf8Size(const wchar_t* text, std::size_t length);
// Writes the UTF-8 form (utf8Size bytes, no terminator).
void encodeUtf8(const wchar_t* text, std::size_t length, char* out);
// Characters in size bytes: a lead byte below 0x80 starts a 1-byte character,
// 110xxxxx a 2-byte, 1110xxxx a 3-byte, 11110xxx and above a 4-byte one, each
// cut short at the end of the bytes or at a byte that does not continue it.
std::size_t utf8Count(const char* bytes, std::size_t size);
// Bytes taken by the first count characters.
std::size_t utf8PrefixSize(const char* bytes, std::size_t size, std::size_t count);
// Writes utf8Count characters (no terminator); answers their number.
std::size_t decodeUtf8(const char* bytes, std::size_t size, wchar_t* out);

} // namespace Helpers
} // namespace Common
} // namespace Relay
