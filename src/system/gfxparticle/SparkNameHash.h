#pragma once
// The name hash of particle atlases (shared with the atlas tool): Jenkins'
// one-at-a-time hash over the name's bytes, each taken as a signed value.

#include <cstdint>

inline uint32_t sparkNameHash(const char* name)
{
    uint32_t h = 0;
    if (!name)
        return h;
    for (const char* p = name; *p; ++p) {
        h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}
