#pragma once
// An analytics service that takes every event and does nothing with it;
// test fakes derive from it and keep what they look at.

#include "iReportSystem.h"

class SilentReportSystem : public Engine::iReportSystem {
public:
    void logEvent(const char*, int) override {}
    void logEventFormat(const char*, ...) override {}
    void logEventFormatWithType(const char*, int, ...) override {}
    void logEventWithParameters(const char*, ...) override {}
    void logEventWithParametersAndType(const char*, int, ...) override {}
    void logTimedEvent(const char*, int) override {}
    void logTimedEventWithParameters(const char*, ...) override {}
    void logTimedEventWithParametersAndType(const char*, int, ...) override {}
    void endTimedEvent(const char*, int) override {}
    void endTimedEventWithParameters(const char*, ...) override {}
    void endTimedEventWithParametersAndType(const char*, int, ...) override {}
    void applicationDidBecomeActive() override {}
    void applicationDidEnterBackground() override {}
    void addPredefinedParameter(const char*, const char*) override {}
};
