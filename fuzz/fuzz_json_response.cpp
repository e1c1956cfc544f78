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
    if (accepted && document.IsObject() && document.HasMember("errorCode"))
        std::abort();
    if (!accepted && !document.IsObject() && !document.IsNull())
        std::abort();   // refused: an error answer (an object) or nothing
    return 0;
}
