#pragma once
// A loaded effect library file: meshes, shapes and the top-level emitter
// prototypes, read from the ".spark" layout.

#include "CSparkObjectArray.h"
#include "CSparkParticleEmitterPrototype.h"
#include "CSparkParticleMeshes.h"
#include "CSparkParticleShape.h"
#include "SparkParticles/ISparkFile.h"

#include <cstdint>

namespace Engine {
class CAbstractFile;
class CArchive;
}

namespace SparkParticles {

class CSparkParticleLibrary;

constexpr uint32_t SPARK_FILE_ID = 0x4B525053;         // "SPRK"
constexpr uint32_t SPARK_FILE_OLDEST_VERSION = 0x24000;
constexpr uint32_t SPARK_FILE_NEWEST_VERSION = 0x28000;

// What the reader of one file shares: the archive, the library and the
// file's name for messages.
class CSparkReadContext {
public:
    static constexpr int32_t kMaxDepth = 16;          // nesting of child prototypes
    static constexpr int32_t kMaxBurstCount = 65536;
    static constexpr int64_t kMaxUniformPoints = 65536;
    static constexpr int32_t kMaxAtlasFrames = 65536;
    // Fewest bytes a record of each kind takes in a file.
    static constexpr uint32_t kMinShapeBytes = 19;
    static constexpr uint32_t kMinFrameBytes = 12;
    static constexpr uint32_t kMinEmitterBytes = 200;
    static constexpr uint32_t kMinLayerBytes = 300;
    static constexpr uint32_t kMinMeshReferenceBytes = 16;

    CSparkReadContext(Engine::CArchive& archive, CSparkParticleLibrary* library, const char* name)
        : m_Archive(archive), m_pLibrary(library), m_pName(name ? name : "")
    {
    }

    Engine::CArchive& GetArchive() { return m_Archive; }
    CSparkParticleLibrary* GetLibrary() const { return m_pLibrary; }
    const char* GetName() const { return m_pName; }

    // Throws "Invalid or corrupted .spark file '%s'" when count records of at
    // least minBytes each cannot fit in the bytes left.
    void CheckCount(uint32_t count, uint32_t minBytes);
    // Throws the corrupted-file message.
    [[noreturn]] void Fail() const;

    // A curve: key count, keys (time, value, five kept words), smooth flag.
    void ReadParam(CSparkParticleParam& param);
    // A colour curve: key count, keys (time, r, g, b, a), repeat, random pick.
    void ReadColorParam(CSparkParticleColorParam& param);

private:
    Engine::CArchive& m_Archive;
    CSparkParticleLibrary* m_pLibrary;
    const char* m_pName;
};

class CSparkFile : public ISparkFile {
public:
    explicit CSparkFile(CSparkParticleLibrary* library);
    ~CSparkFile() override;
    CSparkFile(const CSparkFile&) = delete;
    CSparkFile& operator=(const CSparkFile&) = delete;

    // The whole layout, from the signature to the trailer.
    void Read(CSparkReadContext& context);

    void CreateTextures() override;
    void DestroyTextures() override;
    ISparkParticleEmitter* CreateEmitter(const char* name) override;
    int32_t GetNumEmitters() override { return m_Emitters.GetNumObjects(); }
    ISparkParticleEmitterPrototype* FindEmitter(const char* name) override;
    ISparkParticleEmitterPrototype* GetEmitter(int32_t index) override;
    void InvalidateTextures() override;
    int32_t GetTexturesSize(int32_t* a, int32_t* b) override;
    void SetUserData(intptr_t value) override { m_nUserData = value; }
    intptr_t GetUserData() override { return m_nUserData; }

    // Drawing and batching
    int32_t RenderEmitters(ISparkEmitterList* list) override;
    // End of drawing and batching

    CSparkParticleLibrary* GetLibrary() const { return m_pLibrary; }
    // Whether a layer anywhere in the prototype tree refers to the shape.
    bool IsShapeUsed(const CSparkParticleShape* shape) const;
    // The first shape with that id, or null.
    CSparkParticleShape* FindShape(int32_t id);
    int32_t GetNumShapes() const { return m_Shapes.GetNumObjects(); }
    CSparkParticleShape* GetShape(int32_t i) { return m_Shapes.GetObject(i); }
    CSparkParticleMeshes& GetMeshes() { return m_Meshes; }

private:
    // Draws the library's pending batch when it uses one of this file's textures.
    void ReleaseBatchTexture();

    // Declared first so that it is destroyed last.
    CSparkParticleMeshes m_Meshes;
    CSparkParticleLibrary* m_pLibrary;
    CSparkObjectArray<CSparkParticleShape> m_Shapes;
    CSparkObjectArray<CSparkParticleEmitterPrototype> m_Emitters;
    intptr_t m_nUserData = 0;
};

} // namespace SparkParticles
