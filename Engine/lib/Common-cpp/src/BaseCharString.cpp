/*
 * Keeps a text as an owned, zero-terminated byte buffer and converts it to and from JString, as
 * UTF-8 or as ASCII. Constructors either encode straight into a new buffer and hand it to adopt,
 * or copy given bytes through setBytes, which ends in adopt as well. An empty string points at a
 * shared static byte instead of an allocation, and a failed allocation leaves the object as it
 * was.
 */
#include "BaseCharString.h"

#include "ANSIString.h"
#include "Helpers/Utf8.h"
#include "MemoryManagement.h"
#include "UTF8String.h"

#include <cstring>

namespace Relay {
namespace Common {

namespace {
// Shared by empty strings so that chars() still points at a terminator; release tells it apart by
// address and does not free it.
char emptyBytes[1] = {0};
} // namespace

BaseCharString::BaseCharString()
    : mBuffer(emptyBytes)
{
}

BaseCharString::BaseCharString(const BaseCharString& other)
    : Base(other)
    , mBuffer(emptyBytes)
{
    setBytes(other.mBuffer, other.mSize, other.mLength);
}

BaseCharString& BaseCharString::operator=(const BaseCharString& other)
{
    if (this != &other)
        setBytes(other.mBuffer, other.mSize, other.mLength);
    return *this;
}

BaseCharString::~BaseCharString()
{
    release();
}

void BaseCharString::release()
{
    if (mBuffer != emptyBytes)
        MemoryManagement::deallocateArray(mBuffer);
    mBuffer = emptyBytes;
    mSize = 0;
    mLength = 0;
}

void BaseCharString::setBytes(const char* bytes, std::size_t size, unsigned int length)
{
    // The new block is obtained before the old one goes, so a failed allocation keeps the previous
    // text.
    char* fresh = MemoryManagement::allocateArray<char>(size + 1);
    if (!fresh)
        return;
    if (size)
        std::memcpy(fresh, bytes, size);
    adopt(fresh, size, length);
}

void BaseCharString::adopt(char* buffer, std::size_t size, unsigned int length)
{
    release();
    buffer[size] = 0;
    mBuffer = buffer;
    mSize = size;
    mLength = length;
}

JString& BaseCharString::toString(JString& retStr, bool) const
{
    return retStr += toJString();
}

UTF8String::UTF8String(const JString& text)
{
    const std::size_t size = Helpers::utf8Size(text.chars(), text.length());
    char* buffer = MemoryManagement::allocateArray<char>(size + 1);
    if (!buffer)
        return;
    Helpers::encodeUtf8(text.chars(), text.length(), buffer);
    adopt(buffer, size, text.length());
}

UTF8String::UTF8String(const char* bytes)
    : UTF8String(bytes, bytes ? std::strlen(bytes) : 0)
{
}

UTF8String::UTF8String(const char* bytes, std::size_t size)
{
    // A null pointer leaves the string empty, whatever size says.
    if (bytes)
        setBytes(bytes, size, static_cast<unsigned int>(Helpers::utf8Count(bytes, size)));
}

JString UTF8String::toJString() const
{
    const std::size_t count = length();
    wchar_t* wide = MemoryManagement::allocateArray<wchar_t>(count + 1);
    if (!wide)
        return JString();
    const std::size_t written = Helpers::decodeUtf8(bytes(), Helpers::utf8PrefixSize(bytes(), size(), count), wide);
    JString text(wide, written);
    MemoryManagement::deallocateArray(wide);
    return text;
}

ANSIString::ANSIString(const JString& text)
{
    char* buffer = MemoryManagement::allocateArray<char>(std::size_t(text.length()) + 1);
    if (!buffer)
        return;
    for (unsigned int i = 0; i < text.length(); ++i) {
        // wchar_t is signed on some platforms; without the lower bound a negative value would pass
        // as ASCII.
        const wchar_t c = text.chars()[i];
        buffer[i] = c >= 0 && c < 0x80 ? static_cast<char>(c) : '?';
    }
    adopt(buffer, text.length(), text.length());
}

ANSIString::ANSIString(const char* bytes)
{
    if (bytes) {
        const std::size_t size = std::strlen(bytes);
        setBytes(bytes, size, static_cast<unsigned int>(size));
    }
}

ANSIString::ANSIString(const wchar_t* text)
    : ANSIString(JString(text))
{
}

JString ANSIString::toJString() const
{
    JString text(static_cast<unsigned int>(size()));
    for (std::size_t i = 0; i < size(); ++i) {
        // Plain char may be signed, so a byte such as 0xE9 would be negative and pass the test
        // below without this cast.
        const unsigned char c = static_cast<unsigned char>(bytes()[i]);
        const wchar_t wide = c < 0x80 ? static_cast<wchar_t>(c) : L'?';
        text.append(&wide, 1);
    }
    return text;
}

} // namespace Common
} // namespace Relay
