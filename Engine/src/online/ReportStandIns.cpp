#include "online/ReportStandIns.h"

#include "iLogManager.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace Engine {

void cReportStandIn::writeLine(const char* call, const Platform::cPlatformString* event, int eventType,
                               const Platform::cDictionary* params) const
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    auto text = [&writer](const std::string& s) {
        writer.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    };
    writer.StartObject();
    writer.Key("delegate");
    text(m_name);
    writer.Key("call");
    writer.String(call);
    if (event) {
        writer.Key("event");
        text(event->utf8());
        writer.Key("type");
        writer.Int(eventType);
    }
    if (params) {
        writer.Key("params");
        writer.StartObject();
        for (const auto& entry : *params) {
            text(entry.first);
            text(entry.second);
        }
        writer.EndObject();
    }
    writer.EndObject();

    iLogManager* logs = iLogManager::m_this;
    if (!logs)
        return;
    try {
        // The wide form has no line-length limit short of 64K characters.
        const cWString line(cString(buffer.GetString(), buffer.GetSize()));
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
