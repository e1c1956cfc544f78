/*
 * Turns C strings, printf formats and null-ended key/value lists into platform strings and
 * dictionaries and passes them to the registry this object owns. The variadic methods open and
 * close their own va_list and leave the work to formatEventName or reportWithPairs, which picks
 * the registry call by kind. A null name or format is dropped before its arguments are read.
 * Nothing is queued here: a report reaches the registry within the call that makes it.
 */
#include "online/cReportSystem.h"

#include "EngineAssert.h"

#include <algorithm>
#include <cstdio>

Engine::cGlobalPointer<Engine::iReportSystem> g_report_system;

namespace Engine {

namespace {

// A null name reports nothing.
bool validName(const char* name)
{
    // The result is returned as well as asserted, so callers skip the report even when the
    // assertion lets the program go on.
    ENGINE_SOFT_ASSERT(name != nullptr, "report event name != nullptr");
    return name != nullptr;
}

} // namespace

// Building the registry also creates and registers the configured delegates, so they are in place
// before the first report.
cReportSystem::cReportSystem() : m_registry(std::make_unique<cReportSystem_linux>()) {}

cReportSystem::~cReportSystem() = default;

cString cReportSystem::formatEventName(const char* format, va_list args)
{
    // One byte past the 255 kept ones shows whether the cut splits a character.
    const size_t keep = 255;
    // 257 bytes: the 255 kept, the one looked at behind them, and the terminator.
    char buffer[keep + 2];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0)
        return cString();
    // vsnprintf answers the length the whole text would have, not what it wrote, so a text of 300
    // bytes must be clamped to 255 here.
    size_t length = std::min<size_t>(static_cast<size_t>(n), keep);
    // Steps back while the first dropped byte is a UTF-8 continuation byte. With a two-byte
    // character at 254 and 255, buffer[255] is a continuation, length becomes 254 and the lead
    // byte there is dropped too.
    if (static_cast<size_t>(n) > keep)
        while (length > 0 && (static_cast<unsigned char>(buffer[length]) & 0xC0) == 0x80)
            --length;
    return cString(buffer, length);
}

// Every argument must be a const char*, as va_arg cannot check the type. A key whose value is null
// is dropped with the rest: "a", "1", "b", null gives a=1 only. A repeated key keeps its last
// value.
Platform::cDictionary cReportSystem::readPairs(va_list args)
{
    Platform::cDictionary pairs;
    for (;;) {
        const char* key = va_arg(args, const char*);
        if (!key)
            break;
        const char* value = va_arg(args, const char*);
        if (!value)
            break;
        pairs[key] = value;
    }
    return pairs;
}

// Reads the list to its end, so the caller may only call va_end on it afterwards.
void cReportSystem::reportWithPairs(eKind kind, const char* name, int eventType, va_list args)
{
    if (!validName(name))
        return;
    const Platform::cDictionary pairs = readPairs(args);
    const auto text = Platform::convertCString2NSString(name);
    switch (kind) {
    case eKind::Plain:
        m_registry->logEventWithParameters(*text, eventType, pairs);
        break;
    case eKind::Timed:
        m_registry->logTimedEventWithParameters(*text, eventType, pairs);
        break;
    case eKind::End:
        m_registry->endTimedEventWithParameters(*text, eventType, pairs);
        break;
    }
}

void cReportSystem::logEvent(const char* name, int eventType)
{
    if (validName(name))
        m_registry->logEvent(*Platform::convertCString2NSString(name), eventType);
}

void cReportSystem::logEventFormat(const char* format, ...)
{
    // Must come before the formatting, since vsnprintf may not be given a null format.
    if (!validName(format))
        return;
    va_list args;
    va_start(args, format);
    const cString name = formatEventName(format, args);
    va_end(args);
    m_registry->logEvent(*Platform::convertString2NSString(name), 0);
}

void cReportSystem::logEventFormatWithType(const char* format, int eventType, ...)
{
    if (!validName(format))
        return;
    va_list args;
    // va_start has to name the last fixed parameter, which is eventType here and not format.
    va_start(args, eventType);
    const cString name = formatEventName(format, args);
    va_end(args);
    m_registry->logEvent(*Platform::convertString2NSString(name), eventType);
}

void cReportSystem::logEventWithParameters(const char* name, ...)
{
    va_list args;
    va_start(args, name);
    // The null check sits inside reportWithPairs, so va_end is reached for a null name too.
    reportWithPairs(eKind::Plain, name, 0, args);
    va_end(args);
}

void cReportSystem::logEventWithParametersAndType(const char* name, int eventType, ...)
{
    va_list args;
    va_start(args, eventType);
    reportWithPairs(eKind::Plain, name, eventType, args);
    va_end(args);
}

void cReportSystem::logTimedEvent(const char* name, int eventType)
{
    if (validName(name))
        m_registry->logTimedEvent(*Platform::convertCString2NSString(name), eventType);
}

void cReportSystem::logTimedEventWithParameters(const char* name, ...)
{
    va_list args;
    va_start(args, name);
    reportWithPairs(eKind::Timed, name, 0, args);
    va_end(args);
}

void cReportSystem::logTimedEventWithParametersAndType(const char* name, int eventType, ...)
{
    va_list args;
    va_start(args, eventType);
    reportWithPairs(eKind::Timed, name, eventType, args);
    va_end(args);
}

void cReportSystem::endTimedEvent(const char* name, int eventType)
{
    if (validName(name))
        m_registry->endTimedEvent(*Platform::convertCString2NSString(name), eventType);
}

void cReportSystem::endTimedEventWithParameters(const char* name, ...)
{
    va_list args;
    va_start(args, name);
    reportWithPairs(eKind::End, name, 0, args);
    va_end(args);
}

void cReportSystem::endTimedEventWithParametersAndType(const char* name, int eventType, ...)
{
    va_list args;
    va_start(args, eventType);
    reportWithPairs(eKind::End, name, eventType, args);
    va_end(args);
}

void cReportSystem::applicationDidBecomeActive()
{
    // The registry also observes the application itself, so a call made here reaches the delegates
    // in addition to that one.
    m_registry->applicationDidBecomeActive();
}

void cReportSystem::applicationDidEnterBackground()
{
    m_registry->applicationDidEnterBackground();
}

void cReportSystem::addPredefinedParameter(const char* key, const char* value)
{
    ENGINE_SOFT_ASSERT(key != nullptr && value != nullptr, "predefined parameter key and value != nullptr");
    // Either one being null drops the pair, since both are converted below.
    if (!key || !value)
        return;
    m_registry->addPredefinedParameter(*Platform::convertCString2NSString(key),
                                       *Platform::convertCString2NSString(value));
}

} // namespace Engine
