#pragma once
// Keyed curves of an effect: a list of (time, value) keys with a smoothing
// flag, and the colour curve of a layer. Lists of up to three keys live in
// the curve itself.

#include <cstdint>
#include <memory>
#include <vector>

namespace SparkParticles {

class CSparkParticleParam {
public:
    struct SKey {
        float time;
        float value;
        uint32_t extra[5];  // kept with the key, never interpreted
    };
    static constexpr int32_t kInlineKeys = 3;

    CSparkParticleParam() = default;
    CSparkParticleParam(const CSparkParticleParam& other) { CopyKeysFrom(other); }
    CSparkParticleParam& operator=(const CSparkParticleParam& other);
    ~CSparkParticleParam() = default;

    // A list of count keys (uninitialised values), in the curve's own room
    // when count <= 3. Only on a curve without a list; false otherwise.
    bool CreateKeyList(int32_t count);
    // Frees the list; the curve has no keys afterwards.
    void FreeKeyList();
    // Takes a copy of the other's keys and smooth flag.
    void CopyKeysFrom(const CSparkParticleParam& other);
    // One key at time 0 of value v, smooth off. Only on a curve without a list.
    bool CreateOneKey(float value);

    bool HasKeyList() const { return m_KeyList != nullptr; }
    int32_t GetNumKeys() const { return m_nKeys; }
    SKey* GetKeys() { return m_KeyList; }
    const SKey* GetKeys() const { return m_KeyList; }
    SKey& GetKey(int32_t i) { return m_KeyList[i]; }
    const SKey& GetKey(int32_t i) const { return m_KeyList[i]; }
    bool IsInline() const { return m_KeyList == m_InlineKeys; }

    bool m_bSmooth = false;

private:
    int32_t m_nKeys = 0;
    SKey* m_KeyList = nullptr;
    std::unique_ptr<SKey[]> m_Allocated;
    SKey m_InlineKeys[kInlineKeys] = {};
};

// The colour of a layer's particles over their life.
class CSparkParticleColorParam {
public:
    struct SKey {
        float time;
        float r, g, b, a;
    };

    std::vector<SKey> m_Keys;
    uint32_t m_nRepeat = 1;     // runs of the curve over one particle life
    bool m_bRandomPick = false; // each particle takes one colour from a random point
};

} // namespace SparkParticles
