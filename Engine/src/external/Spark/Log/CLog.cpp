/*
 * Formats a printf-style message and appends it with a newline to the buffer, if one is set.
 */
#include "external/Spark/Log/CLog.h"

namespace Engine {

void CLog::Write(const char* format, ...)
{
    if (!m_pBuffer)
        return;
    CStringBase line;
    va_list args;
    va_start(args, format);
    line.FormatV(format, args);
    va_end(args);
    *m_pBuffer += line;
    *m_pBuffer += '\n';
}

} // namespace Engine
