#include "iHttpTransport.h"

#include "Platform.h"

#include <rapidjson/error/en.h>

#include <cstring>

namespace Engine {

bool parseJsonResponse(const HttpBody& body, rapidjson::Document& document)
{
    // The length-bounded parse reads no byte past the body. It would stop at
    // a zero byte; JSON has none, so one is refused rather than what follows
    // it ignored.
    if (!body.empty() && std::memchr(body.data(), 0, body.size())) {
        Platform::log("(WW) JSON parse error:zero byte in the body");
        document.SetNull();
        return false;
    }
    document.Parse(reinterpret_cast<const char*>(body.data()), body.size());
    if (document.HasParseError()) {
        Platform::log("(WW) JSON parse error:%s (at byte %zu)", rapidjson::GetParseError_En(document.GetParseError()),
                      document.GetErrorOffset());
        return false;
    }
    if (document.IsObject()) {
        const auto member = document.FindMember("errorCode");
        if (member != document.MemberEnd()) {
            // The error body itself may carry what the server knows of the
            // player: only the code is logged.
            if (member->value.IsInt64())
                Platform::log("(WW) Srv response error: errorCode=%lld",
                              static_cast<long long>(member->value.GetInt64()));
            else
                Platform::log("(WW) Srv response error: errorCode");
            return false;
        }
    }
    return true;
}

} // namespace Engine
