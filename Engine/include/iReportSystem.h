#pragma once
// The engine's analytics hub. Game code reports named events (plain, with
// parameters, timed) with an event type through g_report_system; every report
// goes to every registered report delegate, one per analytics service.
//
// Event names and texts are UTF-8 C strings. Parameter lists are key, value,
// key, value, ..., nullptr (a null value ends the list as well). Every call
// returns nothing and never fails; a null name reports nothing.
//
// Event types: 0 plain, 50 cumulative, 100 purchase (passed through as given).

#include "cGlobalPointer.h"
#include "Platform.h"

#if defined(__GNUC__)
#define ENGINE_SENTINEL __attribute__((sentinel))
#else
#define ENGINE_SENTINEL
#endif

namespace Engine {

enum eReportEventType {
    REPORT_EVENT_PLAIN = 0,
    REPORT_EVENT_CUMULATIVE = 50,
    REPORT_EVENT_PURCHASE = 100,
};

class iReportSystem {
public:
    virtual ~iReportSystem() = default;

    virtual void logEvent(const char* name, int eventType) = 0;
    // The name is formatted into 256 bytes (longer text is cut on a whole
    // character), event type 0.
    ENGINE_PRINTF(2, 3) virtual void logEventFormat(const char* format, ...) = 0;
    ENGINE_PRINTF(2, 4) virtual void logEventFormatWithType(const char* format, int eventType, ...) = 0;
    // The predefined parameters are merged first; an event parameter of the
    // same key replaces a predefined one.
    ENGINE_SENTINEL virtual void logEventWithParameters(const char* name, ...) = 0;
    ENGINE_SENTINEL virtual void logEventWithParametersAndType(const char* name, int eventType, ...) = 0;
    virtual void logTimedEvent(const char* name, int eventType) = 0;
    ENGINE_SENTINEL virtual void logTimedEventWithParameters(const char* name, ...) = 0;
    ENGINE_SENTINEL virtual void logTimedEventWithParametersAndType(const char* name, int eventType, ...) = 0;
    virtual void endTimedEvent(const char* name, int eventType) = 0;
    ENGINE_SENTINEL virtual void endTimedEventWithParameters(const char* name, ...) = 0;
    ENGINE_SENTINEL virtual void endTimedEventWithParametersAndType(const char* name, int eventType, ...) = 0;
    virtual void applicationDidBecomeActive() = 0;
    virtual void applicationDidEnterBackground() = 0;
    // A parameter sent with every parameterised event; a later call with the
    // same key replaces the value.
    virtual void addPredefinedParameter(const char* key, const char* value) = 0;
};

} // namespace Engine

// The report system of the process (null until the engine creates it).
extern Engine::cGlobalPointer<Engine::iReportSystem> g_report_system;
