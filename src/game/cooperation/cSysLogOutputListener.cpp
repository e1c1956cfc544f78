/*
 * Turns the link's wide text into UTF-8 and passes it to the log or the error stream, one line per
 * call, whether or not the caller asked for a line end.
 */
#include "cSysLogOutputListener.h"

#include "UTF8String.h"

#include "Platform.h"

#include <cstdio>

namespace {

void logLine(const Relay::Common::JString& text)
{
    // The converted text needs a name of its own, since the pointer from bytes must stay valid
    // through the log call.
    const Relay::Common::UTF8String utf8(text);
    Platform::log("(II) [coop] %s", utf8.bytes());
}

} // namespace

void cSysLogOutputListener::write(const Relay::Common::JString& text) { logLine(text); }

void cSysLogOutputListener::writeLine(const Relay::Common::JString& text) { logLine(text); }

void cSysLogOutputListener::writeDebug(const Relay::Common::JString& text)
{
    // As UTF-8: the error stream stays byte-oriented for the other writers.
    const Relay::Common::UTF8String utf8(text);
    std::fprintf(stderr, "%s\n", utf8.bytes());
    std::fflush(stderr);
}
