#pragma once
// Fading wrecks of destroyed units: one sprite per kind from
// "game/dissolvings.xml", drawn where the unit died and fading out over the
// kind's "timeout".

#include "cString.h"
#include "cVector2.h"
#include "system/cXmlHolder.h"

#include <map>
#include <memory>
#include <vector>

class gfxSprite;

class cDissolvingManager {
public:
    static constexpr const char* kFileName = "game/dissolvings.xml";
    static constexpr unsigned int kDefaultMaxCount = 10;

    struct sDissolving {
        std::unique_ptr<gfxSprite> sprite;
        float speed = 0;   // alpha lost per second, 1 / timeout
    };
    struct sObject {
        float alpha = 1.0f;
        gfxSprite* sprite = nullptr;   // the kind's
        float speed = 0;
        float x = 0;
        float y = 0;
        float angle = 0;   // radians
    };

    // Keeps the document for the manager's life; "max_count" of its root.
    cDissolvingManager();
    virtual ~cDissolvingManager();

    cDissolvingManager(const cDissolvingManager&) = delete;
    cDissolvingManager& operator=(const cDissolvingManager&) = delete;

    // Starts a wreck of that kind; nothing while max_count fade or for a
    // kind the document does not describe.
    void add(const Engine::cVector2& position, float angle, const Engine::cString& kind);
    void update(float frameTime);
    void draw();
    // Drops every fading wreck.
    void clear();

    unsigned int getMaxCount() const { return m_maxCount; }
    const std::vector<sObject>& getObjects() const { return m_objects; }
    bool isCached(const Engine::cString& kind) const { return m_cache.find(kind) != m_cache.end(); }

private:
    cXmlHolder m_document;
    unsigned int m_maxCount = kDefaultMaxCount;
    std::map<Engine::cString, sDissolving> m_cache;
    std::vector<sObject> m_objects;
};
