#pragma once
// The particle manager: named effects of "particles/particles.xml", managed
// emitters it updates and draws, and free emitters owned by their callers.

#include "system/drawing/gfxRenderer.h"

#include "cVector2.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SparkParticles {
class ISparkFile;
class ISparkParticleLibrary;
}
class CGraphics_OGL;
class SparkBitmapsFileLoader;
class cEmitter;

// Every emitter step is multiplied by it; the level sets it during its own
// update and back to 1 afterwards.
extern float particleTimeScale;

class cExplodingManager : public iParticleBatch {
public:
    // One definition of the table.
    struct sParticle {
        // The loaded effect file, null until first use (and after roll-out).
        SparkParticles::ISparkFile* file = nullptr;
        Engine::cVector2 position;
        Engine::cVector2 offset;
        int loop = 1;          // runs; -1 endless
        float period = 0.0f;   // seconds between runs
        bool random = false;   // random pause
        std::string name;
        std::string filename;
        bool without_acceleration = false;
        bool ignore_game_pause = false;
        int count = 0;         // emitters alive for this definition
        bool roll_out = false; // unload the file with the last emitter
        int index = 0;         // definitions of the same name before this one
    };
    using Definitions = std::multimap<std::string, sParticle>;

    // Makes the particle library, its device and atlas loader, reads the
    // table and registers the particle batch with the sprite renderer.
    cExplodingManager();
    // Deletes the managed emitters, strips the free ones of their effects
    // (their owners still delete them), unloads the files, then the library.
    ~cExplodingManager() override;

    cExplodingManager(const cExplodingManager&) = delete;
    cExplodingManager& operator=(const cExplodingManager&) = delete;

    // A managed emitter, or null for an unknown name or an unreadable file.
    cEmitter* spawn(const char* name, const Engine::cVector2* point, bool flag = false);
    // A free emitter owned by the caller, or null.
    cEmitter* createEmitter(const char* name, const Engine::cVector2* point, int flag = 0);
    void update(float frameTime);
    void draw();
    // Draws the pending particle batch.
    void flush() override;
    // Deletes every managed emitter.
    void clear();
    // Deletes one managed emitter; null or an emitter not managed here is ignored.
    void removeEmitter(cEmitter* emitter);
    // Every loaded file makes its textures again.
    void reloadTextures();
    // The manager stops advancing that free emitter.
    void unregisterFreeEmitter(cEmitter* emitter);

    // The definition a request for (name, index) finds: the holiday variant
    // "feast<d>_<name>" first when the current world has one; index -1 picks
    // one of the definitions at random. Null without a definition.
    sParticle* findParticle(const char* name, int index);

    const Definitions& getDefinitions() const { return m_particles; }
    int getMaxParticles() const { return m_maxParticles; }
    // Particles counted by the last update over the managed emitters.
    int getLiveParticles() const { return m_liveParticles; }
    size_t getEmitterCount() const { return m_emitters.size(); }
    size_t getFreeEmitterCount() const { return m_freeEmitters.size(); }

private:
    friend class cEmitter;

    void readTable();
    cEmitter* create(const char* name, const Engine::cVector2* point, bool free);
    bool load(sParticle& definition);
    void unload(sParticle& definition);
    // The emitter's step for this frame: speed-up and game pause applied.
    float stepOf(const cEmitter& emitter, float frameTime) const;
    // Fetches, in stages, what the update of the emitters after index i reads.
    void prefetchAhead(size_t i) const;
    // Called by an emitter going away (or being stripped).
    void forget(cEmitter* emitter);

    std::unique_ptr<CGraphics_OGL> m_device;
    std::unique_ptr<SparkBitmapsFileLoader> m_loader;
    std::unique_ptr<SparkParticles::ISparkParticleLibrary> m_library;
    std::vector<cEmitter*> m_emitters;
    // Free emitters the manager advances, and those unregistered from it
    // (still stripped when the manager goes).
    std::vector<cEmitter*> m_freeEmitters;
    std::vector<cEmitter*> m_unregistered;
    int m_maxParticles = -1;
    int m_liveParticles = 0;
    Definitions m_particles;
};
