#pragma once
// An analytics service that takes every event and does nothing with it;
// test fakes derive from it and keep what they look at.

#include "iReportSystem.h"

#include <cstdarg>
#include <string>
#include <utility>
#include <vector>

// The key, value pairs of an event call in their order, up to the null key;
// a null value counts as empty and ends the list.
inline std::vector<std::pair<std::string, std::string>> reportPairs(va_list args)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    while (const char* key = va_arg(args, const char*)) {
        const char* value = va_arg(args, const char*);
        pairs.emplace_back(key, value ? value : "");
        if (!value)
            break;
    }
    return pairs;
}

// The same pairs as text: " key=value" for each.
inline std::string reportPairsText(va_list args)
{
    std::string text;
    for (const auto& pair : reportPairs(args))
        text += " " + pair.first + "=" + pair.second;
    return text;
}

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
