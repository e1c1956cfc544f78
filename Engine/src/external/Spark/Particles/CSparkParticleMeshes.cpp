/*
 * Reads the mesh section of an effect file, builds device resources from it and picks a mesh for a
 * new particle. Reading resolves ids into raw pointers as it goes: materials point to images,
 * objects to materials, and mesh entries to objects, so each group must be read before the one
 * that refers to it. CreateVertexBuffers() and CreateBitmaps() work on the loaded data and skip
 * whatever already has its resource. PickMesh() keeps no state and works only from the references
 * and random draws handed to it.
 */
#include "CSparkParticleMeshes.h"

#include "CSparkFile.h"
#include "CSparkParticleLibrary.h"
#include "SparkParticles/CSparkException.h"
#include "external/Spark/FileManager/CArchive.h"

#include <cmath>
#include <cstring>

namespace SparkParticles {

namespace {

// Smallest sizes of the stored records, passed to CheckCount() before memory is reserved for them.
// A material, for example, has an id (4), 13 words (52) and two 32-bit map flags (8), making 64
// bytes with no maps. A value larger than the real minimum could turn down valid files, so adjust
// these whenever a record's layout changes.
constexpr uint32_t kMinImageBytes = 9;
constexpr uint32_t kMinMaterialBytes = 64;
constexpr uint32_t kMinMapBytes = 24;
constexpr uint32_t kMinObjectBytes = 69;
constexpr uint32_t kMinChannelBytes = 8;
constexpr uint32_t kMinMeshEntryBytes = 20;
constexpr uint32_t kMeshVertexBytes = 24;
constexpr uint32_t kMeshVertexFormat = 0x10009;

void readFloats(CSparkReadContext& context, std::vector<float>& out, uint32_t count, uint32_t perRecord)
{
    // The count comes from the file, so it is checked before the resize. Ten records of three
    // floats are checked as 10 times 12 bytes and then fill 30 floats.
    context.CheckCount(count, perRecord * 4);
    out.resize(static_cast<size_t>(count) * perRecord);
    for (float& v : out)
        v = context.GetArchive().ReadF32();
}

// Index triples, each index below `limit`.
void readTriples(CSparkReadContext& context, std::vector<uint32_t>& out, uint32_t count, size_t limit)
{
    context.CheckCount(count, 12);
    out.resize(static_cast<size_t>(count) * 3);
    for (uint32_t& v : out) {
        v = context.GetArchive().ReadU32();
        // Rejecting bad indices while reading lets later code use them as positions. With a limit
        // of 0 no index is acceptable, so only an empty list passes.
        if (v >= limit)
            context.Fail();
    }
}

void readMap(CSparkReadContext& context, CSparkAse::CMap& map, const CSparkAse::CScene& scene)
{
    Engine::CArchive& ar = context.GetArchive();
    context.CheckCount(1, kMinMapBytes);
    for (uint32_t& word : map.m_Words)
        word = ar.ReadU32();
    map.m_nImageId = ar.ReadU32();
    // Points at the scene's own image. The scene holds images through unique_ptr, so growth of its
    // vector doesn't move them, but CScene::Clear() ends their life.
    map.m_pBitmap = const_cast<CSparkAse::CImage*>(scene.FindImage(map.m_nImageId));
    if (!map.m_pBitmap)
        context.Fail();
}

} // namespace

namespace CSparkAse {

// ---- geometry objects -------------------------------------------------------------

CGeomObject::~CGeomObject()
{
    delete m_pVertexBuffer;
}

// The scene must already hold its materials, because the material id is resolved at the end of
// this body. The object kind is not read here; CScene::Read() has consumed it.
void CGeomObject::Read(CSparkReadContext& context, uint32_t, const CScene& scene)
{
    Engine::CArchive& ar = context.GetArchive();
    m_nId = ar.ReadU32();
    ar.ReadString(m_Name);
    for (float& v : m_Matrix)
        v = ar.ReadF32();
    readFloats(context, m_Mesh.m_Vertices, ar.ReadU32(), 3);
    // The limit is the vertex count, three floats to a vertex: 24 floats mean 8 vertices and allow
    // indices 0 to 7.
    readTriples(context, m_Mesh.m_Faces, ar.ReadU32(), m_Mesh.m_Vertices.size() / 3);
    const uint32_t channels = ar.ReadU32();
    if (channels > kMaxChannels)
        context.Fail();
    context.CheckCount(channels, kMinChannelBytes);
    m_Mesh.m_Channels.resize(channels);
    for (CTextureChannel& channel : m_Mesh.m_Channels) {
        readFloats(context, channel.m_TexVertices, ar.ReadU32(), 2);
        // Texture faces index this channel's own u, v pairs, not the mesh vertices, hence the
        // separate limit.
        readTriples(context, channel.m_TexFaces, ar.ReadU32(), channel.m_TexVertices.size() / 2);
    }
    m_nMaterialId = ar.ReadU32();
    m_pMaterial = nullptr;
    // Id 0 means no material and leaves the pointer null; any other id must exist in the scene.
    if (m_nMaterialId != 0) {
        m_pMaterial = scene.FindMaterial(m_nMaterialId);
        if (!m_pMaterial)
            context.Fail();
    }
}

void CGeomObject::Write(Engine::CArchive& ar) const
{
    ar.WriteU32(m_nId);
    ar.WriteString(m_Name);
    for (float v : m_Matrix)
        ar.WriteF32(v);
    ar.WriteU32(static_cast<uint32_t>(m_Mesh.m_Vertices.size() / 3));
    for (size_t i = 0; i + 2 < m_Mesh.m_Vertices.size(); i += 3)
        for (size_t k = 0; k < 3; ++k)
            ar.WriteF32(m_Mesh.m_Vertices[i + k]);
    ar.WriteU32(static_cast<uint32_t>(m_Mesh.m_Faces.size() / 3));
    for (size_t i = 0; i + 2 < m_Mesh.m_Faces.size(); i += 3)
        for (size_t k = 0; k < 3; ++k)
            ar.WriteU32(m_Mesh.m_Faces[i + k]);
    // The channel count is fixed on output, and missing channels become two zero counts. An object
    // with 2 channels gets 126 such empty records, 8 bytes each. Read() accepts these as well as
    // shorter lists.
    ar.WriteU32(kMaxChannels);
    for (uint32_t c = 0; c < kMaxChannels; ++c) {
        const CTextureChannel* channel = c < m_Mesh.m_Channels.size() ? &m_Mesh.m_Channels[c] : nullptr;
        const size_t tverts = channel ? channel->m_TexVertices.size() / 2 : 0;
        const size_t tfaces = channel ? channel->m_TexFaces.size() / 3 : 0;
        ar.WriteU32(static_cast<uint32_t>(tverts));
        for (size_t i = 0; i < tverts * 2; ++i)
            ar.WriteF32(channel->m_TexVertices[i]);
        ar.WriteU32(static_cast<uint32_t>(tfaces));
        for (size_t i = 0; i < tfaces * 3; ++i)
            ar.WriteU32(channel->m_TexFaces[i]);
    }
    // The id is taken from the linked material, not from m_nMaterialId, so changing that field
    // alone has no effect on the output.
    ar.WriteU32(m_pMaterial ? m_pMaterial->m_nId : 0u);
}

std::vector<uint8_t> CGeomObject::BuildVertices() const
{
    const uint32_t faces = GetNumFaces();
    // Vertices are written out per face corner with no sharing, since the result is drawn without
    // indices: 2 faces give 6 vertices and 144 bytes.
    std::vector<uint8_t> out(static_cast<size_t>(faces) * 3 * kMeshVertexBytes);
    const CTextureChannel* channel = m_Mesh.m_Channels.empty() ? nullptr : &m_Mesh.m_Channels[0];
    uint8_t* p = out.data();
    for (uint32_t f = 0; f < faces; ++f) {
        for (uint32_t c = 0; c < 3; ++c) {
            const size_t corner = static_cast<size_t>(f) * 3 + c;
            const size_t vertex = m_Mesh.m_Faces[corner];
            float record[3] = {0, 0, 0};
            // Mesh data is public and can be changed after reading, so the index is checked again;
            // a corner without a valid vertex lands at the origin.
            if (vertex * 3 + 2 < m_Mesh.m_Vertices.size())
                std::memcpy(record, &m_Mesh.m_Vertices[vertex * 3], sizeof record);
            // An object without a texture face for this face draws it at uv (0, 0).
            float uv[2] = {0, 0};
            if (channel && corner < channel->m_TexFaces.size()) {
                const size_t tvertex = channel->m_TexFaces[corner];
                if (tvertex * 2 + 1 < channel->m_TexVertices.size())
                    std::memcpy(uv, &channel->m_TexVertices[tvertex * 2], sizeof uv);
            }
            const uint32_t white = 0xFFFFFFFFu;
            // The record is 12 bytes of position, 4 of colour and 8 of uv. It must add up to
            // kMeshVertexBytes and agree with kMeshVertexFormat.
            std::memcpy(p, record, 12);
            std::memcpy(p + 12, &white, 4);
            std::memcpy(p + 16, uv, 8);
            p += kMeshVertexBytes;
        }
    }
    return out;
}

// ---- scene ------------------------------------------------------------------------

void CScene::Read(CSparkReadContext& context, uint32_t version)
{
    Engine::CArchive& ar = context.GetArchive();

    const uint32_t images = ar.ReadU32();
    context.CheckCount(images, kMinImageBytes);
    m_Images.reserve(images);
    for (uint32_t i = 0; i < images; ++i) {
        auto image = std::make_unique<CImage>();
        image->m_nId = ar.ReadU32();
        ar.ReadString(image->m_Name);
        const uint32_t bytes = ar.ReadU32();
        context.CheckCount(bytes, 1);
        image->m_Bytes.resize(bytes);
        ar.Read(image->m_Bytes.data(), static_cast<int32_t>(bytes));
        m_Images.push_back(std::move(image));
    }

    const uint32_t materials = ar.ReadU32();
    context.CheckCount(materials, kMinMaterialBytes);
    m_Materials.reserve(materials);
    for (uint32_t i = 0; i < materials; ++i) {
        auto material = std::make_unique<CMaterial>();
        material->m_nId = ar.ReadU32();
        for (uint32_t& word : material->m_Words)
            word = ar.ReadU32();
        for (int m = 0; m < 2; ++m) {
            material->m_bHasMap[m] = ar.ReadBool32();
            // A map record follows its flag only when the flag is set; an absent map keeps its
            // defaults, with a null image pointer.
            if (material->m_bHasMap[m])
                readMap(context, material->m_Maps[m], *this);
        }
        m_Materials.push_back(std::move(material));
    }

    const uint32_t objects = ar.ReadU32();
    context.CheckCount(objects, kMinObjectBytes);
    m_Objects.reserve(objects);
    for (uint32_t i = 0; i < objects; ++i) {
        const uint32_t kind = ar.ReadU32();
        if (kind != CObject::GEOMETRY_OBJECT)
            context.Fail();
        auto object = std::make_unique<CGeomObject>();
        object->Read(context, version, *this);
        m_Objects.push_back(std::move(object));
    }
}

void CScene::Clear()
{
    // Users go before what they use: objects point to materials, and materials point to images.
    m_Objects.clear();
    m_Materials.clear();
    m_Images.clear();
}

const CImage* CScene::FindImage(uint32_t id) const
{
    // Ids are not checked for uniqueness while reading; with duplicates the first one wins, here
    // and in the other lookups.
    for (const auto& image : m_Images)
        if (image->m_nId == id)
            return image.get();
    return nullptr;
}

const CMaterial* CScene::FindMaterial(uint32_t id) const
{
    for (const auto& material : m_Materials)
        if (material->m_nId == id)
            return material.get();
    return nullptr;
}

CGeomObject* CScene::FindObject(uint32_t id) const
{
    for (const auto& object : m_Objects)
        if (object->GetType() == CObject::GEOMETRY_OBJECT) {
            // The type test above is what makes this static_cast valid.
            auto* geom = static_cast<CGeomObject*>(object.get());
            if (geom->m_nId == id)
                return geom;
        }
    return nullptr;
}

} // namespace CSparkAse

// ---- the meshes section ---------------------------------------------------------------

void CSparkParticleMeshes::Read(CSparkReadContext& context, uint32_t version)
{
    m_Scene.Read(context, version);
    Engine::CArchive& ar = context.GetArchive();
    const uint32_t meshes = ar.ReadU32();
    context.CheckCount(meshes, kMinMeshEntryBytes);
    // Sized once before the loop, since FindMesh() hands out pointers to these elements and a
    // later resize could move them.
    m_Meshes.resize(meshes);
    for (SMesh& mesh : m_Meshes) {
        mesh.m_nId = ar.ReadU32();
        mesh.m_nObjectId = ar.ReadU32();
        mesh.m_pObject = m_Scene.FindObject(mesh.m_nObjectId);
        // Every entry must name an object of the scene, so after a successful read m_pObject is
        // not null.
        if (!mesh.m_pObject)
            context.Fail();
        for (float& s : mesh.m_Scale)
            s = ar.ReadF32();
    }
}

void CSparkParticleMeshes::CreateVertexBuffers(SparkGraphics::IDevice* device)
{
    if (!device)
        return;
    for (SMesh& mesh : m_Meshes) {
        CSparkAse::CGeomObject* object = mesh.m_pObject;
        // Several mesh entries may share one object; the first creates the buffer and the others
        // find it already there.
        if (!object || object->m_pVertexBuffer)
            continue;
        const uint32_t faces = object->GetNumFaces();
        SparkGraphics::IVertexBuffer2* buffer = nullptr;
        int32_t code = device->CreateVertexBuffer2(&buffer, 3 * faces, kMeshVertexBytes, kMeshVertexFormat, 0);
        if (code < 0) {
            delete buffer;
            throw SparkGraphics::CSparkGraphicsException(code, "Unable to create mesh vertex buffer");
        }
        // The object takes ownership before the data is copied, so its destructor frees the buffer
        // even if SetData() fails below.
        object->m_pVertexBuffer = buffer;
        if (!buffer || faces == 0)
            continue;
        const std::vector<uint8_t> vertices = object->BuildVertices();
        code = buffer->SetData(vertices.data(), 0, static_cast<uint32_t>(vertices.size()), 1);
        if (code < 0)
            throw SparkGraphics::CSparkGraphicsException(code, "Can't copy buffer data to mesh vertex buffer");
    }
}

void CSparkParticleMeshes::CreateBitmaps(CSparkParticleLibrary* library)
{
    if (!library)
        return;
    for (auto& image : m_Scene.m_Images) {
        if (image->m_pBitmap)
            continue;
        // Both results are built in locals, so an image whose decoding fails stays unchanged.
        std::unique_ptr<SparkGraphics::CBitmap> bitmap;
        std::vector<uint8_t> pixels;
        const int32_t code = library->CreateBitmap(image->m_Bytes.data(), static_cast<uint32_t>(image->m_Bytes.size()),
                                                   bitmap, pixels);
        if (code < 0 || !bitmap)
            throw SparkGraphics::CSparkGraphicsException(code < 0 ? code : -1, "Can't create mesh bitmap");
        // The bitmap points into these pixels; swapping keeps their memory.
        image->m_Pixels.swap(pixels);
        image->m_pBitmap = std::move(bitmap);
    }
}

void CSparkParticleMeshes::Clear()
{
    // Mesh entries point at the scene's objects, so they go first. Layer references to these
    // entries become invalid as well.
    m_Meshes.clear();
    m_Scene.Clear();
}

const CSparkParticleMeshes::SMesh* CSparkParticleMeshes::FindMesh(uint32_t id) const
{
    for (const SMesh& mesh : m_Meshes)
        if (mesh.m_nId == id)
            return &mesh;
    return nullptr;
}

// ---- mesh pick --------------------------------------------------------------------------

SSparkMeshPick PickMesh(const std::vector<SSparkMeshReference>& references, uint32_t totalWeight,
                        const std::function<uint32_t()>& draw)
{
    // The defaults are a null mesh, the z axis, no angle and scale 1, which is what an empty
    // reference list returns.
    SSparkMeshPick pick;
    if (references.empty())
        return pick;
    // Maps a full 32-bit draw to 0 through 1, both ends included.
    const auto random01 = [&] { return static_cast<float>(static_cast<double>(draw()) / 4294967295.0); };

    const SSparkMeshReference* chosen = &references.front();
    // A single reference is taken without a draw, so it uses up no random number.
    if (references.size() > 1) {
        if (totalWeight != 0) {
            // Walks the weights, subtracting each one passed. With weights 3, 5, 2 and a draw of
            // 7, the first is passed and leaves 4, and 5 is greater than 4, so the second is
            // chosen.
            uint32_t d = draw() % totalWeight;
            // The loop doesn't test the last reference; it wins when no earlier one does. In the
            // example above, a draw of 8 leaves 5, then 0, and ends here.
            chosen = &references.back();
            for (size_t i = 0; i + 1 < references.size(); ++i) {
                if (references[i].m_nWeight > d) {
                    chosen = &references[i];
                    break;
                }
                d -= references[i].m_nWeight;
            }
        } else {
            // With no weight at all a modulo by the total would divide by zero, so every reference
            // gets the same chance.
            chosen = &references[draw() % references.size()];
        }
    }
    pick.m_pMesh = chosen->m_pMesh;
    pick.m_fScale = chosen->m_fScale;
    if (chosen->m_bRandomAxis) {
        // A generator stuck near the centre gives up after many tries and keeps (0, 0, 1).
        for (int tries = 0; tries < 1000; ++tries) {
            float v[3];
            for (float& c : v)
                c = random01() * 2.0f - 1.0f;
            const float length2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            // Short vectors are redrawn so that the division below never uses a length near zero.
            // For example, (0.1, 0.2, 0.1) has a squared length of 0.06 and is rejected, while
            // (0.6, 0, 0.8) gives 1 and is kept.
            if (length2 >= 0.1f) {
                const float length = std::sqrt(length2);
                for (int i = 0; i < 3; ++i)
                    pick.m_Axis[i] = v[i] / length;
                break;
            }
        }
        // Turns one more draw into an angle from 0 to a full turn in radians. It is taken even
        // when the axis search gave up.
        pick.m_fAngle = static_cast<float>(static_cast<double>(draw()) / 4294967295.0) * 6.283185307179586f;
    }
    return pick;
}

} // namespace SparkParticles
