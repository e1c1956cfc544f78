// Text to value conversions. Every number goes through formatted stream
// extraction in the classic locale; text that is empty or only blanks leaves
// the target unchanged.

#include "Conversions.h"

#include <cstdint>
#include <istream>
#include <locale>
#include <sstream>
#include <type_traits>

namespace Engine {

namespace {

std::wistringstream openWide(const cWString& text)
{
    std::wistringstream in(text);
    in.imbue(std::locale::classic());
    return in;
}

std::istringstream openNarrow(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    return in;
}

// Reads one number into `value`; false (value untouched) when only blanks remain.
template <class Stream, class Value>
bool extract(Stream& in, Value& value)
{
    in >> std::ws;
    if (!in || in.eof())
        return false;
    in >> value;
    return true;
}

// Reads into a temporary of type Read and stores it in the target only when
// a number was attempted (a failed read stores 0, as the stream does).
template <class Read, class Target, class Text>
Target& convertVia(Target& target, const Text& text)
{
    if (text.empty())
        return target;
    auto in = [&] {
        if constexpr (std::is_same_v<Text, cWString>)
            return openWide(text);
        else
            return openNarrow(text);
    }();
    Read value{};
    if (extract(in, value))
        target = static_cast<Target>(value);
    return target;
}

// Reads the components in order, each but the last followed by one separator
// character; once the stream ends or fails the rest are left unchanged.
template <class T, std::size_t N>
void extractComponents(const cWString& text, T* (&components)[N])
{
    std::wistringstream in = openWide(text);
    for (std::size_t i = 0; i < N; ++i) {
        if (!in)
            break;
        in >> *components[i];
        if (i + 1 < N)
            in.get();
    }
}

} // namespace

cVector3& operator<<(cVector3& target, const cWString& text)
{
    float* components[] = {&target.x, &target.y, &target.z};
    extractComponents(text, components);
    return target;
}

cPoint& operator<<(cPoint& target, const cWString& text)
{
    int32_t* components[] = {&target.x, &target.y};
    extractComponents(text, components);
    return target;
}

cVector2& operator<<(cVector2& target, const cWString& text)
{
    float* components[] = {&target.x, &target.y};
    extractComponents(text, components);
    return target;
}

cRect& operator<<(cRect& target, const cWString& text)
{
    float* components[] = {&target.left, &target.top, &target.right, &target.bottom};
    extractComponents(text, components);
    return target;
}

cString& operator<<(cString& target, const cWString& text)
{
    const size_t zero = text.find(L'\0');
    const cString utf8 = wideToUtf8(text.data(), zero == cWString::npos ? text.size() : zero);
    std::istringstream in = openNarrow(utf8);
    std::string word;
    if (in >> word)
        target.assign(word);
    return target;
}

cColor& operator<<(cColor& target, const cWString& text)
{
    if (text.empty())
        return target;
    std::wistringstream in = openWide(text);
    uint32_t value = 0;
    in >> std::hex >> value;
    if (text.size() < 7)
        target.fromRGB(value);
    else
        target.fromARGB(value);
    return target;
}

unsigned long& operator<<(unsigned long& target, const cWString& text)
{
    if (text.empty())
        return target;
    const bool hex = text.size() >= 2 && text[0] == L'0' && text[1] == L'x';
    std::wistringstream in = openWide(hex ? cWString(text.substr(2)) : text);
    if (hex)
        in >> std::hex;
    uint32_t value = 0;
    if (extract(in, value))
        target = value;
    return target;
}

float& operator<<(float& target, const cWString& text) { return convertVia<float>(target, text); }
double& operator<<(double& target, const cWString& text) { return convertVia<double>(target, text); }
int& operator<<(int& target, const cWString& text) { return convertVia<int>(target, text); }
long& operator<<(long& target, const cWString& text) { return convertVia<int32_t>(target, text); }
long long& operator<<(long long& target, const cWString& text) { return convertVia<long long>(target, text); }
unsigned int& operator<<(unsigned int& target, const cWString& text) { return convertVia<unsigned int>(target, text); }
unsigned short& operator<<(unsigned short& target, const cWString& text)
{
    return convertVia<unsigned short>(target, text);
}

bool& operator<<(bool& target, const cWString& text)
{
    if (text.empty())
        return target;
    std::wistringstream in = openWide(text);
    int value = 0;
    if (extract(in, value))
        target = value != 0;
    return target;
}

float& operator<<(float& target, const cString& text) { return convertVia<float>(target, text); }
double& operator<<(double& target, const cString& text) { return convertVia<double>(target, text); }
int& operator<<(int& target, const cString& text) { return convertVia<int>(target, text); }
unsigned int& operator<<(unsigned int& target, const cString& text) { return convertVia<unsigned int>(target, text); }

} // namespace Engine
