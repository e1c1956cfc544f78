/*
 * Turns analytics calls on the Parse, Facebook, Flurry and InMobi delegates into sServiceCall
 * records that name both the method called and the service call it stands for. callOf fills a
 * record and deliver passes it on: to the one process-wide sink if set, otherwise as a JSON line
 * to the "report" log. The delegates differ mainly in how they treat two event types: kPurchase,
 * which carries a sum and a currency, and kCumulative, which carries a number under
 * kCumulativeKey. The Facebook delegate also keeps the record in progress in m_current, so that
 * its public purchase and value methods can complete it.
 */
#include "online/ReportStandIns.h"

#include "iLogManager.h"
#include "tgn/ParseProfile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Engine {

// Appends the text as a quoted JSON string. Bytes from 0x20 up, UTF-8 included, pass through
// unchanged except for the quote and the backslash.
void appendJsonString(std::string& out, const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    out += '"';
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test
        // below 0x20; the unsigned copy prevents that and gives valid table indexes.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

namespace {

constexpr int kCumulative = 50;
constexpr int kPurchase = 100;
// Must match the key in the callers' dictionaries letter for letter, since it is both looked up
// and erased by this text.
const char* const kCumulativeKey = "cummulitive";

tServiceSink& sink()
{
    // A function-local static is built on first use, so setting the sink does not depend on the
    // order in which source files are initialised.
    static tServiceSink current;
    return current;
}

// The shortest text that reads back as the same double.
std::string numberText(double value)
{
    char text[40];
    // 17 digits always suffice, so the last pass needs no fallback. 0.1 already reads back at 15
    // digits and stays "0.1", while 0.1 + 0.2 needs all 17: 0.30000000000000004.
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    return text;
}

// A missing key and a text that does not start with a number both give 0, so a caller cannot tell
// them from a real zero.
double numberOf(const Platform::cDictionary& params, const char* key)
{
    const auto it = params.find(key);
    return it == params.end() ? 0.0 : std::strtod(it->second.c_str(), nullptr);
}

// Works on a copy because the caller's dictionary is const. Erasing a key that is not there does
// nothing.
Platform::cDictionary without(const Platform::cDictionary& params, std::initializer_list<const char*> keys)
{
    Platform::cDictionary copy(params);
    for (const char* key : keys)
        copy.erase(key);
    return copy;
}

// Writes one JSON line to the report log, or drops it when there is no log manager. A cString
// thrown on the way is logged under the delegate's name and goes no further, so reporting does not
// interrupt the caller for it.
void writeReportLine(const std::string& json, const std::string& delegate)
{
    iLogManager* logs = iLogManager::m_this;
    if (!logs)
        return;
    try {
        // The wide form has no line-length limit short of 64K characters.
        const cWString line(cString(json.data(), json.size()));
        // The line is passed as an argument and not as the format, so percent signs in event names
        // or values are printed as they are.
        logs->getLog(L"report", 0)->log(L"%ls", line.c_str());
    } catch (const cString& error) {
        Platform::log("(EE) [%s] %s", delegate.c_str(), error.c_str());
    }
}

} // namespace

// Replaces the sink for all delegates at once; an empty one brings back the log lines.
void setServiceSink(tServiceSink newSink)
{
    sink() = std::move(newSink);
}

// Builds the JSON line in a fixed key order: delegate, call, event and type, params, send, amount
// and currency, value. Optional parts are left out unless their flag is set, so a log-in event
// without parameters reads
// {"delegate":"...","call":"logEvent","event":"login","type":0,"send":"logEvent"}.
std::string serviceCallLine(const sServiceCall& call)
{
    // The device identifier is personal data: the log carries a mark instead.
    const std::string device = Platform::getDeviceId();
    // Only a text equal to the whole identifier is replaced. The empty check matters: without it,
    // an unavailable identifier would turn every empty value into "(device)".
    const auto masked = [&](const std::string& text) {
        return !device.empty() && text == device ? std::string("(device)") : text;
    };
    // Written by hand: RapidJSON 1.1.0's writer offsets a null pointer on its
    // first push (undefined behaviour).
    std::string json = "{\"delegate\":";
    appendJsonString(json, call.delegate);
    json += ",\"call\":";
    appendJsonString(json, call.call);
    if (call.hasEvent) {
        json += ",\"event\":";
        appendJsonString(json, masked(call.event));
        json += ",\"type\":";
        json += std::to_string(call.type);
    }
    // hasParams, not the size, decides: a record with an empty dictionary writes "params":{}, one
    // without a dictionary writes no such key.
    if (call.hasParams) {
        json += ",\"params\":{";
        bool first = true;
        for (const auto& entry : call.params) {
            if (!first)
                json += ',';
            first = false;
            appendJsonString(json, entry.first);
            json += ':';
            appendJsonString(json, masked(entry.second));
        }
        json += '}';
    }
    json += ",\"send\":";
    appendJsonString(json, call.send);
    if (call.hasAmount) {
        json += ",\"amount\":" + numberText(call.amount) + ",\"currency\":";
        appendJsonString(json, call.currency);
    }
    if (call.hasValue)
        json += ",\"value\":" + numberText(call.value);
    json += '}';
    return json;
}

// Builds the common part of a record. The call is the delegate method that was entered, send the
// service's own call. A null event or params leaves its flag unset, and the type is stored only
// together with an event. Everything is copied, so the record outlives the arguments.
sServiceCall cReportStandIn::callOf(const char* call, const char* send, const Platform::cPlatformString* event,
                                    int eventType, const Platform::cDictionary* params) const
{
    sServiceCall out;
    out.delegate = m_name;
    out.call = call;
    out.send = send;
    if (event) {
        out.hasEvent = true;
        out.event = event->utf8();
        out.type = eventType;
    }
    if (params) {
        out.hasParams = true;
        out.params = *params;
    }
    return out;
}

// A sink replaces the log line rather than adding to it. It gets the record as built; the device
// mark is put in only by serviceCallLine.
void cReportStandIn::deliver(const sServiceCall& call)
{
    if (sink())
        sink()(call);
    else
        writeReportLine(serviceCallLine(call), call.delegate);
}

// A value of another type or an empty string counts as no key.
bool cReportStandIn::hasConfigKey(const char* key)
{
    const Platform::cPlistValue& value = Platform::getBundlePropertyList("config")[key];
    return value.type() == Platform::cPlistValue::String && !value.asString().empty();
}

// ---- Parse ---------------------------------------------------------------------

Platform::cDictionary ParseReportDelegate::prepareParams(const Platform::cDictionary* params)
{
    Platform::cDictionary dimensions;
    dimensions["deviceId"] = Platform::getDeviceId();
    // The caller's entries are written second, so a "deviceId" among them replaces the one set
    // above.
    if (params)
        for (const auto& entry : *params)
            dimensions[entry.first] = entry.second;
    return dimensions;
}

// The common path of the event methods: nothing is sent while the Parse profile is off. Otherwise
// every event carries at least the deviceId, even when the caller passes null parameters.
void ParseReportDelegate::track(const char* call, const Platform::cPlatformString& name, int eventType,
                                const Platform::cDictionary* params)
{
    if (!tgn::parseProfileEnabled())
        return;
    const Platform::cDictionary dimensions = prepareParams(params);
    deliver(callOf(call, "trackEvent", &name, eventType, &dimensions));
}

void ParseReportDelegate::logEvent(const Platform::cPlatformString& name, int eventType)
{
    track("logEvent", name, eventType, nullptr);
}

void ParseReportDelegate::logEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                 const Platform::cDictionary& eventParams)
{
    // Purchases are not reported through this delegate when they arrive as plain events with
    // parameters.
    if (eventType == kPurchase)
        return;
    if (eventType == kCumulative) {
        // The cumulative number is taken out and not sent in another form; the remaining entries
        // go out as dimensions. An empty remainder needs no special case, as prepareParams adds
        // the deviceId.
        const Platform::cDictionary rest = without(eventParams, {kCumulativeKey});
        track("logEventWithParameters", name, eventType, &rest);
        return;
    }
    track("logEventWithParameters", name, eventType, &eventParams);
}

void ParseReportDelegate::logTimedEvent(const Platform::cPlatformString& name, int eventType)
{
    track("logTimedEvent", name, eventType, nullptr);
}

// Unlike logEventWithParameters, the timed forms do not look at the event type: purchase and
// cumulative events go out with all their entries.
void ParseReportDelegate::logTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                      const Platform::cDictionary& eventParams)
{
    track("logTimedEventWithParameters", name, eventType, &eventParams);
}

void ParseReportDelegate::logEndTimedEvent(const Platform::cPlatformString& name, int eventType)
{
    track("logEndTimedEvent", name, eventType, nullptr);
}

void ParseReportDelegate::endTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                      const Platform::cDictionary& eventParams)
{
    track("endTimedEventWithParameters", name, eventType, &eventParams);
}

// Has the same profile check as track but bypasses it, since there is no event name; so this
// record carries no deviceId either.
void ParseReportDelegate::applicationDidBecomeActive()
{
    if (tgn::parseProfileEnabled())
        deliver(callOf("applicationDidBecomeActive", "trackAppOpened", nullptr, 0, nullptr));
}

// ---- Facebook ------------------------------------------------------------------

void FacebookReportDelegate::logEvent(const Platform::cPlatformString& name, int eventType)
{
    deliver(callOf("logEvent", "logEvent", &name, eventType, nullptr));
}

// Routes an event with parameters by its type: a purchase to logPurchase, a cumulative event to
// logEventValueToSum, any other one straight to deliver. The number and the currency move out of
// the dictionary into fields of their own. The timed methods come through here too, so they get
// the same treatment.
void FacebookReportDelegate::withParameters(const char* call, const Platform::cPlatformString& name, int eventType,
                                            const Platform::cDictionary& eventParams)
{
    // logPurchase has no arguments for the method entered, the event name or the type, and
    // logEventValueToSum has none for the first and last. They find them in m_current, which must
    // therefore be filled before either is called.
    m_current = callOf(call, "logEvent", &name, eventType, nullptr);
    if (eventType == kPurchase) {
        const Platform::cDictionary rest = without(eventParams, {"sum", "currency"});
        const auto currency = eventParams.find("currency");
        // A missing currency becomes an empty text, and the purchase is still sent.
        const std::string code = currency == eventParams.end() ? std::string() : std::string(currency->second);
        // The overload without a dictionary keeps "params" out of the record. With {sum: "1.99",
        // currency: "USD"} nothing is left over and the amount is 1.99; one more entry, such as an
        // item name, selects the other overload.
        if (rest.empty())
            logPurchase(numberOf(eventParams, "sum"), code);
        else
            logPurchase(numberOf(eventParams, "sum"), code, rest);
    } else if (eventType == kCumulative) {
        // The same choice of overload as for purchases, with the cumulative number as the value to
        // sum.
        const Platform::cDictionary rest = without(eventParams, {kCumulativeKey});
        if (rest.empty())
            logEventValueToSum(name.utf8(), numberOf(eventParams, kCumulativeKey));
        else
            logEventValueToSum(name.utf8(), numberOf(eventParams, kCumulativeKey), rest);
    } else {
        m_current.hasParams = true;
        m_current.params = eventParams;
        deliver(m_current);
    }
    // Must be cleared, or a later direct call of logPurchase or logEventValueToSum would go out
    // under this event's method name and type.
    m_current = sServiceCall();
}

void FacebookReportDelegate::logEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                    const Platform::cDictionary& eventParams)
{
    withParameters("logEventWithParameters", name, eventType, eventParams);
}

void FacebookReportDelegate::logTimedEvent(const Platform::cPlatformString& name, int eventType)
{
    deliver(callOf("logTimedEvent", "logEvent", &name, eventType, nullptr));
}

void FacebookReportDelegate::logTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                         const Platform::cDictionary& eventParams)
{
    withParameters("logTimedEventWithParameters", name, eventType, eventParams);
}

void FacebookReportDelegate::logEndTimedEvent(const Platform::cPlatformString& name, int eventType)
{
    deliver(callOf("logEndTimedEvent", "logEvent", &name, eventType, nullptr));
}

void FacebookReportDelegate::endTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                         const Platform::cDictionary& eventParams)
{
    withParameters("endTimedEventWithParameters", name, eventType, eventParams);
}

void FacebookReportDelegate::applicationDidBecomeActive()
{
    deliver(callOf("applicationDidBecomeActive", "activateApp", nullptr, 0, nullptr));
}

// Can be called directly or by withParameters. An empty m_current.call marks a direct call, whose
// record then names logPurchase as the method and has no event.
void FacebookReportDelegate::logPurchase(double amount, const std::string& currency)
{
    sServiceCall call = m_current.call.empty() ? callOf("logPurchase", "", nullptr, 0, nullptr) : m_current;
    call.send = "logPurchase";
    // Makes sure that this overload reports no parameters, whatever the starting record holds.
    call.hasParams = false;
    call.params.clear();
    call.hasAmount = true;
    call.amount = amount;
    call.currency = currency;
    deliver(call);
}

// Same as the overload above, except that the given entries are sent along, even if the dictionary
// is empty.
void FacebookReportDelegate::logPurchase(double amount, const std::string& currency,
                                         const Platform::cDictionary& params)
{
    sServiceCall call = m_current.call.empty() ? callOf("logPurchase", "", nullptr, 0, nullptr) : m_current;
    call.send = "logPurchase";
    call.hasParams = true;
    call.params = params;
    call.hasAmount = true;
    call.amount = amount;
    call.currency = currency;
    deliver(call);
}

// Called directly, it builds a record with the given name and type 0. Called by withParameters, it
// takes name and type from m_current, which was made from the same event.
void FacebookReportDelegate::logEventValueToSum(const std::string& name, double value)
{
    const Platform::cPlatformString event(name);
    sServiceCall call =
        m_current.call.empty() ? callOf("logEventValueToSum", "", &event, 0, nullptr) : m_current;
    call.send = "logEventValueToSum";
    call.hasParams = false;
    call.params.clear();
    call.hasValue = true;
    call.value = value;
    deliver(call);
}

// The variant with further entries; the value stays in its own field and is not added to the
// params.
void FacebookReportDelegate::logEventValueToSum(const std::string& name, double value,
                                                const Platform::cDictionary& params)
{
    const Platform::cPlatformString event(name);
    sServiceCall call =
        m_current.call.empty() ? callOf("logEventValueToSum", "", &event, 0, nullptr) : m_current;
    call.send = "logEventValueToSum";
    call.hasParams = true;
    call.params = params;
    call.hasValue = true;
    call.value = value;
    deliver(call);
}

// ---- Flurry --------------------------------------------------------------------

bool FlurryReportDelegate::initDelegate()
{
    // Only the presence of the key is checked, and a missing one makes the start fail. The log
    // line gives the name of the entry, not its value.
    if (!hasConfigKey("FlurryKey")) {
        Platform::log("[FlurryDelegate] Error. Can't FlurryKey key in  config.plist");
        return false;
    }
    Platform::log("(II) [FlurryDelegate] session started with the key \"FlurryKey\"");
    return true;
}

void FlurryReportDelegate::logEvent(const Platform::cPlatformString& name, int eventType)
{
    deliver(callOf("logEvent", "logEvent", &name, eventType, nullptr));
}

// Purchases are dropped, and a cumulative event loses its number. The event itself is still sent
// in that case.
void FlurryReportDelegate::logEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                  const Platform::cDictionary& eventParams)
{
    if (eventType == kPurchase)
        return;
    if (eventType == kCumulative) {
        const Platform::cDictionary rest = without(eventParams, {kCumulativeKey});
        // With nothing left over, null is passed so that the record has no params at all, not an
        // empty object. The pointer to the local is fine, because callOf copies the dictionary.
        deliver(callOf("logEventWithParameters", "logEvent", &name, eventType, rest.empty() ? nullptr : &rest));
        return;
    }
    deliver(callOf("logEventWithParameters", "logEvent", &name, eventType, &eventParams));
}

void FlurryReportDelegate::logTimedEvent(const Platform::cPlatformString& name, int eventType)
{
    deliver(callOf("logTimedEvent", "logTimedEvent", &name, eventType, nullptr));
}

// No filtering by type here or in endTimedEventWithParameters: all entries are passed on
// unchanged.
void FlurryReportDelegate::logTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                       const Platform::cDictionary& eventParams)
{
    deliver(callOf("logTimedEventWithParameters", "logTimedEvent", &name, eventType, &eventParams));
}

void FlurryReportDelegate::logEndTimedEvent(const Platform::cPlatformString& name, int eventType)
{
    deliver(callOf("logEndTimedEvent", "endTimedEvent", &name, eventType, nullptr));
}

void FlurryReportDelegate::endTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                       const Platform::cDictionary& eventParams)
{
    deliver(callOf("endTimedEventWithParameters", "endTimedEvent", &name, eventType, &eventParams));
}

// ---- InMobi --------------------------------------------------------------------

bool InMobiReportDelegate::initDelegate()
{
    // As with Flurry, a missing or empty key ends the start with false. Success only writes a log
    // line; the startSession record comes from applicationDidBecomeActive.
    if (!hasConfigKey("InMobiKey")) {
        Platform::log("[InMobiDelegate] Error. Can't InMobiKey key in config.plist");
        return false;
    }
    Platform::log("(II) [InMobiDelegate] initialised with the key \"InMobiKey\", session started");
    return true;
}

// Session records carry neither an event nor params, just the method entered and the service call.
void InMobiReportDelegate::session(const char* call, const char* send)
{
    deliver(callOf(call, send, nullptr, 0, nullptr));
}

void InMobiReportDelegate::deinitDelegate()
{
    session("deinitDelegate", "endSession");
}

void InMobiReportDelegate::logEvent(const Platform::cPlatformString& name, int eventType)
{
    deliver(callOf("logEvent", "tagEvent", &name, eventType, nullptr));
}

// Follows the same rules as the Flurry delegate: no purchases, and cumulative events without their
// number, with params only if other entries remain.
void InMobiReportDelegate::logEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                  const Platform::cDictionary& eventParams)
{
    if (eventType == kPurchase)
        return;
    if (eventType == kCumulative) {
        const Platform::cDictionary rest = without(eventParams, {kCumulativeKey});
        deliver(callOf("logEventWithParameters", "tagEvent", &name, eventType, rest.empty() ? nullptr : &rest));
        return;
    }
    deliver(callOf("logEventWithParameters", "tagEvent", &name, eventType, &eventParams));
}

// Timed events map to sections: the start sends beginSection and the end endSection, both under
// the event's name. Nothing here checks that they come in pairs.
void InMobiReportDelegate::logTimedEvent(const Platform::cPlatformString& name, int eventType)
{
    deliver(callOf("logTimedEvent", "beginSection", &name, eventType, nullptr));
}

void InMobiReportDelegate::logTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                       const Platform::cDictionary& eventParams)
{
    deliver(callOf("logTimedEventWithParameters", "beginSection", &name, eventType, &eventParams));
}

void InMobiReportDelegate::logEndTimedEvent(const Platform::cPlatformString& name, int eventType)
{
    deliver(callOf("logEndTimedEvent", "endSection", &name, eventType, nullptr));
}

void InMobiReportDelegate::endTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                       const Platform::cDictionary& eventParams)
{
    deliver(callOf("endTimedEventWithParameters", "endSection", &name, eventType, &eventParams));
}

void InMobiReportDelegate::applicationDidBecomeActive()
{
    session("applicationDidBecomeActive", "startSession");
}

// Ends the session as deinitDelegate does, but under its own method name, so the two can be told
// apart in the log. Going to the background and then shutting down gives two endSession records.
void InMobiReportDelegate::applicationDidEnterBackground()
{
    session("applicationDidEnterBackground", "endSession");
}

} // namespace Engine
