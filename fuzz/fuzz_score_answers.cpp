// Score-server answers of each request kind (the first byte picks it).

#include "social/cServerScore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto kind = static_cast<cServerScore::eRequestType>(data[0] % 4);
    const Engine::HttpBody body(data + 1, data + size);
    const cServerScore::sAnswer answer = cServerScore::readAnswer(kind, body);
    if (!answer.ok && (!answer.scores.empty() || answer.info.first != 0 || answer.info.second != 0.0f))
        std::abort();   // a failure carries no payload
    if (answer.info.second < 0.0f || answer.info.second > 2147483648.0f)
        std::abort();   // the time left is clamped
    if (kind != cServerScore::GetUsersScore && !answer.scores.empty())
        std::abort();
    return 0;
}
