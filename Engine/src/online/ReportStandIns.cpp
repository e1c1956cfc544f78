#include "online/ReportStandIns.h"

#include "iLogManager.h"

#include <string>

namespace Engine {

void appendJsonString(std::string& out, const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    out += '"';
    for (const char c : text) {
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


void cReportStandIn::writeLine(const char* call, const Platform::cPlatformString* event, int eventType,
                               const Platform::cDictionary* params) const
{
    // Written by hand: RapidJSON 1.1.0's writer offsets a null pointer on its
    // first push (undefined behaviour).
    std::string json = "{\"delegate\":";
    appendJsonString(json, m_name);
    json += ",\"call\":";
    appendJsonString(json, call);
    if (event) {
        json += ",\"event\":";
        appendJsonString(json, event->utf8());
        json += ",\"type\":";
        json += std::to_string(eventType);
    }
    if (params) {
        json += ",\"params\":{";
        bool first = true;
        for (const auto& entry : *params) {
            if (!first)
                json += ',';
            first = false;
            appendJsonString(json, entry.first);
            json += ':';
            appendJsonString(json, entry.second);
        }
        json += '}';
    }
    json += '}';

    iLogManager* logs = iLogManager::m_this;
    if (!logs)
        return;
    try {
        // The wide form has no line-length limit short of 64K characters.
        const cWString line(cString(json.data(), json.size()));
        logs->getLog(L"report", 0)->log(L"%ls", line.c_str());
    } catch (const cString& error) {
        Platform::log("(EE) [%s] %s", m_name.c_str(), error.c_str());
    }
}

bool cReportStandIn::hasConfigKey(const char* key)
{
    const Platform::cPlistValue& value = Platform::getBundlePropertyList("config")[key];
    return value.type() == Platform::cPlistValue::String && !value.asString().empty();
}

void cReportStandIn::logEvent(const Platform::cPlatformString& name, int eventType)
{
    writeLine("logEvent", &name, eventType, nullptr);
}

void cReportStandIn::logEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                            const Platform::cDictionary& eventParams)
{
    writeLine("logEventWithParameters", &name, eventType, &eventParams);
}

void cReportStandIn::logTimedEvent(const Platform::cPlatformString& name, int eventType)
{
    writeLine("logTimedEvent", &name, eventType, nullptr);
}

void cReportStandIn::logTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                 const Platform::cDictionary& eventParams)
{
    writeLine("logTimedEventWithParameters", &name, eventType, &eventParams);
}

void cReportStandIn::logEndTimedEvent(const Platform::cPlatformString& name, int eventType)
{
    writeLine("logEndTimedEvent", &name, eventType, nullptr);
}

void cReportStandIn::endTimedEventWithParameters(const Platform::cPlatformString& name, int eventType,
                                                 const Platform::cDictionary& eventParams)
{
    writeLine("endTimedEventWithParameters", &name, eventType, &eventParams);
}

void cReportStandIn::applicationDidBecomeActive()
{
    writeLine("applicationDidBecomeActive", nullptr, 0, nullptr);
}

void cReportStandIn::applicationDidEnterBackground()
{
    writeLine("applicationDidEnterBackground", nullptr, 0, nullptr);
}

bool FlurryReportDelegate::initDelegate()
{
    if (!hasConfigKey("FlurryKey")) {
        Platform::log("[FlurryDelegate] Error. Can't FlurryKey key in  config.plist");
        return false;
    }
    Platform::log("(II) [FlurryDelegate] session started with the key \"FlurryKey\"");
    return true;
}

bool InMobiReportDelegate::initDelegate()
{
    if (!hasConfigKey("InMobiKey")) {
        Platform::log("[InMobiDelegate] Error. Can't InMobiKey key in config.plist");
        return false;
    }
    Platform::log("(II) [InMobiDelegate] initialised with the key \"InMobiKey\", session started");
    return true;
}

} // namespace Engine
