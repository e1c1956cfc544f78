#pragma once
// The particle kit's random generator: a 17-word lagged state shared by every
// emitter of the process, seeded from the processor clock on first use.

#include "external/Spark/Base/CSingleton.h"

#include <cstdint>

namespace Engine {

class CRandom : public CSingleton<CRandom> {
public:
    // Refills the state from c and restarts at the first two words.
    void Seed(uint32_t c);

    uint32_t Random();
    // 0..1 inclusive.
    float Random01() { return static_cast<float>(static_cast<double>(Random()) / 4294967295.0); }
    // -1..1.
    float RandomSigned() { return Random01() * 2.0f - 1.0f; }
    // 0..2 pi.
    float RandomAngle() { return Random01() * 6.283185307179586f; }

    static constexpr int StateWords = 17;

private:
    friend class CSingleton<CRandom>;
    CRandom();

    uint32_t m_State[StateWords];
    int m_First = 0;
    int m_Second = 1;
};

inline CRandom& GetRandom() { return CRandom::GetSingleton(); }

} // namespace Engine
