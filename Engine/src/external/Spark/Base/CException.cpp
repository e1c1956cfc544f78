/*
 * Formats the variable arguments into the message that the exception carries.
 */
#include "external/Spark/Base/CException.h"

namespace Engine {

CException::CException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_Message.FormatV(format, args);
    va_end(args);
}

} // namespace Engine
