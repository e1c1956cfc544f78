#pragma once
// Wide string of the realtime client: one 32-bit code point per character,
// zero-terminated, always with a buffer.

#include "ToString.h"

#include <cstddef>
#include <type_traits>

namespace Relay {
namespace Common {

class UTF8String;
class ANSIString;

class JString : public ToString {
public:
    JString();
    // An empty string that holds at least capacity characters without growing.
    explicit JString(unsigned int capacity);
    JString(const wchar_t* text);
    JString(const wchar_t* text, std::size_t length);
    // UTF-8 text.
    JString(const char* text);
    JString(const JString& other);
    ~JString() override;

    JString& operator=(const JString& other);
    JString& operator=(const wchar_t* text);
    JString& operator=(const char* text);
    JString& operator=(int value);

    // The number's text replaces the string's text (C locale).
    JString& assign(unsigned char value);
    JString& assign(short value);
    JString& assign(int value);
    JString& assign(unsigned int value);
    JString& assign(long long value);
    JString& assign(float value);
    JString& assign(double value);
    JString& assign(bool value);

    JString& operator+=(const JString& other);
    JString& operator+=(const wchar_t* text);
    JString& operator+=(const char* text);
    JString& operator+=(unsigned char value);
    JString& operator+=(short value);
    JString& operator+=(int value);
    JString& operator+=(unsigned int value);
    JString& operator+=(long long value);
    JString& operator+=(float value);
    JString& operator+=(double value);
    JString& operator+=(bool value);
    // Appends length characters.
    JString& append(const wchar_t* text, std::size_t length);

    unsigned int length() const { return mLength; }
    unsigned int capacity() const { return mCapacity; }
    const wchar_t* chars() const { return mBuffer; }
    operator const wchar_t*() const { return mBuffer; }

    bool operator==(const JString& other) const;
    bool operator!=(const JString& other) const { return !(*this == other); }
    bool operator==(const wchar_t* text) const { return *this == JString(text); }
    bool operator!=(const wchar_t* text) const { return !(*this == text); }

    // Characters from min(a, b) up to max(a, b); empty when max(a, b) exceeds the length.
    JString substring(unsigned int a, unsigned int b) const;
    JString substring(unsigned int from) const;
    int indexOf(wchar_t character, unsigned int from = 0) const;
    int indexOf(const JString& text, unsigned int from = 0) const;
    // Last position at or before at (-1: the last character), or -1.
    int lastIndexOf(wchar_t character, int at = -1) const;
    // Every non-overlapping match, left to right; an empty match changes nothing.
    JString replace(const JString& match, const JString& replacement) const;
    // Leading blanks, a sign and decimal digits; 0 when none, clamped to the int range.
    int toInt() const;

    UTF8String toUTF8() const;
    ANSIString toANSI() const;

    using ToString::toString;
    // The text between double quotes.
    JString& toString(JString& retStr, bool withTypes = false) const override;

private:
    void setText(const wchar_t* text, std::size_t length);
    void setNumberText(const char* text);
    void release();

    wchar_t* mBuffer;
    unsigned int mCapacity = 0;
    unsigned int mLength = 0;
};

template <typename T>
JString operator+(const JString& left, const T& right)
{
    JString result(left);
    result += right;
    return result;
}

template <typename T, typename = std::enable_if_t<!std::is_base_of<JString, T>::value>>
JString operator+(const T& left, const JString& right)
{
    JString result;
    result += left;
    result += right;
    return result;
}

} // namespace Common
} // namespace Relay
