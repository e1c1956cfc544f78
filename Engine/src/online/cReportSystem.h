#pragma once
// The report hub: converts the game's texts and parameter lists and hands
// every report to the registry.

#include "iReportSystem.h"
#include "online/cReportSystem_linux.h"

#include <cstdarg>
#include <memory>

namespace Engine {

class cReportSystem : public iReportSystem {
public:
    cReportSystem();
    ~cReportSystem() override;

    void logEvent(const char* name, int eventType) override;
    ENGINE_PRINTF(2, 3) void logEventFormat(const char* format, ...) override;
    ENGINE_PRINTF(2, 4) void logEventFormatWithType(const char* format, int eventType, ...) override;
    ENGINE_SENTINEL void logEventWithParameters(const char* name, ...) override;
    ENGINE_SENTINEL void logEventWithParametersAndType(const char* name, int eventType, ...) override;
    void logTimedEvent(const char* name, int eventType) override;
    ENGINE_SENTINEL void logTimedEventWithParameters(const char* name, ...) override;
    ENGINE_SENTINEL void logTimedEventWithParametersAndType(const char* name, int eventType, ...) override;
    void endTimedEvent(const char* name, int eventType) override;
    ENGINE_SENTINEL void endTimedEventWithParameters(const char* name, ...) override;
    ENGINE_SENTINEL void endTimedEventWithParametersAndType(const char* name, int eventType, ...) override;
    void applicationDidBecomeActive() override;
    void applicationDidEnterBackground() override;
    void addPredefinedParameter(const char* key, const char* value) override;

    cReportSystem_linux& registry() { return *m_registry; }

    // The name logEventFormat reports: at most 255 bytes, cut on a whole character.
    static cString formatEventName(const char* format, va_list args);
    // key, value, ..., ended by a null key or a null value.
    static Platform::cDictionary readPairs(va_list args);

private:
    enum class eKind { Plain, Timed, End };
    void reportWithPairs(eKind kind, const char* name, int eventType, va_list args);

    std::unique_ptr<cReportSystem_linux> m_registry;
};

} // namespace Engine
