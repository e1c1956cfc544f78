#pragma once
// Text to value conversions, written `target << text`: the target keeps its
// value when the text is empty, so callers store the default first.
// Numbers are read as formatted stream extraction reads them, in the classic locale.

#include "cArray.h"
#include "cColor.h"
#include "cPoint.h"
#include "cRect.h"
#include "cString.h"
#include "cVector2.h"
#include "cVector3.h"

#include <locale>
#include <sstream>

namespace Engine {

// Composite targets: each component is followed by one separator character of any kind.
cVector3& operator<<(cVector3& target, const cWString& text);
cPoint& operator<<(cPoint& target, const cWString& text);
cVector2& operator<<(cVector2& target, const cWString& text);
cRect& operator<<(cRect& target, const cWString& text);

// The first whitespace-delimited word, as UTF-8.
cString& operator<<(cString& target, const cWString& text);
// Hexadecimal; fewer than 7 characters set red, green and blue only.
cColor& operator<<(cColor& target, const cWString& text);

// Decimal, or hexadecimal after a leading "0x". Read in the 32-bit range.
unsigned long& operator<<(unsigned long& target, const cWString& text);
float& operator<<(float& target, const cWString& text);
double& operator<<(double& target, const cWString& text);
int& operator<<(int& target, const cWString& text);
// Read in the 32-bit range.
long& operator<<(long& target, const cWString& text);
long long& operator<<(long long& target, const cWString& text);
unsigned int& operator<<(unsigned int& target, const cWString& text);
unsigned short& operator<<(unsigned short& target, const cWString& text);
// A decimal integer; true when not zero.
bool& operator<<(bool& target, const cWString& text);

float& operator<<(float& target, const cString& text);
double& operator<<(double& target, const cString& text);
int& operator<<(int& target, const cString& text);
unsigned int& operator<<(unsigned int& target, const cString& text);

} // namespace Engine

// N values, each followed by exactly one separator character.
template <typename T, std::size_t N>
cArray<T, N>& operator<<(cArray<T, N>& target, const Engine::cWString& text)
{
    std::wistringstream in(text);
    in.imbue(std::locale::classic());
    for (std::size_t i = 0; i < N && i < target.size(); ++i) {
        if (!in)
            break;
        in >> target[i];
        in.get();
    }
    return target;
}
