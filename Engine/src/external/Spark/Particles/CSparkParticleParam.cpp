/*
 * Holds a curve's keys and copies them between curves. m_KeyList points either at the curve's own
 * m_InlineKeys or at the block in m_Allocated, so a copy has to build its own list instead of
 * taking over the pointer.
 */
#include "CSparkParticleParam.h"

#include "EngineAssert.h"

#include <algorithm>

namespace SparkParticles {

CSparkParticleParam& CSparkParticleParam::operator=(const CSparkParticleParam& other)
{
    if (this != &other)
        CopyKeysFrom(other);
    return *this;
}

bool CSparkParticleParam::CreateKeyList(int32_t count)
{
    ENGINE_SOFT_ASSERT(m_KeyList == nullptr, "m_KeyList == NULL");
    if (m_KeyList != nullptr || count < 0)
        return false;
    // With count 3 the list stays inline, with 4 it goes to the heap. Count 0 still sets
    // m_KeyList, so HasKeyList is then true with no keys.
    if (count <= kInlineKeys) {
        m_KeyList = m_InlineKeys;
    } else {
        m_Allocated.reset(new SKey[static_cast<size_t>(count)]);
        m_KeyList = m_Allocated.get();
    }
    m_nKeys = count;
    return true;
}

void CSparkParticleParam::FreeKeyList()
{
    m_Allocated.reset();
    m_KeyList = nullptr;
    m_nKeys = 0;
}

void CSparkParticleParam::CopyKeysFrom(const CSparkParticleParam& other)
{
    if (this == &other)
        return;
    // CreateKeyList refuses a curve that already has a list, so the old one goes first.
    FreeKeyList();
    if (other.m_KeyList != nullptr) {
        CreateKeyList(other.m_nKeys);
        std::copy(other.m_KeyList, other.m_KeyList + other.m_nKeys, m_KeyList);
    }
    m_bSmooth = other.m_bSmooth;
}

bool CSparkParticleParam::CreateOneKey(float value)
{
    if (!CreateKeyList(1))
        return false;
    m_KeyList[0] = SKey{0.0f, value, {0, 0, 0, 0, 0}};
    m_bSmooth = false;
    return true;
}

} // namespace SparkParticles
