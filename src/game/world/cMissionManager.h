#pragma once
// What a mission adds to the map besides the grid and the paths: the
// decorative objects placed from templates, the player's bases, the
// animated background effects and the waves with the clock of the running
// one. In survival mode new waves are generated ahead of the one played.

#include "game/waves/cSurvivalWaveGenerator.h"
#include "state/iSerializable.h"

#include "cVector2.h"

#include <cstdint>
#include <memory>
#include <vector>

class cBackground;
class cBox;
class cWave;
class gfxAnimation2;
namespace Engine { class iXML; }

class cMissionManager : public iSerializable {
public:
    struct sObjects {
        uint32_t id = 0;             // index into the templates
        Engine::cVector2 position;   // map coordinates
    };

    cMissionManager();
    ~cMissionManager() override;
    cMissionManager(const cMissionManager&) = delete;
    cMissionManager& operator=(const cMissionManager&) = delete;

    // One int32 of value 0; load skips four bytes. No wave or base state.
    void save(Engine::iFile* file) override;
    void load(Engine::iFile* file) override;

    // Drops the waves; templates from "objectslist" (each moved by the
    // offset and playing), placed objects from "objects", then the bases.
    void loadObjects(const Engine::iXML* background, const Engine::cVector2& offset,
                     const Engine::cVector2& explosionPoint);
    // One base per child of "bases"; without "bases" the single "base",
    // whose explosion point starts at the given one.
    void loadBases(const Engine::iXML* background, const Engine::cVector2& offset,
                   const Engine::cVector2& explosionPoint);
    // The element's background effects, moved by the offset.
    void loadBackground(const Engine::iXML* background, const Engine::cVector2& offset);
    void addWave(std::unique_ptr<cWave> wave);
    // Mode 0 takes n modulo the wave count, mode 1 generates waves so that
    // one always follows. The clock runs on while units are on the map.
    // With no waves (or, in co-op, no such wave) nothing starts.
    void startWave(int n);
    // Bases, templates and the running wave at the wave clock.
    void update(float dt);
    // Background effects, every base, then every object with template[id
    // modulo count].
    void draw();
    // Objects' templates and the bases' pictures (0xAABBGGRR).
    void setColor(uint32_t color);
    // Whether the wave after the running one holds units of that class.
    bool nextWaveHas(int kind) const;
    void scaleCurrentWave(float health, float speed);
    void scaleCurrentWave(float health, float speed, uint32_t color);
    // An enemy reached the base of that index; ratio = lives left over the
    // mission's lives. Only that base blinks; every base takes the ratio.
    void hitBase(float ratio, int index);

    const std::vector<sObjects>& getObjects() const { return m_objects; }
    size_t getTemplateCount() const { return m_templates.size(); }
    const Engine::cVector2& getExplosionPoint() const { return m_explosionPoint; }
    const std::vector<std::shared_ptr<cBox>>& getBases() const { return m_bases; }
    size_t getWaveCount() const { return m_waves.size(); }
    cWave* getWave(size_t index) const { return index < m_waves.size() ? m_waves[index].get() : nullptr; }
    int32_t getCurrentWave() const { return m_currentWave; }
    float getWaveClock() const { return m_waveClock; }
    bool isWaveFinished() const { return m_waveFinished; }
    const cSurvivalWaveGenerator& getGenerator() const { return m_generator; }

private:
    cWave* currentWave() const;

    int32_t m_currentWave = 0;
    float m_waveClock = 0;
    bool m_waveFinished = true;
    std::vector<std::unique_ptr<gfxAnimation2>> m_templates;
    std::vector<sObjects> m_objects;
    std::vector<std::unique_ptr<cWave>> m_waves;
    std::vector<std::shared_ptr<cBox>> m_bases;
    std::unique_ptr<cBackground> m_background;
    cSurvivalWaveGenerator m_generator;
    Engine::cVector2 m_explosionPoint;
};
