/*
 * Extends the standard string classes with conversions between UTF-8 and wide text, so either type
 * can be passed by value where the other is expected. Numbers convert only through explicit
 * constructors. Neither class adds data or a virtual destructor, so never delete one through a
 * standard string pointer.
 */
#pragma once
// Engine text types: cString holds UTF-8 (or plain bytes), cWString one
// 4-byte character per element. UTF-16 input is widened unit by unit.

#include <cstddef>
#include <string>
#include <vector>

namespace Engine {

class cWString;

class cString : public std::string {
public:
    using std::string::basic_string;
    // Inherited constructors leave out the default one and those taking a base object, hence these
    // three.
    cString() = default;
    cString(const std::string& s) : std::string(s) {}
    cString(std::string&& s) : std::string(std::move(s)) {}
    // An exact match for int: with long alone, cString(0) would tie with the pointer constructors.
    explicit cString(int value) : cString(static_cast<long>(value)) {}
    explicit cString(long value);
    cString(const cWString& wide);
    cString(const wchar_t* wide);

    cString& toLower();
    void split(char separator, std::vector<cString>& out) const;

    static const cString& emptyStr();
};

class cWString : public std::wstring {
public:
    using std::wstring::basic_string;
    cWString() = default;
    cWString(const std::wstring& s) : std::wstring(s) {}
    cWString(std::wstring&& s) : std::wstring(std::move(s)) {}
    explicit cWString(int value) : cWString(static_cast<long>(value)) {}
    explicit cWString(long value);
    cWString(const cString& utf8);
    cWString(const char* utf8);

    cWString& toLower();

    static const cWString& emptyStr();
};

cString wideToUtf8(const wchar_t* text, size_t count);
cWString utf8ToWide(const char* bytes, size_t count);

void convertWString2String(const wchar_t* text, cString& out);
void convertString2WString(const char* text, cWString& out);

void replaceTokens(cString& text, char find, char put);
void replaceTokens(cString& text, const cString& token, const cString& replacement);
void replaceTokens(cWString& text, const cWString& token, const cWString& replacement);

cString xmlEscape(const cString& text);
cString xmlUnescape(const cString& text);
// A plain literal converts to either text type, so callers must pass a cString or cWString to pick
// an overload.
cWString xmlUnescape(const cWString& text);

} // namespace Engine
