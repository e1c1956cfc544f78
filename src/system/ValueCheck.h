#pragma once
// Numbers read from data files, which the writable folder may override: a
// value outside its sensible range is refused with one "(WW)" line naming
// the file, the element and the attribute, and the target keeps its value
// (the caller stores the default first). An absent or empty attribute is
// not refused and leaves the target as it is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine { class iXML; }

// The refusal line: "(WW) FILE: <TAG> NAME="VALUE" refused (WHY); the default is used."
void logRefusedValue(const char* file, const Engine::iXML* element, const char* attribute, const char* why);

// Integers in [low, high]; true when the value was taken.
bool readChecked(const char* file, const Engine::iXML* element, const char* attribute, int32_t& target,
                 int64_t low, int64_t high);
bool readChecked(const char* file, const Engine::iXML* element, const char* attribute, uint32_t& target,
                 int64_t low, int64_t high);
// Finite numbers in [low, high].
bool readChecked(const char* file, const Engine::iXML* element, const char* attribute, float& target, double low,
                 double high);

// Lists of up to N values, each followed by one separator character; the
// whole list is refused when one of its values is outside [low, high].
// Entries the text does not give keep what they hold.
bool readCheckedList(const char* file, const Engine::iXML* element, const char* attribute, int32_t* target,
                     size_t count, int64_t low, int64_t high);
bool readCheckedList(const char* file, const Engine::iXML* element, const char* attribute, float* target,
                     size_t count, double low, double high);

template <typename T, size_t N, typename Bound>
bool readCheckedList(const char* file, const Engine::iXML* element, const char* attribute, std::array<T, N>& target,
                     Bound low, Bound high)
{
    return readCheckedList(file, element, attribute, target.data(), N, low, high);
}
