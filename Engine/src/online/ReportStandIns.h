#pragma once
// Local stand-ins of the four analytics services. Each appends one JSON line
// per call to the "report" log, for example
//   {"delegate":"flurryrd","call":"logEventWithParameters","event":"buy","type":0,"params":{"where":"shop"}}
// Keys read from the configuration are never written anywhere; only their
// names appear in the program log.

#include "online/iReportSystemDelegate.h"

#include <string>

namespace Engine {

// Appends a JSON string: quotes, backslashes and control characters escaped;
// other bytes (UTF-8) as they are. (RapidJSON 1.1.0's writer offsets a null
// pointer on its first push, so JSON lines are written by hand.)
void appendJsonString(std::string& out, const std::string& text);

class cReportStandIn : public iReportSystemDelegate {
public:
    explicit cReportStandIn(const char* name) : m_name(name) {}

    cString delegateName() const override { return m_name; }
    bool initDelegate() override { return true; }
    void deinitDelegate() override {}

    void logEvent(const Platform::cPlatformString& name, int eventType) override;
    void logEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                const Platform::cDictionary& eventParams) override;
    void logTimedEvent(const Platform::cPlatformString& name, int eventType) override;
    void logTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                     const Platform::cDictionary& eventParams) override;
    void logEndTimedEvent(const Platform::cPlatformString& name, int eventType) override;
    void endTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                     const Platform::cDictionary& eventParams) override;
    void applicationDidBecomeActive() override;
    void applicationDidEnterBackground() override;

protected:
    // Appends one line to the "report" log; event and params are optional.
    void writeLine(const char* call, const Platform::cPlatformString* event, int eventType,
                   const Platform::cDictionary* params) const;

    // True when the bundle configuration holds a non-empty text under key.
    static bool hasConfigKey(const char* key);

private:
    cString m_name;
};

class ParseReportDelegate : public cReportStandIn {
public:
    ParseReportDelegate() : cReportStandIn("parserd") {}
};

class FacebookReportDelegate : public cReportStandIn {
public:
    FacebookReportDelegate() : cReportStandIn("facebookrd") {}
};

// Needs "FlurryKey" in the bundle configuration.
class FlurryReportDelegate : public cReportStandIn {
public:
    FlurryReportDelegate() : cReportStandIn("flurryrd") {}
    bool initDelegate() override;
};

// Needs "InMobiKey" in the bundle configuration.
class InMobiReportDelegate : public cReportStandIn {
public:
    InMobiReportDelegate() : cReportStandIn("inmobird") {}
    bool initDelegate() override;
};

} // namespace Engine
