#pragma once
// Root of every printable type of the realtime client.

namespace Relay {
namespace Common {

class JString;

class ToString {
public:
    virtual ~ToString() = default;
    // "(" + the object's type name + ")".
    virtual JString typeToString() const;
    // Appends the printed form; withTypes asks for type prefixes.
    virtual JString& toString(JString& retStr, bool withTypes = false) const = 0;
    JString toString(bool withTypes = false) const;
};

} // namespace Common
} // namespace Relay
