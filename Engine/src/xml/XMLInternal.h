#pragma once
// Shared by the XML readers: text units and the documents being loaded.

#include "cXML.h"

#include <map>
#include <memory>
#include <vector>

namespace Engine {
namespace xml {

// Most documents whose loads may nest through cross-file copy references.
constexpr size_t kMaxDocumentNesting = 32;

// The documents whose constructors are running (by normalised name), and
// the documents loaded directly for copy references while no resource
// manager exists; those live until the outermost load ends.
struct sLoadContext {
    std::vector<cString> building;
    std::map<cString, std::unique_ptr<cXML>> direct;
};
sLoadContext& loadContext();

// Lower-cased, backslashes turned into slashes.
cString normalizeName(const cString& name);

// Registers a document name while it is being built.
class cBuildScope {
public:
    explicit cBuildScope(const cString& name);
    ~cBuildScope();
    cBuildScope(const cBuildScope&) = delete;
    cBuildScope& operator=(const cBuildScope&) = delete;
};

// Appends the UTF-16 units of well-formed UTF-8, one character per unit
// (characters above U+FFFF become a surrogate pair).
void appendUtf8Units(cWString& out, const char* text, size_t size);
// The low byte of each UTF-16 unit of a UTF-8 name.
void narrowUtf8Name(const char* text, cString& out);
// The low byte of each unit.
cString narrowUnits(const wchar_t* text, size_t size);

} // namespace xml
} // namespace Engine
