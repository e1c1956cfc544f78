#pragma once
// Local stand-ins of the four analytics services. Each adapter translates
// the report calls into what its service takes (Parse analytics events with
// dimensions, Facebook app events, purchases and value-to-sum events, Flurry
// events and timed events, InMobi tagged events, sections and sessions) and
// hands every call its service would receive to the service sink; a dropped
// event reaches no sink. The default sink appends one JSON line to the
// "report" log, for example
//   {"delegate":"facebookrd","call":"logEventWithParameters","event":"pay","type":100,
//    "params":{"where":"shop"},"send":"logPurchase","amount":4.99,"currency":"USD"}
// with the device identifier written as "(device)". Keys read from the
// configuration are never written anywhere; only their names are logged.

#include "online/iReportSystemDelegate.h"

#include <functional>
#include <string>

namespace Engine {

// One call as an analytics service receives it.
struct sServiceCall {
    std::string delegate;   // the adapter's registration name
    std::string call;       // the report call the adapter was given
    std::string send;       // the service's own operation
    bool hasEvent = false;
    std::string event;
    int type = 0;
    bool hasParams = false;
    Platform::cDictionary params;
    bool hasAmount = false;   // purchases
    double amount = 0;
    std::string currency;
    bool hasValue = false;   // value-to-sum events
    double value = 0;
};

using tServiceSink = std::function<void(const sServiceCall&)>;
// Every service call goes to the sink; an empty one restores the report log.
void setServiceSink(tServiceSink sink);
// The report log's line for a call (the device identifier masked).
std::string serviceCallLine(const sServiceCall& call);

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
    void applicationDidBecomeActive() override {}
    void applicationDidEnterBackground() override {}

protected:
    // A call as received: its event, type and parameters.
    sServiceCall callOf(const char* call, const char* send, const Platform::cPlatformString* event, int eventType,
                        const Platform::cDictionary* params) const;
    static void deliver(const sServiceCall& call);

    // True when the bundle configuration holds a non-empty text under key.
    static bool hasConfigKey(const char* key);

private:
    cString m_name;
};

// Parse analytics; silent while the Parse profile mirror is off.
class ParseReportDelegate : public cReportStandIn {
public:
    ParseReportDelegate() : cReportStandIn("parserd") {}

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

    // The dimensions: "deviceId" first, the parameters over it.
    static Platform::cDictionary prepareParams(const Platform::cDictionary* params);

private:
    void track(const char* call, const Platform::cPlatformString& name, int eventType,
               const Platform::cDictionary* params);
};

// Facebook app events.
class FacebookReportDelegate : public cReportStandIn {
public:
    FacebookReportDelegate() : cReportStandIn("facebookrd") {}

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

    void logPurchase(double amount, const std::string& currency);
    void logPurchase(double amount, const std::string& currency, const Platform::cDictionary& params);
    void logEventValueToSum(const std::string& name, double value);
    void logEventValueToSum(const std::string& name, double value, const Platform::cDictionary& params);

private:
    void withParameters(const char* call, const Platform::cPlatformString& name, int eventType,
                        const Platform::cDictionary& eventParams);
    sServiceCall m_current;   // the report call being translated
};

// Flurry; needs "FlurryKey" in the bundle configuration.
class FlurryReportDelegate : public cReportStandIn {
public:
    FlurryReportDelegate() : cReportStandIn("flurryrd") {}
    bool initDelegate() override;

    void logEvent(const Platform::cPlatformString& name, int eventType) override;
    void logEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                const Platform::cDictionary& eventParams) override;
    void logTimedEvent(const Platform::cPlatformString& name, int eventType) override;
    void logTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                     const Platform::cDictionary& eventParams) override;
    void logEndTimedEvent(const Platform::cPlatformString& name, int eventType) override;
    void endTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                     const Platform::cDictionary& eventParams) override;
};

// InMobi analytics; needs "InMobiKey" in the bundle configuration.
class InMobiReportDelegate : public cReportStandIn {
public:
    InMobiReportDelegate() : cReportStandIn("inmobird") {}
    bool initDelegate() override;
    void deinitDelegate() override;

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

private:
    void session(const char* call, const char* send);
};

} // namespace Engine
