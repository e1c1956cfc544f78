/*
 * Writes time-stamped, numbered lines to a log file as UTF-8. Narrow text is formatted by vlog,
 * widened and passed to the wide log, so both kinds meet in vlogWide, which adds the line head,
 * and end in write. The line counter is shared by all logs, so the numbers in one file can have
 * gaps but show the order across files.
 */
#include "helpers/cLog.h"

#include "Platform.h"

#include <cwchar>
#include <ctime>
#include <vector>

namespace Engine {

namespace {

// Numbers the lines of every log together.
int s_lineCounter = 0;

std::tm localNow()
{
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return parts;
}

// vswprintf into a growing buffer; a text that still does not fit (or a
// conversion error) keeps what was written.
cWString formatWide(const wchar_t* format, va_list args)
{
    const size_t limit = 64 * 1024;
    std::vector<wchar_t> buffer(1024);
    for (;;) {
        va_list copy;
        // Formatting uses up a va_list, so each attempt needs its own copy of args.
        va_copy(copy, args);
        const int n = std::vswprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n >= 0)
            return cWString(buffer.data(), static_cast<size_t>(n));
        if (buffer.size() >= limit) {
            // After the attempt with 65536 characters the text is given up as cut; the terminator
            // bounds what the failed call left behind.
            buffer.back() = L'\0';
            return cWString(buffer.data());
        }
        buffer.assign(buffer.size() * 2, L'\0');
    }
}

} // namespace

cLog::cLog(const cWString& name, int mode)
{
    const std::tm t = localNow();
    m_path = Platform::getLogsPath() + "/" + wideToUtf8(name.c_str(), name.size()) + ".log";
    // The "e" closes the file in programs started through exec.
    m_file.reset(std::fopen(m_path.c_str(), mode == 1 ? "we" : "ae"));
    if (!m_file)
        throw cString("Unable to open [" + m_path + "] log file.\n");

    wchar_t head[64];
    std::swprintf(head, 64, L"%02d/%02d/%04d - %02d:%02d:%02d ", t.tm_mday, t.tm_mon + 1,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    write(cWString(head) + cWString(56, L'-') + L"\n");
}

void cLog::log(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    vlogWide(format, args);
    va_end(args);
}

void cLog::log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlog(format, args);
    va_end(args);
}

void cLog::vlog(const char* format, va_list args)
{
    char buffer[2048];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (n < 0)
        buffer[0] = '\0';
    // Text beyond 2047 bytes is cut; if the cut splits a UTF-8 sequence, utf8ToWide drops the
    // incomplete end.
    const cWString wide = utf8ToWide(buffer, std::char_traits<char>::length(buffer));
    // Passed as an argument, not as the format, because the finished text may contain percent
    // signs.
    log(L"%ls", wide.c_str());
}

void cLog::vlogWide(const wchar_t* format, va_list args)
{
    const std::tm t = localNow();
    wchar_t head[64];
    std::swprintf(head, 64, L"[%02d:%02d:%02d - %05d]\t", t.tm_hour, t.tm_min, t.tm_sec, s_lineCounter);
    ++s_lineCounter;
    write(cWString(head) + formatWide(format, args) + L"\n");
}

void cLog::write(const cWString& text)
{
    const cString bytes = wideToUtf8(text.c_str(), text.size());
    std::fwrite(bytes.data(), 1, bytes.size(), m_file.get());
    // Flushed at each write so that the last lines survive a crash of the program.
    std::fflush(m_file.get());
}

} // namespace Engine
