/*
 * Converts between wide characters holding one code point each and UTF-8 bytes. Encoding takes two
 * calls: utf8Size measures, the caller provides that many bytes, and encodeUtf8 fills them; both
 * replace invalid code points first, so their sizes agree. Counting, prefix measuring and decoding
 * all walk the bytes through step, so they split the same input into the same characters. No
 * function checks the size of the output buffer.
 */
#include "Helpers/Utf8.h"

#include <cstdint>

namespace Relay {
namespace Common {
namespace Helpers {

namespace {

std::uint32_t validCodePoint(wchar_t character)
{
    // A negative wchar_t turns into a value above 0x10FFFF here and is replaced like the
    // surrogates.
    const std::uint32_t c = static_cast<std::uint32_t>(character);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return REPLACEMENT_CHARACTER;
    return c;
}

std::size_t encodedSize(std::uint32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// One character at bytes: its extent and its code point.
std::size_t step(const unsigned char* bytes, std::size_t left, std::uint32_t& codePoint)
{
    // Reads the first byte unchecked, so left must be at least 1; the callers loop only while i <
    // size.
    const unsigned char lead = bytes[0];
    std::size_t wanted;
    std::uint32_t value;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead < 0xC0) {
        // A continuation byte with no lead before it counts as one character of its own.
        codePoint = REPLACEMENT_CHARACTER;
        return 1;
    } else if (lead < 0xE0) {
        wanted = 2;
        value = lead & 0x1F;
    } else if (lead < 0xF0) {
        wanted = 3;
        value = lead & 0x0F;
    } else {
        wanted = 4;
        value = lead & 0x07;
    }
    std::size_t taken = 1;
    // E2 82 AC gives 2, then 0x82, then 0x20AC with taken 3. E2 82 at the end of the input stops
    // at taken 2 and becomes one replacement character.
    while (taken < wanted && taken < left && (bytes[taken] & 0xC0) == 0x80) {
        value = (value << 6) | (bytes[taken] & 0x3F);
        ++taken;
    }
    static const std::uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80, and is replaced. Leads
    // from F8 up were read as four-byte ones and fail here.
    const bool valid = taken == wanted && lead < 0xF8 && value >= minimum[wanted] && value <= 0x10FFFF
        && !(value >= 0xD800 && value <= 0xDFFF);
    codePoint = valid ? value : REPLACEMENT_CHARACTER;
    return taken;
}

} // namespace

std::size_t utf8Size(const wchar_t* text, std::size_t length)
{
    std::size_t size = 0;
    for (std::size_t i = 0; i < length; ++i)
        size += encodedSize(validCodePoint(text[i]));
    return size;
}

void encodeUtf8(const wchar_t* text, std::size_t length, char* out)
{
    unsigned char* at = reinterpret_cast<unsigned char*>(out);
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint32_t c = validCodePoint(text[i]);
        switch (encodedSize(c)) {
        case 1:
            *at++ = static_cast<unsigned char>(c);
            break;
        case 2:
            *at++ = static_cast<unsigned char>(0xC0 | (c >> 6));
            *at++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            break;
        case 3:
            *at++ = static_cast<unsigned char>(0xE0 | (c >> 12));
            *at++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *at++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            break;
        default:
            *at++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *at++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *at++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *at++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            break;
        }
    }
}

std::size_t utf8Count(const char* bytes, std::size_t size)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t count = 0;
    std::uint32_t ignored;
    for (std::size_t i = 0; i < size; ++count)
        i += step(at + i, size - i, ignored);
    return count;
}

std::size_t utf8PrefixSize(const char* bytes, std::size_t size, std::size_t count)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    std::uint32_t ignored;
    // Stops at whichever runs out first, so a count beyond the text gives size.
    for (; i < size && count > 0; --count)
        i += step(at + i, size - i, ignored);
    return i;
}

std::size_t decodeUtf8(const char* bytes, std::size_t size, wchar_t* out)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t count = 0;
    for (std::size_t i = 0; i < size;) {
        std::uint32_t c;
        i += step(at + i, size - i, c);
        out[count++] = static_cast<wchar_t>(c);
    }
    return count;
}

} // namespace Helpers
} // namespace Common
} // namespace Relay
