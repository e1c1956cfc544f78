#pragma once
// Base of the kit's classes: printing, and the kit-wide logger.

#include "Logger.h"
#include "ToString.h"

namespace Relay {
namespace Common {

class Base : public ToString {
public:
    // Neither stores anything (see Logger).
    static void setListener(const BaseListener& listener);
    static bool setDebugOutputLevel(int debugOutputLevel);
    static int getDebugOutputLevel();

protected:
    static Logger& getLogger();
};

} // namespace Common
} // namespace Relay
