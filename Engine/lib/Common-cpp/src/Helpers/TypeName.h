#pragma once
// Short type names for printing: no namespaces, no class keys, "*" as "[]".

#include <string>
#include <typeinfo>

namespace Relay {
namespace Common {

class JString;

namespace Helpers {

JString typeName(const std::type_info& type);
// The reduction applied to a demangled name.
std::string reduceTypeName(std::string name);

} // namespace Helpers
} // namespace Common
} // namespace Relay
