/*
 * Turns a std::type_info into a short printable name. typeName demangles the raw name and passes
 * it to reduceTypeName, falling back to the raw name when demangling fails. The reduction works
 * purely on text and keeps template arguments, each with its own qualifier removed.
 */
#include "Helpers/TypeName.h"

#include "JString.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace Relay {
namespace Common {
namespace Helpers {

namespace {

void eraseAll(std::string& text, const std::string& word)
{
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at))
        text.erase(at, word.size());
}

} // namespace

std::string reduceTypeName(std::string name)
{
    for (const char* key : {"class ", "struct ", "union ", "enum "})
        eraseAll(name, key);
    eraseAll(name, " ");
    for (std::size_t at = name.find('*'); at != std::string::npos; at = name.find('*', at + 2))
        name.replace(at, 1, "[]");
    // Drop the qualifier in front of the last ':' again and again; what precedes
    // it up to the nearest '<' or ',' stays.
    for (std::size_t colon = name.rfind(':'); colon != std::string::npos; colon = name.rfind(':')) {
        // "map<a::B,c::D>" first becomes "map<a::B,D>", then "map<B,D>".
        const std::size_t separator = name.find_last_of("<,", colon);
        const std::string head = separator == std::string::npos ? std::string() : name.substr(0, separator + 1);
        name = head + name.substr(colon + 1);
    }
    return name;
}

JString typeName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, so the deleter must be std::free.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    const std::string name = reduceTypeName(status == 0 && demangled ? demangled.get() : type.name());
    return JString(name.c_str());
}

} // namespace Helpers
} // namespace Common
} // namespace Relay
