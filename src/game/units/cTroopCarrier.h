#pragma once
// The troop-carrying part of a unit: once the unit is destroyed its wreck
// stays as a base that releases further units one after another.

#include <array>
#include <cstdint>
#include <memory>

class gfxAnimation2;
namespace Engine { class iXML; }

class cTroopCarrier {
public:
    // The child "troop_carrier" when present: "count", "contain_id" (a unit
    // element name of the unit-type map), "delta_time" and "base_destroyed".
    // An unknown contain_id is a data error: logged, and no troops.
    cTroopCarrier(const Engine::iXML* unitElement, uint32_t color);
    virtual ~cTroopCarrier();
    cTroopCarrier(const cTroopCarrier&) = delete;
    cTroopCarrier& operator=(const cTroopCarrier&) = delete;

    void onBaseDestroyed(int pathId, float pathPos, bool killTroops);
    // Releases a troop each deltaTime once destroyed, the first at once.
    void update(float dt);
    // The destroyed base, while troops are left.
    void draw(float x, float y, float heading);
    void setFactors(const float factors[6]);

    bool isDestroyed() const { return m_destroyed; }
    int getCount() const { return m_count; }
    int getContainType() const { return m_containType; }
    float getDeltaTime() const { return m_deltaTime; }
    const std::array<float, 6>& getFactors() const { return m_factors; }

private:
    bool m_destroyed = false;
    uint32_t m_color = 0;
    int m_pathId = 0;
    float m_pathPos = 0.0f;
    bool m_killTroops = false;
    int m_containType = -1;
    int m_count = 0;
    float m_deltaTime = 0.0f;
    float m_timer = 0.0f;
    std::unique_ptr<gfxAnimation2> m_baseDestroyed;
    // Neutral until the unit is given its wave factors: zero factors would
    // release troops of no health and no speed.
    std::array<float, 6> m_factors{{1, 1, 1, 1, 1, 1}};
};
