// The tweet-count answer is outside input: any body is read without harm
// and a count is taken only from an integer of 32 bits.

#include "TwitterDelegate.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int32_t count = 0;
    if (readTweetCount(data, size, count)) {
        int32_t again = 0;
        if (!readTweetCount(data, size, again) || again != count)
            std::abort();
    }
    return 0;
}
