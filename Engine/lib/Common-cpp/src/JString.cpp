/*
 * Manages a zero-terminated wide text buffer from the memory pool and the conversions, searches
 * and edits on it. Replacing text follows one pattern: fill a new buffer, release the old one,
 * then store buffer, capacity and length, so a failed allocation leaves the old text in place.
 * Numbers are formatted by formatC and then take the char assignment; the += overloads lead to
 * append. When the pool gives nothing at construction, or after release, mBuffer points at the
 * shared emptyText with capacity 0, which keeps chars() non-null.
 */
#include "JString.h"

#include "Helpers/Utf8.h"
#include "MemoryManagement.h"
#include "UTF8String.h"
#include "ANSIString.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <string>

namespace Relay {
namespace Common {

namespace {

// Stands in for a buffer when not even one character could be allocated.
wchar_t emptyText[1] = {0};

// The extra slot holds the terminator. allocateArray zero-fills, so the result already reads as an
// empty string; null means the request was too large or memory ran out.
wchar_t* newBuffer(std::size_t capacity)
{
    return MemoryManagement::allocateArray<wchar_t>(capacity + 1);
}

// printf in the C locale, sized to the text.
std::string formatC(const char* format, ...)
{
    // Created once and kept for the process. uselocale changes only the calling thread, which gets
    // its former locale back before returning.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t previous = cLocale ? uselocale(cLocale) : nullptr;
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so the second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(nullptr, 0, format, args);
    std::string text;
    if (needed > 0) {
        // One extra character leaves room for the terminator vsnprintf writes; the next resize
        // cuts it off.
        text.resize(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(&text[0], text.size(), format, again);
        text.resize(static_cast<std::size_t>(needed));
    }
    va_end(again);
    va_end(args);
    if (cLocale)
        uselocale(previous);
    return text;
}

} // namespace

JString::JString()
    : mBuffer(newBuffer(0))
{
    if (!mBuffer)
        mBuffer = emptyText;
}

JString::JString(unsigned int capacity)
    : mBuffer(newBuffer(capacity))
    , mCapacity(capacity)
{
    if (!mBuffer) {
        // With capacity 0, append takes a new buffer for any added character and so never writes
        // into the shared emptyText.
        mBuffer = emptyText;
        mCapacity = 0;
    }
}

// Delegating gives the members valid values first: setText calls release, which reads mBuffer.
JString::JString(const wchar_t* text)
    : JString()
{
    if (text)
        setText(text, std::wcslen(text));
}

JString::JString(const wchar_t* text, std::size_t length)
    : JString()
{
    if (text)
        setText(text, length);
}

JString::JString(const char* text)
    : JString()
{
    *this = text;
}

JString::JString(const JString& other)
    : JString()
{
    setText(other.mBuffer, other.mLength);
}

JString::~JString()
{
    release();
}

void JString::release()
{
    // emptyText is static storage and must not reach the pool.
    if (mBuffer != emptyText)
        MemoryManagement::deallocateArray(mBuffer);
    mBuffer = emptyText;
    mCapacity = 0;
    mLength = 0;
}

void JString::setText(const wchar_t* text, std::size_t length)
{
    // Length and capacity are unsigned int fields; a longer text is refused and the old one kept.
    if (length > UINT_MAX)
        return;
    wchar_t* fresh = newBuffer(length);
    if (!fresh)
        return;
    if (length)
        std::wmemcpy(fresh, text, length);
    fresh[length] = 0;
    release();
    mBuffer = fresh;
    mCapacity = static_cast<unsigned int>(length);
    mLength = static_cast<unsigned int>(length);
}

JString& JString::operator=(const JString& other)
{
    if (this != &other)
        setText(other.mBuffer, other.mLength);
    return *this;
}

JString& JString::operator=(const wchar_t* text)
{
    if (!text)
        return *this = JString();
    // setText copies before it frees, so text may point into this string.
    setText(text, std::wcslen(text));
    return *this;
}

JString& JString::operator=(const char* text)
{
    if (!text) {
        setText(L"", 0);
        return *this;
    }
    const std::size_t size = std::strlen(text);
    // Counting first gives the exact buffer size; decodeUtf8 splits the bytes the same way.
    const std::size_t count = Helpers::utf8Count(text, size);
    wchar_t* wide = newBuffer(count);
    if (!wide)
        return *this;
    Helpers::decodeUtf8(text, size, wide);
    wide[count] = 0;
    release();
    mBuffer = wide;
    mCapacity = static_cast<unsigned int>(count);
    mLength = static_cast<unsigned int>(count);
    return *this;
}

JString& JString::operator=(int value)
{
    return assign(value);
}

void JString::setNumberText(const char* text)
{
    *this = text;
}

JString& JString::assign(unsigned char value)
{
    setNumberText(formatC("%hhu", value).c_str());
    return *this;
}

JString& JString::assign(short value)
{
    setNumberText(formatC("%hd", value).c_str());
    return *this;
}

JString& JString::assign(int value)
{
    setNumberText(formatC("%d", value).c_str());
    return *this;
}

JString& JString::assign(unsigned int value)
{
    setNumberText(formatC("%u", value).c_str());
    return *this;
}

JString& JString::assign(long long value)
{
    setNumberText(formatC("%lld", value).c_str());
    return *this;
}

JString& JString::assign(float value)
{
    // %f prints six decimals, so 1.5f becomes "1.500000".
    setNumberText(formatC("%f", static_cast<double>(value)).c_str());
    return *this;
}

JString& JString::assign(double value)
{
    setNumberText(formatC("%f", value).c_str());
    return *this;
}

JString& JString::assign(bool value)
{
    return *this = value ? L"true" : L"false";
}

JString& JString::append(const wchar_t* text, std::size_t length)
{
    if (!text || length == 0)
        return *this;
    const std::size_t total = std::size_t(mLength) + length;
    if (total > UINT_MAX)
        return *this;
    // With "abc" at capacity 3, adding "de" gives total 5 and a new buffer; at capacity 8 it is
    // written in place.
    if (total > mCapacity) {
        // The capacity becomes exactly the new length.
        wchar_t* fresh = newBuffer(total);
        if (!fresh)
            return *this;
        std::wmemcpy(fresh, mBuffer, mLength);
        std::wmemcpy(fresh + mLength, text, length);
        fresh[total] = 0;
        const unsigned int keep = static_cast<unsigned int>(total);
        // Both copies must be done by now, since release frees the old buffer, into which text may
        // point, and zeroes mLength.
        release();
        mBuffer = fresh;
        mCapacity = keep;
        mLength = keep;
        return *this;
    }
    // wmemmove, since text may overlap this buffer.
    std::wmemmove(mBuffer + mLength, text, length);
    mLength = static_cast<unsigned int>(total);
    mBuffer[mLength] = 0;
    return *this;
}

JString& JString::operator+=(const JString& other)
{
    if (&other == this) {
        const JString copy(other);
        return append(copy.mBuffer, copy.mLength);
    }
    return append(other.mBuffer, other.mLength);
}

JString& JString::operator+=(const wchar_t* text)
{
    return text ? append(text, std::wcslen(text)) : *this;
}

JString& JString::operator+=(const char* text)
{
    // A null text becomes an empty string and appends nothing.
    return *this += JString(text);
}

JString& JString::operator+=(unsigned char value)
{
    // The number goes through a temporary, because assign on this string would replace its text.
    return *this += JString().assign(value);
}

JString& JString::operator+=(short value)
{
    return *this += JString().assign(value);
}

JString& JString::operator+=(int value)
{
    return *this += JString().assign(value);
}

JString& JString::operator+=(unsigned int value)
{
    return *this += JString().assign(value);
}

JString& JString::operator+=(long long value)
{
    return *this += JString().assign(value);
}

JString& JString::operator+=(float value)
{
    return *this += JString().assign(value);
}

JString& JString::operator+=(double value)
{
    return *this += JString().assign(value);
}

JString& JString::operator+=(bool value)
{
    return *this += value ? L"true" : L"false";
}

bool JString::operator==(const JString& other) const
{
    // Lengths are compared first, which keeps wmemcmp within both buffers; zeros inside the text
    // count as ordinary characters.
    return mLength == other.mLength && std::wmemcmp(mBuffer, other.mBuffer, mLength) == 0;
}

JString JString::substring(unsigned int a, unsigned int b) const
{
    const unsigned int from = a < b ? a : b;
    const unsigned int to = a < b ? b : a;
    // substring(5, 2) on "network" takes positions 2 to 4, "two".
    if (to > mLength)
        return JString();
    return JString(mBuffer + from, to - from);
}

JString JString::substring(unsigned int from) const
{
    // A from beyond the length becomes the larger bound there and gives an empty string.
    return substring(from, mLength);
}

int JString::indexOf(wchar_t character, unsigned int from) const
{
    for (unsigned int i = from; i < mLength; ++i)
        if (mBuffer[i] == character)
            return static_cast<int>(i);
    return -1;
}

int JString::indexOf(const JString& text, unsigned int from) const
{
    // An empty text is found at from, provided from lies inside the string.
    if (from >= mLength || text.mLength > mLength)
        return -1;
    for (unsigned int i = from; i + text.mLength <= mLength; ++i)
        if (std::wmemcmp(mBuffer + i, text.mBuffer, text.mLength) == 0)
            return static_cast<int>(i);
    return -1;
}

int JString::lastIndexOf(wchar_t character, int at) const
{
    if (mLength == 0)
        return -1;
    // A wide signed index lets the loop run down to -1 and end; an unsigned one would wrap.
    long long i = at < 0 || static_cast<unsigned int>(at) >= mLength ? mLength - 1 : at;
    for (; i >= 0; --i)
        if (mBuffer[i] == character)
            return static_cast<int>(i);
    return -1;
}

JString JString::replace(const JString& match, const JString& replacement) const
{
    if (match.mLength == 0)
        return *this;
    JString result;
    unsigned int from = 0;
    for (int at = indexOf(match, 0); at >= 0; at = indexOf(match, from)) {
        result.append(mBuffer + from, static_cast<unsigned int>(at) - from);
        result += replacement;
        // Searching resumes after the match, so inserted text is not scanned: "aaa" with "aa"
        // replaced by "b" gives "ba".
        from = static_cast<unsigned int>(at) + match.mLength;
    }
    result.append(mBuffer + from, mLength - from);
    return result;
}

int JString::toInt() const
{
    const ANSIString ansi = toANSI();
    const char* at = ansi.bytes();
    while (*at == ' ' || (*at >= '\t' && *at <= '\r'))
        ++at;
    bool negative = false;
    if (*at == '+' || *at == '-')
        negative = *at++ == '-';
    long long value = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        value = value * 10 + (*at - '0');
        // Capping at INT_MAX + 1 after each digit prevents overflow yet keeps INT_MIN reachable:
        // "-2147483648" stays exact, while "2147483648" is lowered to 2147483647 below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

UTF8String JString::toUTF8() const
{
    return UTF8String(*this);
}

ANSIString JString::toANSI() const
{
    return ANSIString(*this);
}

JString& JString::toString(JString& retStr, bool) const
{
    // Appends to what retStr already holds.
    retStr += L"\"";
    retStr += *this;
    retStr += L"\"";
    return retStr;
}

} // namespace Common
} // namespace Relay
