/*
 * Holds one logger for the whole process and forwards the static logging calls to it, so a
 * listener or level set through one class applies to all.
 */
#include "Base.h"

#include "Helpers/TypeName.h"
#include "JString.h"

#include <typeinfo>

namespace Relay {
namespace Common {

namespace {
// Built during static initialisation; holds no resources.
Logger kitLogger(Logger::DEFAULT_LEVEL);
} // namespace

JString ToString::typeToString() const
{
    JString text(L"(");
    // typeid sees the dynamic type here, so a derived class without an override prints its own
    // name.
    text += Helpers::typeName(typeid(*this));
    text += L")";
    return text;
}

JString ToString::toString(bool withTypes) const
{
    JString text;
    toString(text, withTypes);
    return text;
}

Logger& Base::getLogger()
{
    return kitLogger;
}

void Base::setListener(const BaseListener& listener)
{
    kitLogger.setListener(listener);
}

bool Base::setDebugOutputLevel(int debugOutputLevel)
{
    return kitLogger.setDebugOutputLevel(debugOutputLevel);
}

int Base::getDebugOutputLevel()
{
    return kitLogger.getDebugOutputLevel();
}

} // namespace Common
} // namespace Relay
