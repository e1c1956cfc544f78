/*
 * Keeps the debug level given at construction; both setters ignore their arguments.
 */
#include "Logger.h"

namespace Relay {
namespace Common {

Logger::Logger(int debugOutputLevel)
    : mDebugOutputLevel(debugOutputLevel)
{
}

void Logger::setListener(const BaseListener&)
{
}

bool Logger::setDebugOutputLevel(int)
{
    return false;
}

} // namespace Common
} // namespace Relay
