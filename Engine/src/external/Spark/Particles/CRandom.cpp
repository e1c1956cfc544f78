/*
 * Fills a 17-word state from a 32-bit seed, then draws each number by mixing two of those words
 * and rewriting both.
 */
#include "CRandom.h"

#include <ctime>

namespace Engine {

CRandom::CRandom()
{
    Seed(static_cast<uint32_t>(clock()));
}

void CRandom::Seed(uint32_t c)
{
    for (uint32_t& word : m_State) {
        word = (c - 97832771u) ^ (c + 341392369u);
        c = ((c >> 7) | (c << 25)) + 1734929173u;
    }
    m_First = 0;
    m_Second = 1;
}

uint32_t CRandom::Random()
{
    const uint32_t a = m_State[m_First];
    const uint32_t b = m_State[m_Second];
    const uint32_t m = ((a + b) << 7) ^ (b >> 7);
    const uint32_t r = b + m * 371u - 1260060265u;
    m_State[m_First] = a ^ r;
    m_State[m_Second] = b + m + r * r * 317u + 2342812u;
    // The second index wraps without moving the first, so their distance grows with each pass;
    // from (0, 16) the loop runs through (0, 0) to (16, 16) and stops at (16, 0).
    do {
        if (m_Second == StateWords - 1) {
            m_Second = 0;
        } else {
            m_First = (m_First + 1) % StateWords;
            ++m_Second;
        }
    } while (m_First == m_Second);
    return r;
}

} // namespace Engine
