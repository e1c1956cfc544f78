// Server answers through the JSON answer check.

#include "iHttpTransport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Engine::HttpBody body(data, data + size);
    rapidjson::Document document;
    const bool accepted = Engine::parseJsonResponse(body, document);
    if (body.size() != size || (size > 0 && std::memcmp(body.data(), data, size) != 0))
        std::abort();   // the body is left as it was
    if (accepted) {
        if (document.HasParseError())
            std::abort();
        if (document.IsObject() && document.HasMember("errorCode"))
            std::abort();
    }
    return 0;
}
