#pragma once
// The mesh data of an effect file: a small scene of images, materials and
// geometry objects, and the mesh list that layers refer to.

#include "SparkParticles/SparkGraphics.h"
#include "external/Spark/StringClass/CStringBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Engine {
class CArchive;
}

namespace SparkParticles {

class CSparkFile;
class CSparkParticleLibrary;
class CSparkReadContext;

namespace CSparkAse {

struct CImage {
    uint32_t m_nId = 0;
    Engine::CStringBase m_Name;
    std::vector<uint8_t> m_Bytes;               // the image file
    std::unique_ptr<SparkGraphics::CBitmap> m_pBitmap;  // once decoded
    std::vector<uint8_t> m_Pixels;              // what the bitmap points at (kit-decoded)
    SparkGraphics::ITexture* m_pTexture = nullptr;  // nothing fills it
};

struct CMap {
    uint32_t m_Words[5] = {};
    uint32_t m_nImageId = 0;
    CImage* m_pBitmap = nullptr;
};

struct CMaterial {
    uint32_t m_nId = 0;
    uint32_t m_Words[13] = {};
    bool m_bHasMap[2] = {false, false};
    CMap m_Maps[2];
};

struct CTextureChannel {
    std::vector<float> m_TexVertices;   // u, v pairs
    std::vector<uint32_t> m_TexFaces;   // index triples
};

struct CMesh {
    std::vector<float> m_Vertices;      // x, y, z triples
    std::vector<uint32_t> m_Faces;      // vertex index triples
    std::vector<CTextureChannel> m_Channels;  // at most kMaxChannels
};

class CScene;

class CObject {
public:
    enum { GEOMETRY_OBJECT = 1 };

    virtual ~CObject() = default;
    virtual int32_t GetType() const = 0;
    virtual void Update() {}
    virtual void Write(Engine::CArchive& archive) const = 0;
    // Throws CSparkException for a body that breaks the scene's rules.
    virtual void Read(CSparkReadContext& context, uint32_t version, const CScene& scene) = 0;
};

class CGeomObject : public CObject {
public:
    static constexpr uint32_t kMaxChannels = 128;

    CGeomObject() = default;
    ~CGeomObject() override;
    CGeomObject(const CGeomObject&) = delete;
    CGeomObject& operator=(const CGeomObject&) = delete;

    int32_t GetType() const override { return GEOMETRY_OBJECT; }
    // The body with exactly kMaxChannels channel records.
    void Write(Engine::CArchive& archive) const override;
    void Read(CSparkReadContext& context, uint32_t version, const CScene& scene) override;

    uint32_t GetNumFaces() const { return static_cast<uint32_t>(m_Mesh.m_Faces.size() / 3); }
    // The 24-byte drawing vertices of every face (position, white, uv of channel 0).
    std::vector<uint8_t> BuildVertices() const;

    uint32_t m_nId = 0;
    Engine::CStringBase m_Name;
    float m_Matrix[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    CMesh m_Mesh;
    uint32_t m_nMaterialId = 0;
    const CMaterial* m_pMaterial = nullptr;
    SparkGraphics::IVertexBuffer2* m_pVertexBuffer = nullptr;  // owned
};

class CScene {
public:
    void Read(CSparkReadContext& context, uint32_t version);
    void Clear();

    const CImage* FindImage(uint32_t id) const;
    const CMaterial* FindMaterial(uint32_t id) const;
    CGeomObject* FindObject(uint32_t id) const;

    std::vector<std::unique_ptr<CImage>> m_Images;
    std::vector<std::unique_ptr<CMaterial>> m_Materials;
    std::vector<std::unique_ptr<CObject>> m_Objects;
};

} // namespace CSparkAse

class CSparkParticleMeshes {
public:
    struct SMesh {
        uint32_t m_nId = 0;
        uint32_t m_nObjectId = 0;
        CSparkAse::CGeomObject* m_pObject = nullptr;
        float m_Scale[3] = {1, 1, 1};
    };

    // The scene, then the mesh list.
    void Read(CSparkReadContext& context, uint32_t version);
    // A vertex buffer for the object of every mesh-list entry that has none.
    // Throws SparkGraphics::CSparkGraphicsException.
    void CreateVertexBuffers(SparkGraphics::IDevice* device);
    // Decodes every image not decoded yet. Throws
    // SparkGraphics::CSparkGraphicsException "Can't create mesh bitmap".
    void CreateBitmaps(CSparkParticleLibrary* library);
    void Clear();

    // The first entry with that id, or null.
    const SMesh* FindMesh(uint32_t id) const;

    CSparkAse::CScene m_Scene;
    std::vector<SMesh> m_Meshes;
};

// A layer's reference to a mesh-list entry.
struct SSparkMeshReference {
    const CSparkParticleMeshes::SMesh* m_pMesh = nullptr;
    uint32_t m_nWeight = 0;
    float m_fScale = 1.0f;
    bool m_bRandomAxis = false;
};

// What a new particle takes from its layer's mesh references.
struct SSparkMeshPick {
    const CSparkParticleMeshes::SMesh* m_pMesh = nullptr;
    float m_Axis[3] = {0, 0, 1};
    float m_fAngle = 0.0f;
    float m_fScale = 1.0f;
};

// Chooses a mesh by weight; draw answers one 32-bit draw of the kit's
// random generator.
SSparkMeshPick PickMesh(const std::vector<SSparkMeshReference>& references, uint32_t totalWeight,
                        const std::function<uint32_t()>& draw);

} // namespace SparkParticles
