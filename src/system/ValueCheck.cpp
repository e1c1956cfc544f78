/*
 * Reads numbers out of XML attributes into the caller's variables without storing a partly
 * accepted list. The public overloads forward to one template that finds the attribute text,
 * parses it into a temporary list, checks each parsed number against the bounds and copies only
 * when the whole list passes. A refusal is logged through logRefusedValue and returns false, while
 * an absent or empty attribute returns false with no log line. Nothing is kept between calls.
 */
#include "ValueCheck.h"

#include "Platform.h"
#include "iXML.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <string>

namespace {

// The text as printable ASCII, cut to a length a log line can carry.
std::string printable(const Engine::cWString& text)
{
    std::string out;
    for (const wchar_t c : text) {
        // The length is tested before appending, so a text of exactly 40 characters passes whole
        // and a 41st becomes the dots.
        if (out.size() >= 40) {
            out += "...";
            break;
        }
        // A double quote becomes '?' because the log line itself puts the value in quotes.
        out.push_back(c >= 0x20 && c < 0x7f && c != '"' ? static_cast<char>(c) : '?');
    }
    return out;
}

std::string printable(const Engine::cString& text)
{
    std::string out;
    for (const char c : text)
        out.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    return out;
}

template <typename Value>
std::vector<Value> parseList(const Engine::cWString& text, size_t count, bool& bad)
{
    std::wistringstream in(text);
    // The classic locale fixes '.' as the decimal point and allows no digit grouping, whatever the
    // global locale is, so "1,234" reads as 1, a separator and 234.
    in.imbue(std::locale::classic());
    std::vector<Value> values;
    bad = false;
    for (size_t i = 0; i < count; ++i) {
        Value value{};
        if (!(in >> value)) {
            // Not a number where one was due: refused; a list that simply
            // ends early keeps its remaining entries.
            bad = !in.eof() || values.empty();
            break;
        }
        values.push_back(value);
        // Drops one character, whatever it is, as the separator. For "7,8" with count 4 the loop
        // reads 7, drops the comma, reads 8 and then fails at the end of the text, which leaves
        // bad false and returns two values.
        in.get();
    }
    return values;
}

const Engine::cWString* attributeOf(const Engine::iXML* element, const char* attribute)
{
    if (!element || !attribute)
        return nullptr;
    const Engine::cWString& text = element->getAttribute(attribute);
    return text.empty() ? nullptr : &text;
}

template <typename Target, typename Value, typename Bound>
bool readList(const char* file, const Engine::iXML* element, const char* attribute, Target* target, size_t count,
              Bound low, Bound high)
{
    const Engine::cWString* text = attributeOf(element, attribute);
    if (!text || count == 0)
        return false;
    bool bad = false;
    // Value is wider than Target, so 3000000000 meant for an int32_t arrives intact and is
    // compared with the bounds before the cast below narrows it.
    const std::vector<Value> values = parseList<Value>(*text, count, bad);
    if (bad) {
        logRefusedValue(file, element, attribute, "not a number");
        return false;
    }
    for (const Value value : values) {
        if (!std::isfinite(static_cast<double>(value)) || !(value >= low && value <= high)) {
            std::ostringstream why;
            why.imbue(std::locale::classic());
            why << "outside " << low << " to " << high;
            logRefusedValue(file, element, attribute, why.str().c_str());
            return false;
        }
    }
    for (size_t i = 0; i < values.size(); ++i)
        target[i] = static_cast<Target>(values[i]);
    return true;
}

} // namespace

void logRefusedValue(const char* file, const Engine::iXML* element, const char* attribute, const char* why)
{
    const std::string tag = element ? printable(element->getTag()) : std::string();
    const std::string value = element && attribute ? printable(element->getAttribute(attribute)) : std::string();
    Platform::log("(WW) %s: <%s> %s=\"%s\" refused (%s); the default is used.", file ? file : "?", tag.c_str(),
                  attribute ? attribute : "?", value.c_str(), why ? why : "out of range");
}

bool readChecked(const char* file, const Engine::iXML* element, const char* attribute, int32_t& target,
                 int64_t low, int64_t high)
{
    return readList<int32_t, long long>(file, element, attribute, &target, 1, static_cast<long long>(low),
                                        static_cast<long long>(high));
}

bool readChecked(const char* file, const Engine::iXML* element, const char* attribute, uint32_t& target,
                 int64_t low, int64_t high)
{
    // Parsed as a signed number, so "-1" stays -1 and a low bound of 0 refuses it, where an
    // unsigned parse could wrap it to a large value.
    return readList<uint32_t, long long>(file, element, attribute, &target, 1, static_cast<long long>(low),
                                         static_cast<long long>(high));
}

bool readChecked(const char* file, const Engine::iXML* element, const char* attribute, float& target, double low,
                 double high)
{
    return readList<float, double>(file, element, attribute, &target, 1, low, high);
}

bool readCheckedList(const char* file, const Engine::iXML* element, const char* attribute, int32_t* target,
                     size_t count, int64_t low, int64_t high)
{
    return readList<int32_t, long long>(file, element, attribute, target, count, static_cast<long long>(low),
                                        static_cast<long long>(high));
}

bool readCheckedList(const char* file, const Engine::iXML* element, const char* attribute, float* target,
                     size_t count, double low, double high)
{
    return readList<float, double>(file, element, attribute, target, count, low, high);
}
