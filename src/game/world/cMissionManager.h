#pragma once
// What a mission adds to the map besides the grid and the paths: the
// decorative objects placed from templates and the animated background
// effects. Bases and waves join later.

#include "iSerializable.h"

#include "cVector2.h"

#include <cstdint>
#include <memory>
#include <vector>

class cBackground;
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

    // One int32 of value 0; load skips four bytes.
    void save(Engine::iFile* file) override;
    void load(Engine::iFile* file) override;

    // Templates from "objectslist" (each moved by the offset and playing) and
    // placed objects from "objects"; a null element empties both.
    void loadObjects(const Engine::iXML* background, const Engine::cVector2& offset,
                     const Engine::cVector2& explosionPoint);
    // The element's background effects, moved by the offset.
    void loadBackground(const Engine::iXML* background, const Engine::cVector2& offset);
    void update(float dt);
    // Background effects, then every object with template[id modulo count].
    void draw();
    // Every template's colour (0xAABBGGRR).
    void setColor(uint32_t color);

    const std::vector<sObjects>& getObjects() const { return m_objects; }
    size_t getTemplateCount() const { return m_templates.size(); }
    const Engine::cVector2& getExplosionPoint() const { return m_explosionPoint; }

private:
    std::vector<std::unique_ptr<gfxAnimation2>> m_templates;
    std::vector<sObjects> m_objects;
    std::unique_ptr<cBackground> m_background;
    Engine::cVector2 m_explosionPoint;
};
